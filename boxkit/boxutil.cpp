// Box toolkit: drawing in unit coordinates inside screen boxes, axes and
// incremental graphs, the pointer, and line editors placed in boxes.
#include "boxkit/boxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "ui/line_entry.h"

// --- constants ---

constexpr int STR_LEN = 140;     // text buffer of the formatted routines, terminator included
constexpr int NUM_LEN = 10;      // characters of a typed number
constexpr double AXIS_LO = 0.05; // axes span 0.05 to 0.95 of the box (box units)
constexpr double AXIS_SPAN = 0.9;
constexpr double TICK_LEN = 0.025;    // tick length, box units
constexpr double LEGEND_GAP = 12;     // legend distance from its axis, pixels
constexpr double BORDER_INSET = 0.01; // boxborder inset, screen fractions

// --- shared state ---

std::int16_t max_x = 0;
std::int16_t max_y = 0;

// --- internal declarations ---

static void refresh_max();
static double ratio(double num, double den);
static int format_str(char* str, const char* fmt, std::va_list ap);
static void legend_text(char* str, const char* legend);
static double zero_pos(double lo, double hi);
static double data_pos(double v, double lo, double hi, double zero);
static double tick_pos(int n, int count);
static bool real_keys(int key, const std::string& typed);
static std::string box_entry(const BOX* pbox, entry_keys accept, int len, double x, double y);

// --- public routines: mapping and drawing ---

// Pixel column of box x.
int box_px(const BOX* pbox, double x)
{
    return px(max_x * (pbox->ox + pbox->w * x));
}

// Pixel row of box y (box y grows upwards, pixel rows downwards).
int box_py(const BOX* pbox, double y)
{
    return px(max_y * (1 - pbox->oy - pbox->h * y));
}

// Stores the box, then fills it in bgcol with an fgcol outline.
void drawbox(BOX* pbox, double ox, double oy, double w, double h, int fgcol, int bgcol)
{
    pbox->ox = ox;
    pbox->oy = oy;
    pbox->w = w;
    pbox->h = h;
    pbox->fgcol = static_cast<std::int16_t>(fgcol);
    pbox->bgcol = static_cast<std::int16_t>(bgcol);
    refresh_max();
    setcolor(fgcol);
    setfillstyle(1, bgcol);
    const int left = px(max_x * ox);
    const int right = px(max_x * (ox + w));
    const int top = px(max_y * (1 - oy - h));
    const int bottom = px(max_y * (1 - oy));
    const int pts[8] = {left, top, right, top, right, bottom, left, bottom};
    fillpoly(4, pts);
}

// Outlines the box in fgcol, inset by 0.01 of the screen on every side.
void boxborder(BOX* pbox, int fgcol)
{
    setcolor(fgcol);
    rectangle(px(max_x * (pbox->ox + BORDER_INSET)), px(max_y * (1 - pbox->oy - BORDER_INSET)),
              px(max_x * (pbox->ox + pbox->w - BORDER_INSET)),
              px(max_y * (1 - pbox->oy - pbox->h + BORDER_INSET)));
}

// Moves the current position to box point (x, y).
void bmov(BOX* pbox, double x, double y)
{
    moveto(box_px(pbox, x), box_py(pbox, y));
}

// Draws a line from the current position to box point (x, y).
void bdraw(BOX* pbox, double x, double y)
{
    lineto(box_px(pbox, x), box_py(pbox, y));
}

