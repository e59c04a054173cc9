// Moving picture: one frame of the whole gear to scale with the valve over
// its port face, held for a moment and then erased by drawing it again in
// the background colour.
#include "display/movie.h"

#include <cmath>
#include <cstdlib>

#include "base/angles.h"
#include "geometry/gear.h"
#include "geometry/linkage.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"

// --- constants ---

constexpr int STROKE_ROW = 200; // screen row of the line of stroke in the gear panel
constexpr int VALVE_ROW = 400;  // screen row of the valve face
constexpr int CENTRE_COL = 320; // valve panel columns are measured from here
constexpr int FRAME_MS = 20;    // how long a frame stays on screen
constexpr int ERASE = LIGHTGRAY;

// --- shared state (this file only): set-up values kept between frames ---

static double xq, yq, yc, xp, yp;
static double beta;   // half-angle of the drawn link slot, degrees
static double scale;  // pixels per length unit, gear panel
static double scale2; // pixels per length unit, valve panel
static double posn_g; // reference position of the valve-spindle pin g
static double offset; // added to every model x before scaling

// --- internal declarations ---

struct frame {
    int crank;
    double xg, v, alpha;
};
static void setup();
static void port_face();
static void figures(const frame& f, bool erase);
static void valve(double v);
static int col(double x)
{
    return px((x + offset) * scale);
}
static int row(double y)
{
    return px(STROKE_ROW - y * scale);
}

// --- public routines ---

// Draws, holds and erases one frame for the gear position the solver left behind.
void movie(int run, const double* valtrav, double xg, int crank)
{
    if (run == 1 && crank == 0)
        setup();
    frame f;
    f.crank = std::abs(crank);
    f.xg = xg;
    f.v = valtrav[f.crank];
    f.alpha = degrees(std::atan((yp - yz) / (xp - xz)));

    port_face();
    figures(f, false);
    delay(FRAME_MS);
    setcolor(ERASE);
    figures(f, true);
    setcolor(BLUE);
}

// --- internal routines ---

// Scales, fixed points and the slot's half-angle of the current loco.
static void setup()
{
    const locodata& l = *x;
    xq = l.db - l.qf;
    yq = l.fa;
    yc = -l.d1c;
    const frame_point p = trunnion_of(l);
    xp = p.x;
    yp = p.y;
    const double in_phase = l.ab * l.eg / l.es;
    const double total = l.lap * 2;
    const double out_phase = std::sqrt(total * total - in_phase * in_phase);
    const double u = l.pr * out_phase / l.ao * 1.2;
    beta = degrees(std::asin(u / l.eh));
    scale = 640 / (l.ab * 4 + l.db + l.cs);
    scale2 = 30 / l.pw;
    posn_g = xp - l.eh;
    offset = l.ab * 2 + l.cs;
}

// The valve seat with its two ports, in the colour and style current at the call.
static void port_face()
{
    const bool piston = x->piston == 1;
    moveto(piston ? 80 : 140, 403);
    linerel(90, 0);
    linerel(0, 17);
    moverel(30, 0);
    linerel(0, -17);
    linerel(piston ? 240 : 120, 0);
    linerel(0, 17);
    moverel(30, 0);
    linerel(0, -17);
    linerel(90, 0);
}

// Reference lines, link, rods, pins and valve of one frame; when erasing,
// everything is drawn in the colour already set and the style is left alone.
static void figures(const frame& f, bool erase)
{
    const locodata& l = *x;
    // Loco data without a real scale cannot be drawn; what can still be drawn is.
    const bool gear_ok = std::isfinite(scale) && std::isfinite(offset);
    const bool slot_ok = gear_ok && std::isfinite(beta) && std::isfinite(f.alpha);

    if (!erase) {
        setcolor(RED);
        setlinestyle(3, 1, 1);
    }
    line(20, STROKE_ROW, 620, STROKE_ROW);
    if (gear_ok) {
        moveto(px((offset + posn_g - l.lap - l.pw) * scale - 15), row(l.yg));
        linerel(px(2 * (l.lap + l.pw) * scale + 30), 0);
        moveto(px((offset + xp) * scale - 15), row(yp));
        linerel(30, 0);
    }

    if (!erase) {
        setcolor(BLUE);
        setlinestyle(0, 1, 1);
    }
    if (gear_ok) {
        const double xd = posn_d[f.crank];
        if (slot_ok)
            arc(col(xz), row(yz), px(f.alpha - beta), px(f.alpha + beta), px(l.eh * scale));
        moveto(col(xd), STROKE_ROW);
        lineto(col(xb), row(yb));
        lineto(col(l.db), STROKE_ROW);
        lineto(col(xo), row(yo));
        lineto(col(xr), row(yr));
        if (slot_ok) {
            // The slot's end uses the exact angle; the arc's ends are whole degrees.
            const double th = radians(f.alpha - beta);
            lineto(col(xz + l.eh * std::cos(th)), row(yz + l.eh * std::sin(th)));
        }

        moveto(col(xq), row(yq));
        lineto(col(xt), row(yt));
        lineto(col(xm), row(ym));
        lineto(col(xh), row(yh));
        lineto(col(xe), row(ye));
        lineto(col(f.xg), row(l.yg));
        lineto(col(xs), row(ys));
        lineto(col(xc), row(yc));
        linerel(0, px(-l.d1c * scale));
        linerel(px(-l.dd1 * scale), 0);

        circle(col(f.xg), row(l.yg), 2);
        circle(col(xd), STROKE_ROW, 2);
        circle(col(xh), row(yh), 2);
    }
    valve(f.v);
}

// The valve in section over its ports, centred by its displacement v.
static void valve(double v)
{
    const double pw = x->pw;
    const double lap = x->lap;
    if (!std::isfinite(scale2) || !std::isfinite(v))
        return;
    if (x->piston == 1) {
        moveto(px((v + 4 * pw - lap) * scale2 + CENTRE_COL), VALVE_ROW);
        linerel(0, -20);
        linerel(px(-(8 * pw - 2 * lap) * scale2), 0);
        linerel(0, 20);
        linerel(px(-(pw + lap) * scale2), 0);
        linerel(0, -60);
        linerel(px((pw + lap) * scale2), 0);
        linerel(0, 20);
        linerel(px((8 * pw - 2 * lap) * scale2), 0);
        linerel(0, -20);
        linerel(px((pw + lap) * scale2), 0);
        linerel(0, 60);
        linerel(px(-(pw + lap) * scale2), 0);
    } else {
        moveto(px(CENTRE_COL - (v + 3 * pw + lap) * scale2), VALVE_ROW);
        linerel(0, -50);
        linerel(px((6 * pw + 2 * lap) * scale2), 0);
        linerel(0, 50);
        linerel(px(-(pw + lap) * scale2), 0);
        linerel(0, -20);
        linerel(px(pw * -4 * scale2), 0);
        linerel(0, 20);
        linerel(px(-(pw + lap) * scale2), 0);
    }
}
