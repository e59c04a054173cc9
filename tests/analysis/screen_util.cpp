// Helpers shared by the analysis screen tests.
#include "screen_util.h"

#include <png.h>

#include <cstdio>

#include "geometry/gear.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/loco.h"

static locodata record;

// Headless screen with graphics mode on.
void graphics_on()
{
    headless_start();
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
}

// Default loco, set as at start-up.
void default_loco()
{
    x = &record;
    defaults();
    backset();
    incline();
}

// Pixels of colour c in a column segment.
int column_count(int x, int y0, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += screen_pixel(x, y) == c;
    return n;
}

// Pixels of colour c in a row segment.
int row_count(int y, int x0, int x1, int c)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += screen_pixel(x, y) == c;
    return n;
}

// Decodes an open PNG file; false when libpng gives up on it.
static bool decode_png(std::FILE *f, std::vector<unsigned char> &out, int *w, int *h)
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
std::vector<unsigned char> read_png_indices(const std::string &path, int *w, int *h)
{
    std::vector<unsigned char> out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    if (!decode_png(f, out, w, h))
        out.clear();
    std::fclose(f);
    return out;
}

