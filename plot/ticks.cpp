// Round tick steps for the plots' axes.
#include "plot/ticks.h"

#include <cmath>

// --- constants ---

static constexpr double STEP_MANTISSA[] = {1, 2, 5, 10};
static constexpr double SNAP = 1e-9; // of a step: a value this near a tick is on it

// --- public routines ---

// The finite extremes, then the round range.
tick_set nice_ticks(const double* v, int n, int max_ticks)
{
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < n; i++)
        if (std::isfinite(v[i])) {
            lo = std::fmin(lo, v[i]);
            hi = std::fmax(hi, v[i]);
        }
    if (lo > hi)
        return nice_ticks_range(0, 1, max_ticks);
    return nice_ticks_range(lo, hi, max_ticks);
}

// The smallest 1-2-5 step whose multiples cover lo..hi in at most max_ticks
// intervals.
tick_set nice_ticks_range(double lo, double hi, int max_ticks)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return nice_ticks_range(0, 1, max_ticks);
    if (lo > hi) {
        const double t = lo;
        lo = hi;
        hi = t;
    }
    if (max_ticks < 2)
        max_ticks = 2;
    if (hi == lo) {
        // one value: a unit either side, or a tenth of its size for a large one
        const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= half;
        hi += half;
    }
    if (!std::isfinite(hi - lo)) // beyond any round step: the ends and their middle
        return {lo, hi, hi / 2 - lo / 2, 3};
    const double rough = (hi - lo) / (max_ticks - 1);
    double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (;;) {
        for (double m : STEP_MANTISSA) {
            const double step = m * decade;
            const double a = std::floor(lo / step + SNAP) * step;
            const double b = std::ceil(hi / step - SNAP) * step;
            const int count = static_cast<int>(std::lround((b - a) / step)) + 1;
            if (count <= max_ticks)
                return {a, b, step, count};
        }
        decade *= 10;
    }
}
