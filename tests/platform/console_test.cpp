// Keys, console output and line input, pauses, graphics start-up and its
// failures, the end of input and the fatal path, on the headless backend.
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test starts from the fresh backend state that headless_start gives: the key queue and the
// console text are empty, graphics is off, and the delay and present counters are at zero. The
// tests below rely on that state, and the aliases let them share this set-up under their own suite
// names.
class PlatformKeys : public ::testing::Test
{
  protected:
    void SetUp() override { headless_start(); }
};

using PlatformConsole = PlatformKeys;
using PlatformMode = PlatformKeys;
using PlatformEnd = PlatformKeys;
using PlatformMouse = PlatformKeys;

// Runs f, which must end the program, and returns the exit status.
template <typename F> int status_of(F f)
{
    // A program end arrives as a ProgramEnded exception that carries the exit status. If f returns
    // normally instead, the test records a failure and gets -1, a status that no test expects.
    try {
        f();
    } catch (const ProgramEnded& e) {
        return e.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
}

// "a\r" queues two codes, 'a' and 13, because a typed CR arrives as 13. A special key takes two
// slots, 0 and then its code, and 8 takes one, so 2 + 2 + 1 = 5 codes are waiting.
TEST_F(PlatformKeys, GetchGivesKeysInOrderAndSpecialKeysAsTwoCodes)
{
    headless_push_keys("a\r");
    headless_push_special(KEY_UP);
    headless_push_key(8);
    EXPECT_EQ(headless_keys_waiting(), 5);
    const int want[] = {'a', 13, 0, KEY_UP, 8};
    for (int k : want)
        EXPECT_EQ(getch(), k);
    EXPECT_EQ(headless_keys_waiting(), 0);
}

// kbhit only peeks at the queue, so calling it twice takes nothing away. The 0 and KEY_F1 of the
// special key are two separate queue entries.
TEST_F(PlatformKeys, KbhitReportsAWaitingKeyWithoutTakingIt)
{
    EXPECT_EQ(kbhit(), 0);
    headless_push_special(KEY_F1);
    EXPECT_NE(kbhit(), 0);
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 0);
    EXPECT_NE(kbhit(), 0); // the scan code is a waiting key too
    EXPECT_EQ(getch(), KEY_F1);
    EXPECT_EQ(kbhit(), 0);
}

// discard_keys drops plain and two-code special keys alike, and the queue still works normally
// afterwards.
TEST_F(PlatformKeys, DiscardKeysEmptiesTheQueue)
{
    headless_push_keys("xyz");
    headless_push_special(KEY_DEL);
    discard_keys();
    EXPECT_EQ(kbhit(), 0);
    headless_push_keys("q");
    EXPECT_EQ(getch(), 'q');
}

// The key becomes visible only after two delay calls have passed. delay never sleeps; it adds its
// argument to a running total and counts the call. A negative pause adds nothing but is still
// counted, so the total is 20 + 20 + 0 = 40 over 3 calls.
TEST_F(PlatformKeys, DelayTakesNoTimeButCountsAndReleasesLaterKeys)
{
    headless_push_key_after_delays(2, 'k');
    EXPECT_EQ(kbhit(), 0);
    delay(20);
    EXPECT_EQ(kbhit(), 0);
    delay(20);
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 'k');
    delay(-5); // a negative pause is no pause
    EXPECT_EQ(headless_delay_total(), 40);
    EXPECT_EQ(headless_delay_count(), 3);
}

// This loop has no exit of its own. Once the queue stays empty, the backend ends the program with
// status 1 after more than 100 polls and writes the end-of-input note.
TEST_F(PlatformKeys, WaitingForAKeyNoOneWillPushEndsInsteadOfHanging)
{
    int polls = 0;
    const int status = status_of([&] {
        for (;;) {
            if (kbhit())
                getch();
            delay(20);
            ++polls;
        }
    });
    EXPECT_EQ(status, 1);
    EXPECT_GT(polls, 100);
    EXPECT_EQ(headless_console(), "\ninput ended\n");
}

