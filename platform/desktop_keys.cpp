// Decoding of terminal bytes and SDL events into PC key codes.

#include "platform/desktop_keys.h"

#include "platform/internal.h"
#include "platform/keycodes.h"

// ---------------------------------------------------------------- constants

enum { ST_PLAIN = 0, ST_ESC, ST_CSI, ST_CSI_BRACKET, ST_SS3 };

// "ESC [ n ~" sequences of xterm and the Linux console, by n.
struct tilde_key {
    int n;
    int scan;
};
static const tilde_key TILDE_KEYS[] = {
    {1, KEY_HOME}, {2, KEY_INS},  {3, KEY_DEL},  {4, KEY_END},  {5, KEY_PGUP},
    {6, KEY_PGDN}, {7, KEY_HOME}, {8, KEY_END},  {11, KEY_F1},  {12, KEY_F2},
    {13, KEY_F3},  {14, KEY_F4},  {15, KEY_F5},  {17, KEY_F6},  {18, KEY_F7},
    {19, KEY_F8},  {20, KEY_F9},  {21, KEY_F10}, {23, KEY_F11}, {24, KEY_F12},
};

// SDL key symbols that carry no text, and their codes.
struct sdl_key {
    SDL_Keycode sym;
    int code; // plain code, or the scan code when special
    bool special;
};
static const sdl_key SDL_KEYS[] = {
    {SDLK_RETURN, KEY_RETURN, false},
    {SDLK_KP_ENTER, KEY_RETURN, false},
    {SDLK_BACKSPACE, KEY_BACKSPACE, false},
    {SDLK_ESCAPE, KEY_ESC, false},
    {SDLK_TAB, KEY_TAB, false},
    {SDLK_UP, KEY_UP, true},
    {SDLK_DOWN, KEY_DOWN, true},
    {SDLK_LEFT, KEY_LEFT, true},
    {SDLK_RIGHT, KEY_RIGHT, true},
    {SDLK_HOME, KEY_HOME, true},
    {SDLK_END, KEY_END, true},
    {SDLK_PAGEUP, KEY_PGUP, true},
    {SDLK_PAGEDOWN, KEY_PGDN, true},
    {SDLK_INSERT, KEY_INS, true},
    {SDLK_DELETE, KEY_DEL, true},
    {SDLK_F1, KEY_F1, true},
    {SDLK_F2, KEY_F2, true},
    {SDLK_F3, KEY_F3, true},
    {SDLK_F4, KEY_F4, true},
    {SDLK_F5, KEY_F5, true},
    {SDLK_F6, KEY_F6, true},
    {SDLK_F7, KEY_F7, true},
    {SDLK_F8, KEY_F8, true},
    {SDLK_F9, KEY_F9, true},
    {SDLK_F10, KEY_F10, true},
    {SDLK_F11, KEY_F11, true},
};

// ---------------------------------------------------------------- internal declarations

static void plain_byte(key_decoder& d, int byte, std::deque<int>& out);
static void finish_csi(key_decoder& d, int final, std::deque<int>& out);
static void finish_ss3(int final, std::deque<int>& out);
static int letter_scan(int final);
static void special(int scan, std::deque<int>& out);

// ---------------------------------------------------------------- public routines

// Feeds one terminal byte through the escape-sequence state machine.
void decode_byte(key_decoder& d, int byte, std::deque<int>& out)
{
    byte &= 0xff;
    switch (d.state) {
    case ST_PLAIN:
        plain_byte(d, byte, out);
        return;
    case ST_ESC:
        if (byte == '[') {
            d.state = ST_CSI;
            d.len = 0;
            d.overflow = false;
        } else if (byte == 'O') {
            d.state = ST_SS3;
            d.len = 0;
        } else {
            // ESC then an ordinary byte is Alt+key on most terminals: two keys.
            out.push_back(KEY_ESC);
            d.state = ST_PLAIN;
            plain_byte(d, byte, out);
        }
        return;
    case ST_CSI:
        if (d.len == 0 && !d.overflow && byte == '[') {
            d.state = ST_CSI_BRACKET; // Linux console F1..F5: ESC [ [ A..E
        } else if (byte >= 0x20 && byte <= 0x3f) {
            if (d.len < KEY_SEQ_MAX)
                d.seq[d.len++] = static_cast<unsigned char>(byte);
            else
                d.overflow = true;
        } else if (byte >= 0x40 && byte <= 0x7e) {
            finish_csi(d, byte, out);
            d.state = ST_PLAIN;
        } else {
            // A control byte cannot be part of the sequence: drop it, keep the byte.
            d.state = ST_PLAIN;
            plain_byte(d, byte, out);
        }
        return;
    case ST_CSI_BRACKET:
        d.state = ST_PLAIN;
        if (byte >= 'A' && byte <= 'E')
            special(KEY_F1 + (byte - 'A'), out);
        return;
    case ST_SS3:
        if (byte >= 0x30 && byte <= 0x3f)
            return; // modifier digits of "ESC O 5 P" style keys
        d.state = ST_PLAIN;
        finish_ss3(byte, out);
        return;
    }
    d.state = ST_PLAIN;
}

