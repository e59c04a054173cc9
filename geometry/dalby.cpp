// Design calculator: lap, combination lever, link, return crank and lifting
// link from the wished port opening, cut-off, lead and link swing.
//
// The valve is taken to move harmonically with the crank: half-travel
// R = W + lap, advance d with R sin d = lap + lead, piston at (1 - cos th)/2 of
// the stroke at crank angle th. The part in phase with the crank (lap + lead)
// comes from the crosshead through the lever, the part at right angles
// (R cos d) from the link through the radius rod.
#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "geometry/gear.h"
#include "geometry/linkage.h"
#include "model/loco.h"
#include "platform/graphics.h"
#include "ui/field.h"

namespace
{

constexpr double lever_angle = radians(25);

// Rows of the strip: a prompt asked first, and asked again under a refusal.
constexpr int row_first = 0;
constexpr int row_again = 15;

constexpr const char* hint = "enter zero for computer calculation";

// The answers (co in percent, be in degrees) and the design computed from them.
struct design {
    double w, co, ld, eg, be;
    double lap, es, pr, ao, d1c, cs, ka, tm, em;
};

// lap + lead = -A: the valve travel in phase with the crank, for port opening
// w, cut-off fraction c and lead ld.
//   -A = (1 + sqrt((1 - ld/w)(1 - c))) w/c - w + ld - ld/(2c)
double in_phase(double w, double c, double ld)
{
    return (1 + std::sqrt((1 - ld / w) * (1 - c))) * (w / c) - w + ld - ld / (2 * c);
}

// -B = R cos d: the valve travel at right angles to the crank.
//   -B = sqrt(1/c - 1)(w - ld) + sqrt((1 - ld/w)/c) w
double quadrature(double w, double c, double ld)
{
    return std::sqrt(1 / c - 1) * (w - ld) + std::sqrt((1 - ld / w) / c) * w;
}

// Asks one value at row `row`; validate gives a refusal text or nullptr. A
// refusal is drawn where the strip starts and the value is asked again below it.
template <class F> void ask(const char* label, int xfield, int row, double* v, F validate)
{
    for (;;) {
        swapd(label, xfield, row, v);
        const char* why = validate(*v);
        if (!why)
            return;
        outtext(why);
        row = row_again;
    }
}

// Why a port opening cannot be designed for, or nullptr.
const char* check_w(double w)
{
    return w > 0 ? nullptr : "port opening must be more than 0, try again";
}

// Why a cut-off percentage cannot be designed for, or nullptr.
const char* check_co(double co)
{
    return co > 0 && co < 100 ? nullptr : "cut-off must be between 0 and 100 percent, try again";
}

// Why a lead cannot be designed for with the port opening and cut-off already
// given, or nullptr. ratio = es/eg = ab/(lap + lead) must keep the lever's
// divisor es - piston eg away from zero.
const char* check_lead(const locodata& r, double w, double co, double ld)
{
    if (!(ld < w))
        return "lead must be less than port opening, try again";
    double a = in_phase(w, co / 100, ld);
    if (!(a > 0) || !std::isfinite(a))
        return "lead too far negative for this cut-off, try again";
    if (r.ab / a - r.piston == 0)
        return "lap + lead would equal ab, try again";
    return nullptr;
}

// Why a swing angle cannot be designed for, or nullptr.
const char* check_be(double be)
{
    return be > 0 && be < 180 ? nullptr : "swing must be between 0 and 180 degrees, try again";
}

// Asks eg under its hint; 0 asks for it to be computed. Anything else must be at
// least lap + lead, or the lever cannot reach the in-phase travel.
void ask_eg(double* eg, double a)
{
    outtext(hint);
    int row = row_again;
    for (;;) {
        swapd("eg", 400, row, eg);
        if (*eg == 0 || *eg >= a)
            return;
        outtext("eg must be 0 or at least lap + lead, try again");
        outtextxy(0, row_again, hint);
        row = 2 * row_again;
    }
}

// True when every designed value can go into the record.
bool all_finite(const design& d)
{
    const double v[] = {d.lap, d.eg, d.es, d.pr, d.ao, d.d1c, d.cs, d.ka, d.tm, d.em};
    for (double e : v)
        if (!std::isfinite(e))
            return false;
    return true;
}

} // namespace

// Asks the designer's wishes and writes the designed dimensions into the record.
void dalby()
{
    locodata& r = *x;
    design d{};
    d.w = r.ab / 8.0;
    d.co = 75;
    d.ld = lead;
    d.be = 45;
    int first = row_first;

    for (;;) {
        d.eg = r.eg;
        ask("Maximum port opening in full gear", 400, first, &d.w, check_w);
        ask("Percentage cut-off in full gear", 400, row_first, &d.co, check_co);
        ask("Required lead ", 400, row_first, &d.ld,
            [&](double v) { return check_lead(r, d.w, d.co, v); });
        double c = d.co / 100;

        double a = in_phase(d.w, c, d.ld); // -A = lap + lead
        d.lap = a - d.ld;

        ask_eg(&d.eg, a);
        if (d.eg == 0)
            d.eg = a / std::sin(lever_angle);
        // The lever ratio eg/es turns the half stroke ab into lap + lead at the valve.
        d.es = d.eg * r.ab / a;

        double bq = quadrature(d.w, c, d.ld); // -B
        ask("Total angle of swing of exp. link (40-50deg)", 500, row_first, &d.be, check_be);
        double half = std::sin(radians(d.be / 2));

        // Die radius in full gear: the link amplitude wanted at g, carried to e
        // by the lever turning about s, then divided by the half swing.
        double u = (bq * d.es / (d.es - r.piston * d.eg)) / half;
        d.pr = 2.5 * u;
        d.ao = half * d.pr;
        // eg >= lap + lead makes es >= ab; max() keeps a rounding below zero out of sqrt.
        d.d1c = (std::sqrt(std::max(0.0, d.es * d.es - r.ab * r.ab)) + d.es) / 2 - r.ka;
        // Union link from c0 = (dd1, -d1c) to s0 = (db - pk - eh, ka - es), old ka.
        const frame_point p = trunnion_of(r);
        double sx = p.x - r.eh;
        d.cs = std::sqrt((p.y - d.es + d.d1c) * (p.y - d.es + d.d1c) + (r.dd1 - sx) * (r.dd1 - sx));
        // Trunnion at the height of e at dead centre: the radius rod lies level in mid gear.
        d.ka = r.piston * std::sqrt(d.eg * d.eg - a * a) + r.yg;
        d.tm = r.fa - d.ka;
        d.em = r.pk + r.eh - r.qf - r.qt;

        lead = d.ld;
        if (all_finite(d))
            break;
        outtext("no finite design for these answers, try again");
        first = row_again;
    }

    r.lap = d.lap;
    r.eg = d.eg;
    r.es = d.es;
    r.pr = d.pr;
    r.ao = d.ao;
    r.d1c = d.d1c;
    r.cs = d.cs;
    r.ka = d.ka;
    r.tm = d.tm;
    r.em = d.em;
}
