// Graphics layer: a 640 x 480 screen of 16 palette colours with the drawing
// operations the program uses, under the names it calls them by.
//
// Coordinates are whole pixels relative to the current viewport, origin top
// left, y downwards. CP is the current drawing position.
#pragma once

#include <cstdint>

// Palette numbers of the standard 16-colour palette.
enum {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHTGRAY = 7,
    DARKGRAY = 8,
    LIGHTBLUE = 9,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    LIGHTMAGENTA = 13,
    YELLOW = 14,
    WHITE = 15
};

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;

// graphresult() codes.
constexpr int grOk = 0;
constexpr int grNotDetected = -2; // no display could be reached
constexpr int grNoInitGraph = -1;
constexpr int grError = -11; // window or renderer could not be created

// --- mode (window backend; headless backend in tests and the report tool) ---

// Makes the video subsystem usable; negative result when it cannot start at all.
int registerbgidriver();
// Opens graphics mode (the window); *driver and *mode are set, the result goes to graphresult().
void initgraph(int* driver, int* mode, const char* path);
int graphresult();
const char* grapherrormsg(int code);
// Leaves graphics mode: closes the window, back to the terminal. Harmless when already closed.
void closegraph();
// True while graphics mode is on.
bool graph_active();

// --- state ---
void cleardevice();
void graphdefaults();
// Later coordinates are relative to (left, top); clip != 0 confines output to the
// rectangle. A rectangle that is empty or leaves the screen is refused (old one kept).
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport();
int getmaxx();
int getmaxy();
// Colours are palette numbers taken modulo 16.
void setbkcolor(int c);
int getbkcolor();
void setcolor(int c);
int getcolor();
// Style 0 solid, 1 dotted, 2 centre line, 3 dashed, 4 the 16-bit pattern given (first
// pixel in bit 15); the pattern restarts at the first end of every line. Lines are
// one pixel wide whatever the thickness.
void setlinestyle(int style, unsigned pattern, int thickness);
// Pattern 0 fills with index 0 (the background); any other pattern fills solid.
void setfillstyle(int pattern, int color);
// One 8 x 8 font, one size. Direction 1 turns text a quarter counter-clockwise: it
// reads upwards in an 8-pixel-wide column whose top left is the point given, the
// first character at the bottom. Text widths and heights ignore the direction.
void settextstyle(int font, int direction, int size);
int textheight(const char* s);
int textwidth(const char* s);
int getx();
int gety();

// --- drawing ---
void line(int x1, int y1, int x2, int y2);
void moveto(int x, int y);
void moverel(int dx, int dy);
void lineto(int x, int y);
void linerel(int dx, int dy);
void circle(int x, int y, int r);
void arc(int x, int y, int a0, int a1, int r);
void pieslice(int x, int y, int a0, int a1, int r);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
// pts holds n (x, y) pairs.
void fillpoly(int n, const int* pts);
void outtextxy(int x, int y, const char* s);
void outtext(const char* s);
void putpixel(int x, int y, int c);
int getpixel(int x, int y);

// Model value to pixel: truncation toward zero, saturating so that a huge,
// infinite or NaN value gives a finite pixel far off screen (NaN gives 0). The
// limit is +-1e9, so the sum of two results still fits an int.
int px(double v);

// --- reading the screen (tests, screenshots, the window) ---

// Palette index of an absolute screen pixel (0 outside the screen).
int screen_pixel(int x, int y);
// The 640 x 480 framebuffer of palette indices, row by row.
const std::uint8_t* framebuffer();
// RGB of a palette entry as shown now (entry 0 shows the background colour).
std::uint32_t palette_rgb(int index);
// Expands the framebuffer into 0xAARRGGBB pixels (640 x 480) through the palette in force.
void framebuffer_to_argb(std::uint32_t* out);
// Writes the screen as an indexed 16-colour PNG; false on failure, with errno
// saying why.
bool save_png(const char* path);
// The same for any 640 x 480 picture of palette indices and its 16 colours (0xRRGGBB).
bool save_png_image(const char* path, const std::uint8_t* indices, const std::uint32_t* rgb);
// True when every glyph pixel of s drawn at absolute (x, y) in the default
// horizontal font has colour c on screen.
bool text_at(int x, int y, const char* s, int c);
