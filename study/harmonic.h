// The equivalent simple-harmonic motion of a valve: the first harmonic of its
// true motion over one revolution, v(theta) ~ mean + amplitude sin(theta + advance).
#pragma once

// The first harmonic of a periodic motion.
struct harmonic {
    double mean;        // the constant term (length)
    double amplitude;   // half the travel of the equivalent eccentric (length), never negative
    double advance_deg; // phase in degrees, in (-180, 180]
};

// The discrete Fourier fit of samples v[k] at theta = 360 k / (n - 1) degrees,
// k = 0..n-1: the last sample is the first position again and is not counted
// twice (n = 361 for a revolution's whole degrees). Over whole periods of
// evenly spaced samples this is also the least-squares fit. Fewer than three
// distinct positions (n < 4) cannot tell the first harmonic: NaN.
harmonic harmonic_fit(const double* v, int n_samples_over_360_degrees);
