// Graphics state and rasterizer: the 640 x 480 framebuffer of palette indices,
// the viewport, the current position and every drawing operation.
//
// Every write reaches the framebuffer through fill_span, which clips to the
// rectangle it is given (the viewport when clipping is on, else the screen).
// Figures are clipped before they are rasterized, in 64-bit (or 128-bit)
// arithmetic, so their cost depends on the visible part only and no integer
// coordinate, however large, can overflow.
#include "base/angles.h"
#include "platform/graphics.h"
#include "platform/internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using i64 = long long;
using i128 = __int128;

// The standard 16-colour palette as 0xRRGGBB.
constexpr std::uint32_t EGA[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// 16-pixel line patterns by line style, the first pixel in bit 15:
// 0 solid, 1 dotted, 2 centre line, 3 dashed (12 on, 4 off).
constexpr unsigned LINE_PATTERNS[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xFFF0};
constexpr int USER_LINE = 4; // style whose pattern comes with setlinestyle

// px saturates here (pixels): far off screen, yet sums of two stay inside int.
constexpr double PX_LIMIT = 1.0e9;

// Degrees of slack when an arc pixel's angle is compared with the arc's ends.
constexpr double ANGLE_EPS = 1.0e-7;

struct rect {
    i64 x0, y0, x1, y1; // inclusive, absolute screen pixels
};

constexpr rect SCREEN = {0, 0, SCREEN_W - 1, SCREEN_H - 1};

struct gstate {
    int color, bk, fill_color, fill_pattern;
    int line_style;
    unsigned line_pattern;
    int vl, vt, vr, vb;
    bool vclip;
    int cpx, cpy;
    int text_dir;
};

constexpr gstate DEFAULTS = {WHITE, BLACK,        WHITE,        1,    0, 0xFFFF, 0,
                             0,     SCREEN_W - 1, SCREEN_H - 1, true, 0, 0,      0};

std::uint8_t fb[SCREEN_W * SCREEN_H];
gstate g = DEFAULTS;
bool active = false;

// --- internal declarations ---
rect clip_rect();
void fill_span(i64 y, i64 x0, i64 x1, int c, const rect& clip);
void put(i64 x, i64 y, int c);
void draw_line(i64 x1, i64 y1, i64 x2, i64 y2);
void draw_circle_points(i64 cx, i64 cy, i64 r, double a0, double span);
void draw_text(i64 x, i64 y, const char* s);
int sat(i64 v);
bool angle_in(double a, double start, double span);
void arc_range(int a0, int a1, double* start, double* span);
i64 round_sqrt(i64 v);
i64 half_width45(i64 r);

} // namespace

// --- mode ---

// Switches drawing on (graphics mode) or off (text drawn goes to the console).
void gfx_set_active(bool on)
{
    active = on;
}

// Back to the default settings with a cleared screen.
void gfx_reset()
{
    graphdefaults();
    std::memset(fb, 0, sizeof fb);
}

bool graph_active()
{
    return active;
}

// --- state ---

// Clears the whole screen to index 0; CP to the viewport origin.
void cleardevice()
{
    for (i64 y = 0; y < SCREEN_H; ++y)
        fill_span(y, 0, SCREEN_W - 1, 0, SCREEN);
    g.cpx = 0;
    g.cpy = 0;
}

// Default settings: whole-screen viewport with clipping, white on black,
// solid lines, solid white fill, horizontal text, CP (0, 0).
void graphdefaults()
{
    g = DEFAULTS;
}

// Sets the viewport; a rectangle that is empty or leaves the screen is refused
// and the old viewport kept.
void setviewport(int left, int top, int right, int bottom, int clip)
{
    if (left < 0 || top < 0 || right >= SCREEN_W || bottom >= SCREEN_H || left > right ||
        top > bottom)
        return;
    g.vl = left;
    g.vt = top;
    g.vr = right;
    g.vb = bottom;
    g.vclip = clip != 0;
    g.cpx = 0;
    g.cpy = 0;
}

