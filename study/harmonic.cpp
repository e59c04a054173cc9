// The first harmonic by the discrete Fourier sums.
#include "study/harmonic.h"

#include <cmath>

#include "base/angles.h"

// --- constants ---

// Relative to the largest sample: an amplitude this small is the sums' own
// rounding, and its angle would be noise.
static constexpr double ROUNDING = 1e-13;

// --- public routines ---

// On equally spaced samples over a whole period the least-squares sine is the
// pair of first Fourier coefficients, and the higher harmonics drop out
// exactly: sum of v·cos and v·sin, times 2/n.
harmonic harmonic_fit(const double* v, int n)
{
    if (n <= 0)
        return harmonic{0, 0, 0};
    // Long double sums keep the higher harmonics' cancellation near exact.
    long double sum = 0, sc = 0, ss = 0;
    double largest = 0;
    for (int k = 0; k < n; k++) {
        const double th = 2 * pi * k / n;
        largest = std::fmax(largest, std::fabs(v[k]));
        sum += v[k];
        sc += static_cast<long double>(v[k]) * std::cos(th);
        ss += static_cast<long double>(v[k]) * std::sin(th);
    }
    // m + A sin(θ + δ) = m + A cos δ · sin θ + A sin δ · cos θ
    const double a_sin = static_cast<double>(2 * sc / n); // A sin δ
    const double a_cos = static_cast<double>(2 * ss / n); // A cos δ
    harmonic h{static_cast<double>(sum / n), std::hypot(a_sin, a_cos), 0};
    if (h.amplitude <= ROUNDING * largest) {
        h.amplitude = 0;
    } else {
        h.advance_deg = degrees(std::atan2(a_sin, a_cos));
        if (h.advance_deg <= -180)
            h.advance_deg += 360;
    }
    return h;
}

// mean + amplitude·sin(θ + advance).
double harmonic_at(const harmonic& h, double theta_deg)
{
    return h.mean + h.amplitude * std::sin(radians(theta_deg + h.advance_deg));
}
