// The terminal reader on a real pipe as standard input: sequences split across
// reads, a lone ESC told apart by its timeout, line ends, end of input.

#include "platform/console.h"
#include "platform/desktop_parts.h"
#include "platform/internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// Standard input replaced by a pipe the test writes to.
class PlatformTerminal : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        saved_stdin = dup(STDIN_FILENO);
        ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
        close(fds[0]);
        term_init();
    }
    void TearDown() override
    {
        if (fds[1] >= 0)
            close(fds[1]);
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
    }
    void send(const std::string& s)
    {
        ASSERT_EQ(write(fds[1], s.data(), s.size()), (ssize_t)s.size());
    }
    void end_input()
    {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
    int saved_stdin = -1;
};

TEST_F(PlatformTerminal, SequenceSplitAcrossWritesIsOneKey)
{
    send("\x1b[");
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        send("D");
    });
    EXPECT_EQ(term_read_key(), 0);
    EXPECT_EQ(term_read_key(), 75);
    later.join();
}

// A lone ESC is delivered once the rest of a sequence fails to come, while
// input is still open.
TEST_F(PlatformTerminal, LoneEscAfterTimeout)
{
    send("\x1b");
    EXPECT_EQ(term_read_key(), 27);
    send("z");
    EXPECT_EQ(term_read_key(), 'z');
}

TEST_F(PlatformTerminal, LfFromPipeIsReturnThenEndOfInput)
{
    send("y\n");
    end_input();
    EXPECT_EQ(term_read_key(), 'y');
    EXPECT_EQ(term_read_key(), 13);
    EXPECT_EQ(term_read_key(), KEY_EOF);
    EXPECT_EQ(term_read_key(), KEY_EOF);
}

// kbhit counts the second code of a parsed special key, and takes nothing.
TEST_F(PlatformTerminal, KeyWaitingPollsWithoutTaking)
{
    EXPECT_FALSE(term_key_waiting());
    send("\x1b[A");
    EXPECT_TRUE(term_key_waiting());
    EXPECT_TRUE(term_key_waiting());
    EXPECT_EQ(term_read_key(), 0);
    EXPECT_TRUE(term_key_waiting());
    EXPECT_EQ(term_read_key(), 72);
    EXPECT_FALSE(term_key_waiting());
}

// Ended input counts as waiting, so a polling loop reads it and ends instead of spinning.
TEST_F(PlatformTerminal, EndedInputCountsAsWaiting)
{
    end_input();
    EXPECT_TRUE(term_key_waiting());
    EXPECT_EQ(term_read_key(), KEY_EOF);
}

TEST_F(PlatformTerminal, LineInputEndsLinesAndInput)
{
    send("12.5\r\n7\n");
    end_input();
    std::string got;
    for (int c; (c = term_read_char()) != -1;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, "12.5\n7\n");
}

// The program's key path (getch, kbhit, discard_keys, con_getc) on the
// desktop backend before a window opens, when keys come from the terminal.
class PlatformKeyPath : public PlatformTerminal
{
  protected:
    void SetUp() override
    {
        PlatformTerminal::SetUp();
        set_backend(desktop_backend());
    }
    void TearDown() override
    {
        set_backend(nullptr);
        PlatformTerminal::TearDown();
    }
};

TEST_F(PlatformKeyPath, GetchTakesTheKeyKbhitLookedAtAndDiscardDropsTheRest)
{
    send("ab");
    EXPECT_NE(kbhit(), 0);
    EXPECT_NE(kbhit(), 0); // looking twice takes nothing
    EXPECT_EQ(getch(), 'a');
    discard_keys();
    EXPECT_EQ(kbhit(), 0);
    send("z");
    EXPECT_EQ(getch(), 'z');
}

struct held_case {
    const char* name;
    const char* typed; // kbhit looks at the first key of these bytes
    const char* line;  // what line input then reads
    int next;          // the key after the line, with an 'x' typed last
};

void PrintTo(const held_case& c, std::ostream* os)
{
    *os << c.name;
}

class PlatformHeldKey : public PlatformKeyPath, public testing::WithParamInterface<held_case>
{
};

// Line input starts with the key kbhit looked at: a character as typed, RETURN
// as the end of the line, and a special key as nothing, neither of its codes
// left for a later key read.
TEST_P(PlatformHeldKey, LineInputStartsWithIt)
{
    send(GetParam().typed);
    ASSERT_NE(kbhit(), 0);
    char buf[16];
    ASSERT_TRUE(con_fgets(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), GetParam().line);
    send("x");
    EXPECT_EQ(getch(), GetParam().next);
}

const held_case HELD_CASES[] = {
    {"character", "57\n", "57\n", 'x'},
    {"return", "\r8\n", "\n", '8'},
    {"special_key", "\x1b[A9\n", "9\n", 'x'},
};

INSTANTIATE_TEST_SUITE_P(Table, PlatformHeldKey, testing::ValuesIn(HELD_CASES),
                         [](const testing::TestParamInfo<held_case>& i) { return i.param.name; });

using PlatformKeyPathDeathTest = PlatformKeyPath;

// Ended input is a waiting key that no discard removes and line input reads as
// its end; the next key wait says so and the process ends with status 1.
TEST_F(PlatformKeyPathDeathTest, EndOfInputEndsTheProcessWithStatusOne)
{
    send("ab");
    end_input();
    discard_keys();
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(con_getc(), -1);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console, where the matcher reads
            getch();
        },
        testing::ExitedWithCode(1), "^\ninput ended\n$");
}

// Someone is at the keyboard: the fatal message waits for a key before the end.
TEST_F(PlatformKeyPathDeathTest, FatalQuitWaitsForAKeyAndEndsWithStatusOne)
{
    send("k");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            fatal_quit("boom\n");
        },
        testing::ExitedWithCode(1), "^boom\nany key to quit\n$");
}

} // namespace