// Settles what is held when no more bytes come.
void decode_timeout(key_decoder& d, std::deque<int>& out)
{
    if (d.state == ST_ESC)
        out.push_back(KEY_ESC);
    d.state = ST_PLAIN;
    d.len = 0;
    d.overflow = false;
}

// True while an escape sequence is incomplete.
bool decode_pending(const key_decoder& d)
{
    return d.state != ST_PLAIN;
}

// Translates one SDL event into key codes: text as typed, the keys without text from key-down.
void sdl_event_keys(const SDL_Event& ev, std::deque<int>& out)
{
    if (ev.type == SDL_TEXTINPUT) {
        // The 8 x 8 font and the dialogues know printable ASCII only; other characters are dropped.
        for (const char* p = ev.text.text; *p && p < ev.text.text + sizeof ev.text.text; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127)
                out.push_back(c);
        }
        return;
    }
    if (ev.type != SDL_KEYDOWN)
        return;
    SDL_Keycode sym = ev.key.keysym.sym;
    if (sym == SDLK_F12) {
        out.push_back(KEY_SCREENSHOT);
        return;
    }
    for (const sdl_key& k : SDL_KEYS) {
        if (k.sym != sym)
            continue;
        if (k.special)
            special(k.code, out);
        else
            out.push_back(k.code);
        return;
    }
}

// ---------------------------------------------------------------- internal routines

// A byte outside any escape sequence.
static void plain_byte(key_decoder& d, int byte, std::deque<int>& out)
{
    bool was_cr = d.last_cr;
    d.last_cr = byte == '\r';
    if (byte == '\x1b') {
        d.state = ST_ESC;
        return;
    }
    if (byte == '\r') {
        out.push_back(KEY_RETURN);
        return;
    }
    if (byte == '\n') {
        if (!was_cr)
            out.push_back(KEY_RETURN);
        return;
    }
    if (byte == 127) {
        out.push_back(KEY_BACKSPACE); // the terminal's BACKSPACE
        return;
    }
    // NUL would read as the first half of a two-code key; bytes above 127 are
    // parts of characters the program cannot show. Both are dropped.
    if (byte == 0 || byte > 127)
        return;
    out.push_back(byte);
}

// A complete "ESC [ params final" sequence; modifiers are ignored.
static void finish_csi(key_decoder& d, int final, std::deque<int>& out)
{
    if (d.overflow)
        return;
    if (final == '~') {
        int n = 0;
        for (int i = 0; i < d.len && d.seq[i] >= '0' && d.seq[i] <= '9'; ++i)
            n = n * 10 + (d.seq[i] - '0');
        for (const tilde_key& k : TILDE_KEYS) {
            if (k.n == n) {
                special(k.scan, out);
                return;
            }
        }
        return;
    }
    // Private sequences (mouse reports, "ESC [ ? ...") are not keys.
    if (d.len > 0 && (d.seq[0] == '<' || d.seq[0] == '?' || d.seq[0] == '>'))
        return;
    int scan = letter_scan(final);
    if (scan)
        special(scan, out);
}

// A complete "ESC O final" sequence (application cursor keys, F1..F4).
static void finish_ss3(int final, std::deque<int>& out)
{
    if (final == 'M') {
        out.push_back(KEY_RETURN); // keypad ENTER
        return;
    }
    int scan = letter_scan(final);
    if (scan)
        special(scan, out);
}

// Scan code of a cursor or F1..F4 key by the sequence's final letter; 0 if none.
static int letter_scan(int final)
{
    switch (final) {
    case 'A':
        return KEY_UP;
    case 'B':
        return KEY_DOWN;
    case 'C':
        return KEY_RIGHT;
    case 'D':
        return KEY_LEFT;
    case 'H':
        return KEY_HOME;
    case 'F':
        return KEY_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return KEY_F1 + (final - 'P');
    default:
        return 0;
    }
}

// A special key: 0, then its scan code.
static void special(int scan, std::deque<int>& out)
{
    out.push_back(0);
    out.push_back(scan);
}
