// Lead, largest port opening and cut-off of each stroke, from whole-degree samples.
#include "study/valve_events.h"

#include <cassert>
#include <cmath>

// --- constants ---

constexpr int LAST = 360; // last crank index of the per-angle arrays

// --- internal declarations ---

static void one_stroke(const double* pistrav, const double* valtrav, double os, double lap, int s,
                       valve_events& ev);

// --- public routines ---

// Lead, peak opening and cut-off of both strokes, and the die maximum.
valve_events find_events(const double* pistrav, const double* valtrav, double maxdie, double os,
                         double lap)
{
    assert(pistrav && valtrav);
    valve_events ev{};
    one_stroke(pistrav, valtrav, os, lap, 0, ev);
    one_stroke(pistrav, valtrav, os, lap, 180, ev);
    ev.maxdie = maxdie;
    ev.maxdie_ok = std::isfinite(maxdie);
    return ev;
}

// --- internal routines ---

// Events of the stroke starting at index s (0 front, 180 back) into ev.
static void one_stroke(const double* pistrav, const double* valtrav, double os, double lap, int s,
                       valve_events& ev)
{
    const int k = s == 0 ? 0 : 1;
    ev.lead[k] = std::fabs(valtrav[s]) - lap;
    ev.lead_ok[k] = std::isfinite(ev.lead[k]);

    // First local peak of the excursion after the dead centre.
    int i = s + 1;
    while (i <= LAST && std::fabs(valtrav[i]) > std::fabs(valtrav[i - 1]))
        ++i;
    if (i > LAST) {
        // Still opening at the end of the arrays: no peak, so no cut-off either.
        ev.port_ok[k] = ev.cut_ok[k] = false;
        return;
    }
    ev.port[k] = std::fabs(valtrav[i - 1]) - lap;
    ev.port_ok[k] = std::isfinite(ev.port[k]);
    // A port that never opens has no cut-off: a position extrapolated from
    // the peak would be a number outside the stroke, not an event.
    if (ev.port[k] < 0) {
        ev.cut_ok[k] = false;
        return;
    }

    // The port closes between i - 1 and the first sample at or below the lap.
    while (i <= LAST && std::fabs(valtrav[i]) > lap)
        ++i;
    if (i > LAST) {
        ev.cut_ok[k] = false;
        return;
    }
    const double den = std::fabs(valtrav[i - 1] - valtrav[i]);
    if (den == 0.0 || os == 0.0) {
        ev.cut_ok[k] = false;
        return;
    }
    const double pos =
        pistrav[i - 1] + (std::fabs(valtrav[i - 1]) - lap) * (pistrav[i] - pistrav[i - 1]) / den;
    const double pct = ((os + pos) / os) / 2.0 * 100.0;
    ev.cut[k] = s == 0 ? pct : 100.0 - pct;
    ev.cut_ok[k] = std::isfinite(ev.cut[k]);
}
