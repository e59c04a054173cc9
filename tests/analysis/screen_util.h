// Helpers shared by the analysis screen tests.
#pragma once

#include <string>
#include <vector>

// Headless screen with graphics mode on, viewport the whole screen.
void graphics_on();
// The current record set to the default loco with its gear setting done.
void default_loco();
// Number of pixels of colour c in column x, rows y0..y1 inclusive.
int column_count(int x, int y0, int y1, int c);
// Number of pixels of colour c in row y, columns x0..x1 inclusive.
int row_count(int y, int x0, int x1, int c);
// Palette indices of an indexed PNG, row by row; empty when it cannot be read.
std::vector<unsigned char> read_png_indices(const std::string &path, int *w, int *h);

// Typed-key script for screens that discard waiting keys before they read.
// The headless queue holds every key at once, so a discard would eat them
// all; here a barrier stands for "the program is now waiting": a discard
// stops at it, and a key read passes through it. Keys pushed to the headless
// queue (headless_push_key_after_delays) are seen before a barrier.
void script_start();             // after graphics_on(): puts the scripted keyboard in place
void script_keys(const char *s); // each character one key; '\r' RETURN, '\b' backspace
void script_key(int code);
void script_special(int scan); // a two-code key: 0, then the scan code
void script_barrier();
int script_left(); // keys not yet read (barriers not counted)
