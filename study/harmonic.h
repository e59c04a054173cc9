// The first harmonic of a periodic valve motion: the equivalent eccentric
// whose plain sine comes closest, in least squares, to the motion sampled.
#pragma once

// v ≈ mean + amplitude·sin(θ + advance): amplitude is the half-travel of the
// equivalent eccentric (≥ 0), advance_deg its angle of advance in degrees,
// normalised to (-180, 180] and 0 when the amplitude is 0.
struct harmonic {
    double mean, amplitude, advance_deg;
};

// The first harmonic of n samples equally spaced over 360 degrees, v[0] at
// θ = 0 (a revolution's sample at 360 repeats the one at 0: pass n = 360).
harmonic harmonic_fit(const double* v, int n);
// The harmonic's value at crank angle theta_deg.
double harmonic_at(const harmonic& h, double theta_deg);
