// The two halves of the desktop backend, joined in desktop.cpp: the terminal
// (text console, keys while no window is open) and the SDL window (graphics
// mode, keys while it is open).
#pragma once

#include <cstddef>

// --- terminal (terminal.cpp) ---

// Notes whether standard input and output are terminals and saves the settings.
void term_init();
void term_write(const char* s, std::size_t n);
void term_colours(int fg, int bg);
void term_clear();
int term_read_key();
bool term_key_waiting();
int term_read_char();
// Back to the saved settings and default colours; safe to call repeatedly and
// from a signal handler.
void term_restore();
// Starts a new line unless the cursor is at the start of one (as far as our
// own output tells), so that later text is not glued to a prompt.
// Async-signal-safe.
void term_fresh_line();
// Around a stop (Ctrl-Z): the user's settings while stopped, ours again after.
// Async-signal-safe.
void term_suspend();
void term_resume();

// --- window (window.cpp) ---

int win_video_init();
int win_open();
const char* win_error();
void win_close();
bool win_is_open();
void win_present();
int win_read_key();
bool win_key_waiting();
// Waits ms milliseconds while keeping the window responsive.
void win_pause(int ms);
void win_set_title(const char* title);
// Shows a message in the window's title for a few seconds.
void win_notice(const char* text);
// Closes the window and the video subsystem.
void win_shutdown();
void win_mouse_show(bool on);
int win_mouse_get(int* x, int* y);
void win_mouse_set(int x, int y);
void win_mouse_range(int xmin, int xmax, int ymin, int ymax);
