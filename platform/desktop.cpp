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
static int d_open_window();
static void d_close_window();
static void d_shutdown();
static end_policy d_policy();
static void on_exit();
static void on_signal(int sig);
static void on_stop(int sig);
[[noreturn]] static void on_terminate();

// ---------------------------------------------------------------- state

static const backend DESKTOP = {
    term_write,     term_colours,    term_clear,     d_read_key,     d_key_waiting,
    term_read_char, d_pause,         win_video_init, d_open_window,  win_error,
    d_close_window, win_present,     d_shutdown,     win_mouse_show, win_mouse_get,
    win_mouse_set,  win_mouse_range, win_notice,     d_policy,
};

// ---------------------------------------------------------------- public routines

// The desktop backend's operations.
const backend* desktop_backend()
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
    sigaction(SIGQUIT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Ctrl-Z: the shell gets the terminal as the user set it, and raw mode
    // comes back when the program is continued.
    sa.sa_handler = on_stop;
    sigaction(SIGTSTP, &sa, nullptr);
    // A closed output pipe must not kill the program before it restores the terminal.
    std::signal(SIGPIPE, SIG_IGN);
}

// Title of the graphics window.
void desktop_set_title(const char* title)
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

// The window opens: text the terminal shows later starts on a line of its own,
// not after the prompt the user answered.
static int d_open_window()
{
    const int r = win_open();
    term_fresh_line();
    return r;
}

// Back to the terminal; whatever is printed there now starts a line.
static void d_close_window()
{
    win_close();
    term_fresh_line();
}

// Last step before the process exits: window gone, terminal as the user had it.
static void d_shutdown()
{
    win_shutdown();
    term_restore();
    term_fresh_line(); // the shell's prompt is not glued to our last prompt
}

// A person at the terminal: every end exits the process, a fatal message
// waits for a key.
static end_policy d_policy()
{
    return end_policy{};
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

// SIGINT, SIGQUIT, SIGTERM, SIGHUP: restore the terminal, say so, and end with
// 128 + signal.
static void on_signal(int sig)
{
    term_restore();
    static const char msg[] = "\nwalschaerts: interrupted\n";
    ssize_t r = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)r;
    _exit(128 + sig);
}

// SIGTSTP: stop with the user's terminal settings; ours again on SIGCONT.
static void on_stop(int sig)
{
    const int saved_errno = errno;
    term_suspend();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig); // stops here until continued
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    term_resume();
    errno = saved_errno;
}
