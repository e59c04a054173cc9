// The scan and bisection that find where the reverser stops assembling.
#include "study/reach.h"

#include <cmath>

// Halves the interval until it is within LIMIT_ACC.
double bisect_edge(double good, double bad, const std::function<bool(double)>& holds)
{
    while (std::fabs(bad - good) > LIMIT_ACC) {
        const double mid = (good + bad) / 2;
        if (holds(mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

// Steps out from mid gear until a step fails or the bound is reached.
arm_reach reach_of(int dir, double bound, const std::function<bool(double w)>& assembles)
{
    double prev = 0;
    for (int k = 0;; k++) {
        double a = k == 0 ? MID_OFFSET : k * SCAN_STEP;
        if (a > bound)
            a = bound;
        if (!assembles(dir * a)) {
            if (k == 0)
                return {false, true, 0.0};
            const double last = bisect_edge(prev, a, [&](double m) { return assembles(dir * m); });
            return {true, true, dir * last};
        }
        if (a >= bound)
            return {true, false, dir * a};
        prev = a;
    }
}
