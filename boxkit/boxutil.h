// Box toolkit: screen rectangles ("boxes") placed in fractions of the screen,
// each drawn in its own unit coordinates with y upwards, (0, 0) its
// bottom-left and (1, 1) its top-right corner; axes, incremental graphs, the
// whole screen as one unit box, the pointer and line editors in boxes.
#pragma once

#include <cstdint>

// A screen rectangle with its colours; positions are fractions of the screen,
// oy measured upwards from the bottom.
struct BOX {
    double ox, oy, w, h;
    std::int16_t fgcol; // outline and text
    std::int16_t bgcol; // fill, and erasing typed text
};

// Data ranges of a pair of axes, filled by axes() and read by graph().
struct AXIS {
    double x_min, x_max, y_min, y_max;
};

// One incrementally drawn curve; first_time 1 starts a new curve at the next point.
struct GRAPH {
    std::int16_t first_time;
    double old_xx, old_yy;
};

// Largest pixel coordinates of the screen as last read by drawbox or a
// whole-screen routine (0 until then); every other box routine maps with them.
extern std::int16_t max_x, max_y;

// --- mapping ---

// Pixel column of box x: trunc(max_x * (ox + w * x)).
int box_px(const BOX* pbox, double x);
// Pixel row of box y: trunc(max_y * (1 - oy - h * y)).
int box_py(const BOX* pbox, double y);

// --- drawing in boxes ---

void drawbox(BOX* pbox, double ox, double oy, double w, double h, int fgcol, int bgcol);
void boxborder(BOX* pbox, int fgcol);
void bmov(BOX* pbox, double x, double y);
void bdraw(BOX* pbox, double x, double y);
void bbar(BOX* pbox, double x, double y, double w, double h, int fgcol);
void bcircle(BOX* pbox, double x, double y, double r);
void barc(BOX* pbox, double x, double y, double stangle, double endangle, double r);
void bpieslice(BOX* pbox, double x, double y, int stangle, int endangle, double r);
// Formats (at most 139 characters are kept) and draws the text at box point (x, y);
// returns the number of characters drawn.
int bprintf(BOX* pbox, double x, double y, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Axes through each other's zero over the middle 90 % of the box, with ticks.
// The legends are drawn as they are, except that "%%" shows as one percent sign.
void axes(BOX* pbox, AXIS* paxis, double x_min, double x_max, int x_ticks, const char* x_legend,
          double y_min, double y_max, int y_ticks, const char* y_legend);
// Adds data point (x, y) to the curve in a box set up by axes().
void graph(BOX* pbox, AXIS* paxis, GRAPH* pgraph, double x, double y);

// --- the whole screen as one unit box ---

void amov(double x, double y);
void adraw(double x, double y);
int aprintf(double x, double y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Text at pixel (*xloc, max_y - *yloc); *yloc then steps one line down.
int gprintf(int* xloc, int* yloc, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Text at screen fraction (*xloc, *yloc); *yloc then steps one line down.
int rprintf(double* xloc, double* yloc, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// --- pointer ---

void ms_show_cursor();
void ms_hide_cursor();
// Pointer position in screen pixels; result the button state (bit 0 left, 1 right, 2 middle).
int ms_get_mouse_pos(int* horizpos, int* vertpos);
void ms_set_mouse_pos(int horizpos, int vertpos);
void ms_restrict_horiz(int min, int max);
void ms_restrict_vert(int min, int max);
void ms_define_window(int left, int top, int right, int bottom);

// Places the pointer just inside the box's bottom-left corner, shows it and confines it
// to the box.
void mousetrap(BOX* pbox);
// Pointer in box coordinates (outside 0..1 when outside the box); result the buttons.
int get_bmouse(BOX* pbox, double* x, double* y);
// Pointer in whole-screen fractions, y upwards; result the buttons.
int get_amouse(double* x, double* y);

// --- line editors at a box point (keys already waiting are taken as input) ---

// One word of at most n characters (codes 48 to 122) into text, which holds n + 1.
void btextin(BOX* pbox, int n, double x, double y, char* text);
// A real number (at most one point, which may come first) into *number.
void bdoublin(BOX* pbox, double x, double y, double* number);
// An integer into *number; a value beyond the 16-bit range keeps the nearest end.
void bintin(BOX* pbox, double x, double y, std::int16_t* number);