// Fills the viewport with index 0; CP to its top left.
void clearviewport()
{
    rect v = {g.vl, g.vt, g.vr, g.vb};
    for (i64 y = v.y0; y <= v.y1; ++y)
        fill_span(y, v.x0, v.x1, 0, v);
    g.cpx = 0;
    g.cpy = 0;
}

int getmaxx()
{
    return SCREEN_W - 1;
}

int getmaxy()
{
    return SCREEN_H - 1;
}

// Palette entry 0 shows colour c from now on, pixels already drawn included.
void setbkcolor(int c)
{
    g.bk = c & 15;
}

int getbkcolor()
{
    return g.bk;
}

// Colours are taken modulo 16.
void setcolor(int c)
{
    g.color = c & 15;
}

int getcolor()
{
    return g.color;
}

// Styles 0..3 use the fixed patterns, 4 the pattern given; lines are always one
// pixel wide. An unknown style is ignored.
void setlinestyle(int style, unsigned pattern, int thickness)
{
    (void)thickness;
    if (style < 0 || style > USER_LINE)
        return;
    g.line_style = style;
    g.line_pattern = style == USER_LINE ? (pattern & 0xFFFF) : LINE_PATTERNS[style];
}

// Pattern 0 fills with the background index 0; every other pattern fills solid.
void setfillstyle(int pattern, int color)
{
    g.fill_pattern = pattern;
    g.fill_color = color & 15;
}

// Only the direction matters: one font, one size.
void settextstyle(int font, int direction, int size)
{
    (void)font;
    (void)size;
    g.text_dir = direction == 1 ? 1 : 0;
}

int textheight(const char* s)
{
    (void)s;
    return 8;
}

int textwidth(const char* s)
{
    if (!s)
        return 0;
    return sat(static_cast<i64>(std::strlen(s)) * 8);
}

int getx()
{
    return g.cpx;
}

int gety()
{
    return g.cpy;
}

// --- drawing ---

// Line between two points, both ends drawn; CP unchanged.
void line(int x1, int y1, int x2, int y2)
{
    draw_line(i64{x1} + g.vl, i64{y1} + g.vt, i64{x2} + g.vl, i64{y2} + g.vt);
}

void moveto(int x, int y)
{
    g.cpx = x;
    g.cpy = y;
}

void moverel(int dx, int dy)
{
    g.cpx = sat(i64{g.cpx} + dx);
    g.cpy = sat(i64{g.cpy} + dy);
}

// Line from the CP; the CP moves to its end.
void lineto(int x, int y)
{
    line(g.cpx, g.cpy, x, y);
    g.cpx = x;
    g.cpy = y;
}

void linerel(int dx, int dy)
{
    lineto(sat(i64{g.cpx} + dx), sat(i64{g.cpy} + dy));
}

void circle(int x, int y, int r)
{
    draw_circle_points(i64{x} + g.vl, i64{y} + g.vt, r, 0.0, 360.0);
}

// Counter-clockwise from a0 to a1 degrees, 0 at 3 o'clock and 90 straight up.
void arc(int x, int y, int a0, int a1, int r)
{
    double start, span;
    arc_range(a0, a1, &start, &span);
    draw_circle_points(i64{x} + g.vl, i64{y} + g.vt, r, start, span);
}

