// Console prompts: default kept on an empty line, retries on lines that do not
// convert, the rest of a long line left for the next read, the file-name word.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "ui/prompts.h"

namespace
{

// Both formats must match, byte for byte, the ones assign_i and assign_d/assign_f print; the real
// one has a blank before the parenthesis and two blanks after "default".
const char* const INT_PROMPT = "(default = %d )\n  ";
const char* const REAL_PROMPT = " ( default  = %f )\n  ";

// The prompt text for one default, formatted as the routine must show it.
std::string shown(const char* fmt, double v, bool integer)
{
    // With REAL_PROMPT and 2.5 this gives " ( default  = 2.500000 )\n  ", far below 128
    // characters.
    char buf[128];
    if (integer)
        std::snprintf(buf, sizeof buf, fmt, static_cast<int>(v));
    else
        std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// One table row: the keys queued, the value before the call, the value expected after it, and the
// prompt count, which is one plus the number of retries.
struct int_case {
    const char* name;
    const char* input;
    int start;
    int expected;
    int prompts; // times the prompt is shown
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& os, const int_case& c)
{
    return os << c.name;
}

class UiPromptInt : public ::testing::TestWithParam<int_case>
{
};

// A line that fails to convert never changes v, so every repeated prompt still shows c.start.
TEST_P(UiPromptInt, StoresOrKeepsAndAsksAgainOnLetters)
{
    const int_case& c = GetParam();
    headless_start();
    headless_push_keys(c.input);
    int v = c.start;
    assign_i(&v);
    EXPECT_EQ(v, c.expected);
    std::string want;
    for (int k = 0; k < c.prompts; ++k)
        want += shown(INT_PROMPT, c.start, true);
    // The expected text holds the prompts alone, so typed keys must not show in the captured
    // console.
    EXPECT_EQ(headless_console(), want);
}

// In InputEndsAfterBadLine, "zz" fails and the second read finds the input ended, so 5 is kept
// after two prompts; TrailingLettersIgnored passes because "%d" stops at the first letter.
INSTANTIATE_TEST_SUITE_P(
    Table, UiPromptInt,
    ::testing::Values(int_case{"ReturnKeeps", "\n", 5, 5, 1}, int_case{"Number", "42\n", 5, 42, 1},
                      int_case{"Negative", "-17\n", 5, -17, 1},
                      int_case{"LettersAskAgain", "abc\n12\n", 5, 12, 2},
                      int_case{"TrailingLettersIgnored", "12abc\n", 5, 12, 1},
                      int_case{"LeadingBlanksSkipped", "  3\n", 5, 3, 1},
                      // Only eight characters are read: "xxxxxxxx" fails, the rest "9\n" converts.
                      int_case{"LongLineReadInPieces", "xxxxxxxx9\n", 5, 9, 2},
                      int_case{"InputEndedKeeps", "", 5, 5, 1},
                      int_case{"InputEndsAfterBadLine", "zz\n", 5, 5, 2}),
    [](const ::testing::TestParamInfo<int_case>& i) { return std::string(i.param.name); });

// The first call reads eight characters, "12345678", which convert; "9\n" is still queued, so the
// second call takes 9 without any new typing.
TEST(UiPrompt, LongNumberLeavesItsRestForTheNextRead)
{
    headless_start();
    headless_push_keys("123456789\n");
    int a = 0, b = 0;
    assign_i(&a);
    assign_i(&b);
    EXPECT_EQ(a, 12345678);
    EXPECT_EQ(b, 9);
}

struct real_case {
    const char* name;
    const char* input;
    double start;
    double expected;
    int prompts;
};

// Names the case in failure messages.
std::ostream& operator<<(std::ostream& os, const real_case& c)
{
    return os << c.name;
}

class UiPromptReal : public ::testing::TestWithParam<real_case>
{
};

// The same keys go to assign_f; its prompt prints the float widened to double, so 2.5 shows as
// "2.500000" in both runs and one expected text serves both.
TEST_P(UiPromptReal, DoubleAndFloatAgree)
{
    const real_case& c = GetParam();
    headless_start();
    headless_push_keys(c.input);
    double d = c.start;
    assign_d(&d);
    // Exact comparison holds because every expected value here (2.5, 12.5, 0.25, -4, 1) is exact
    // in binary.
    EXPECT_EQ(d, c.expected);
    std::string want;
    for (int k = 0; k < c.prompts; ++k)
        want += shown(REAL_PROMPT, c.start, false);
    EXPECT_EQ(headless_console(), want);

    headless_start();
    headless_push_keys(c.input);
    float f = static_cast<float>(c.start);
    assign_f(&f);
    EXPECT_EQ(f, static_cast<float>(c.expected));
    EXPECT_EQ(headless_console(), want);
}

// "1e999" fits in eight characters and converts to infinity, which isfinite rejects; "0.25xy\n" is
// seven characters, so it is read in one piece.
INSTANTIATE_TEST_SUITE_P(
    Table, UiPromptReal,
    ::testing::Values(real_case{"ReturnKeeps", "\n", 2.5, 2.5, 1},
                      real_case{"Number", "12.5\n", 2.5, 12.5, 1},
                      real_case{"TrailingLettersIgnored", "0.25xy\n", 2.5, 0.25, 1},
                      real_case{"LettersAskAgain", "x\n-4\n", 2.5, -4.0, 2},
                      // No value to keep in "nan" or an overflowing exponent.
                      real_case{"NanAsksAgain", "nan\n1\n", 2.5, 1.0, 2},
                      real_case{"OverflowAsksAgain", "1e999\n1\n", 2.5, 1.0, 2},
                      real_case{"InputEndedKeeps", "", 2.5, 2.5, 1}),
    [](const ::testing::TestParamInfo<real_case>& i) { return std::string(i.param.name); });

TEST(UiPrompt, TextReplacedUpToLineEndOrKept)
{
    struct {
        const char* input;
        const char* expected;
    } const cases[] = {
        {"\n", "old"},
        {"new text here\n", "new text here"},
        {"", "old"},
        // 28 characters are read; the copy stops there and the rest waits.
        {"abcdefghijklmnopqrstuvwxyz0123\n", "abcdefghijklmnopqrstuvwxyz01"},
    };
    for (const auto& c : cases) {
        headless_start();
        headless_push_keys(c.input);
        char text[40];
        // The '#' fill after "old" would show up in the result if assign_s left its copy
        // unterminated.
        std::memset(text, '#', sizeof text);
        std::strcpy(text, "old");
        assign_s(text);
        EXPECT_STREQ(text, c.expected) << "input " << c.input;
        // A text prompt is shown once, whatever the input, because assign_s never asks again.
        EXPECT_EQ(headless_console(), " ( default  = old )\n  ");
    }
}

TEST(UiPrompt, TextLongLineLeavesRest)
{
    headless_start();
    headless_push_keys("abcdefghijklmnopqrstuvwxyz0123\nnext\n");
    char text[40] = "old";
    assign_s(text);
    char second[40] = "old";
    assign_s(second);
    // The first call took 28 characters, "abcdefghijklmnopqrstuvwxyz01", and the second reads what
    // is left, "23\n".
    EXPECT_STREQ(second, "23");
}

// filename skips blanks, copies up to the next blank, then reads on to the line end, so "second
// third" never reaches the next call.
TEST(UiPrompt, FilenameTakesFirstWordAndDropsTheLine)
{
    headless_start();
    headless_push_keys("first second third\nnext\n");
    char* name = filename();
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(headless_console(), "enter filename :");
    // The second call sees the next line, not the discarded words.
    EXPECT_STREQ(filename(), "next");
}

// The two leading blanks are skipped, and of 26 letters only 24 are kept; "yz" is dropped with the
// line. Because the buffer is shared, first also reads "b" after the second call.
TEST(UiPrompt, FilenameSharesOneBufferAndCutsAt24)
{
    headless_start();
    headless_push_keys("  abcdefghijklmnopqrstuvwxyz\nb\n");
    char* first = filename();
    EXPECT_STREQ(first, "abcdefghijklmnopqrstuvwx");
    char* second = filename();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "b");
}

TEST(UiPrompt, FilenameEndsCleanlyWhenInputEnds)
{
    headless_start();
    headless_push_keys("\n   \n");
    // Both lines hold only white space, so the skip loop reaches the end of input and the program
    // is ended with status 1, which arrives here as ProgramEnded.
    try {
        filename();
        FAIL() << "filename returned without a name";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    const std::string& out = headless_console();
    // rfind from position 0 returns 0 only when the text starts with the prompt.
    EXPECT_EQ(out.rfind("enter filename :", 0), 0u);
    EXPECT_NE(out.find("input has ended"), std::string::npos);
}

} // namespace
