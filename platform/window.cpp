// Graphics mode as an SDL window: the 640 x 480 framebuffer shown integer-scaled
// and letterboxed, keys and pointer from the window.

#include "platform/console.h"
#include "platform/desktop_keys.h"
#include "platform/desktop_parts.h"
#include "platform/graphics.h"
#include "platform/internal.h"

#include <SDL.h>
#ifdef WALS_X11
#include <X11/Xlib.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

// ---------------------------------------------------------------- constants

// Twice the logical size when the desktop has room for it (pixels).
constexpr int WANT_SCALE = 2;
// How often a wait looks at the window's events (ms). Waits poll rather than
// block in SDL: its blocking wait wakes itself through a second X connection
// that can target a window already closed, and Xlib then ends the process.
constexpr Uint32 POLL_MS = 2;
// How long a notice (F12's result) stays in the title bar (ms).
constexpr Uint64 NOTICE_MS = 3000;

// ---------------------------------------------------------------- state

static char title[64] = "walschaerts";
static bool video_ready = false; // SDL video subsystem started by us
static bool no_display = false;  // nothing to show a window on; decided in win_video_init
static char reason[160] = "graphics not started";
static SDL_Window* win = nullptr;
static SDL_Renderer* ren = nullptr;
static SDL_Texture* tex = nullptr;
static std::uint32_t argb[SCREEN_W * SCREEN_H];
static std::uint32_t shown[SCREEN_W * SCREEN_H]; // the frame last presented
static bool shown_valid = false;
static std::deque<int> keys;
static int range_x0 = 0, range_x1 = SCREEN_W - 1, range_y0 = 0, range_y1 = SCREEN_H - 1;
static Uint64 notice_until = 0; // when the title goes back; 0: no notice shown

// ---------------------------------------------------------------- internal declarations

static bool driver_asked(const char* name);
static void handle(const SDL_Event& ev);
static void present_frame(bool force);
static void pump();
static void set_reason(const char* what, const char* detail);
static int clamp(int v, int lo, int hi);
static void guard_x11();
#ifdef WALS_X11
static int on_x_error(Display* dpy, XErrorEvent* e);
static int on_x_io_error(Display* dpy);
[[noreturn]] static void window_lost(const char* why);
#endif

// ---------------------------------------------------------------- public routines

// Starts SDL's video subsystem: negative only when it cannot start at all.
// Without any display to use, SDL is left alone and opening the window reports it.
int win_video_init()
{
    if (video_ready)
        return 0;
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    const char* dpy = std::getenv("DISPLAY");
    const char* way = std::getenv("WAYLAND_DISPLAY");
    no_display = (!drv || !*drv) && (!dpy || !*dpy) && (!way || !*way);
    if (no_display) {
        set_reason("no display: DISPLAY is not set", nullptr);
        return 0;
    }
    // Our SIGINT handler restores the terminal; SDL's would turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A 640 x 480 picture needs no graphics card: the software renderer keeps
    // the process small (a GL driver alone costs tens of megabytes) and is as
    // fast here. SDL_RENDER_DRIVER in the environment still overrides it.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        set_reason("video subsystem: ", SDL_GetError());
        return -1;
    }
    video_ready = true;
    return 0;
}

// Opens the window: grOk, or an error code with its reason in win_error().
int win_open()
{
    if (win)
        return grOk;
    if (no_display)
        return grNotDetected;
    if (!video_ready) {
        set_reason("video subsystem not started", nullptr);
        return grNoInitGraph;
    }
    // SDL falls back to drivers that show nothing; a window there would wait
    // for keys nobody can type.
    const char* drv = SDL_GetCurrentVideoDriver();
    if (!drv ||
        ((!std::strcmp(drv, "offscreen") || !std::strcmp(drv, "dummy")) && !driver_asked(drv))) {
        const char* dpy = std::getenv("DISPLAY");
        if (dpy && *dpy) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "no display: cannot open display \"%.60s\"", dpy);
            set_reason(msg, nullptr);
        } else {
            set_reason("no display: cannot open the Wayland display", nullptr);
        }
        return grNotDetected;
    }
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= WANT_SCALE * SCREEN_W &&
        usable.h >= WANT_SCALE * SCREEN_H)
        scale = WANT_SCALE;
    win = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * SCREEN_W,
                           scale * SCREEN_H, SDL_WINDOW_RESIZABLE);
    if (win)
        ren = SDL_CreateRenderer(win, -1, 0);
    if (ren && SDL_RenderSetLogicalSize(ren, SCREEN_W, SCREEN_H) == 0 &&
        SDL_RenderSetIntegerScale(ren, SDL_TRUE) == 0)
        tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                SCREEN_W, SCREEN_H);
    if (!tex) {
        set_reason("cannot open the window: ", SDL_GetError());
        win_close();
        return grError;
    }
    SDL_SetWindowMinimumSize(win, SCREEN_W, SCREEN_H);
    SDL_StartTextInput();
    keys.clear();
    notice_until = 0;
    guard_x11();
    return grOk;
}

