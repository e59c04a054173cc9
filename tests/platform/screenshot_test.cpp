// Screenshots: taken where key reading reaches the marker, never counted as a
// key, written as indexed PNG files that read back to the same indices and
// the palette in force.
#include "platform/console.h"
#include "screen_fixture.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// An indexed image read back: one byte per pixel, and its palette.
struct indexed_png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
};

bool read_indexed_png(const char* path, indexed_png* out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
        png_error(png, "not indexed");
    png_set_packing(png); // one byte per index
    png_read_update_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->pixels.assign(static_cast<std::size_t>(out->width) * out->height, 0);
    rows.resize(out->height);
    for (int y = 0; y < out->height; ++y)
        rows[y] = out->pixels.data() + static_cast<std::size_t>(y) * out->width;
    png_read_image(png, rows.data());
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &pal, &n);
    for (int i = 0; i < n; ++i)
        out->palette.push_back(std::uint32_t{pal[i].red} << 16 | std::uint32_t{pal[i].green} << 8 |
                               pal[i].blue);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// Runs each test in a fresh temporary directory.
class PlatformShot : public RasterScreen
{
  protected:
    void SetUp() override
    {
        RasterScreen::SetUp();
        old_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/raster-shot-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_);
        RasterScreen::TearDown();
        std::filesystem::remove_all(dir_);
    }
    static bool exists(const char* name) { return std::filesystem::exists(name); }
    std::filesystem::path old_, dir_;
};

// Something in several colours to photograph.
void draw_scene()
{
    setbkcolor(LIGHTGRAY);
    setcolor(BLUE);
    line(0, 0, 639, 479);
    setcolor(RED);
    circle(320, 240, 100);
    setcolor(WHITE);
    outtextxy(10, 10, "screen");
    putpixel(639, 0, YELLOW);
    putpixel(1, 479, LIGHTMAGENTA);
}

TEST_F(PlatformShot, MarkerIsTakenByKbhitAndNeverCountedAsAKey)
{
    draw_scene();
    headless_push_screenshot();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(exists("screen-001.png"));
    headless_push_screenshot();
    headless_push_keys("a");
    EXPECT_NE(kbhit(), 0);
    EXPECT_TRUE(exists("screen-002.png"));
    EXPECT_EQ(getch(), 'a');
}

TEST_F(PlatformShot, GetchAndDiscardTakeMarkersInKeyOrder)
{
    headless_push_keys("a");
    headless_push_screenshot();
    headless_push_keys("b");
    EXPECT_EQ(getch(), 'a');
    EXPECT_FALSE(exists("screen-001.png")); // not yet reached
    EXPECT_EQ(getch(), 'b');
    EXPECT_TRUE(exists("screen-001.png"));
    headless_push_keys("c");
    headless_push_screenshot();
    discard_keys();
    EXPECT_TRUE(exists("screen-002.png"));
    EXPECT_EQ(headless_keys_waiting(), 0);
}

TEST_F(PlatformShot, NumbersSkipFilesThatExist)
{
    std::fclose(std::fopen("screen-001.png", "w"));
    headless_push_screenshot();
    headless_push_keys("k");
    EXPECT_EQ(getch(), 'k');
    EXPECT_TRUE(exists("screen-002.png"));
    EXPECT_EQ(std::filesystem::file_size("screen-001.png"), 0u);
}

TEST_F(PlatformShot, PngHoldsTheIndicesAndThePaletteInForce)
{
    draw_scene();
    ASSERT_TRUE(save_png("shot.png"));
    indexed_png img;
    ASSERT_TRUE(read_indexed_png("shot.png", &img));
    ASSERT_EQ(img.width, SCREEN_W);
    ASSERT_EQ(img.height, SCREEN_H);
    ASSERT_EQ(img.palette.size(), 16u);
    EXPECT_EQ(img.palette[0], 0xAAAAAAu); // the background colour set
    EXPECT_EQ(img.palette[RED], 0xAA0000u);
    int differ = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            differ += img.pixels[y * SCREEN_W + x] != screen_pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(img.pixels[639], YELLOW);
    // Only the finished file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// What the user saw when pressing F12: the screen as last presented, with its
// palette, even when the program has since erased or recoloured it.
TEST_F(PlatformShot, SavesTheScreenAsLastShown)
{
    draw_scene();
    delay(20); // presents the scene
    std::vector<std::uint8_t> shown(framebuffer(), framebuffer() + SCREEN_W * SCREEN_H);
    cleardevice(); // the next frame is being drawn
    setbkcolor(BLUE);
    headless_push_screenshot();
    EXPECT_EQ(kbhit(), 0);
    indexed_png img;
    ASSERT_TRUE(read_indexed_png("screen-001.png", &img));
    EXPECT_TRUE(img.pixels == shown);
    EXPECT_EQ(img.palette[0], 0xAAAAAAu) << "the background in force when it was shown";
    EXPECT_EQ(headless_last_notice(), "saved screen-001.png");

    // At the next wait the new screen is shown, and a screenshot saves it.
    headless_push_screenshot();
    headless_push_keys("k");
    EXPECT_EQ(getch(), 'k');
    indexed_png next;
    ASSERT_TRUE(read_indexed_png("screen-002.png", &next));
    EXPECT_EQ(std::count(next.pixels.begin(), next.pixels.end(), 0), SCREEN_W * SCREEN_H);
    EXPECT_EQ(next.palette[0], 0x0000AAu);
    EXPECT_EQ(headless_last_notice(), "saved screen-002.png");
}

// A failed screenshot says why where the user looks, and the number is kept.
TEST_F(PlatformShot, FailureIsShownWithItsReason)
{
    draw_scene();
    ASSERT_EQ(rmdir(dir_.c_str()), 0); // the current directory is gone
    headless_push_screenshot();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(headless_last_notice(),
              "screenshot not saved: screen-001.png: No such file or directory");
}

TEST_F(PlatformShot, FailedSaveLeavesNothingAndReportsFalse)
{
    EXPECT_FALSE(save_png("no-such-dir/shot.png"));
    EXPECT_FALSE(save_png(""));
    EXPECT_FALSE(exists("no-such-dir"));
    // A directory in the way of the name: the temporary file is removed.
    std::filesystem::create_directory("taken.png");
    std::filesystem::create_directory("taken.png/x");
    EXPECT_FALSE(save_png("taken.png"));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

} // namespace
