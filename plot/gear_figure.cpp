// The gear's figure: pins, members and the link's slot of one position.
#include "plot/gear_figure.h"

#include <algorithm>
#include <cmath>

#include "base/angles.h"

// --- public routines ---

// The axle and the two pivots of the reverser stand still.
bool pin_is_fixed(int i)
{
    return i == PIN_A || i == PIN_Q || i == PIN_P;
}

// The moving points from the last solve and the fixed ones from the setting;
// the record's own lengths give the union link's foot, g and the heights k, f.
gear_figure gear_figure_of(const study_gear& sg, double xg)
{
    const gear_model& g = sg.g;
    const gear_points& q = g.pt;
    const locodata& r = g.loco;
    gear_figure f;
    const auto put = [&f](pin_id i, double x, double y) {
        f.x[i] = x;
        f.y[i] = y;
    };
    put(PIN_A, r.db, 0);
    put(PIN_B, q.xb, q.yb);
    put(PIN_D, q.xd, 0);
    put(PIN_D1, q.xc, 0);
    put(PIN_C, q.xc, -r.d1c);
    put(PIN_S, q.xs, q.ys);
    put(PIN_G, xg, r.yg);
    put(PIN_E, q.xe, q.ye);
    put(PIN_M, q.xm, q.ym);
    put(PIN_T, q.xt, q.yt);
    put(PIN_Q, g.xq, g.yq);
    put(PIN_P, g.xp, g.yp);
    put(PIN_H, q.xh, q.yh);
    put(PIN_R, q.xr, q.yr);
    put(PIN_O, q.xo, q.yo);
    put(PIN_K, r.db, r.ka);
    put(PIN_F, r.db, r.fa);
    f.xz = q.xz;
    f.yz = q.yz;
    return f;
}

// The short way round from p to h, widened by SLOT_SPAN of the tail at both ends.
bool gear_slot(const study_gear& sg, const gear_figure& f, double xs[SLOT_POINTS],
               double ys[SLOT_POINTS])
{
    const double rad = sg.g.loco.eh;
    if (!(rad > 0))
        return false;
    const double ap = std::atan2(f.y[PIN_P] - f.yz, f.x[PIN_P] - f.xz);
    const double ah = std::atan2(f.y[PIN_H] - f.yz, f.x[PIN_H] - f.xz);
    double lo = std::min(ap, ah), hi = std::max(ap, ah);
    if (hi - lo > pi) {
        const double t = lo;
        lo = hi;
        hi = t + 2 * pi;
    }
    const double extra = sg.g.loco.pr * SLOT_SPAN / rad;
    for (int i = 0; i < SLOT_POINTS; i++) {
        const double a = lo - extra + (hi - lo + 2 * extra) * i / (SLOT_POINTS - 1);
        xs[i] = f.xz + rad * std::cos(a);
        ys[i] = f.yz + rad * std::sin(a);
    }
    return true;
}
