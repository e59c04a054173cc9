// Dispatch from the program's console, keyboard, pointer and graphics-mode
// calls to the backend in use (headless, or terminal plus window), with the
// rules that hold for every backend: one key path (screenshots taken where key
// reading reaches them, a key that was looked at kept until it is read), the
// end of input, and the one way out of the program. Where backends differ in
// how the program ends, each says so through its policy.
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/internal.h"
#include "platform/mouse.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr int VGA_DRIVER = 9;  // *driver after initgraph
constexpr int VGA_HI_MODE = 2; // 640 x 480, 16 colours
constexpr int NO_CHAR = -2;    // empty pushback slot of con_ungetc
constexpr int NO_KEY = -3;     // look_key: nothing waits

const char INPUT_ENDED[] = "\ninput ended\n";
const char BATCH_NO_KEY[] =
    "walschaerts-report: no answer queued for a key the program asked for\n";

// The key that was looked at (by kbhit, or a discard that met the end of
// input) and not yet read: the next key of every reader.
struct held_key {
    bool full = false;
    int key = 0;
};

// Everything the dispatch remembers between calls, in one place so that a
// restart forgets it in one assignment.
struct core_state {
    // Chosen by whoever started the backend, and the FatalTrap scopes still
    // open: both outlive a restart.
    const backend* current = nullptr; // null: the headless backend
    int fatal_traps = 0;

    held_key held;
    int held_char = NO_CHAR;
    int last_result = grOk;
    int last_failure = grOk;
    int fg_colour = LIGHTGRAY, bg_colour = BLACK;
    int mx0 = 0, mx1 = SCREEN_W - 1, my0 = 0, my1 = SCREEN_H - 1;
    void (*fatal_hook)() = nullptr;
    bool ending = false;
    int next_shot = 1; // the first screenshot number not yet known to be taken
    // The screen as last presented, with its palette: what the user sees while
    // the program draws the next frame into the framebuffer.
    std::uint8_t shown_fb[SCREEN_W * SCREEN_H] = {};
    std::uint32_t shown_rgb[16] = {};
    bool shown_valid = false;
};

core_state core;

const backend* be();
end_policy policy();
int look_key(bool wait);
void take_key();
void write_out(const char* s, std::size_t n);
void present_if_shown();
[[noreturn]] void input_ended();

} // namespace

// --- backend selection ---

void set_backend(const backend* b)
{
    core.current = b;
}

// Forgets every piece of dispatch state; the headless backend restarts with it.
void core_reset()
{
    const backend* in_use = core.current;
    const int traps = core.fatal_traps;
    core = core_state{};
    core.current = in_use;
    core.fatal_traps = traps;
}

// --- graphics mode ---

int registerbgidriver()
{
    const backend* b = be();
    return b->video_init ? b->video_init() : 0;
}

// Opens the window; on success the settings are the defaults and the screen is
// cleared, as at every start of graphics mode.
void initgraph(int* driver, int* mode, const char* path)
{
    (void)path;
    if (!graph_active()) {
        const backend* b = be();
        const int r = b->open_window ? b->open_window() : grOk;
        core.last_result = r;
        if (r != grOk) {
            core.last_failure = r;
            return;
        }
    }
    core.last_result = grOk;
    core.shown_valid = false;
    gfx_reset();
    gfx_set_active(true);
    if (driver)
        *driver = VGA_DRIVER;
    if (mode)
        *mode = VGA_HI_MODE;
}

int graphresult()
{
    return core.last_result;
}

// The backend's own reason for the last failure to open, else a fixed text.
const char* grapherrormsg(int code)
{
    if (code != grOk && code == core.last_failure && be()->open_error) {
        const char* why = be()->open_error();
        if (why && *why)
            return why;
    }
    switch (code) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "graphics not initialized";
    case grNotDetected:
        return "graphics hardware not detected";
    default:
        return "graphics error";
    }
}

