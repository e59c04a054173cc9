// The first harmonic of one revolution's samples.
#include "study/harmonic.h"

#include <cmath>

// --- constants ---

static constexpr double pi = 3.141592653589793;

// --- public routines ---

// With a = (2/N) sum v cos(theta), b = (2/N) sum v sin(theta):
// a cos(theta) + b sin(theta) = A sin(theta + d) with A cos(d) = b, A sin(d) = a.
harmonic harmonic_fit(const double* v, int n_samples_over_360_degrees)
{
    const int n = n_samples_over_360_degrees - 1; // distinct positions in one turn
    if (n < 3)
        return {NAN, NAN, NAN};
    double sum = 0, a = 0, b = 0;
    for (int k = 0; k < n; k++) {
        const double th = 2 * pi * k / n;
        sum += v[k];
        a += v[k] * std::cos(th);
        b += v[k] * std::sin(th);
    }
    a *= 2.0 / n;
    b *= 2.0 / n;
    double adv = std::atan2(a, b) * 180 / pi;
    if (adv <= -180)
        adv += 360;
    return {sum / n, std::hypot(a, b), adv};
}