// Reading a key from an empty queue ends the program, and graphics mode is closed before the note
// is printed.
TEST_F(PlatformKeys, EndOfInputLeavesGraphicsSaysSoAndEndsWithStatusOne)
{
    int d, m;
    initgraph(&d, &m, "");
    ASSERT_TRUE(graph_active());
    EXPECT_EQ(status_of([] { getch(); }), 1);
    EXPECT_FALSE(graph_active());
    EXPECT_EQ(headless_console(), "\ninput ended\n");
}

// The 5000-character argument checks that cprintf output is not cut at some fixed buffer size.
// cputs_raw writes its text as given, so its "%d" stays literal.
TEST_F(PlatformConsole, CprintfFormatsTextOfAnyLength)
{
    const std::string longtext(5000, 'w');
    cprintf("%s|%d|%.2f\n", longtext.c_str(), 42, 1.5);
    EXPECT_EQ(headless_console(), longtext + "|42|1.50\n");
    headless_clear_console();
    cputs_raw("raw %d");
    EXPECT_EQ(headless_console(), "raw %d");
}

TEST_F(PlatformConsole, ColoursAndClearingReachTheBackend)
{
    textcolor(BLUE);
    textbackground(LIGHTGRAY);
    clrscr();
    EXPECT_EQ(headless_text_fg(), BLUE);
    EXPECT_EQ(headless_text_bg(), LIGHTGRAY);
    EXPECT_EQ(headless_clrscr_count(), 1);
}

// A null first or second field means con_fgets is expected to return false for that read.
struct fgets_case {
    const char* typed;
    int size;
    const char* first;
    const char* second; // what the next call reads
};

// In the second row, size 3 leaves room for 2 characters plus the terminator. The first read takes
// "12", and the second read takes "34", leaving the CR queued.
const fgets_case FGETS[] = {
    {"12\r34\r", 10, "12\n", "34\n"},
    {"1234\r", 3, "12", "34"},  // size-1 characters, the rest stays
    {"12\r", 3, "12", "\n"},    // no room for the line end: it comes next
    {"7", 10, "7", nullptr},    // input ends inside the line
    {"", 10, nullptr, nullptr}, // nothing before the end
};

// The fixture's SetUp runs once for the whole test, so each row calls headless_start again to
// begin with an empty queue. The 16-byte buffer is larger than every size in the table.
TEST_F(PlatformConsole, ConFgetsFollowsFgets)
{
    for (const fgets_case& t : FGETS) {
        SCOPED_TRACE(testing::Message() << "typed \"" << t.typed << "\" size " << t.size);
        headless_start();
        headless_push_keys(t.typed);
        char buf[16];
        // con_fgets returns true only when it stored something, and a typed CR is stored as '\n'.
        ASSERT_EQ(con_fgets(buf, t.size), t.first != nullptr);
        if (t.first) {
            EXPECT_STREQ(buf, t.first);
        }
        ASSERT_EQ(con_fgets(buf, t.size), t.second != nullptr);
        if (t.second) {
            EXPECT_STREQ(buf, t.second);
        }
    }
}

// con_getc passes over both codes of KEY_LEFT and gives the CR as '\n'. On an empty queue it
// returns -1 instead of ending the program, and con_ungetc puts back a single character.
TEST_F(PlatformConsole, ConGetcSkipsSpecialKeysAndTakesOneCharacterBack)
{
    headless_push_special(KEY_LEFT);
    headless_push_keys("5\r");
    EXPECT_EQ(con_getc(), '5');
    con_ungetc('5');
    EXPECT_EQ(con_getc(), '5');
    EXPECT_EQ(con_getc(), '\n');
    EXPECT_EQ(con_getc(), -1);
}

