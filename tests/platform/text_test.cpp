// Text in the 8 x 8 font: placement, only glyph pixels set, erasing by
// redrawing in the background colour, the CP after outtext, vertical text.
#include "platform/internal.h"
#include "screen_fixture.h"

#include <cstring>

namespace
{

using PlatformText = RasterScreen;

// Number of set pixels in the glyphs of s.
int glyph_pixels(const char* s)
{
    int n = 0;
    for (; *s; ++s) {
        const std::uint8_t* rows = font_glyph(static_cast<unsigned char>(*s));
        for (int r = 0; r < 8; ++r)
            n += __builtin_popcount(rows[r]);
    }
    return n;
}

TEST(PlatformFont, PrintableGlyphsAreDistinctAndFitTheirCell)
{
    // Every printable character but the blank shows something and no two
    // look the same.
    for (int c = 33; c <= 126; ++c) {
        SCOPED_TRACE(testing::Message() << "code " << c);
        EXPECT_GT(glyph_pixels(std::string(1, static_cast<char>(c)).c_str()), 0);
        for (int d = 33; d < c; ++d)
            EXPECT_NE(std::memcmp(font_glyph(c), font_glyph(d), 8), 0) << "same as " << d;
    }
    EXPECT_EQ(glyph_pixels(" "), 0);
    EXPECT_GT(glyph_pixels("\x01"), 0); // codes without a glyph show a box
}

TEST_F(PlatformText, OuttextxyPutsTheTopLeftAtThePointAndSetsOnlyGlyphPixels)
{
    setcolor(BLUE);
    outtextxy(50, 60, "Hi 9");
    EXPECT_TRUE(text_at(50, 60, "Hi 9", BLUE));
    EXPECT_FALSE(text_at(51, 60, "Hi 9", BLUE));
    EXPECT_EQ(count_drawn(), glyph_pixels("Hi 9"));
    EXPECT_EQ(count_pixels([](int x, int y, int c) {
                  return c != 0 && (x < 50 || x >= 50 + 4 * 8 || y < 60 || y >= 68);
              }),
              0);
    // 'H' has its two uprights in the cell's first rows.
    EXPECT_EQ(screen_pixel(51, 60), BLUE);
    EXPECT_EQ(screen_pixel(55, 60), BLUE);
    EXPECT_EQ(screen_pixel(53, 60), 0);
}

TEST_F(PlatformText, RedrawingInTheBackgroundColourErasesExactly)
{
    setbkcolor(LIGHTGRAY);
    setfillstyle(1, LIGHTGRAY);
    bar(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    setcolor(RED);
    line(40, 55, 200, 70); // text over a figure in another colour
    setcolor(BLUE);
    outtextxy(50, 60, "valve 12.5");
    setcolor(LIGHTGRAY);
    outtextxy(50, 60, "valve 12.5");
    line(40, 55, 200, 70);
    EXPECT_EQ(count_pixels([](int, int, int c) { return c != LIGHTGRAY; }), 0);
}

TEST_F(PlatformText, TextDrawnOverOtherTextLeavesTheGapsAlone)
{
    setcolor(BLUE);
    outtextxy(10, 10, "8");
    setcolor(RED);
    outtextxy(10, 10, "-");
    // The '-' pixels turned red, the rest of the '8' is still blue.
    EXPECT_TRUE(text_at(10, 10, "-", RED));
    EXPECT_EQ(count_pixels([](int, int, int c) { return c == BLUE; }) +
                  count_pixels([](int, int, int c) { return c == RED; }),
              count_drawn());
    EXPECT_GT(count_pixels([](int, int, int c) { return c == BLUE; }), 0);
}

TEST_F(PlatformText, OuttextAdvancesTheCpByTheTextWidth)
{
    EXPECT_EQ(textwidth("abc"), 24);
    EXPECT_EQ(textheight("abc"), 8);
    setviewport(0, 300, 639, 479, 1);
    moveto(10, 20);
    outtext("abc");
    EXPECT_EQ(getx(), 34);
    EXPECT_EQ(gety(), 20);
    outtext("d");
    EXPECT_TRUE(text_at(10, 320, "abcd", WHITE));
}

TEST_F(PlatformText, VerticalTextReadsUpwardsInAnEightPixelColumn)
{
    settextstyle(0, 1, 1);
    outtextxy(100, 100, "AB");
    int minx = SCREEN_W, maxx = -1, miny = SCREEN_H, maxy = -1;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            if (screen_pixel(x, y) != 0) {
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
        }
    }
    EXPECT_GE(minx, 100);
    EXPECT_LE(maxx, 107);
    EXPECT_GE(miny, 100);
    EXPECT_LE(maxy, 115);
    EXPECT_GT(maxy - miny, maxx - minx); // taller than wide
    EXPECT_EQ(count_drawn(), glyph_pixels("AB"));
    // 'A' (first) stands below 'B': its turned glyph fills rows 108..115.
    // Turned a quarter counter-clockwise, the glyph's top row becomes the
    // block's left column: the apex of 'A' (row 0, columns 2..4) lands in
    // column 100, rows 111..113.
    EXPECT_EQ(screen_pixel(100, 111), WHITE);
    EXPECT_EQ(screen_pixel(100, 113), WHITE);
    EXPECT_EQ(screen_pixel(100, 108), 0);
    EXPECT_EQ(screen_pixel(100, 114), 0);
    // 'B' above it: its top row (columns 1..4) becomes column 100, rows 103..106.
    EXPECT_EQ(screen_pixel(100, 103), WHITE);
    EXPECT_EQ(screen_pixel(100, 106), WHITE);
    EXPECT_EQ(screen_pixel(100, 107), 0);
    // Horizontal again afterwards.
    settextstyle(0, 0, 1);
    cleardevice();
    outtextxy(0, 0, "AB");
    EXPECT_TRUE(text_at(0, 0, "AB", WHITE));
}

} // namespace