void closegraph()
{
    if (!graph_active())
        return;
    const backend* b = be();
    if (b->close_window)
        b->close_window();
    gfx_set_active(false);
    core.shown_valid = false;
}

// Text drawn while graphics mode is off becomes one console line.
void console_text_line(const char* s)
{
    write_out(s, std::strlen(s));
    write_out("\n", 1);
}

// --- keyboard ---

int getch()
{
    present_if_shown();
    const int k = look_key(true);
    take_key();
    if (k == KEY_EOF)
        input_ended();
    return k;
}

int kbhit()
{
    // No presentation here: an animation polls between erasing one frame and
    // drawing the next, and the window should go on showing the last frame.
    // The end of input counts as waiting, so that a polling loop goes on to
    // getch and ends instead of polling for ever.
    return look_key(false) != NO_KEY;
}

// The end of input stays where it is, for the next reader to end on.
void discard_keys()
{
    for (int k = look_key(false); k != NO_KEY && k != KEY_EOF; k = look_key(false))
        take_key();
}

void delay(int ms)
{
    present_if_shown();
    be()->pause(std::max(ms, 0));
}

// Saves the screen as the user sees it. The result is told in the window,
// where the user pressed F12, and a failure also on standard error, which
// outlives the window; the console the program draws on stays as it is.
void take_screenshot()
{
    const bool shown = graph_active() && core.shown_valid;
    std::uint32_t rgb[16];
    for (int i = 0; i < 16; ++i)
        rgb[i] = shown ? core.shown_rgb[i] : palette_rgb(i);
    std::string name;
    const bool ok =
        save_screenshot(core.next_shot, shown ? core.shown_fb : framebuffer(), rgb, name);
    char msg[160];
    if (ok) {
        std::snprintf(msg, sizeof msg, "saved %s", name.c_str());
    } else {
        std::snprintf(msg, sizeof msg, "screenshot not saved: %s: %s", name.c_str(),
                      std::strerror(errno));
        std::fprintf(stderr, "%s\n", msg);
    }
    if (be()->notice)
        be()->notice(msg);
}

// --- console ---

void textcolor(int c)
{
    core.fg_colour = c & 15;
    if (be()->text_colours)
        be()->text_colours(core.fg_colour, core.bg_colour);
}

void textbackground(int c)
{
    core.bg_colour = c & 15;
    if (be()->text_colours)
        be()->text_colours(core.fg_colour, core.bg_colour);
}

void clrscr()
{
    if (be()->clear_console)
        be()->clear_console();
}

void cprintf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vcprintf(fmt, ap);
    va_end(ap);
}