// Why the window could not be opened.
const char* win_error()
{
    return reason;
}

// Closes the window; keys typed into it are dropped with it. Harmless when closed.
void win_close()
{
    if (tex)
        SDL_DestroyTexture(tex);
    if (ren)
        SDL_DestroyRenderer(ren);
    if (win) {
        SDL_StopTextInput();
        SDL_DestroyWindow(win);
    }
    tex = nullptr;
    ren = nullptr;
    win = nullptr;
    shown_valid = false;
    keys.clear();
}

// True while the window is open.
bool win_is_open()
{
    return win != nullptr;
}

// Shows the framebuffer through the palette in force.
void win_present()
{
    present_frame(false);
}

// Next key code or marker from the window; blocks, keeping the window alive.
int win_read_key()
{
    while (keys.empty() && win) {
        pump();
        if (keys.empty() && win)
            SDL_Delay(POLL_MS);
    }
    if (keys.empty())
        return KEY_EOF;
    int c = keys.front();
    keys.pop_front();
    return c;
}

// True when a key or marker from the window waits.
bool win_key_waiting()
{
    pump();
    return !keys.empty();
}

// Waits while handling window events, so a close or a key is seen during the pause.
void win_pause(int ms)
{
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms > 0 ? ms : 0);
    for (;;) {
        pump();
        Uint64 now = SDL_GetTicks64();
        if (now >= end)
            break;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, POLL_MS)));
    }
}

// Title of windows opened from now on.
void win_set_title(const char* t)
{
    std::snprintf(title, sizeof title, "%s", t);
    if (win && !notice_until)
        SDL_SetWindowTitle(win, title);
}

// A message in the title bar, beside the title, until NOTICE_MS have passed.
void win_notice(const char* text)
{
    if (!win)
        return;
    char line[sizeof title + 200];
    std::snprintf(line, sizeof line, "%s - %s", title, text);
    SDL_SetWindowTitle(win, line);
    notice_until = SDL_GetTicks64() + NOTICE_MS;
    if (notice_until == 0)
        notice_until = 1;
}

// Closes the window and stops SDL's video subsystem.
void win_shutdown()
{
    win_close();
    if (video_ready) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        video_ready = false;
    }
}

