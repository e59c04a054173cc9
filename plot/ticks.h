// Axis ticks at round numbers: 1, 2 or 5 times a power of ten.
#pragma once

// The ticks of one axis: lo, lo + step, ..., hi, every one a multiple of step.
struct tick_set {
    double lo, hi; // the axis runs exactly from lo to hi
    double step;   // 1, 2 or 5 times a power of ten
    int count;     // ticks from lo to hi inclusive
};

// The smallest round range covering the finite values of v[0..n-1] (NaN and
// infinities are left out) with at most about `max_ticks` ticks. A range of one
// value is widened around it; no finite value at all gives 0..1.
tick_set nice_ticks(const double* v, int n, int max_ticks);
// The same for a range given by its ends.
tick_set nice_ticks_range(double lo, double hi, int max_ticks);