// Formats into a buffer of whatever length the text needs.
void vcprintf(const char* fmt, va_list ap)
{
    char small[256];
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        write_out(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), fmt, again);
        write_out(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

void cputs_raw(const char* s)
{
    if (s)
        write_out(s, std::strlen(s));
}

int con_getc()
{
    if (core.held_char != NO_CHAR) {
        const int c = core.held_char;
        core.held_char = NO_CHAR;
        return c;
    }
    // A key that kbhit looked at comes first, so that no typed key is lost;
    // the rest of the line comes from the backend's own line reader.
    if (core.held.full) {
        const int k = core.held.key;
        if (k == KEY_EOF)
            return -1;
        take_key();
        if (k != 0)
            return line_char(k);
        // A special key has no character: drop its scan code too.
        if (be()->key_waiting())
            be()->read_key();
    }
    return be()->read_char();
}

// One character of pushback; the end of input (-1) is not pushed back.
void con_ungetc(int c)
{
    if (c >= 0)
        core.held_char = c;
}

bool con_fgets(char* buf, int size)
{
    if (!buf || size <= 0)
        return false;
    int n = 0;
    while (n < size - 1) {
        const int c = con_getc();
        if (c < 0)
            break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    return n > 0 || size == 1;
}

// --- ending ---

void end_program(int status)
{
    if (core.ending)
        std::_Exit(status); // called again while shutting down
    const backend* b = be();
    if (policy().throw_at_end) {
        closegraph();
        throw ProgramEnded{status};
    }
    core.ending = true;
    closegraph();
    if (b->shutdown)
        b->shutdown();
    std::fflush(nullptr);
    std::exit(status);
}

void fatal_quit(const char* msg)
{
    if (!msg)
        msg = "";
    if (core.fatal_traps > 0)
        throw FatalTrapped{msg};
    if (policy().unattended) {
        cputs_raw(msg);
        const std::size_t n = std::strlen(msg);
        if (n == 0 || msg[n - 1] != '\n')
            write_out("\n", 1);
        if (core.fatal_hook)
            core.fatal_hook();
        end_program(1);
    }
    closegraph();
    cputs_raw(msg);
    cputs_raw("any key to quit");
    getch();
    end_program(1);
}

void set_fatal_hook(void (*hook)())
{
    core.fatal_hook = hook;
}

// Opens a scope in which fatal_quit throws instead of ending the program.
FatalTrap::FatalTrap()
{
    ++core.fatal_traps;
}

// Closes the scope; the outer one, if any, still holds.
FatalTrap::~FatalTrap()
{
    --core.fatal_traps;
}

// --- pointer ---

void mouse_show(bool on)
{
    if (be()->mouse_show)
        be()->mouse_show(on);
}

int mouse_get(int* x, int* y)
{
    int lx = 0, ly = 0, buttons = 0;
    if (be()->mouse_get)
        buttons = be()->mouse_get(&lx, &ly);
    if (x)
        *x = lx;
    if (y)
        *y = ly;
    return buttons;
}

void mouse_set(int x, int y)
{
    if (be()->mouse_set)
        be()->mouse_set(x, y);
}

void mouse_range_h(int min, int max)
{
    core.mx0 = std::min(min, max);
    core.mx1 = std::max(min, max);
    if (be()->mouse_range)
        be()->mouse_range(core.mx0, core.mx1, core.my0, core.my1);
}

void mouse_range_v(int min, int max)
{
    core.my0 = std::min(min, max);
    core.my1 = std::max(min, max);
    if (be()->mouse_range)
        be()->mouse_range(core.mx0, core.mx1, core.my0, core.my1);
}

// --- internal routines ---

namespace
{

const backend* be()
{
    return core.current ? core.current : headless_backend();
}

// The backend's choices at the program's ends.
end_policy policy()
{
    return be()->policy();
}

// The next key, or KEY_EOF once input has ended, left held for the next
// reader: screenshot markers on the way are taken, never returned. Without
// `wait`, NO_KEY when nothing waits.
int look_key(bool wait)
{
    while (!core.held.full) {
        const backend* b = be();
        if (!wait && !b->key_waiting())
            return NO_KEY;
        const int k = b->read_key();
        if (k == KEY_SCREENSHOT)
            take_screenshot();
        else
            core.held = {true, k};
    }
    return core.held.key;
}

// The key look_key gave is read.
void take_key()
{
    core.held.full = false;
}

void write_out(const char* s, std::size_t n)
{
    if (be()->write)
        be()->write(s, n);
}

// Shows the screen before the program waits or looks for a key, and keeps a
// copy of what is shown for F12.
void present_if_shown()
{
    if (!graph_active())
        return;
    std::memcpy(core.shown_fb, framebuffer(), sizeof core.shown_fb);
    for (int i = 0; i < 16; ++i)
        core.shown_rgb[i] = palette_rgb(i);
    core.shown_valid = true;
    if (be()->present)
        be()->present();
}

// The end of input: in a terminal the program says so and ends with status 1;
// the report tool names the key it had no answer for.
void input_ended()
{
    if (policy().unattended) {
        cputs_raw(BATCH_NO_KEY);
        end_program(1);
    }
    closegraph();
    cputs_raw(INPUT_ENDED);
    end_program(1);
}

} // namespace