// A key that kbhit has already seen is still read by the line input. In the second half, the
// KEY_HOME codes that kbhit saw are skipped, so the line holds only "8".
TEST_F(PlatformConsole, LineInputStartsWithAKeyThatKbhitLookedAt)
{
    headless_push_keys("7\r");
    ASSERT_NE(kbhit(), 0);
    char buf[8];
    ASSERT_TRUE(con_fgets(buf, sizeof buf));
    EXPECT_STREQ(buf, "7\n");
    headless_push_special(KEY_HOME);
    headless_push_keys("8\r");
    ASSERT_NE(kbhit(), 0);
    ASSERT_TRUE(con_fgets(buf, sizeof buf));
    EXPECT_STREQ(buf, "8\n");
}

// initgraph writes 9 and 2 into its driver and mode arguments and sets the drawing colour to
// WHITE. A second closegraph with graphics already off leaves it off.
TEST_F(PlatformMode, InitgraphOpensTheScreenWithDefaultsAndClosegraphIsIdempotent)
{
    EXPECT_GE(registerbgidriver(), 0);
    int d = 0, m = 0;
    initgraph(&d, &m, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_TRUE(graph_active());
    EXPECT_EQ(d, 9);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(getcolor(), WHITE);
    closegraph();
    EXPECT_FALSE(graph_active());
    closegraph();
    EXPECT_FALSE(graph_active());
}

// The argument of headless_fail_graphics picks which start-up step fails: 1 makes
// registerbgidriver return a negative value, and 2 makes initgraph fail with the message
// "injected: no window". grapherrormsg also has a non-empty text for grNotDetected.
TEST_F(PlatformMode, InjectedFailuresReachGraphresultAndTheMessage)
{
    headless_fail_graphics(1);
    EXPECT_LT(registerbgidriver(), 0);
    headless_fail_graphics(2);
    int d = 0, m = 0;
    initgraph(&d, &m, "");
    EXPECT_NE(graphresult(), grOk);
    EXPECT_FALSE(graph_active());
    EXPECT_STREQ(grapherrormsg(graphresult()), "injected: no window");
    EXPECT_STRNE(grapherrormsg(grNotDetected), "");
}

// A poll for a key does not present: between two frames of an animation the
// window keeps showing the last frame rather than the erased screen.
TEST_F(PlatformMode, WaitingPresentsTheScreenOnlyInGraphicsMode)
{
    // Before initgraph, neither delay nor getch presents the screen. Afterwards, delay presents
    // once (count 1), kbhit does not (still 1), and getch does (count 2).
    headless_push_keys("ab");
    delay(1);
    getch();
    EXPECT_EQ(headless_present_count(), 0);
    int d, m;
    initgraph(&d, &m, "");
    delay(1);
    EXPECT_EQ(headless_present_count(), 1);
    kbhit();
    EXPECT_EQ(headless_present_count(), 1);
    getch();
    EXPECT_EQ(headless_present_count(), 2);
}

// end_program leaves graphics before it throws. The second call shows that it works the same when
// graphics is already off.
TEST_F(PlatformEnd, EndProgramThrowsWithTheStatusAfterLeavingGraphics)
{
    int d, m;
    initgraph(&d, &m, "");
    EXPECT_EQ(status_of([] { end_program(0); }), 0);
    EXPECT_FALSE(graph_active());
    EXPECT_EQ(status_of([] { end_program(3); }), 3);
}

// The message is printed without an added newline, followed directly by "any key to quit". The
// wait takes "x" and leaves "y" in the queue.
TEST_F(PlatformEnd, FatalQuitLeavesGraphicsPrintsWaitsForAKeyAndEndsWithOne)
{
    int d, m;
    initgraph(&d, &m, "");
    headless_push_keys("xy");
    EXPECT_EQ(status_of([] { fatal_quit("Root must be bracketed for bisection in RTBIS"); }), 1);
    EXPECT_FALSE(graph_active());
    EXPECT_EQ(headless_console(), "Root must be bracketed for bisection in RTBISany key to quit");
    EXPECT_EQ(headless_keys_waiting(), 1); // exactly one key taken
}

// With no key queued, the wait for a key meets the end of input, which adds its own note. The exit
// status is still 1.
TEST_F(PlatformEnd, FatalQuitWithNoKeyLeftEndsThroughTheEndOfInput)
{
    EXPECT_EQ(status_of([] { fatal_quit("set points too far apart in SEEKER\n"); }), 1);
    EXPECT_EQ(headless_console(),
              "set points too far apart in SEEKER\nany key to quit\ninput ended\n");
}

// While any FatalTrap object is alive, fatal_quit throws FatalTrapped with the message as its
// reason. It does not leave graphics, print anything or take a key. Destroying the inner trap does
// not disarm the outer one.
TEST_F(PlatformEnd, FatalTrapTurnsTheFatalPathIntoAnExceptionOnlyWhileItLives)
{
    int d, m;
    initgraph(&d, &m, "");
    headless_push_keys("k");
    std::string caught;
    try {
        FatalTrap outer;
        {
            FatalTrap inner;
        }
        fatal_quit("set points too far apart in SEEKER\n"); // still trapped by outer
    } catch (const FatalTrapped& f) {
        caught = f.reason;
    }
    EXPECT_EQ(caught, "set points too far apart in SEEKER\n");
    EXPECT_TRUE(graph_active()) << "a trapped failure leaves graphics mode on";
    EXPECT_EQ(headless_console(), "");
    EXPECT_EQ(headless_keys_waiting(), 1) << "and waits for no key";

    // Once the traps are gone, the fatal path is the usual one.
    EXPECT_EQ(status_of([] { fatal_quit("Root must be bracketed for bisection in RTBIS"); }), 1);
    // With the traps gone, the usual path takes the "k" that the trapped failure left in the
    // queue.
    EXPECT_EQ(headless_console(), "Root must be bracketed for bisection in RTBISany key to quit");
}

// EXPECT_EXIT runs this in a child process. headless_batch(stderr) sends console output to stderr,
// where the death test matches it. The hook prints after the message, and the exit needs no key.
void batch_fatal()
{
    headless_start();
    headless_batch(stderr);
    set_fatal_hook([] { std::fputs("hook ran\n", stderr); });
    fatal_quit("Maximum number of iterations exceeded in RTSEC\n");
}

// In batch mode, outtextxy text reaches stderr as its own line. The getch call with nothing queued
// then exits with status 1 and an explanatory message.
void batch_key()
{
    headless_start();
    headless_batch(stderr);
    outtextxy(0, 0, "drawn text");
    getch();
}

TEST(PlatformBatchDeathTest, BatchFatalQuitPrintsCallsTheHookAndExitsWithoutWaiting)
{
    EXPECT_EXIT(batch_fatal(), testing::ExitedWithCode(1),
                "Maximum number of iterations exceeded in RTSEC\nhook ran\n");
}

TEST(PlatformBatchDeathTest, BatchKeyWithNothingQueuedExitsWithAClearMessage)
{
    EXPECT_EXIT(batch_key(), testing::ExitedWithCode(1),
                "drawn text\nwalschaerts-report: no answer queued for a key the program "
                "asked for\n");
}

// Without a set range, x is clamped to 639 and y to 0. mouse_range_h(300, 100) still gives the
// range 100..300, so mouse_set(10, 100) is clamped to (100, 60). mouse_get returns the button
// value that was set.
TEST_F(PlatformMouse, PointerIsConfinedToItsRange)
{
    headless_set_mouse(700, -5, 1);
    int x = 0, y = 0;
    EXPECT_EQ(mouse_get(&x, &y), 1);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
    mouse_range_h(300, 100); // either order
    mouse_range_v(50, 60);
    mouse_set(10, 100);
    EXPECT_EQ(mouse_get(&x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 60);
    headless_set_mouse(200, 55, 2);
    EXPECT_EQ(mouse_get(&x, &y), 2);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 55);
    mouse_show(true);
    EXPECT_TRUE(headless_mouse_visible());
}

} // namespace
