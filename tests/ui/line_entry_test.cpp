// The line editor under every integer typed in place, through a field on the
// graphics screen (gint), which drops keys typed before it was offered. (The
// box editor over the same line editor, which takes them as typed, is held
// with the box toolkit.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/screen.h"
#include "ui/field.h"

namespace
{

constexpr std::int16_t OLD = 11; // the value before the entry

// '<' stands for the Left cursor key (0, 75: 'K') and '^' for F1 (0, 59: ';'),
// two-code keys whose second codes must not be typed.
void push(const std::string& keys)
{
    for (char k : keys) {
        if (k == '<')
            headless_push_special(KEY_LEFT);
        else if (k == '^')
            headless_push_special(KEY_F1);
        else
            headless_push_key(static_cast<unsigned char>(k));
    }
}

// Keys already waiting when the entry starts, then keys pressed while it waits.
void keys(const std::string& before, const std::string& typed)
{
    headless_graphics();
    setbkcolor(LIGHTGRAY);
    setcolor(BLUE);
    push(before);
    headless_push_barrier();
    push(typed);
}

struct integer_case {
    const char* before;
    const char* typed;
    std::int16_t value;
    int left; // keys still unread after the entry
};

const integer_case integer_cases[] = {
    // keys before, keys typed, value, keys left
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
    {"4", "2\r", 2, 0},   // a waiting key is dropped
    {"4", "\b5\r", 5, 0}, // backspace cannot come first
    {"9", "\r", OLD, 0},
};

TEST(UiLineEntry, IntegerKeysInAField)
{
    for (const integer_case& c : integer_cases) {
        SCOPED_TRACE(std::string("before \"") + c.before + "\", typed \"" + c.typed + "\"");
        keys(c.before, c.typed);
        std::int16_t v = OLD;
        gint(10, 10, &v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(headless_keys_waiting(), c.left);
    }
}

} // namespace
