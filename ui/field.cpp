// Values typed in place on the graphics screen: a small line editor that
// shows the text as it grows, rubs out with backspace and converts on RETURN.
#include "ui/field.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"

// --- constants ---

constexpr int KEY_RETURN = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int NUM_LEN = 10;   // characters of a typed number
constexpr int VALUE_LEN = 11; // characters of a formatted value shown after a label

// --- internal declarations ---

enum class field_kind { real, integer, text };
static bool accept_first(field_kind kind, int key);
static bool accept_later(field_kind kind, int key);
static std::string line_entry(field_kind kind, int len, int xpos, int ypos);
static std::string label_with(const char *nam, const char *fmt, double value, bool integer);

// --- public routines ---

// Reads a real number typed at (xpos, ypos); RETURN first keeps *number.
void gdouble(int xpos, int ypos, double *number)
{
    std::string buf = line_entry(field_kind::real, NUM_LEN, xpos, ypos);
    if (buf[0] == KEY_RETURN)
        return;
    // Only digits, one leading minus and points can be in the buffer, so the
    // longest leading number is what strtod takes; none at all gives 0.
    double v = std::strtod(buf.c_str(), nullptr);
    *number = std::isfinite(v) ? v : 0.0;
}

// Reads an integer typed at (xpos, ypos); RETURN first keeps *number.
void gint(int xpos, int ypos, std::int16_t *number)
{
    std::string buf = line_entry(field_kind::integer, NUM_LEN, xpos, ypos);
    if (buf[0] == KEY_RETURN)
        return;
    // Ten digits fit a long long; beyond the 16-bit range the nearest end is kept.
    long long v = std::strtoll(buf.c_str(), nullptr, 10);
    if (v < INT16_MIN)
        v = INT16_MIN;
    if (v > INT16_MAX)
        v = INT16_MAX;
    *number = static_cast<std::int16_t>(v);
}

// Reads one word of at most n characters typed at (xpos, ypos) into text.
void gtext(int n, int xpos, int ypos, char *text)
{
    if (n < 1)
        return; // nothing could be typed into such a field
    std::string buf = line_entry(field_kind::text, n, xpos, ypos);
    if (buf[0] == KEY_RETURN)
        return;
    std::memcpy(text, buf.c_str(), buf.size() + 1);
}

// Shows "label value" on the line at ypos, takes a real at xpos, then clears the viewport.
void swapd(const char *nam, int xpos, int ypos, double *nm)
{
    std::string lab = label_with(nam, " %10.3f", *nm, false);
    outtextxy(0, ypos, lab.c_str());
    gdouble(xpos, ypos, nm);
    clearviewport();
}

// Shows "label value" on the line at ypos, takes an integer at xpos, then clears the viewport.
void swapi(const char *nam, int xpos, int ypos, std::int16_t *nm)
{
    std::string lab = label_with(nam, " %7d", *nm, true);
    outtextxy(0, ypos, lab.c_str());
    gint(xpos, ypos, nm);
    clearviewport();
}

// --- internal routines ---

// Keys that may start an entry (RETURN always may).
static bool accept_first(field_kind kind, int key)
{
    if (key == KEY_RETURN)
        return true;
    if (kind == field_kind::text)
        return key >= '0' && key <= 'z';
    return key == '-' || (key >= '0' && key <= '9');
}

// Keys that may follow the first character.
static bool accept_later(field_kind kind, int key)
{
    if (key == KEY_RETURN || key == KEY_BACKSPACE)
        return true;
    switch (kind) {
    case field_kind::real:
        return key == '.' || (key >= '0' && key <= '9');
    case field_kind::integer:
        return key >= '0' && key <= '9';
    case field_kind::text:
        return key >= '0' && key <= 'z';
    }
    return false;
}

// The line editor shared by the three entry routines: returns the typed
// characters, or a buffer starting with RETURN when RETURN was the first key.
static std::string line_entry(field_kind kind, int len, int xpos, int ypos)
{
    const int colour = getcolor();
    std::vector<char> buf(len + 1, '\0');
    int count = 0;
    // Keys typed before the field was offered (the key that stopped an
    // animation, say) must not become part of the value.
    discard_keys();
    for (;;) {
        int key = getch();
        if (key == 0) {
            getch(); // function and cursor keys: the scan code goes with the 0
            continue;
        }
        if (count == 0) {
            if (!accept_first(kind, key))
                continue;
            buf[0] = static_cast<char>(key);
            if (key != KEY_RETURN)
                outtextxy(xpos, ypos, buf.data());
            count = 1;
        } else {
            if (!accept_later(kind, key))
                continue;
            if (key == KEY_BACKSPACE) {
                --count;
                setcolor(getbkcolor());
                outtextxy(xpos, ypos, buf.data());
                setcolor(colour);
                buf[count] = '\0';
                outtextxy(xpos, ypos, buf.data());
            } else if (key != KEY_RETURN) {
                buf[count] = static_cast<char>(key);
                outtextxy(xpos, ypos, buf.data());
                ++count;
            }
        }
        if (key == KEY_RETURN || count > len - 1)
            break;
    }
    return std::string(buf.data());
}

// The label followed by the value's text, cut to VALUE_LEN characters
// (a non-finite value shows a dash in place of a number).
static std::string label_with(const char *nam, const char *fmt, double value, bool integer)
{
    char num[64];
    if (integer)
        std::snprintf(num, sizeof num, fmt, static_cast<int>(value));
    else if (std::isfinite(value))
        std::snprintf(num, sizeof num, fmt, value);
    else
        std::snprintf(num, sizeof num, "%*s", VALUE_LEN, "-");
    std::string lab = nam ? nam : "";
    lab.append(num, std::strlen(num) < VALUE_LEN ? std::strlen(num) : VALUE_LEN);
    return lab;
}
