// The text console on the terminal the program was started from: ANSI colours,
// output through write(), keys read one at a time without echo, line input.
// Once the first key has been read the terminal stays raw and unechoed, so
// that keys typed ahead while the program is busy are neither echoed nor
// edited by the terminal (a backspace would rub out the key before it); line
// input and every exit put the user's settings back.

#include "platform/desktop_keys.h"
#include "platform/desktop_parts.h"
#include "platform/internal.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------- constants

// How long after ESC the rest of an escape sequence may take to arrive (ms).
// Longer than any terminal takes to send a sequence, short enough that a lone
// ESC feels immediate.
constexpr int ESC_TIMEOUT_MS = 80;

// ANSI colour number for each of the eight base PC colours (blue is PC 1, ANSI 4).
static const int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int IN_TIMEOUT = -2;
constexpr int IN_EOF = -1;

// ---------------------------------------------------------------- state

static bool in_tty = false;
static bool out_tty = false;
static termios saved_tio;
static termios raw_tio;
static bool saved_ok = false;
static volatile bool raw_on = false;
static volatile bool raw_before_stop = false;
static volatile bool at_line_start = true; // the last byte we wrote was a line end
static volatile bool colours_set = false;
static bool input_ended = false;
static bool skip_lf = false; // line input: a LF right after CR is the same line end
static key_decoder decoder;
static std::deque<int> codes; // parsed, not yet read

// ---------------------------------------------------------------- internal declarations

static void enter_raw();
static void leave_raw();
static int in_byte(int timeout_ms);
static bool fill_codes(bool wait);
static void put(const char* s, std::size_t n);

// ---------------------------------------------------------------- public routines

// Notes which standard streams are terminals and saves the input settings.
void term_init()
{
    in_tty = isatty(STDIN_FILENO) == 1;
    out_tty = isatty(STDOUT_FILENO) == 1;
    if (in_tty && tcgetattr(STDIN_FILENO, &saved_tio) == 0)
        saved_ok = true;
}

// Writes console output, all of it, whatever write() does in pieces.
void term_write(const char* s, std::size_t n)
{
    put(s, n);
}

// Text colours in PC numbers; shown only when output is a terminal.
void term_colours(int fg, int bg)
{
    if (!out_tty)
        return;
    fg &= 15;
    bg &= 15;
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", (fg < 8 ? 30 : 90) + ANSI_OF_PC[fg & 7],
                          (bg < 8 ? 40 : 100) + ANSI_OF_PC[bg & 7]);
    const bool was = at_line_start; // an escape moves no cursor
    put(buf, static_cast<std::size_t>(n));
    at_line_start = was;
    colours_set = true;
}

// Clears the terminal in the current colours, cursor top left.
void term_clear()
{
    if (!out_tty)
        return;
    static const char clear[] = "\x1b[2J\x1b[H";
    put(clear, sizeof clear - 1);
    at_line_start = true;
}

// Next key code; blocks. KEY_EOF once input has ended.
int term_read_key()
{
    if (codes.empty() && !fill_codes(true))
        return KEY_EOF;
    int c = codes.front();
    codes.pop_front();
    return c;
}

// True when a key waits (or input has ended, so that the next read ends the program).
bool term_key_waiting()
{
    if (!codes.empty())
        return true;
    if (input_ended)
        return true;
    fill_codes(false);
    return !codes.empty() || input_ended;
}

// Next character of line input, echoed by the terminal; '\n' ends a line, -1 at the end.
int term_read_char()
{
    leave_raw();
    for (;;) {
        int b = in_byte(-1);
        if (b == IN_EOF)
            return -1;
        bool was_cr = skip_lf;
        skip_lf = b == '\r';
        if (b == '\r')
            return '\n';
        if (b == '\n' && was_cr)
            continue;
        return b;
    }
}

// Saved settings back and colours reset; only async-signal-safe calls.
void term_restore()
{
    if (saved_ok && raw_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_tio);
        raw_on = false;
    }
    if (out_tty && colours_set) {
        static const char reset[] = "\x1b[0m";
        ssize_t r = write(STDOUT_FILENO, reset, sizeof reset - 1);
        (void)r;
        colours_set = false;
    }
}

// A line end unless our last output ended a line.
void term_fresh_line()
{
    if (at_line_start)
        return;
    ssize_t r = write(STDOUT_FILENO, "\n", 1);
    (void)r;
    at_line_start = true;
}

// The user's settings while the program is stopped.
void term_suspend()
{
    raw_before_stop = raw_on;
    if (saved_ok && raw_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_tio);
        raw_on = false;
    }
}

// Raw again after a stop if it was raw before, so that keys typed from now on
// are not echoed.
void term_resume()
{
    if (saved_ok && raw_before_stop && tcsetattr(STDIN_FILENO, TCSANOW, &raw_tio) == 0)
        raw_on = true;
    raw_before_stop = false;
}

// ---------------------------------------------------------------- internal routines

// Reads and decodes bytes until at least one code is ready; without wait, only
// what has already arrived. False when input has ended and nothing is left.
// The terminal is left raw.
static bool fill_codes(bool wait)
{
    enter_raw();
    while (codes.empty() && !input_ended) {
        int timeout = decode_pending(decoder) ? ESC_TIMEOUT_MS : (wait ? -1 : 0);
        int b = in_byte(timeout);
        if (b == IN_TIMEOUT) {
            if (!decode_pending(decoder))
                break;
            decode_timeout(decoder, codes);
        } else if (b == IN_EOF) {
            decode_timeout(decoder, codes);
            input_ended = true;
        } else {
            decode_byte(decoder, b, codes);
        }
    }
    return !codes.empty();
}

// One byte of standard input: IN_TIMEOUT when none came in time (timeout_ms < 0
// waits for ever), IN_EOF at the end of input or on a read error.
static int in_byte(int timeout_ms)
{
    if (timeout_ms >= 0) {
        pollfd pfd = {STDIN_FILENO, POLLIN, 0};
        int r;
        do {
            r = poll(&pfd, 1, timeout_ms);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return IN_TIMEOUT;
        if (r < 0)
            return IN_EOF;
    }
    unsigned char c;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return IN_EOF;
    }
}

// No echo and no line buffering while keys are read, so one key arrives at once.
static void enter_raw()
{
    if (!saved_ok || raw_on)
        return;
    raw_tio = saved_tio;
    raw_tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_tio.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw_tio.c_cc[VMIN] = 1;
    raw_tio.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_tio) == 0)
        raw_on = true;
}

// Back to the line mode the user had, for line input and after the program.
static void leave_raw()
{
    if (!raw_on)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_tio);
    raw_on = false;
}

// Writes everything, retrying short writes; output to a closed pipe is dropped.
static void put(const char* s, std::size_t n)
{
    if (n > 0)
        at_line_start = s[n - 1] == '\n';
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}
