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
#include "ui/line_entry.h"

// --- constants ---

constexpr int NUM_LEN = 10;   // characters of a typed number
constexpr int VALUE_LEN = 11; // characters of a formatted value shown after a label

// --- internal declarations ---

static bool real_keys(int key, const std::string& typed);
static std::string field_entry(int len, int xpos, int ypos, entry_keys accept);
static std::string label_with(const char* nam, const char* fmt, double value, bool integer);

// --- public routines ---

// Reads a real number typed at (xpos, ypos); RETURN first keeps *number.
void gdouble(int xpos, int ypos, double* number)
{
    gdouble_typed(xpos, ypos, number);
}

// Reads a real number as gdouble does and returns the text left in the field.
std::string gdouble_typed(int xpos, int ypos, double* number)
{
    std::string buf = field_entry(NUM_LEN, xpos, ypos, real_keys);
    if (buf[0] == KEY_RETURN)
        return std::string();
    // Only digits, one leading minus and points can be in the buffer, so the
    // longest leading number is what strtod takes; none at all gives 0.
    double v = std::strtod(buf.c_str(), nullptr);
    *number = std::isfinite(v) ? v : 0.0;
    return buf;
}

// Reads an integer typed at (xpos, ypos); RETURN first keeps *number.
void gint(int xpos, int ypos, std::int16_t* number)
{
    std::string buf = field_entry(NUM_LEN, xpos, ypos, integer_keys);
    if (buf[0] == KEY_RETURN)
        return;
    *number = entry_int16(buf);
}

// Reads one word of at most n characters typed at (xpos, ypos) into text.
void gtext(int n, int xpos, int ypos, char* text)
{
    if (n < 1)
        return; // nothing could be typed into such a field
    std::string buf = field_entry(n, xpos, ypos, word_keys);
    if (buf[0] == KEY_RETURN)
        return;
    std::memcpy(text, buf.c_str(), buf.size() + 1);
}

// Shows "label value" on the line at ypos, takes a real at xpos, then clears the viewport.
void swapd(const char* nam, int xpos, int ypos, double* nm)
{
    std::string lab = label_with(nam, " %10.3f", *nm, false);
    outtextxy(0, ypos, lab.c_str());
    gdouble(xpos, ypos, nm);
    clearviewport();
}

// Shows "label value" on the line at ypos, takes an integer at xpos, then clears the viewport.
void swapi(const char* nam, int xpos, int ypos, std::int16_t* nm)
{
    std::string lab = label_with(nam, " %7d", *nm, true);
    outtextxy(0, ypos, lab.c_str());
    gint(xpos, ypos, nm);
    clearviewport();
}

// Erases a text by drawing it in the background colour.
void erase_text(int x0, int y0, const char* s)
{
    const int c = getcolor();
    setcolor(getbkcolor());
    outtextxy(x0, y0, s);
    setcolor(c);
}

// --- internal routines ---

// A real: a minus or a digit first, then digits and points.
static bool real_keys(int key, const std::string& typed)
{
    return is_digit(key) || key == (typed.empty() ? '-' : '.');
}

// The entry in the colour current at the call, erasing in the background colour.
static std::string field_entry(int len, int xpos, int ypos, entry_keys accept)
{
    // Keys typed before the field was offered (the key that stopped an
    // animation, say) must not become part of the value.
    discard_keys();
    return line_entry(len, xpos, ypos, getbkcolor(), getcolor(), accept);
}

// The label followed by the value's text, cut to VALUE_LEN characters
// (a non-finite value shows a dash in place of a number).
static std::string label_with(const char* nam, const char* fmt, double value, bool integer)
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
