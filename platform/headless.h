// Headless backend: the same screen with no window, keys from a queue, pauses
// that take no time, console output captured. Used by tests and by the
// report tool.
#pragma once

#include <cstdio>
#include <string>

// Switches to the headless backend and resets screen, graphics state, key queue,
// console capture and mouse. Graphics mode starts off, as at program start.
void headless_start();
// Batch mode (report tool): console output and drawn text go to `out` (standard
// error), a key read from an empty queue ends the program with a clear message,
// fatal_quit does not wait, and the program ends by exiting, not by throwing.
// Call it after headless_start (which leaves batch mode).
void headless_batch(std::FILE* out);

void headless_push_key(int code);
// Each character is one key; '\r' is RETURN.
void headless_push_keys(const char* s);
// A special key: 0, then the scan code.
void headless_push_special(int scan);
// F12: take a screenshot when key reading reaches this point.
void headless_push_screenshot();
int headless_keys_waiting();
// Marks where the program starts waiting: the keys pushed after it count as
// typed only when a key is read, so a discard of waiting keys (field entry)
// stops here instead of eating them.
void headless_push_barrier();
// How many polls of a queue with no typed key (kbhit in an animation) pass
// before the next key counts as typed, or the input as ended; 0 restores the
// default of 10000. A fuzzer lowers it to keep each run short.
void headless_set_idle_polls(long polls);
// A key that joins the queue only after `ndelays` more delay() calls (a key
// pressed while an animation runs).
void headless_push_key_after_delays(int ndelays, int code);

// Everything printed on the console since headless_start (or the last clear).
const std::string& headless_console();
void headless_clear_console();

// Failure injection for set_graph's two paths: 1 video cannot start, 2 no window.
void headless_fail_graphics(int which);

// Scripted pointer.
void headless_set_mouse(int x, int y, int buttons);

// Count of delay() calls and their total milliseconds since headless_start.
long headless_delay_total();

// Number of delay() calls since headless_start.
long headless_delay_count();
// Console colours last set (textcolor, textbackground) and the number of clrscr calls.
int headless_text_fg();
int headless_text_bg();
int headless_clrscr_count();
// Number of times the screen was presented (the program waited or polled for a key).
long headless_present_count();
// Whether the pointer is shown (mouse_show).
bool headless_mouse_visible();
// The last message shown where the window's title would show it (F12's result).
const std::string& headless_last_notice();
