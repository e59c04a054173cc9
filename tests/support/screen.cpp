// Reading stored screens back, and comparing the screen with them.
#include "tests/support/screen.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "platform/graphics.h"
#include "platform/headless.h"

// Headless screen with graphics mode on: the whole screen cleared, defaults set.
void headless_graphics()
{
    headless_start();
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
}

// Decodes an open PNG file; false when libpng gives up on it.
static bool decode_png(std::FILE* f, std::vector<unsigned char>& out, int* w, int* h)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        *w = static_cast<int>(png_get_image_width(png, info));
        *h = static_cast<int>(png_get_image_height(png, info));
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < *h; ++y)
            out.insert(out.end(), rows[y], rows[y] + *w);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return indexed;
}

// Reads an indexed PNG as one byte per pixel.
std::vector<unsigned char> read_png_indices(const std::string& path, int* w, int* h)
{
    std::vector<unsigned char> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    if (!decode_png(f, out, w, h))
        out.clear();
    std::fclose(f);
    return out;
}

// Compares the screen with a stored image; on a mismatch, or with no image
// stored, writes the actual screen beside the test output and fails.
void expect_screen_matches(const char* golden_dir, const char* actual_dir, const char* name)
{
    const std::string golden = std::string(golden_dir) + "/" + name + ".png";
    const std::string actual = std::string(actual_dir) + "/" + name + ".actual.png";
    if (!std::filesystem::exists(golden)) {
        save_png(actual.c_str());
        FAIL() << "no stored image " << golden << "; look at " << actual
               << " and copy it there when it is right";
    }
    int w = 0, h = 0;
    std::vector<unsigned char> want = read_png_indices(golden, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    const unsigned char* fb = framebuffer();
    int diff = 0;
    for (int i = 0; i < 640 * 480; ++i)
        diff += fb[i] != want[i];
    if (diff) {
        save_png(actual.c_str());
        ADD_FAILURE() << diff << " pixels differ from " << golden << "; see " << actual;
    }
}