// Sector filled with the fill colour, outlined (arc and both radii) in the
// drawing colour.
void pieslice(int x, int y, int a0, int a1, int r)
{
    if (!active || r < 0)
        return;
    double start, span;
    arc_range(a0, a1, &start, &span);
    const i64 cx = i64{x} + g.vl, cy = i64{y} + g.vt;
    const rect clip = clip_rect();
    const int fc = g.fill_pattern == 0 ? 0 : g.fill_color;
    const i64 ylo = std::max(cy - r, clip.y0), yhi = std::min(cy + r, clip.y1);
    for (i64 py = ylo; py <= yhi; ++py) {
        const i64 dy = py - cy;
        const i64 w = round_sqrt(i64{r} * r - dy * dy);
        const i64 xlo = std::max(cx - w, clip.x0), xhi = std::min(cx + w, clip.x1);
        for (i64 px_ = xlo; px_ <= xhi; ++px_) {
            const i64 dx = px_ - cx;
            const double a = degrees(std::atan2(static_cast<double>(-dy), static_cast<double>(dx)));
            if ((dx == 0 && dy == 0) || angle_in(a, start, span))
                fill_span(py, px_, px_, fc, clip);
        }
    }
    draw_circle_points(cx, cy, r, start, span);
    const double s = radians(start), e = radians(start + span);
    const i64 ex0 = cx + std::llround(r * std::cos(s)), ey0 = cy - std::llround(r * std::sin(s));
    const i64 ex1 = cx + std::llround(r * std::cos(e)), ey1 = cy - std::llround(r * std::sin(e));
    if (span < 360.0) {
        draw_line(cx, cy, ex0, ey0);
        draw_line(cx, cy, ex1, ey1);
    }
}

// Outline of the rectangle in the current line style.
void rectangle(int left, int top, int right, int bottom)
{
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
}

// Filled rectangle in the fill colour, no outline; corners in either order.
void bar(int left, int top, int right, int bottom)
{
    const rect clip = clip_rect();
    const int fc = g.fill_pattern == 0 ? 0 : g.fill_color;
    const i64 x0 = i64{std::min(left, right)} + g.vl, x1 = i64{std::max(left, right)} + g.vl;
    const i64 y0 = std::max(i64{std::min(top, bottom)} + g.vt, clip.y0);
    const i64 y1 = std::min(i64{std::max(top, bottom)} + g.vt, clip.y1);
    for (i64 y = y0; y <= y1; ++y)
        fill_span(y, x0, x1, fc, clip);
}

// Polygon of n points filled with the fill colour (even-odd rule, pixel
// centres on scan lines), then outlined in the drawing colour; it is closed
// automatically.
void fillpoly(int n, const int* pts)
{
    if (!active || n <= 0 || !pts)
        return;
    std::vector<i64> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    i64 ymin = LLONG_MAX, ymax = LLONG_MIN;
    for (int i = 0; i < n; ++i) {
        xs[i] = i64{pts[2 * i]} + g.vl;
        ys[i] = i64{pts[2 * i + 1]} + g.vt;
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    const rect clip = clip_rect();
    const int fc = g.fill_pattern == 0 ? 0 : g.fill_color;
    std::vector<double> cross;
    for (i64 y = std::max(ymin, clip.y0); y <= std::min(ymax, clip.y1); ++y) {
        cross.clear();
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const i64 ya = ys[i], yb = ys[j];
            if (ya == yb)
                continue;
            // Half-open in y so that a vertex shared by two edges counts once.
            if (y < std::min(ya, yb) || y >= std::max(ya, yb))
                continue;
            const double t = static_cast<double>(y - ya) / static_cast<double>(yb - ya);
            cross.push_back(static_cast<double>(xs[i]) + t * static_cast<double>(xs[j] - xs[i]));
        }
        std::sort(cross.begin(), cross.end());
        for (std::size_t k = 0; k + 1 < cross.size(); k += 2) {
            const double l = std::max(std::ceil(cross[k]), static_cast<double>(clip.x0) - 1);
            const double r = std::min(std::floor(cross[k + 1]), static_cast<double>(clip.x1) + 1);
            if (l <= r)
                fill_span(y, static_cast<i64>(l), static_cast<i64>(r), fc, clip);
        }
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (n > 1 && j == 0 && xs[i] == xs[0] && ys[i] == ys[0])
            break;
        draw_line(xs[i], ys[i], xs[j], ys[j]);
    }
}

// Text with its top left at (x, y); printed on the console while graphics is off.
void outtextxy(int x, int y, const char* s)
{
    if (!s)
        return;
    if (!active) {
        console_text_line(s);
        return;
    }
    draw_text(i64{x} + g.vl, i64{y} + g.vt, s);
}

