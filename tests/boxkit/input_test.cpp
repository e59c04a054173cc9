// Pointer and line editors in boxes: the driver layer, trapping the pointer,
// reading it in box and screen coordinates; the three box editors' key rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "boxkit/boxutil.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/mouse.h"
#include "tests/support/screen_counts.h"

namespace
{

constexpr double COORD_TOL = 1e-12; // box units

// Queues keys: '\r' RETURN, '\b' backspace, '<' the Left cursor key (0, 75: 'K'),
// '^' F1 (0, 59: ';'); both second codes are characters a word may hold.
void push(const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        if (*k == '<')
            headless_push_special(KEY_LEFT);
        else if (*k == '^')
            headless_push_special(KEY_F1);
        else
            headless_push_key(static_cast<unsigned char>(*k));
    }
}

// The box of the toolkit's examples, blue on light grey.
BOX part_box()
{
    BOX b;
    drawbox(&b, 0.25, 0.5, 0.5, 0.25, BLUE, LIGHTGRAY);
    return b;
}

TEST(BoxkitMouse, TrapPlacesAndConfinesThePointer)
{
    headless_graphics();
    BOX b = part_box();
    mousetrap(&b);
    EXPECT_TRUE(headless_mouse_visible());
    int x = -1, y = -1;
    ms_get_mouse_pos(&x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 238);
    // Pointer moved far outside: it stays in columns 159..479 and rows 119..239.
    struct {
        int x, y, want_x, want_y;
    } const moves[] = {
        {0, 0, 159, 119}, {639, 479, 479, 239}, {300, 200, 300, 200}, {600, 10, 479, 119}};
    for (const auto& m : moves) {
        headless_set_mouse(m.x, m.y, 0);
        ms_get_mouse_pos(&x, &y);
        EXPECT_EQ(x, m.want_x) << m.x << "," << m.y;
        EXPECT_EQ(y, m.want_y) << m.x << "," << m.y;
    }
}

// A second trap moves the pointer out of the first box's range into its own
// corner, whichever side of the old range the new box lies on.
TEST(BoxkitMouse, SecondTrapPlacesThePointerInTheNewBox)
{
    struct {
        double ox, oy, w, h;
        int want_x, want_y;
    } const traps[] = {
        {0.25, 0.5, 0.5, 0.25, 160, 238}, // the example box
        {0.0, 0.0, 0.2, 0.2, 1, 478},     // below and left of it
        {0.7, 0.7, 0.25, 0.25, 448, 142}, // above and right of both
        {0.25, 0.5, 0.5, 0.25, 160, 238}, // back to the first
    };
    headless_graphics();
    for (const auto& t : traps) {
        BOX b;
        drawbox(&b, t.ox, t.oy, t.w, t.h, BLUE, LIGHTGRAY);
        mousetrap(&b);
        int x = -1, y = -1;
        ms_get_mouse_pos(&x, &y);
        EXPECT_EQ(x, t.want_x) << t.ox << "," << t.oy;
        EXPECT_EQ(y, t.want_y) << t.ox << "," << t.oy;
    }
}

