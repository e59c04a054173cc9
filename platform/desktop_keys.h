// Turning what the desktop delivers into PC key codes: bytes from a terminal
// (escape sequences for the special keys) and SDL window events. Kept apart
// from the I/O so both can be fed directly.
//
// Codes: characters as typed, RETURN 13, BACKSPACE 8, ESC 27, TAB 9; a special
// key is 0 followed by its PC scan code (keycodes.h). F12 in the window is the
// screenshot marker KEY_SCREENSHOT (internal.h), never a key.
#pragma once

#include <SDL.h>

#include <deque>

// Longest escape sequence kept; longer ones are read to their end and dropped.
constexpr int KEY_SEQ_MAX = 16;

struct key_decoder {
    int state = 0; // 0 plain, else inside an escape sequence (see desktop_keys.cpp)
    int len = 0;
    unsigned char seq[KEY_SEQ_MAX] = {};
    bool overflow = false;
    bool last_cr = false; // a LF right after CR is the same line end
};

// Feeds one input byte; finished key codes are appended to out.
void decode_byte(key_decoder& d, int byte, std::deque<int>& out);
// No byte came within the escape timeout (or input ended): a lone ESC becomes
// 27, a broken sequence is dropped whole.
void decode_timeout(key_decoder& d, std::deque<int>& out);
// True while part of an escape sequence is held and more bytes may follow.
bool decode_pending(const key_decoder& d);

// Appends the key codes an SDL event stands for (none for most events).
void sdl_event_keys(const SDL_Event& ev, std::deque<int>& out);
