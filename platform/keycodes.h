// Key codes as a PC keyboard delivered them, which every reader of keys
// (getch, the field editors, the terminal and window decoders) speaks: a
// character as typed, or 0 followed by the scan code of a special key.
#pragma once

// Keys that are one code, though they print nothing.
enum { KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_RETURN = 13, KEY_ESC = 27 };

// Scan codes of the special keys (the second code after 0).
enum {
    KEY_F1 = 59,
    KEY_F2 = 60,
    KEY_F3 = 61,
    KEY_F4 = 62,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_F7 = 65,
    KEY_F8 = 66,
    KEY_F9 = 67,
    KEY_F10 = 68,
    KEY_HOME = 71,
    KEY_UP = 72,
    KEY_PGUP = 73,
    KEY_LEFT = 75,
    KEY_RIGHT = 77,
    KEY_END = 79,
    KEY_DOWN = 80,
    KEY_PGDN = 81,
    KEY_INS = 82,
    KEY_DEL = 83,
    KEY_F11 = 133,
    KEY_F12 = 134
};
