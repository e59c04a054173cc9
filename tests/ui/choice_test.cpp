// set_graph's failure paths and choose's key handling, on the headless backend.

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "ui/choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// One key of a script: a character, or a special key (0 then its scan code).
struct key {
    int code;
    bool special;
};

struct choose_case {
    const char* name;
    const char* answers;
    std::vector<key> keys;
    char expected;
    int left; // keys still queued afterwards (codes)
};

key k(int c)
{
    return {c, false};
}
key sp(int scan)
{
    return {scan, true};
}

const choose_case CHOOSE_CASES[] = {
    {"ld_lower_l", "LD", {k('l')}, 'L', 0},
    {"ld_upper_l", "LD", {k('L')}, 'L', 0},
    {"ld_lower_d", "LD", {k('d')}, 'D', 0},
    {"ld_upper_d", "LD", {k('D')}, 'D', 0},
    {"ld_ignores_return_and_others", "LD", {k('\r'), k('x'), k(' '), k('l')}, 'L', 0},
    // F10 is 0 then 68 ('D'): read whole and ignored.
    {"ld_ignores_f10", "LD", {sp(KEY_F10), k('l')}, 'L', 0},
    {"ld_ignores_two_code_keys", "LD", {sp(KEY_UP), sp(KEY_DEL), sp(KEY_F11), k('d')}, 'D', 0},
    // Right is 0 then 77 ('M').
    {"om_ignores_right", "OM", {sp(KEY_RIGHT), k('o')}, 'O', 0},
    {"om_m", "OM", {k('m')}, 'M', 0},
    {"digits_only", "12", {k('a'), k('!'), k('3'), k('2')}, '2', 0},
    {"digits_one", "12", {k('1')}, '1', 0},
    {"yn_lower_n", "YN", {k('n')}, 'N', 0},
    // A key already waiting is the answer; later keys stay for later reads.
    {"waiting_key_taken_rest_kept", "YN", {k('y'), k('z'), k('n')}, 'Y', 2},
};

// Test names instead of byte dumps in ctest's listing.
void PrintTo(const choose_case& c, std::ostream* os)
{
    *os << c.name;
}

class UiChoose : public testing::TestWithParam<choose_case>
{
};

TEST_P(UiChoose, ReturnsTheAllowedKeyInUpperCase)
{
    headless_start();
    for (const key& kk : GetParam().keys) {
        if (kk.special)
            headless_push_special(kk.code);
        else
            headless_push_key(kk.code);
    }
    EXPECT_EQ(choose(GetParam().answers), GetParam().expected);
    EXPECT_EQ(headless_keys_waiting(), GetParam().left);
    EXPECT_EQ(headless_console(), ""); // nothing shown, not even the answer
}

INSTANTIATE_TEST_SUITE_P(Table, UiChoose, testing::ValuesIn(CHOOSE_CASES),
                         [](const testing::TestParamInfo<choose_case>& i) { return i.param.name; });

// Input that ends without an allowed key ends the program instead of waiting for ever.
TEST(UiChooseEnd, EndOfInputEndsProgram)
{
    headless_start();
    headless_push_keys("xq");
    try {
        choose("LD");
        ADD_FAILURE() << "choose returned without an allowed key";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
}

TEST(UiSetGraph, SuccessTurnsGraphicsOn)
{
    headless_start();
    EXPECT_EQ(set_graph(), 1);
    EXPECT_TRUE(graph_active());
    EXPECT_EQ(headless_console(), "");
    closegraph();
}

struct fail_case {
    int which;
    const char* console;
};

// Both failure paths: exact text, graphics down, one key waited for, status 1.
TEST(UiSetGraph, FailurePathsSayWhyWaitAndEnd)
{
    const fail_case cases[] = {
        {1, "This program requires EGA or VGA graphics driver in graphics libPress any key"},
        {2, "Graphics error: injected: no window\nPress any key"},
    };
    for (const fail_case& c : cases) {
        headless_start();
        headless_fail_graphics(c.which);
        headless_push_keys("kx");
        int status = -1;
        try {
            set_graph();
        } catch (const ProgramEnded& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1) << c.which;
        EXPECT_EQ(headless_console(), c.console) << c.which;
        EXPECT_EQ(headless_keys_waiting(), 1) << "exactly one key is waited for; path " << c.which;
        EXPECT_FALSE(graph_active()) << c.which;
    }
}

} // namespace
