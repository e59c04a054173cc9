// The window half of the desktop backend with SDL's dummy video driver (asked
// for explicitly, so no display is needed), and its refusal of drivers that
// show nothing when they were not asked for.

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "sdl_events.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Sanitizer builds: SDL's video start opens a D-Bus connection that libdbus
// keeps to the end of the process. Not ours to free; full stacks let the
// suppression see the library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace
{

void push_key(SDL_Keycode sym)
{
    SDL_Event ev = key_down(sym);
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void push_text(const char* s)
{
    SDL_Event ev = text_input(s);
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// Each test runs in its own process (ctest), so the environment is set per test.
class PlatformWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        headless_start(); // ends of the program throw ProgramEnded in tests
        be = desktop_backend();
    }
    void TearDown() override { be->shutdown(); }
    const backend* be = nullptr;
};

TEST_F(PlatformWindow, KeyEventsComeOutAsPcCodesInOrder)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(be->video_init(), 0);
    ASSERT_EQ(be->open_window(), grOk) << be->open_error();
    EXPECT_FALSE(be->key_waiting());
    push_text("a");
    push_key(SDLK_a); // its text came above; the key-down adds nothing
    push_key(SDLK_LEFT);
    push_key(SDLK_F12);
    push_key(SDLK_F10);
    push_key(SDLK_RETURN);
    EXPECT_TRUE(be->key_waiting());
    std::vector<int> got;
    for (int i = 0; i < 7; ++i)
        got.push_back(be->read_key());
    EXPECT_EQ(got, (std::vector<int>{'a', 0, 75, KEY_SCREENSHOT, 0, 68, 13}));
    EXPECT_FALSE(be->key_waiting());
    be->present(); // an upload and present with the window open must not fail
}

TEST_F(PlatformWindow, KeysTypedDuringAPauseAreKept)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(be->video_init(), 0);
    ASSERT_EQ(be->open_window(), grOk) << be->open_error();
    push_text("q");
    be->pause(5);
    EXPECT_TRUE(be->key_waiting());
    EXPECT_EQ(be->read_key(), 'q');
}

// The close button ends the program at once with status 0.
TEST_F(PlatformWindow, CloseButtonEndsProgramWithStatusZero)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(be->video_init(), 0);
    ASSERT_EQ(be->open_window(), grOk) << be->open_error();
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    try {
        be->read_key();
        ADD_FAILURE() << "read_key returned after the close event";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(PlatformWindow, NoDisplayIsReportedWhenOpening)
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(be->video_init(), 0);
    EXPECT_NE(be->open_window(), grOk);
    EXPECT_STREQ(be->open_error(), "no display: DISPLAY is not set");
}

// With a display named that cannot be reached, SDL may fall back to its
// offscreen driver; that must not count as a window.
TEST_F(PlatformWindow, UnreachableDisplayNeverGivesAWindow)
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":4093", 1);
    if (be->video_init() < 0)
        return; // the video subsystem refused outright: the first failure path
    EXPECT_NE(be->open_window(), grOk);
    EXPECT_EQ(std::string(be->open_error()), "no display: cannot open display \":4093\"");
}

} // namespace

namespace
{

// Reported positions stay inside the range set, whichever order its ends come in.
TEST_F(PlatformWindow, PointerIsConfinedToItsRange)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(be->video_init(), 0);
    ASSERT_EQ(be->open_window(), grOk) << be->open_error();
    be->mouse_range(200, 100, 60, 50);
    int mx = -1, my = -1;
    EXPECT_EQ(be->mouse_get(&mx, &my), 0); // no button held
    EXPECT_GE(mx, 100);
    EXPECT_LE(mx, 200);
    EXPECT_GE(my, 50);
    EXPECT_LE(my, 60);
    be->mouse_range(0, 639, 0, 479);
    be->mouse_set(5000, -5); // far outside: kept on the screen
    be->mouse_get(&mx, &my);
    EXPECT_GE(mx, 0);
    EXPECT_LE(mx, 639);
    EXPECT_GE(my, 0);
    EXPECT_LE(my, 479);
}

} // namespace
