// Reading back the screenshot a test took with F12.
#include "tests/support/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>
#include <unistd.h>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/files.h"

// Takes the last name in dir_names order that matches screen-*.png; the size check keeps substr in
// range. Empty when there is no such file or libpng fails.
std::vector<unsigned> read_screenshot()
{
    std::string name;
    for (const std::string& n : dir_names())
        if (n.rfind("screen-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".png")
            name = n;
    if (name.empty())
        return {};
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, name.c_str()))
        return {};
    // Set after the header is read, so libpng converts whatever is stored to three bytes per pixel
    // before the buffer is sized.
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr))
        return {};
    std::vector<unsigned> px(img.width * img.height);
    for (std::size_t i = 0; i < px.size(); i++)
        px[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    return px;
}

bool shot_has_text(const std::vector<unsigned>& shot, int x0, int y0, const char* s, int c)
{
    // A shot of any other size gives false, so the indexing below stays in range.
    if (shot.size() != static_cast<std::size_t>(SCREEN_W * SCREEN_H))
        return false;
    graphdefaults();
    setbkcolor(LIGHTGRAY);
    cleardevice();
    // Drawn in a colour that is neither the cleared screen (0) nor c, so the
    // glyph pixels stand out.
    int probe = c == WHITE ? YELLOW : WHITE;
    setcolor(probe);
    outtextxy(x0, y0, s);
    // Masked to 24 bits to match the 0xRRGGBB packing of read_screenshot.
    unsigned want = palette_rgb(c) & 0xFFFFFF;
    int glyph = 0;
    // Each character fills an 8 by 8 cell, clipped at the screen edge.
    for (int yy = y0; yy < y0 + 8 && yy < SCREEN_H; yy++)
        for (int xx = x0; xx < x0 + 8 * static_cast<int>(std::strlen(s)) && xx < SCREEN_W; xx++)
            if (screen_pixel(xx, yy) == probe) {
                glyph++;
                if (shot[yy * SCREEN_W + xx] != want)
                    return false;
            }
    // Text that draws no pixels there is not found.
    return glyph > 0;
}
