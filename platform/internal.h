// Shared inside the platform layer only: the rasterizer and key/console
// dispatch (core) talk to the backend that shows the screen and reads keys
// (headless, or the desktop's terminal plus SDL window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/keycodes.h"

// Markers that a backend's read_key may return besides key codes.
constexpr int KEY_EOF = -1;        // input has ended
constexpr int KEY_SCREENSHOT = -2; // F12: save the screen here, not a key

// A key as a character of line input: RETURN ends the line.
constexpr int line_char(int key)
{
    return key == KEY_RETURN ? '\n' : key;
}

// How the program ends on a backend; the rest of the key path is the same for all.
struct end_policy {
    // end_program throws ProgramEnded instead of ending the process, so that a
    // test can run the whole program in-process and look at what it left.
    bool throw_at_end = false;
    // No one is at the keyboard (the report tool): fatal_quit does not wait
    // for a key, and the end of input names the answer that was missing.
    bool unattended = false;
};

struct backend {
    // Console output, already formatted.
    void (*write)(const char* s, std::size_t n);
    void (*text_colours)(int fg, int bg);
    void (*clear_console)();
    // Next key code or marker; blocks. KEY_EOF when input has ended.
    int (*read_key)();
    // True when a key or marker is waiting; never blocks.
    bool (*key_waiting)();
    // Next character of console line input ('\n' ends a line); -1 at end of input.
    int (*read_char)();
    void (*pause)(int ms);
    // Graphics mode: video subsystem start (negative: unusable), window open
    // (grOk or an error code, with its reason in open_error), close.
    int (*video_init)();
    int (*open_window)();
    const char* (*open_error)();
    void (*close_window)();
    // Shows the framebuffer (called whenever the program waits or polls for a key).
    void (*present)();
    // Restores the terminal and releases the window; called before the process exits.
    void (*shutdown)();
    // Pointer, in 640 x 480 screen pixels.
    void (*mouse_show)(bool on);
    int (*mouse_get)(int* x, int* y);
    void (*mouse_set)(int x, int y);
    void (*mouse_range)(int xmin, int xmax, int ymin, int ymax);
    // Shows a short message where the user looks while graphics mode is on
    // (the window's title), for a few seconds.
    void (*notice)(const char* text);
    // How the program ends, asked at each end (the headless backend changes
    // between test runs and batch runs).
    end_policy (*policy)();
};

// Selects the backend in use; the headless one until another is selected.
void set_backend(const backend* be);

// The desktop backend: terminal console, SDL window in graphics mode.
const backend* desktop_backend();

// Set by initgraph/closegraph; drawing is ignored while graphics mode is off,
// except text, which is printed as a console line.
void gfx_set_active(bool on);
// Resets every graphics setting and clears the screen to index 0.
void gfx_reset();
// Prints text drawn while graphics mode is off as one console line.
void console_text_line(const char* s);

// --- shared between the core files (rasterizer, font, dispatch, headless) ---

// The eight rows of the font glyph for code c, bit 7 the leftmost column.
const std::uint8_t* font_glyph(unsigned char c);
// The headless backend (tests and the report tool).
const backend* headless_backend();
// Forgets the dispatch state (pushed-back key and character, pointer range,
// fatal hook, last graphics result); used when the headless backend restarts.
void core_reset();
// Saves the screen as last shown in the window (the current screen when it was
// never shown) as the next free screen-NNN.png in the current directory, and
// tells the user the file's name or why it could not be written.
void take_screenshot();
// Writes the image (palette indices and the 16 colours they show) as the first
// screen-NNN.png in the current directory that does not exist, counting from
// `next`; `name` gets the name tried. On success `next` is the number after
// it; on failure errno says why.
bool save_screenshot(int& next, const std::uint8_t* indices, const std::uint32_t* rgb,
                     std::string& name);
