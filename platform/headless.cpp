// Headless backend: the screen with no window, keys and line input from one
// queue that a test (or the report tool) fills, pauses that only count, and
// console output captured in a string (or written to the batch stream).
#include "platform/headless.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/internal.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace
{

// Queue marker: the keys behind it are typed only once the program waits for
// a key, so a discard of waiting keys stops here.
constexpr int KEY_BARRIER = -3;
// Polls of an empty queue, with no key still to come, after which the input
// counts as ended: a loop waiting for a key that no one will push ends
// instead of hanging the test run.
constexpr long IDLE_POLL_LIMIT = 10000;

struct later_key {
    int delays_left;
    int code;
};

struct hstate {
    std::deque<int> keys;
    std::vector<later_key> later;
    std::string console;
    std::FILE* batch = nullptr;
    int fail = 0;
    long delay_ms = 0;
    long delay_calls = 0;
    long idle_polls = 0;
    long idle_limit = IDLE_POLL_LIMIT;
    long presents = 0;
    int fg = LIGHTGRAY, bg = BLACK, clears = 0;
    int mx = 0, my = 0, buttons = 0;
    int rx0 = 0, rx1 = SCREEN_W - 1, ry0 = 0, ry1 = SCREEN_H - 1;
    bool mouse_on = false;
    std::string notice;
};

hstate h;

void h_write(const char* s, std::size_t n);
void h_text_colours(int fg, int bg);
void h_clear_console();
int h_read_key();
bool h_key_waiting();
int h_read_char();
void h_pause(int ms);
int h_video_init();
int h_open_window();
const char* h_open_error();
void h_close_window();
void h_present();
void h_shutdown();
void h_mouse_show(bool on);
int h_mouse_get(int* x, int* y);
void h_mouse_set(int x, int y);
void h_mouse_range(int xmin, int xmax, int ymin, int ymax);
void h_notice(const char* text);
end_policy h_policy();

constexpr backend HEADLESS = {
    h_write,        h_text_colours, h_clear_console, h_read_key,    h_key_waiting,
    h_read_char,    h_pause,        h_video_init,    h_open_window, h_open_error,
    h_close_window, h_present,      h_shutdown,      h_mouse_show,  h_mouse_get,
    h_mouse_set,    h_mouse_range,  h_notice,        h_policy,
};

} // namespace

// --- public routines ---

const backend* headless_backend()
{
    return &HEADLESS;
}

void headless_start()
{
    h = hstate{};
    set_backend(&HEADLESS);
    core_reset();
    gfx_set_active(false);
    gfx_reset();
}

void headless_batch(std::FILE* out)
{
    set_backend(&HEADLESS);
    h.batch = out;
}

void headless_push_key(int code)
{
    h.keys.push_back(code);
    h.idle_polls = 0;
}

void headless_push_keys(const char* s)
{
    for (; s && *s; ++s)
        headless_push_key(static_cast<unsigned char>(*s));
}

void headless_push_special(int scan)
{
    headless_push_key(0);
    headless_push_key(scan);
}

void headless_push_screenshot()
{
    headless_push_key(KEY_SCREENSHOT);
}

int headless_keys_waiting()
{
    return static_cast<int>(
        std::count_if(h.keys.begin(), h.keys.end(), [](int k) { return k != KEY_BARRIER; }));
}

void headless_push_barrier()
{
    h.keys.push_back(KEY_BARRIER);
}

void headless_set_idle_polls(long polls)
{
    h.idle_limit = polls > 0 ? polls : IDLE_POLL_LIMIT;
}

void headless_push_key_after_delays(int ndelays, int code)
{
    if (ndelays <= 0)
        headless_push_key(code);
    else
        h.later.push_back({ndelays, code});
}

const std::string& headless_console()
{
    return h.console;
}

void headless_clear_console()
{
    h.console.clear();
}

void headless_fail_graphics(int which)
{
    h.fail = which;
}

void headless_set_mouse(int x, int y, int buttons)
{
    h.mx = x;
    h.my = y;
    h.buttons = buttons;
}

long headless_delay_total()
{
    return h.delay_ms;
}

long headless_delay_count()
{
    return h.delay_calls;
}

int headless_text_fg()
{
    return h.fg;
}

int headless_text_bg()
{
    return h.bg;
}

int headless_clrscr_count()
{
    return h.clears;
}

