// Values typed in place: key rules, conversion, drawing and erasing, labels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"
#include "ui/field.h"

namespace
{

// In the typed strings below, '\x01' stands for a two-code key whose second
// code (scan 53, keypad slash) is the digit '5', and '\x02' for the cursor
// key Left, whose scan code 75 is the letter 'K': neither may be typed.
void type(const char* s)
{
    for (; *s; ++s) {
        if (*s == '\x01') {
            headless_push_key(0);
            headless_push_key('5');
        } else if (*s == '\x02') {
            headless_push_special(KEY_LEFT);
        } else {
            headless_push_key(static_cast<unsigned char>(*s));
        }
    }
}

// Graphics on, the analysis colours, and the keys: `before` already waiting
// when the entry starts, `typed` pressed while it waits.
void keys(const char* before, const char* typed)
{
    headless_graphics();
    setbkcolor(LIGHTGRAY);
    setcolor(BLUE);
    type(before);
    headless_push_barrier();
    type(typed);
}

struct NumCase {
    const char* before;
    const char* typed;
    double want;
    int left; // keys still unread after the entry
};

TEST(UiField, RealEntry)
{
    const double old = 3.25;
    const NumCase cases[] = {
        {"", "\r", old, 0}, // RETURN first keeps the value
        {"", "12.5\r", 12.5, 0},
        {"", ".5\r", 5, 0},      // a point cannot come first
        {"", "1.2.3\r", 1.2, 0}, // conversion stops at the second point
        {"", "-\r", 0, 0},       // a lone minus is no number
        {"", "-5-2\r", -52, 0},  // minus only first
        {"",
         "1234567890"
         "7\r",
         1234567890, 2},          // the tenth character ends the entry
        {"", "12\b\b\r", old, 0}, // rubbed out to empty: RETURN is first again
        {"", "12\b3\r", 13, 0},
        {"",
         "\x01"
         "7\r",
         7, 0}, // a two-code key is read whole and ignored
        {"",
         "a\x1b"
         "4\r",
         4, 0},              // letters and ESC ignored
        {"9", "\r", old, 0}, // a key waiting before the call is dropped
        {"12", "8\r", 8, 0},
    };
    for (const NumCase& c : cases) {
        keys(c.before, c.typed);
        double v = old;
        gdouble(10, 10, &v);
        EXPECT_DOUBLE_EQ(v, c.want) << "typed " << c.typed;
        EXPECT_EQ(headless_keys_waiting(), c.left) << "typed " << c.typed;
        EXPECT_EQ(getcolor(), BLUE);
    }
}

TEST(UiField, TextEntry)
{
    struct Case {
        int n;
        const char* typed;
        const char* want;
        int left;
    };
    const Case cases[] = {
        {19, "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRS", 3}, // ends at the 19th
        {19, "A B\r", "AB", 0},                                   // a blank is ignored
        {19, "\r", "Old", 0},
        {19,
         "\x02"
         "XY\r",
         "XY", 0}, // Left's scan code 'K' is not typed
        {19, "ab-c.d_\r", "abcd_", 0},
        {19, "Q\b\bW\r", "W", 0},
        {1, "Zz", "Z", 1},
    };
    for (const Case& c : cases) {
        keys("", c.typed);
        char text[20] = "Old";
        gtext(c.n, 10, 10, text);
        EXPECT_STREQ(text, c.want) << "typed " << c.typed;
        EXPECT_EQ(headless_keys_waiting(), c.left) << "typed " << c.typed;
    }
}

TEST(UiField, TypedTextShownAndRubbedOut)
{
    keys("", "\r");
    double v = 1;
    gdouble(100, 50, &v);
    EXPECT_EQ(row_count(50, 0, 639, BLUE) + row_count(53, 0, 639, BLUE), 0)
        << "RETURN first draws nothing";

    keys("", "12\b\r");
    gdouble(100, 50, &v);
    EXPECT_DOUBLE_EQ(v, 1);
    EXPECT_TRUE(text_at(100, 50, "1", BLUE));
    // The '2' was drawn, then redrawn in the background colour.
    EXPECT_TRUE(text_at(108, 50, "2", LIGHTGRAY));
    int blue = 0;
    for (int yy = 50; yy < 58; ++yy)
        blue += row_count(yy, 108, 115, BLUE);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(getcolor(), BLUE);

    keys("", "-4.5\r");
    gdouble(100, 50, &v);
    EXPECT_TRUE(text_at(100, 50, "-4.5", BLUE));
    EXPECT_DOUBLE_EQ(v, -4.5);
}

// Runs swapd or swapi with a screenshot taken while the entry waits, and
// returns the screenshot's row band 30..37 beside what `label` drawn there gives.
struct Shot {
    std::vector<unsigned char> got, want;
};

template <class F> Shot labelled(F call, const char* label)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("analysis_field_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    keys("", "");
    headless_push_key(KEY_SCREENSHOT);
    headless_push_key('\r');
    call();
    Shot s;
    int w = 0, h = 0;
    std::vector<unsigned char> img;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        img = read_png_indices(e.path().string(), &w, &h); // the one screenshot
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
    if (w != 640 || h != 480)
        return s;
    s.got.assign(img.begin() + 30 * 640, img.begin() + 38 * 640);
    // After the call the viewport is blank: draw the expected label and read it back.
    for (int yy = 30; yy < 38; ++yy)
        for (int xx = 0; xx < 640; ++xx)
            EXPECT_EQ(screen_pixel(xx, yy), 0) << "viewport cleared";
    outtextxy(0, 30, label);
    for (int yy = 30; yy < 38; ++yy)
        for (int xx = 0; xx < 640; ++xx)
            s.want.push_back(static_cast<unsigned char>(screen_pixel(xx, yy)));
    return s;
}

TEST(UiField, LabelsShowElevenCharactersOfTheValue)
{
    struct Case {
        double value;
        const char* label;
    };
    const Case cases[] = {
        {1120, "qf   1120.000"}, // blank, then 1120.000 right-aligned in ten
        {-0.5, "qf     -0.500"},
        {1e300, "qf 1000000000"}, // cut to eleven characters, no overrun
        {std::numeric_limits<double>::quiet_NaN(), "qf          -"},
    };
    for (const Case& c : cases) {
        double v = c.value;
        Shot s = labelled([&] { swapd("qf", 200, 30, &v); }, c.label);
        ASSERT_FALSE(s.got.empty()) << "screenshot of " << c.label;
        EXPECT_EQ(s.got, s.want) << c.label;
        EXPECT_EQ(getx(), 0);
        EXPECT_EQ(gety(), 0);
    }
    std::int16_t piston = -1;
    Shot s = labelled([&] { swapi("piston", 200, 30, &piston); }, "piston      -1");
    ASSERT_FALSE(s.got.empty());
    EXPECT_EQ(s.got, s.want);
    EXPECT_EQ(piston, -1);
}

TEST(UiField, NothingTypedEndsTheProgramNotTheEntry)
{
    // Plain headless queue: a key it was already holding is dropped, then input ends.
    headless_graphics();
    headless_push_keys("5");
    double v = 2;
    EXPECT_THROW(gdouble(10, 10, &v), ProgramEnded);
    EXPECT_DOUBLE_EQ(v, 2);
}

} // namespace
