// Screenshots: the framebuffer written as an indexed PNG (4 bits per pixel)
// whose 16-entry palette is the one in force, so entry 0 carries the
// background colour, under the next free screen-NNN.png. The file appears
// complete or not at all.
#include "platform/graphics.h"
#include "platform/internal.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr int ROW_BYTES = SCREEN_W / 2; // two 4-bit pixels a byte

bool write_png(std::FILE* f, const std::uint8_t* fb, const std::uint32_t* rgb);
bool fail_with(int err);

} // namespace

// The framebuffer through the palette in force.
bool save_png(const char* path)
{
    std::uint32_t rgb[16];
    for (int i = 0; i < 16; ++i)
        rgb[i] = palette_rgb(i);
    return save_png_image(path, framebuffer(), rgb);
}

// Writes to a temporary file beside path and renames it into place; on failure
// errno holds the first cause met, not what the clean-up did to it.
bool save_png_image(const char* path, const std::uint8_t* indices, const std::uint32_t* rgb)
{
    if (!path || !*path)
        return fail_with(EINVAL);
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        close(fd);
        unlink(tmp.c_str());
        return fail_with(err);
    }
    int err = 0;
    errno = 0;
    if (!write_png(f, indices, rgb))
        err = errno ? errno : EIO;
    if (std::fflush(f) != 0 && !err)
        err = errno;
    if (fsync(fileno(f)) != 0 && !err)
        err = errno;
    if (std::fclose(f) != 0 && !err)
        err = errno;
    if (!err && std::rename(tmp.c_str(), path) == 0)
        return true;
    if (!err)
        err = errno;
    unlink(tmp.c_str());
    return fail_with(err);
}

// The first free number from `next` on, then the image under its name; a number
// is used up only when its file is written, so a failed save is tried again
// under the same name.
bool save_screenshot(int& next, const std::uint8_t* indices, const std::uint32_t* rgb,
                     std::string& name)
{
    char buf[32];
    for (;; ++next) {
        std::snprintf(buf, sizeof buf, "screen-%03d.png", next);
        struct stat st;
        if (stat(buf, &st) != 0)
            break;
    }
    name = buf;
    if (!save_png_image(buf, indices, rgb))
        return false;
    ++next;
    return true;
}

namespace
{

// libpng reports errors by longjmp; nothing with a destructor lives here.
bool write_png(std::FILE* f, const std::uint8_t* fb, const std::uint32_t* rgb)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    static png_byte rows[SCREEN_H][ROW_BYTES];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16];
    for (int i = 0; i < 16; ++i) {
        pal[i].red = static_cast<png_byte>(rgb[i] >> 16);
        pal[i].green = static_cast<png_byte>(rgb[i] >> 8);
        pal[i].blue = static_cast<png_byte>(rgb[i]);
    }
    png_set_PLTE(png, info, pal, 16);
    static png_bytep row_ptrs[SCREEN_H];
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < ROW_BYTES; ++x) {
            const std::uint8_t hi = fb[y * SCREEN_W + 2 * x] & 15;
            const std::uint8_t lo = fb[y * SCREEN_W + 2 * x + 1] & 15;
            rows[y][x] = static_cast<png_byte>(hi << 4 | lo);
        }
        row_ptrs[y] = rows[y];
    }
    png_set_rows(png, info, row_ptrs);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// False, with errno set to err.
bool fail_with(int err)
{
    errno = err;
    return false;
}

} // namespace
