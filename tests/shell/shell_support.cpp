// Helpers of the shell tests.
#include "shell_support.h"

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

// Remembers the working directory (falling back to "." if getcwd fails), makes a fresh directory
// from the template, where mkdtemp replaces the XXXXXX, and changes into it. It aborts if either
// step fails, so a test never goes on writing into the old directory.
temp_cwd::temp_cwd()
{
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : ".";
    std::string tmpl = (std::filesystem::temp_directory_path() / "shell-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made)
        std::abort();
    dir_ = made;
    if (chdir(dir_.c_str()) != 0)
        std::abort();
}

// Changes back before removing the directory, so the tree is not removed while it is still the
// working directory. Errors from remove_all go into ec and are ignored.
temp_cwd::~temp_cwd()
{
    if (chdir(old_.c_str()) != 0)
        std::abort();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string slurp(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool exists(const char* path)
{
    return access(path, F_OK) == 0;
}

// Sorting makes the list independent of readdir's order; "." and ".." are left out.
std::vector<std::string> dir_names()
{
    std::vector<std::string> names;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

static locodata current;

// The record is file-static, so x points at memory that outlives the test body, and defaults()
// fills whatever x points at.
void use_default_loco()
{
    x = &current;
    defaults();
}

// Points x at a local record only long enough for defaults() to fill it, then restores x, so the
// record the test is using is untouched. snprintf cuts a title that is too long to fit the name
// buffer.
locodata loco_named(const char* title, double pk)
{
    locodata* keep = x;
    locodata r{};
    x = &r;
    defaults();
    x = keep;
    std::snprintf(r.name, sizeof r.name, "%s", title);
    r.pk = pk;
    return r;
}

void headless_graphics()
{
    headless_start();
    int gd = 0, gm = 0;
    initgraph(&gd, &gm, "");
}

// A barrier before each key hands that key over only once the program waits for input, one key per
// wait.
void type_keys(const std::string& s)
{
    for (char c : s) {
        headless_push_barrier();
        headless_push_key(static_cast<unsigned char>(c));
    }
}

void type_screenshot()
{
    headless_push_barrier();
    headless_push_screenshot();
}

int typed_left()
{
    return headless_keys_waiting();
}

// Names come back sorted, so if several match, the last one in that order is read. Each pixel
// packs its three bytes as 0xRRGGBB, e.g. 0x12, 0x34, 0x56 give 0x123456.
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
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr))
        return {};
    std::vector<unsigned> px(img.width * img.height);
    for (std::size_t i = 0; i < px.size(); i++)
        px[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    return px;
}

// A shot of the wrong size fails at once. The glyph pixels come from redrawing s on the live
// screen, which is cleared first.
bool shot_has_text(const std::vector<unsigned>& shot, int x0, int y0, const char* s, int c)
{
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
    unsigned want = palette_rgb(c) & 0xFFFFFF;
    int glyph = 0;
    // The scan covers 8 rows and 8 columns per character, clipped at the screen edge. An empty s,
    // or text wholly off screen, finds no glyph pixel and returns false.
    for (int yy = y0; yy < y0 + 8 && yy < SCREEN_H; yy++)
        for (int xx = x0; xx < x0 + 8 * static_cast<int>(std::strlen(s)) && xx < SCREEN_W; xx++)
            if (screen_pixel(xx, yy) == probe) {
                glyph++;
                if (shot[yy * SCREEN_W + xx] != want)
                    return false;
            }
    return glyph > 0;
}