// Fills the rectangle from box point (x, y) to (x + w, y + h) in fgcol, without outline.
void bbar(BOX* pbox, double x, double y, double w, double h, int fgcol)
{
    setfillstyle(1, fgcol);
    const int x1 = box_px(pbox, x), y1 = box_py(pbox, y);
    const int x2 = box_px(pbox, x + w), y2 = box_py(pbox, y + h);
    // Box y grows upwards, so the second corner is usually the top one.
    bar(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// Circle about box point (x, y), radius in box-width units.
void bcircle(BOX* pbox, double x, double y, double r)
{
    circle(box_px(pbox, x), box_py(pbox, y), px(max_x * pbox->w * r));
}

// Arc about box point (x, y), counter-clockwise between whole degrees, radius in box widths.
void barc(BOX* pbox, double x, double y, double stangle, double endangle, double r)
{
    arc(box_px(pbox, x), box_py(pbox, y), px(stangle), px(endangle), px(max_x * pbox->w * r));
}

// Filled sector about box point (x, y) in the current fill, radius in box widths.
void bpieslice(BOX* pbox, double x, double y, int stangle, int endangle, double r)
{
    pieslice(box_px(pbox, x), box_py(pbox, y), stangle, endangle, px(max_x * pbox->w * r));
}

// Formatted text with its top left at box point (x, y).
int bprintf(BOX* pbox, double x, double y, const char* fmt, ...)
{
    char str[STR_LEN];
    std::va_list ap;
    va_start(ap, fmt);
    const int cnt = format_str(str, fmt, ap);
    va_end(ap);
    outtextxy(box_px(pbox, x), box_py(pbox, y), str);
    return cnt;
}

// --- public routines: axes and graphs ---

// Two axes crossing at the data zero, ticks spread evenly, legends beside them.
void axes(BOX* pbox, AXIS* paxis, double x_min, double x_max, int x_ticks, const char* x_legend,
          double y_min, double y_max, int y_ticks, const char* y_legend)
{
    paxis->x_min = x_min;
    paxis->x_max = x_max;
    paxis->y_min = y_min;
    paxis->y_max = y_max;
    const double y_of_xaxis = zero_pos(y_min, y_max);
    const double x_of_yaxis = zero_pos(x_min, x_max);

    bmov(pbox, AXIS_LO, y_of_xaxis);
    bdraw(pbox, AXIS_LO + AXIS_SPAN, y_of_xaxis);
    bmov(pbox, x_of_yaxis, AXIS_LO);
    bdraw(pbox, x_of_yaxis, AXIS_LO + AXIS_SPAN);

    // A legend is a caller's text, not a format: it is drawn as it stands.
    char str[STR_LEN];
    settextstyle(0, 1, 1);
    legend_text(str, y_legend);
    outtextxy(box_px(pbox, x_of_yaxis + ratio(LEGEND_GAP, pbox->w * getmaxx())), box_py(pbox, 0.9),
              str);
    settextstyle(0, 0, 1);
    legend_text(str, x_legend);
    outtextxy(box_px(pbox, 0.7), box_py(pbox, y_of_xaxis + ratio(LEGEND_GAP, pbox->h * getmaxy())),
              str);

    for (int n = 0; n < x_ticks; ++n) {
        const int tx = box_px(pbox, tick_pos(n, x_ticks));
        line(tx, box_py(pbox, y_of_xaxis - TICK_LEN), tx, box_py(pbox, y_of_xaxis));
    }
    for (int n = 0; n < y_ticks; ++n) {
        const int ty = box_py(pbox, tick_pos(n, y_ticks));
        line(box_px(pbox, x_of_yaxis - TICK_LEN), ty, box_px(pbox, x_of_yaxis), ty);
    }
}

// Joins the curve's previous point to data point (x, y); the first point only starts it.
void graph(BOX* pbox, AXIS* paxis, GRAPH* pgraph, double x, double y)
{
    const double y_of_xaxis = zero_pos(paxis->y_min, paxis->y_max);
    const double x_of_yaxis = zero_pos(paxis->x_min, paxis->x_max);
    const double xx = data_pos(x, paxis->x_min, paxis->x_max, x_of_yaxis);
    const double yy = data_pos(y, paxis->y_min, paxis->y_max, y_of_xaxis);
    if (!std::isfinite(xx) || !std::isfinite(yy)) {
        // A point with no place on the axes breaks the curve; the next one starts afresh.
        pgraph->first_time = 1;
        return;
    }
    if (pgraph->first_time == 1) {
        pgraph->first_time = 0;
    } else {
        bmov(pbox, pgraph->old_xx, pgraph->old_yy);
        bdraw(pbox, xx, yy);
    }
    pgraph->old_xx = xx;
    pgraph->old_yy = yy;
}

// --- public routines: the whole screen as one box ---

// Moves the current position to screen fraction (x, y), y upwards.
void amov(double x, double y)
{
    refresh_max();
    moveto(px(max_x * x), px(max_y * (1 - y)));
}

// Draws a line to screen fraction (x, y), y upwards.
void adraw(double x, double y)
{
    refresh_max();
    lineto(px(max_x * x), px(max_y * (1 - y)));
}

// Formatted text with its top left at screen fraction (x, y).
int aprintf(double x, double y, const char* fmt, ...)
{
    refresh_max();
    char str[STR_LEN];
    std::va_list ap;
    va_start(ap, fmt);
    const int cnt = format_str(str, fmt, ap);
    va_end(ap);
    outtextxy(px(max_x * x), px(max_y * (1 - y)), str);
    return cnt;
}

// Formatted text at pixel column *xloc, *yloc pixels up from the bottom; then one line down.
int gprintf(int* xloc, int* yloc, const char* fmt, ...)
{
    refresh_max();
    char str[STR_LEN];
    std::va_list ap;
    va_start(ap, fmt);
    const int cnt = format_str(str, fmt, ap);
    va_end(ap);
    outtextxy(*xloc, max_y - *yloc, str);
    *yloc -= textheight("H") + 2;
    return cnt;
}

// Formatted text at screen fraction (*xloc, *yloc); then *yloc moves one line down.
int rprintf(double* xloc, double* yloc, const char* fmt, ...)
{
    refresh_max();
    const int xx = px(max_x * *xloc);
    int yy = px(max_y * (1 - *yloc));
    char str[STR_LEN];
    std::va_list ap;
    va_start(ap, fmt);
    const int cnt = format_str(str, fmt, ap);
    va_end(ap);
    outtextxy(xx, yy, str);
    yy += textheight("H") + 2;
    *yloc = 1 - ratio(yy, max_y);
    return cnt;
}

// --- public routines: pointer ---

// Shows the pointer.
void ms_show_cursor()
{
    mouse_show(true);
}

// Hides the pointer.
void ms_hide_cursor()
{
    mouse_show(false);
}

// Pointer position in pixels and the button state.
int ms_get_mouse_pos(int* horizpos, int* vertpos)
{
    return mouse_get(horizpos, vertpos);
}

// Puts the pointer at a pixel.
void ms_set_mouse_pos(int horizpos, int vertpos)
{
    mouse_set(horizpos, vertpos);
}

// Confines the pointer to the columns min to max.
void ms_restrict_horiz(int min, int max)
{
    mouse_range_h(min, max);
}

// Confines the pointer to the rows min to max.
void ms_restrict_vert(int min, int max)
{
    mouse_range_v(min, max);
}

// Confines the pointer to a rectangle of pixels.
void ms_define_window(int left, int top, int right, int bottom)
{
    ms_restrict_horiz(left, right);
    ms_restrict_vert(top, bottom);
}

// Catches the pointer in the box: placed at its bottom-left corner, shown, confined.
void mousetrap(BOX* pbox)
{
    const int h = px(max_x * pbox->ox + 1), v = px(max_y * (1 - pbox->oy) - 1);
    ms_set_mouse_pos(h, v);
    ms_show_cursor();
    ms_define_window(px(max_x * pbox->ox), px(max_y * (1 - pbox->oy)),
                     px(max_x * (pbox->ox + pbox->w)), px(max_y * (1 - pbox->oy - pbox->h)));
    // A range left by an earlier trap held the first placing at its own edge;
    // inside the new range the corner can be reached.
    ms_set_mouse_pos(h, v);
}

// Pointer position in box coordinates, and the buttons.
int get_bmouse(BOX* pbox, double* x, double* y)
{
    // Before any box was drawn the stored size is 0; the screen's is what a box would store.
    if (max_x == 0 || max_y == 0)
        refresh_max();
    int h = 0, v = 0;
    const int buttons = ms_get_mouse_pos(&h, &v);
    *x = ratio(ratio(h, max_x) - pbox->ox, pbox->w);
    *y = ratio((1 - ratio(v, max_y)) - pbox->oy, pbox->h);
    return buttons;
}

// Pointer position in whole-screen fractions, y upwards, and the buttons.
int get_amouse(double* x, double* y)
{
    refresh_max();
    int h = 0, v = 0;
    const int buttons = ms_get_mouse_pos(&h, &v);
    *x = ratio(h, max_x);
    *y = 1 - ratio(v, max_y);
    return buttons;
}

// --- public routines: line editors ---

// Reads a word of at most n characters at box point (x, y); RETURN first keeps text.
void btextin(BOX* pbox, int n, double x, double y, char* text)
{
    if (n < 1)
        return; // a field of no characters takes no word
    const std::string buf = box_entry(pbox, word_keys, n, x, y);
    if (buf[0] == KEY_RETURN)
        return;
    std::memcpy(text, buf.c_str(), buf.size() + 1);
}

// Reads a real number at box point (x, y); RETURN first keeps *number.
void bdoublin(BOX* pbox, double x, double y, double* number)
{
    const std::string buf = box_entry(pbox, real_keys, NUM_LEN, x, y);
    if (buf[0] == KEY_RETURN)
        return;
    // Digits, a leading minus and one point: the leading number, or 0 when there is none.
    *number = std::strtod(buf.c_str(), nullptr);
}

// Reads an integer at box point (x, y); RETURN first keeps *number.
void bintin(BOX* pbox, double x, double y, std::int16_t* number)
{
    const std::string buf = box_entry(pbox, integer_keys, NUM_LEN, x, y);
    if (buf[0] == KEY_RETURN)
        return;
    *number = entry_int16(buf);
}

// --- internal routines ---

// Takes the screen size into the toolkit-wide max_x, max_y.
static void refresh_max()
{
    max_x = static_cast<std::int16_t>(getmaxx());
    max_y = static_cast<std::int16_t>(getmaxy());
}

// num / den, or 0 when den is 0 (a box or screen of no extent).
static double ratio(double num, double den)
{
    return den != 0 ? num / den : 0.0;
}

// Formats into str (STR_LEN characters with terminator), cutting a longer text;
// returns the characters kept.
static int format_str(char* str, const char* fmt, std::va_list ap)
{
    const int n = std::vsnprintf(str, STR_LEN, fmt, ap);
    if (n < 0) {
        str[0] = '\0';
        return 0;
    }
    return n < STR_LEN ? n : STR_LEN - 1;
}

// The legend as drawn: its characters as they stand, a doubled percent sign
// shown once (as a format would have shown it), cut like formatted text.
static void legend_text(char* str, const char* legend)
{
    int n = 0;
    for (const char* s = legend ? legend : ""; *s != '\0' && n < STR_LEN - 1; ++s) {
        str[n++] = *s;
        if (s[0] == '%' && s[1] == '%')
            ++s;
    }
    str[n] = '\0';
}

// Box position of the data value 0 on an axis over lo..hi: (-lo / (hi - lo)) * 0.9 + 0.05.
// A range of no extent has no scale; its axis stands at the middle of the box.
static double zero_pos(double lo, double hi)
{
    const double span = hi - lo;
    if (span == 0)
        return AXIS_LO + AXIS_SPAN / 2;
    const double pos = (-lo / span) * AXIS_SPAN + AXIS_LO;
    return std::isfinite(pos) ? pos : AXIS_LO + AXIS_SPAN / 2;
}

// Box position of data value v on an axis over lo..hi whose zero stands at
// `zero`: v * 0.9 / (hi - lo) + zero. A range of no extent puts every value
// on the zero, that is on the other axis.
static double data_pos(double v, double lo, double hi, double zero)
{
    const double span = hi - lo;
    if (span == 0 || !std::isfinite(span))
        return zero;
    return v * AXIS_SPAN / span + zero;
}

// Box position of tick n of count, 0.05 to 0.95; a single tick stands at 0.05.
static double tick_pos(int n, int count)
{
    return (n == 0 ? 0.0 : n * AXIS_SPAN / (count - 1)) + AXIS_LO;
}

// A real: minus, point or digit first; then digits, and a point while there is none.
static bool real_keys(int key, const std::string& typed)
{
    if (typed.empty())
        return is_digit(key) || key == '-' || key == '.';
    return is_digit(key) || (key == '.' && typed.find('.') == std::string::npos);
}

// The entry at box point (x, y), keys already waiting taken as typed, drawn in
// the box's fgcol and erased in its bgcol.
static std::string box_entry(const BOX* pbox, entry_keys accept, int len, double x, double y)
{
    return line_entry(len, box_px(pbox, x), box_py(pbox, y), pbox->bgcol, pbox->fgcol, accept);
}
