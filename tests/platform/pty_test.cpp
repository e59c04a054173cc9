// The terminal half on a real pseudo-terminal: ANSI colours from PC colour
// numbers, no echo while a key is read, and the settings put back afterwards.

#include "platform/desktop_parts.h"
#include "platform/internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

// Standard input replaced by the slave side of a fresh pty; standard output too
// while the routine under test runs (so the test's own messages stay visible).
class PlatformPty : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        saved_in = dup(STDIN_FILENO);
        saved_out = dup(STDOUT_FILENO);
        dup2(slave, STDIN_FILENO);
        on_pty([] { term_init(); });
    }
    template <class F> void on_pty(F f)
    {
        std::fflush(stdout);
        dup2(slave, STDOUT_FILENO);
        f();
        dup2(saved_out, STDOUT_FILENO);
    }
    void TearDown() override
    {
        on_pty([] { term_restore(); });
        dup2(saved_in, STDIN_FILENO);
        dup2(saved_out, STDOUT_FILENO);
        close(saved_in);
        close(saved_out);
        close(slave);
        close(master);
    }
    // Types bytes once the reader has switched echo off, as a user would after
    // the prompt; returns the terminal settings seen while the reader waits.
    std::thread type_when_raw(const char* bytes, termios* during)
    {
        return std::thread([this, bytes, during] {
            for (int i = 0; i < 1000; ++i) {
                termios t;
                if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO)) {
                    *during = t;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ssize_t n = write(master, bytes, std::strlen(bytes));
            EXPECT_EQ(n, static_cast<ssize_t>(std::strlen(bytes)));
        });
    }
    // Everything the program has written so far, as the terminal receives it.
    std::string drain()
    {
        std::string got;
        char buf[256];
        pollfd p = {master, POLLIN, 0};
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int master = -1, slave = -1, saved_in = -1, saved_out = -1;
};

TEST_F(PlatformPty, PcColoursBecomeAnsi)
{
    const struct {
        int fg, bg;
        const char* sgr;
    } cases[] = {
        {1, 7, "\x1b[0;34;47m"},   // the title screen: blue on light grey
        {4, 0, "\x1b[0;31;40m"},   // red on black
        {6, 3, "\x1b[0;33;46m"},   // brown on cyan
        {14, 1, "\x1b[0;93;44m"},  // yellow on blue
        {15, 8, "\x1b[0;97;100m"}, // white on dark grey
        {17, 23, "\x1b[0;34;47m"}, // the blink bit and beyond are ignored
    };
    for (const auto& c : cases) {
        on_pty([&] { term_colours(c.fg, c.bg); });
        EXPECT_EQ(drain(), c.sgr) << c.fg << " on " << c.bg;
    }
    on_pty([] { term_restore(); });
    EXPECT_EQ(drain(), "\x1b[0m");
}

// Between key reads the terminal stays raw: keys typed while the program is
// busy are not echoed, and a backspace typed ahead arrives as a key instead of
// rubbing out the key before it. Line input and the restore give the user's
// settings back.
TEST_F(PlatformPty, TerminalStaysRawBetweenKeyReads)
{
    termios before;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
    termios during = before;
    std::thread typist = type_when_raw("k", &during);
    int key = 0;
    on_pty([&] { key = term_read_key(); });
    typist.join();
    EXPECT_EQ(key, 'k');
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));

    // Busy: typed ahead, not yet read.
    ASSERT_EQ(write(master, "ab\x7f", 3), 3);
    EXPECT_EQ(drain(), ""); // no echo of the keys, nor of the key read before
    int typed[3] = {};
    on_pty([&] {
        for (int& k : typed)
            k = term_read_key();
    });
    EXPECT_EQ(typed[0], 'a');
    EXPECT_EQ(typed[1], 'b');
    EXPECT_EQ(typed[2], 8);

    // Line input: the user's settings, echo on.
    ASSERT_EQ(write(master, "5\n", 2), 2);
    int c = 0, end = 0;
    on_pty([&] {
        c = term_read_char();
        end = term_read_char();
    });
    EXPECT_EQ(c, '5');
    EXPECT_EQ(end, '\n');
    termios line;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &line), 0);
    EXPECT_EQ(line.c_lflag, before.c_lflag);
    EXPECT_EQ(line.c_iflag, before.c_iflag);

    // A key read again is raw again; the restore at the end gives them back.
    during = before;
    typist = type_when_raw("z", &during);
    on_pty([&] { key = term_read_key(); });
    typist.join();
    EXPECT_EQ(key, 'z');
    on_pty([] { term_restore(); });
    termios after;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
}

// Stopped with Ctrl-Z, the program leaves the user's settings to the shell;
// continued, it is raw again, so keys typed then are not echoed.
TEST_F(PlatformPty, StopGivesTheUsersSettingsAndContinueTakesThemBack)
{
    termios before;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
    termios during = before;
    std::thread typist = type_when_raw("k", &during);
    on_pty([] { term_read_key(); });
    typist.join();
    on_pty([] { term_suspend(); });
    termios stopped;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &stopped), 0);
    EXPECT_EQ(stopped.c_lflag, before.c_lflag);
    on_pty([] { term_resume(); });
    termios continued;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &continued), 0);
    EXPECT_FALSE(continued.c_lflag & (ICANON | ECHO));
    ASSERT_EQ(write(master, "a", 1), 1);
    EXPECT_EQ(drain(), "");

    // Stopped before any key was read: nothing to take back.
    on_pty([] {
        term_restore();
        term_suspend();
        term_resume();
    });
    termios untouched;
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &untouched), 0);
    EXPECT_EQ(untouched.c_lflag, before.c_lflag);
}

// Text printed after graphics mode starts a line of its own, not glued to the
// prompt the user answered before the window opened; and no empty line is
// added after text that ended its line.
TEST_F(PlatformPty, TextAfterGraphicsStartsALine)
{
    const backend* be = desktop_backend();
    on_pty([&] {
        term_write("any key to continue", 19);
        be->close_window(); // back from graphics mode
        term_write("linkage cannot be assembled\n", 28);
        be->close_window();
        term_colours(1, 7);
        term_fresh_line();
    });
    EXPECT_EQ(drain(), "any key to continue\r\nlinkage cannot be assembled\r\n\x1b[0;34;47m");
}

// Enter in a raw terminal sends CR; it is RETURN, and Ctrl-C stays a signal.
TEST_F(PlatformPty, EnterIsReturnAndSignalsStayOn)
{
    termios during = {};
    std::thread typist = type_when_raw("\r", &during);
    int key = 0;
    on_pty([&] { key = term_read_key(); });
    typist.join();
    EXPECT_EQ(key, 13);
    EXPECT_TRUE(during.c_lflag & ISIG);
    EXPECT_FALSE(during.c_iflag & ICRNL);
}

TEST_F(PlatformPty, ClearUsesEscapes)
{
    on_pty([] { term_clear(); });
    EXPECT_EQ(drain(), "\x1b[2J\x1b[H");
}

} // namespace