// Text at the CP; horizontal text moves the CP on by its width.
void outtext(const char* s)
{
    if (!s)
        return;
    outtextxy(g.cpx, g.cpy, s);
    if (g.text_dir == 0)
        g.cpx = sat(i64{g.cpx} + textwidth(s));
}

void putpixel(int x, int y, int c)
{
    put(i64{x} + g.vl, i64{y} + g.vt, c & 15);
}

// Palette index at a viewport-relative point; 0 off the screen.
int getpixel(int x, int y)
{
    const i64 ax = i64{x} + g.vl, ay = i64{y} + g.vt;
    if (ax < 0 || ay < 0 || ax >= SCREEN_W || ay >= SCREEN_H)
        return 0;
    return fb[ay * SCREEN_W + ax];
}

// Model value to pixel: truncation toward zero, NaN to 0, saturating at
// +-PX_LIMIT so that later integer sums cannot overflow.
int px(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= PX_LIMIT)
        return static_cast<int>(PX_LIMIT);
    if (v <= -PX_LIMIT)
        return -static_cast<int>(PX_LIMIT);
    return static_cast<int>(v);
}

// --- reading the screen ---

int screen_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H)
        return 0;
    return fb[y * SCREEN_W + x];
}

const std::uint8_t* framebuffer()
{
    return fb;
}

std::uint32_t palette_rgb(int index)
{
    index &= 15;
    return index == 0 ? EGA[g.bk] : EGA[index];
}

void framebuffer_to_argb(std::uint32_t* out)
{
    std::uint32_t lut[16];
    for (int i = 0; i < 16; ++i)
        lut[i] = 0xFF000000u | palette_rgb(i);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i)
        out[i] = lut[fb[i] & 15];
}

bool text_at(int x, int y, const char* s, int c)
{
    if (!s)
        return false;
    for (i64 i = 0; s[i] != '\0'; ++i) {
        const std::uint8_t* rows = font_glyph(static_cast<unsigned char>(s[i]));
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 8; ++k) {
                if (!(rows[r] & (0x80 >> k)))
                    continue;
                const i64 ax = x + 8 * i + k, ay = i64{y} + r;
                if (ax < 0 || ay < 0 || ax >= SCREEN_W || ay >= SCREEN_H)
                    return false;
                if (fb[ay * SCREEN_W + ax] != c)
                    return false;
            }
        }
    }
    return true;
}

// --- internal routines ---

