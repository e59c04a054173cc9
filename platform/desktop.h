// The desktop platform: the terminal the program was started from for text and
// keys, an SDL window for graphics mode.
#pragma once

// Selects the desktop backend, saves the terminal's settings and arranges for
// them to be restored on every exit, including SIGINT and SIGTERM.
void use_desktop();

// Title of the graphics window opened from now on ("walschaerts" unless changed).
void desktop_set_title(const char* title);
