// Oval diagram: the frame with the stroke in tenths and the port-edge lines,
// one valve-travel curve per lift-arm angle, and the row of valve events
// under it.
#include "display/vglib.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/fixed_field.h"
#include "model/crank.h"
#include "platform/graphics.h"

// --- constants ---

constexpr int FIELD_W = 9; // characters per field of the events row
static const char* const HEAD1 =
    "slide    front    front    front     back     back     back     max";
static const char* const HEAD2 =
    "angle     lead     port      cut     lead     port      cut   diedisp";

// --- internal declarations ---

static int lap_row(double lap, double pw, double sign);
static void append_field(std::string& row, bool ok, double v, int decimals);

// --- public routines ---

// Screen column of piston position x; a zero crank radius puts everything at mid-stroke.
double xscale(double x, double ab)
{
    if (ab == 0.0)
        return getmaxx() * 0.5;
    return getmaxx() * (x * 0.4 / ab + 0.5);
}

// Screen row of valve displacement y; with lap + pw zero every point lies on the mean line.
double yscale(double y, double lap, double pw)
{
    if (lap + pw == 0.0)
        return getmaxy() * 0.3;
    return getmaxy() * (0.3 - y * 0.2 / (lap + pw));
}

// Draws the frame of the oval diagram and the two heading lines of the events table.
void grid(double lap, double pw)
{
    setbkcolor(LIGHTGRAY);
    setcolor(RED);
    setlinestyle(3, 1, 1);

    const int left = static_cast<int>(0.1 * getmaxx());
    const int right = static_cast<int>(0.9 * getmaxx());
    const int top = static_cast<int>(0.1 * getmaxy());
    const int bottom = static_cast<int>(0.5 * getmaxy());
    // Each step truncates the sum again, so the spacing wanders by a pixel.
    for (int x = left; x <= 0.9 * getmaxx(); x = static_cast<int>(x + 0.08 * getmaxx()))
        line(x, top, x, bottom);

    const int rows[5] = {bottom, lap_row(lap, pw, 1.0), static_cast<int>(getmaxy() * 0.3),
                         lap_row(lap, pw, -1.0), top};
    for (int y : rows)
        line(left, y, right, y);

    setcolor(BLUE);
    outtextxy(EVENTS_X, 300, HEAD1);
    outtextxy(EVENTS_X, 315, HEAD2);
}

// Draws one oval: valve displacement against piston position over a revolution.
void plot(const double* pistrav, const double* valtrav, double ab, double lap, double pw)
{
    setcolor(BLUE);
    setlinestyle(0, 1, 1);
    moveto(px(xscale(pistrav[0], ab)), px(yscale(valtrav[0], lap, pw)));
    for (int crank = 1; crank < NCRANK; ++crank)
        lineto(px(xscale(pistrav[crank], ab)), px(yscale(valtrav[crank], lap, pw)));
}

// Draws the valve events of one revolution as row `run` of the table.
void summary(const double* pistrav, const double* valtrav, double maxdie, double os, double lap,
             int run)
{
    valve_events ev = find_events(pistrav, valtrav, maxdie, os, lap);
    std::string row = events_row(ev);
    outtextxy(EVENTS_X, EVENTS_Y0 + EVENTS_STEP * run, row.c_str());
}

// The seven value fields of an events row.
std::string events_fields(const valve_events& ev)
{
    std::string row;
    for (int k = 0; k < 2; ++k) {
        append_field(row, ev.lead_ok[k], ev.lead[k], 3);
        append_field(row, ev.port_ok[k], ev.port[k], 3);
        append_field(row, ev.cut_ok[k], ev.cut[k], 1);
    }
    append_field(row, ev.maxdie_ok, ev.maxdie, 3);
    return row;
}

// The events row with the five blank cells kept for the typed angle.
std::string events_row(const valve_events& ev)
{
    return "     " + events_fields(ev);
}

// --- internal routines ---

// Row of the line at displacement +lap (sign -1) or -lap (sign +1); the
// factor 0.2 multiplies lap before the division. Without lap and port width
// the lap lines fall on the mean line.
static int lap_row(double lap, double pw, double sign)
{
    if (lap + pw == 0.0)
        return static_cast<int>(getmaxy() * 0.3);
    return px(getmaxy() * (0.3 + sign * (0.2 * lap / (lap + pw))));
}

// Appends one right-aligned field of FIELD_W characters (wider when the value needs it).
static void append_field(std::string& row, bool ok, double v, int decimals)
{
    row += fixed_field(ok, v, FIELD_W, decimals);
}