namespace
{

// Where drawing may land now: the viewport when clipping, else the screen.
rect clip_rect()
{
    if (!g.vclip)
        return SCREEN;
    return {std::max<i64>(g.vl, 0), std::max<i64>(g.vt, 0), std::min<i64>(g.vr, SCREEN_W - 1),
            std::min<i64>(g.vb, SCREEN_H - 1)};
}

// The one writer: pixels x0..x1 of row y in colour c, inside clip and the
// screen, only while graphics mode is on.
inline void fill_span(i64 y, i64 x0, i64 x1, int c, const rect& clip)
{
    if (!active)
        return;
    if (y < std::max<i64>(clip.y0, 0) || y > std::min<i64>(clip.y1, SCREEN_H - 1))
        return;
    x0 = std::max({x0, clip.x0, i64{0}});
    x1 = std::min({x1, clip.x1, i64{SCREEN_W - 1}});
    if (x0 > x1)
        return;
    std::memset(fb + y * SCREEN_W + x0, c, static_cast<std::size_t>(x1 - x0 + 1));
}

inline void put(i64 x, i64 y, int c)
{
    fill_span(y, x, x, c, clip_rect());
}

// Offset along the minor axis at step k of a line with n steps and minor
// extent d: k*d/n rounded half up, exact for any int coordinates.
i64 minor_offset(i64 k, i64 d, i64 n)
{
    return static_cast<i64>((i128{2} * k * d + n) / (i128{2} * n));
}

// Bresenham line between absolute points, both ends drawn. The pixels are
// computed from the end with the smaller major coordinate, so a line drawn in
// either direction covers the same pixels and can be erased by either; the
// line pattern runs from (x1, y1). Only the steps inside the clip rectangle
// are visited.
void draw_line(i64 x1, i64 y1, i64 x2, i64 y2)
{
    if (!active)
        return;
    const rect clip = clip_rect();
    const int c = g.color;
    const unsigned pat = g.line_pattern;
    const bool xmajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    // Name the axes: m major, q minor.
    i64 m1 = xmajor ? x1 : y1, q1 = xmajor ? y1 : x1;
    i64 m2 = xmajor ? x2 : y2, q2 = xmajor ? y2 : x2;
    const bool reversed = m2 < m1 || (m2 == m1 && q2 < q1);
    if (reversed) {
        std::swap(m1, m2);
        std::swap(q1, q2);
    }
    const i64 n = m2 - m1;
    const i64 d = std::llabs(q2 - q1);
    const i64 sq = q2 >= q1 ? 1 : -1;
    const i64 mlo = xmajor ? clip.x0 : clip.y0, mhi = xmajor ? clip.x1 : clip.y1;
    const i64 qlo = xmajor ? clip.y0 : clip.x0, qhi = xmajor ? clip.y1 : clip.x1;
    if (n == 0) {
        if (pat & 0x8000)
            put(x1, y1, c);
        return;
    }
    i64 k0 = std::max<i64>(0, mlo - m1), k1 = std::min<i64>(n, mhi - m1);
    if (k0 > k1)
        return;
    // The minor offset grows with k; keep the steps whose minor coordinate
    // lies in [qlo, qhi], found by bisection on the exact offset.
    const i64 need_lo = sq > 0 ? qlo - q1 : q1 - qhi; // offset >= need_lo
    const i64 need_hi = sq > 0 ? qhi - q1 : q1 - qlo; // offset <= need_hi
    if (minor_offset(k1, d, n) < need_lo || minor_offset(k0, d, n) > need_hi)
        return;
    {
        i64 lo = k0, hi = k1; // first k with offset >= need_lo
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (minor_offset(mid, d, n) >= need_lo)
                hi = mid;
            else
                lo = mid + 1;
        }
        k0 = lo;
        lo = k0;
        hi = k1; // last k with offset <= need_hi
        while (lo < hi) {
            const i64 mid = lo + (hi - lo + 1) / 2;
            if (minor_offset(mid, d, n) <= need_hi)
                lo = mid;
            else
                hi = mid - 1;
        }
        k1 = lo;
    }
    // Step incrementally: num = 2*k*d + n, offset = num / (2n).
    const i128 num0 = i128{2} * k0 * d + n;
    i64 off = static_cast<i64>(num0 / (i128{2} * n));
    i64 rem = static_cast<i64>(num0 % (i128{2} * n));
    const i64 two_n = 2 * n, two_d = 2 * d;
    for (i64 k = k0; k <= k1; ++k) {
        const i64 i = reversed ? n - k : k; // pattern index from (x1, y1)
        if (pat & (0x8000u >> (i & 15))) {
            const i64 m = m1 + k, q = q1 + sq * off;
            if (xmajor)
                fill_span(q, m, m, c, clip);
            else
                fill_span(m, q, q, c, clip);
        }
        rem += two_d;
        if (rem >= two_n) {
            rem -= two_n;
            ++off;
        }
    }
}

// Integer nearest to sqrt(v) for v >= 0 (0 for negative v).
i64 round_sqrt(i64 v)
{
    if (v <= 0)
        return 0;
    i64 y = static_cast<i64>(std::sqrt(static_cast<long double>(v)) + 0.5L);
    // round(sqrt v) = y exactly when y*y - y < v <= y*y + y.
    while (y > 0 && i128{y} * y - y >= v)
        --y;
    while (i128{y} * y + y < v)
        ++y;
    return y;
}