long headless_present_count()
{
    return h.presents;
}

bool headless_mouse_visible()
{
    return h.mouse_on;
}

const std::string& headless_last_notice()
{
    return h.notice;
}

// --- the backend ---

namespace
{

void h_write(const char* s, std::size_t n)
{
    if (h.batch) {
        std::fwrite(s, 1, n, h.batch);
        std::fflush(h.batch);
    } else {
        h.console.append(s, n);
    }
}

void h_text_colours(int fg, int bg)
{
    h.fg = fg;
    h.bg = bg;
}

void h_clear_console()
{
    ++h.clears;
}

int h_read_key()
{
    while (!h.keys.empty() && h.keys.front() == KEY_BARRIER)
        h.keys.pop_front();
    if (h.keys.empty())
        return KEY_EOF;
    const int k = h.keys.front();
    h.keys.pop_front();
    h.idle_polls = 0;
    return k;
}

bool h_key_waiting()
{
    if (!h.keys.empty() && h.keys.front() == KEY_BARRIER) {
        // A program that polls instead of waiting meets the typed keys
        // after a while, as a person types while an animation runs.
        if (++h.idle_polls > h.idle_limit) {
            h.keys.pop_front();
            h.idle_polls = 0;
            return !h.keys.empty();
        }
        return false;
    }
    if (!h.keys.empty())
        return true;
    if (!h.later.empty())
        return false;
    // Nothing queued and nothing to come: after many polls, report the end
    // of input as waiting (read_key then gives KEY_EOF).
    return ++h.idle_polls > h.idle_limit;
}

// Line input reads the key queue: RETURN ends the line, a special key (0 and
// its scan code) has no character and is skipped, a screenshot is taken.
int h_read_char()
{
    for (;;) {
        if (h.keys.empty())
            return -1;
        const int k = h.keys.front();
        h.keys.pop_front();
        if (k == KEY_BARRIER)
            continue;
        if (k == KEY_SCREENSHOT) {
            take_screenshot();
            continue;
        }
        if (k == 0) {
            if (!h.keys.empty())
                h.keys.pop_front();
            continue;
        }
        return line_char(k);
    }
}

// Takes no time; keys waiting for a number of pauses join the queue in the
// order they were pushed.
void h_pause(int ms)
{
    ++h.delay_calls;
    h.delay_ms += ms;
    for (later_key& k : h.later) {
        if (--k.delays_left <= 0) {
            // Typed now: ahead of the keys meant for later waits.
            auto at = std::find(h.keys.begin(), h.keys.end(), KEY_BARRIER);
            h.keys.insert(at, k.code);
            h.idle_polls = 0;
        }
    }
    std::erase_if(h.later, [](const later_key& k) { return k.delays_left <= 0; });
}

int h_video_init()
{
    return h.fail == 1 ? -1 : 0;
}

int h_open_window()
{
    return h.fail == 2 ? grError : grOk;
}

const char* h_open_error()
{
    return h.fail == 2 ? "injected: no window" : "";
}

void h_close_window() {}

void h_present()
{
    ++h.presents;
}

void h_shutdown()
{
    if (h.batch)
        std::fflush(h.batch);
}

void h_mouse_show(bool on)
{
    h.mouse_on = on;
}

int h_mouse_get(int* x, int* y)
{
    h.mx = std::clamp(h.mx, h.rx0, h.rx1);
    h.my = std::clamp(h.my, h.ry0, h.ry1);
    *x = h.mx;
    *y = h.my;
    return h.buttons;
}

void h_mouse_set(int x, int y)
{
    h.mx = std::clamp(x, h.rx0, h.rx1);
    h.my = std::clamp(y, h.ry0, h.ry1);
}

void h_mouse_range(int xmin, int xmax, int ymin, int ymax)
{
    h.rx0 = std::min(xmin, xmax);
    h.rx1 = std::max(xmin, xmax);
    h.ry0 = std::min(ymin, ymax);
    h.ry1 = std::max(ymin, ymax);
}

void h_notice(const char* text)
{
    h.notice = text;
}

// A test run ends by throwing, so the test sees the end; a batch run (the
// report tool) ends the process and has no one to press a key.
end_policy h_policy()
{
    end_policy p;
    p.throw_at_end = h.batch == nullptr;
    p.unattended = h.batch != nullptr;
    return p;
}

} // namespace
