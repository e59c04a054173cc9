// Screenshots: the framebuffer written as an indexed PNG (4 bits per pixel)
// whose 16-entry palette is the one in force, so entry 0 carries the
// background colour. The file appears complete or not at all.
#include "platform/graphics.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr int ROW_BYTES = SCREEN_W / 2; // two 4-bit pixels a byte

bool write_png(std::FILE *f);

} // namespace

// Writes to a temporary file beside path and renames it into place.
bool save_png(const char *path)
{
    if (!path || !*path)
        return false;
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    bool ok = write_png(f);
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path) == 0)
        return true;
    unlink(tmp.c_str());
    return false;
}

namespace
{

// libpng reports errors by longjmp; nothing with a destructor lives here.
bool write_png(std::FILE *f)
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
        const std::uint32_t rgb = palette_rgb(i);
        pal[i].red = static_cast<png_byte>(rgb >> 16);
        pal[i].green = static_cast<png_byte>(rgb >> 8);
        pal[i].blue = static_cast<png_byte>(rgb);
    }
    png_set_PLTE(png, info, pal, 16);
    const std::uint8_t *fb = framebuffer();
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

} // namespace