// Largest h with 2*h*h <= r*r: the last column of a circle's flat octants.
i64 half_width45(i64 r)
{
    i64 h = static_cast<i64>(static_cast<long double>(r) / std::sqrt(2.0L));
    while (h > 0 && i128{2} * h * h > i128{r} * r)
        --h;
    while (i128{2} * (h + 1) * (h + 1) <= i128{r} * r)
        ++h;
    return h;
}

// Normalises an arc's ends: start in [0, 360), span in [0, 360]; an end
// before the start is taken one turn later.
void arc_range(int a0, int a1, double* start, double* span)
{
    i64 s = a0, e = a1;
    if (e < s)
        e += ((s - e) / 360 + 1) * 360;
    const i64 sp = e - s;
    *span = sp >= 360 ? 360.0 : static_cast<double>(sp);
    *start = static_cast<double>(((s % 360) + 360) % 360);
}

// True when angle a (degrees, any turn) lies on the arc from start over span.
bool angle_in(double a, double start, double span)
{
    if (span >= 360.0)
        return true;
    double t = std::fmod(a - start, 360.0);
    if (t < 0)
        t += 360.0;
    return t <= span + ANGLE_EPS || t >= 360.0 - ANGLE_EPS;
}

// The pixels of the circle of radius r about (cx, cy) whose angle lies on the
// arc: each flat octant pair is walked column by column, each steep one row by
// row, over the visible columns and rows only.
void draw_circle_points(i64 cx, i64 cy, i64 r, double start, double span)
{
    if (!active || r < 0)
        return;
    const rect clip = clip_rect();
    if (cx + r < clip.x0 || cx - r > clip.x1 || cy + r < clip.y0 || cy - r > clip.y1)
        return;
    const int c = g.color;
    const bool full = span >= 360.0;
    const i64 rr = r * r;
    const i64 h = half_width45(r);
    auto plot = [&](i64 dx, i64 dy) {
        // dy counts downwards on screen; angles count upwards.
        if (!full) {
            const double a = degrees(std::atan2(static_cast<double>(-dy), static_cast<double>(dx)));
            if (!angle_in(a, start, span))
                return;
        }
        put(cx + dx, cy + dy, c);
    };
    for (i64 x = std::max(cx - h, clip.x0); x <= std::min(cx + h, clip.x1); ++x) {
        const i64 dx = x - cx;
        const i64 dy = round_sqrt(rr - dx * dx);
        plot(dx, -dy);
        plot(dx, dy);
    }
    for (i64 y = std::max(cy - h, clip.y0); y <= std::min(cy + h, clip.y1); ++y) {
        const i64 dy = y - cy;
        const i64 dx = round_sqrt(rr - dy * dy);
        plot(dx, dy);
        plot(-dx, dy);
    }
}

// Glyph pixels of s at absolute (x, y): left to right when horizontal; when
// vertical the text is turned a quarter counter-clockwise and reads upwards,
// (x, y) is the top left of its 8-pixel-wide block and the first character
// stands at the bottom of it.
void draw_text(i64 x, i64 y, const char* s)
{
    const rect clip = clip_rect();
    const int c = g.color;
    const i64 len = static_cast<i64>(std::strlen(s));
    for (i64 i = 0; i < len; ++i) {
        const std::uint8_t* rows = font_glyph(static_cast<unsigned char>(s[i]));
        const i64 gx = g.text_dir == 0 ? x + 8 * i : x;
        const i64 gy = g.text_dir == 0 ? y : y + 8 * (len - 1 - i);
        if (gx > clip.x1 || gx + 7 < clip.x0 || gy > clip.y1 || gy + 7 < clip.y0)
            continue;
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 8; ++k) {
                if (!(rows[r] & (0x80 >> k)))
                    continue;
                if (g.text_dir == 0)
                    fill_span(gy + r, gx + k, gx + k, c, clip);
                else
                    fill_span(gy + 7 - k, gx + r, gx + r, c, clip);
            }
        }
    }
}

// An int that saturates instead of wrapping.
int sat(i64 v)
{
    return static_cast<int>(std::clamp<i64>(v, INT_MIN, INT_MAX));
}

} // namespace