// Shows or hides the pointer over the window.
void win_mouse_show(bool on)
{
    if (video_ready)
        SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

// Pointer in screen pixels, confined to the range; buttons as bits (1 left, 2 right, 4 middle).
int win_mouse_get(int* x, int* y)
{
    int wx = 0, wy = 0;
    Uint32 b = 0;
    float lx = 0, ly = 0;
    if (ren) {
        pump();
        b = SDL_GetMouseState(&wx, &wy);
        SDL_RenderWindowToLogical(ren, wx, wy, &lx, &ly);
    }
    *x = clamp(static_cast<int>(lx), range_x0, range_x1);
    *y = clamp(static_cast<int>(ly), range_y0, range_y1);
    int buttons = 0;
    if (b & SDL_BUTTON_LMASK)
        buttons |= 1;
    if (b & SDL_BUTTON_RMASK)
        buttons |= 2;
    if (b & SDL_BUTTON_MMASK)
        buttons |= 4;
    return buttons;
}

// Moves the pointer to a screen pixel, kept inside the range.
void win_mouse_set(int x, int y)
{
    if (!ren)
        return;
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(ren, static_cast<float>(clamp(x, range_x0, range_x1)),
                              static_cast<float>(clamp(y, range_y0, range_y1)), &wx, &wy);
    SDL_WarpMouseInWindow(win, wx, wy);
}

// Confines the pointer to a rectangle of screen pixels; the pointer is brought inside.
void win_mouse_range(int xmin, int xmax, int ymin, int ymax)
{
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (ymin > ymax)
        std::swap(ymin, ymax);
    range_x0 = clamp(xmin, 0, SCREEN_W - 1);
    range_x1 = clamp(xmax, 0, SCREEN_W - 1);
    range_y0 = clamp(ymin, 0, SCREEN_H - 1);
    range_y1 = clamp(ymax, 0, SCREEN_H - 1);
    if (!ren)
        return;
    int x, y;
    win_mouse_get(&x, &y);
    win_mouse_set(x, y);
}

// ---------------------------------------------------------------- internal routines

// True when SDL_VIDEODRIVER names this driver.
static bool driver_asked(const char* name)
{
    const char* want = std::getenv("SDL_VIDEODRIVER");
    return want && std::strstr(want, name);
}

// One window event: keys to the queue, repaint on expose, close ends the program.
static void handle(const SDL_Event& ev)
{
    if (ev.type == SDL_QUIT ||
        (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // The close button ends the program at once; the data file is only ever
        // written whole, so nothing is lost.
        end_program(0);
    }
    if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                       ev.window.event == SDL_WINDOWEVENT_RESTORED)) {
        present_frame(true);
        return;
    }
    sdl_event_keys(ev, keys);
}

// Uploads and presents the screen. The program presents at every key poll and
// pause, twice per animation frame; an unchanged screen is not sent again
// unless the window lost its contents (force). A repaint shows the frame last
// presented: between frames of an animation the framebuffer is being erased.
static void present_frame(bool force)
{
    if (!tex)
        return;
    if (force && shown_valid) {
        std::memcpy(argb, shown, sizeof argb);
    } else {
        framebuffer_to_argb(argb);
        if (!force && shown_valid && std::memcmp(argb, shown, sizeof argb) == 0)
            return;
    }
    SDL_UpdateTexture(tex, nullptr, argb, SCREEN_W * static_cast<int>(sizeof argb[0]));
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);
    SDL_RenderPresent(ren);
    std::memcpy(shown, argb, sizeof argb);
    shown_valid = true;
}

// Handles every event that has arrived, without waiting, and puts the title
// back once a notice has been shown long enough.
static void pump()
{
    if (!video_ready)
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        handle(ev);
    if (win && notice_until && SDL_GetTicks64() >= notice_until) {
        notice_until = 0;
        SDL_SetWindowTitle(win, title);
    }
}

// Keeps the reason of the last failure, with SDL's own text when there is one.
static void set_reason(const char* what, const char* detail)
{
    std::snprintf(reason, sizeof reason, "%s%s", what, detail ? detail : "");
}

// v limited to [lo, hi].
static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// On X, a window destroyed by another program (or a display that goes away)
// reaches us as an X error or a broken connection, which Xlib would report as
// a protocol dump before it ends the process. Our handlers end it with one line.
// Built without the X11 headers, Xlib keeps its own handlers.
static void guard_x11()
{
#ifdef WALS_X11
    const char* drv = SDL_GetCurrentVideoDriver();
    if (!drv || std::strcmp(drv, "x11") != 0)
        return;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
#endif
}

#ifdef WALS_X11
// Any X error on our connection: SDL catches the ones it expects itself.
static int on_x_error(Display* dpy, XErrorEvent* e)
{
    char what[80] = "";
    XGetErrorText(dpy, e->error_code, what, sizeof what);
    char why[160];
    std::snprintf(why, sizeof why, "the window is gone (%s)", what);
    window_lost(why);
}

// The connection to the display is broken: no X call may be made any more.
static int on_x_io_error(Display*)
{
    window_lost("the connection to the display is lost");
}

// Ends the program without touching the window: one line on standard error,
// the terminal restored, status 1.
[[noreturn]] static void window_lost(const char* why)
{
    term_restore();
    term_fresh_line();
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%s: %s\n", program_invocation_short_name, why);
    if (n > 0) {
        ssize_t r = write(STDERR_FILENO, line,
                          std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
        (void)r;
    }
    std::fflush(stdout);
    _exit(1);
}
#endif