TEST(BoxkitMouse, DriverLayerPassesValuesThrough)
{
    headless_graphics();
    int x = 0, y = 0;
    ms_set_mouse_pos(100, 50);
    EXPECT_EQ(ms_get_mouse_pos(&x, &y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    headless_set_mouse(7, 8, 5);
    EXPECT_EQ(ms_get_mouse_pos(&x, &y), 5);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    ms_show_cursor();
    EXPECT_TRUE(headless_mouse_visible());
    ms_hide_cursor();
    EXPECT_FALSE(headless_mouse_visible());
    ms_define_window(200, 300, 100, 20); // either order gives the same range
    headless_set_mouse(0, 479, 0);
    ms_get_mouse_pos(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 300);
}

TEST(BoxkitMouse, PointerInBoxCoordinates)
{
    headless_graphics();
    BOX b = part_box();
    struct {
        int px, py, buttons;
        double x, y;
    } const cases[] = {
        // (319 / 639 - 0.25) / 0.5 and ((1 - 179 / 479) - 0.5) / 0.25
        {319, 179, 1, (319.0 / 639 - 0.25) * 2, (0.5 - 179.0 / 479) * 4},
        // outside: bottom-left screen corner and top-right screen corner
        {0, 479, 0, -0.5, -2.0},
        {639, 0, 2, 1.5, 2.0},
    };
    for (const auto& c : cases) {
        headless_set_mouse(c.px, c.py, c.buttons);
        double x = 9, y = 9;
        EXPECT_EQ(get_bmouse(&b, &x, &y), c.buttons);
        EXPECT_NEAR(x, c.x, COORD_TOL) << c.px << "," << c.py;
        EXPECT_NEAR(y, c.y, COORD_TOL) << c.px << "," << c.py;
    }
    headless_set_mouse(319, 179, 0);
    double x = 0, y = 0;
    get_bmouse(&b, &x, &y);
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 1.0);
    EXPECT_GT(y, 0.0);
    EXPECT_LT(y, 1.0);
}

TEST(BoxkitMouse, PointerInScreenFractions)
{
    headless_graphics();
    max_x = 0; // get_amouse reads the screen size itself
    max_y = 0;
    headless_set_mouse(639, 479, 4);
    double x = 9, y = 9;
    EXPECT_EQ(get_amouse(&x, &y), 4);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(max_x, 639);
    EXPECT_EQ(max_y, 479);
}

struct real_case {
    const char* name;
    const char* keys;
    double expected;
    int left; // keys still waiting after the entry
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& os, const real_case& c)
{
    return os << c.name;
}

class BoxkitDoublin : public ::testing::TestWithParam<real_case>
{
};

TEST_P(BoxkitDoublin, KeyRules)
{
    const real_case& c = GetParam();
    headless_graphics();
    BOX b = part_box();
    // Keys typed before the call are the entry's keys: none may be discarded.
    push(c.keys);
    double v = 7.5;
    bdoublin(&b, 0.1, 0.5, &v);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(headless_keys_waiting(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoxkitDoublin,
    ::testing::Values(real_case{"ReturnFirstKeeps", "\r", 7.5, 0},
                      real_case{"PointFirst", ".5\r", 0.5, 0},
                      real_case{"SecondPointIgnored", "1.2.3\r", 1.23, 0},
                      real_case{"RubbedOutPointAllowsANewOne", "1.\b2.5\r", 12.5, 0},
                      real_case{"RubbedOutToEmptyKeeps", "12\b\b\r", 7.5, 0},
                      real_case{"LoneMinusGivesZero", "-\r", 0.0, 0},
                      real_case{"LonePointGivesZero", ".\r", 0.0, 0},
                      real_case{"MinusOnlyFirst", "3-4\r", 34.0, 0},
                      real_case{"CursorKeyChangesNothing", "1<2\r", 12.0, 0},
                      real_case{"LettersIgnored", "a1b\r", 1.0, 0},
                      real_case{"TenthCharacterEnds", "1234567890\r", 1234567890.0, 1},
                      real_case{"NegativeFraction", "-0.25\r", -0.25, 0}),
    [](const ::testing::TestParamInfo<real_case>& i) { return std::string(i.param.name); });

// The integer box editor over the ui layer's line editor: the same keys as a
// field on the graphics screen is given (tests/ui), but keys already waiting
// when the entry starts are the entry's own, where the field drops them.
TEST(BoxkitIntin, KeysWaitingAndTypedAreTaken)
{
    constexpr std::int16_t OLD = 11; // the value before the entry
    struct {
        const char* before; // waiting when the entry starts
        const char* typed;  // pressed while it waits
        std::int16_t value;
        int left; // keys still unread after the entry
    } const cases[] = {
        {"", "\r", OLD, 0},           // RETURN first keeps the value
        {"", "-7\r", -7, 0},          // a minus first
        {"", "3-4\r", 34, 0},         // a minus later is no key
        {"", "1.5\r", 15, 0},         // the point is not an integer key
        {"", "a1<^2\r", 12, 0},       // letters and two-code keys ignored
        {"", "-\r", 0, 0},            // a lone minus is no number
        {"", "32767\r", 32767, 0},    // the largest int16
        {"", "99999\r", 32767, 0},    // out of range: the nearest end
        {"", "-99999\r", -32768, 0},  //
        {"", "9999999999", 32767, 0}, // the tenth digit ends it, no RETURN
        {"", "12345678901\r", 32767, 2},
        {"", "12\b\b\r", OLD, 0}, // rubbed out: RETURN is first again
        {"", "12\b3\r", 13, 0},
        {"4", "2\r", 42, 0},  // a waiting key is taken
        {"4", "\b5\r", 5, 0}, // backspace cannot come first
        {"9", "\r", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("before \"") + c.before + "\", typed \"" + c.typed + "\"");
        headless_graphics();
        setbkcolor(LIGHTGRAY);
        setcolor(BLUE);
        push(c.before);
        headless_push_barrier();
        push(c.typed);
        BOX b = part_box();
        std::int16_t v = OLD;
        bintin(&b, 0.1, 0.5, &v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(headless_keys_waiting(), c.left);
    }
}

TEST(BoxkitTextin, WordRules)
{
    struct {
        int n;
        const char* keys;
        const char* expected;
        int left;
    } const cases[] = {
        {3, "abcd", "abc", 1},       // the third character ends the entry
        {5, "a b-c.d\r", "abcd", 0}, // blank, minus and point refused
        {5, "ab<\r", "ab", 0},       // the Left key's second code is no 'K'
        {5, "ab^\r", "ab", 0},       // nor F1's a ';'
        {5, "\r", "old", 0},         {5, "x\b\r", "old", 0},
        {6, "0:z@`\r", "0:z@`", 0},  {1, "q", "q", 0},
    };
    for (const auto& c : cases) {
        headless_graphics();
        BOX b = part_box();
        push(c.keys);
        char text[8] = "old";
        btextin(&b, c.n, 0.1, 0.5, text);
        EXPECT_STREQ(text, c.expected) << c.keys;
        EXPECT_EQ(headless_keys_waiting(), c.left) << c.keys;
    }
}

TEST(BoxkitTextin, FieldOfNoCharactersTakesNoKeys)
{
    headless_graphics();
    BOX b = part_box();
    push("ab\r");
    char text[4] = "old";
    btextin(&b, 0, 0.1, 0.5, text);
    EXPECT_STREQ(text, "old");
    EXPECT_EQ(headless_keys_waiting(), 3);
}

TEST(BoxkitEditor, DrawsAtTheBoxPointAndErasesInBackground)
{
    headless_graphics();
    BOX b;
    drawbox(&b, 0.25, 0.5, 0.5, 0.25, RED, LIGHTGRAY);
    // Box (0.1, 0.5): 639 * 0.3 = 191.7, 479 * 0.375 = 179.625.
    push("12\b3\r");
    double v = 0;
    bdoublin(&b, 0.1, 0.5, &v);
    EXPECT_EQ(v, 13.0);
    EXPECT_EQ(getcolor(), RED);
    // The cells hold "13" in the box's fgcol on its bgcol, with nothing left of the "2":
    // compare with "13" drawn on a clean patch of the box.
    setcolor(RED);
    outtextxy(300, 125, "13");
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            ASSERT_EQ(screen_pixel(191 + dx, 179 + dy), screen_pixel(300 + dx, 125 + dy))
                << dx << "," << dy;
    EXPECT_TRUE(text_at(191, 179, "13", RED));
}

} // namespace
