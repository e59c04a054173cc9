// The desktop backend: text and keys on the terminal, graphics and its keys in
// the SDL window while graphics mode is on. The terminal is put back on every
// way out of the program.

#include "platform/desktop.h"
#include "platform/desktop_parts.h"
#include "platform/internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

// ---------------------------------------------------------------- internal declarations

static int d_read_key();
static bool d_key_waiting();
static void d_pause(int ms);
static void d_shutdown();
static void on_exit();
static void on_signal(int sig);
[[noreturn]] static void on_terminate();

// ---------------------------------------------------------------- state

static const backend DESKTOP = {
    term_write, term_colours,   term_clear,    d_read_key,    d_key_waiting,   term_read_char,
    d_pause,    win_video_init, win_open,      win_error,     win_close,       win_present,
    d_shutdown, win_mouse_show, win_mouse_get, win_mouse_set, win_mouse_range,
};

// ---------------------------------------------------------------- public routines

// The desktop backend's operations.
const backend *desktop_backend()
{
    return &DESKTOP;
}

// Selects the desktop and makes sure the terminal is restored however the program ends.
void use_desktop()
{
    term_init();
    set_backend(&DESKTOP);
    std::atexit(on_exit);
    std::set_terminate(on_terminate);
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // A closed output pipe must not kill the program before it restores the terminal.
    std::signal(SIGPIPE, SIG_IGN);
}

// Title of the graphics window.
void desktop_set_title(const char *title)
{
    win_set_title(title);
}

// ---------------------------------------------------------------- internal routines

// Keys come from the window while it is open, else from the terminal.
static int d_read_key()
{
    return win_is_open() ? win_read_key() : term_read_key();
}

// Whether a key waits where keys come from now.
static bool d_key_waiting()
{
    return win_is_open() ? win_key_waiting() : term_key_waiting();
}

// A pause; the window stays responsive through it.
static void d_pause(int ms)
{
    if (win_is_open()) {
        win_pause(ms);
        return;
    }
    if (ms <= 0)
        return;
    timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Last step before the process exits: window gone, terminal as the user had it.
static void d_shutdown()
{
    win_shutdown();
    term_restore();
}

// atexit: the terminal is restored even when the program leaves by another way.
static void on_exit()
{
    term_restore();
}

// An exception nobody caught: abort, but not with the terminal left without echo.
[[noreturn]] static void on_terminate()
{
    term_restore();
    std::abort();
}

// SIGINT, SIGTERM, SIGHUP: restore the terminal, say so, and end with 128 + signal.
static void on_signal(int sig)
{
    term_restore();
    static const char msg[] = "\nwalschaerts: interrupted\n";
    ssize_t r = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)r;
    _exit(128 + sig);
}
