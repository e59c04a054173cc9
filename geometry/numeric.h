// Circle intersections and one-dimensional root finders of the gear geometry.
// Angles in radians, lengths in the loco's unit.
//
// Each routine comes twice: a core form that reports failure as a value and
// takes its function with a context pointer (the studies call these as often
// as they like, from any thread), and the program's own form, which ends the
// program on failure with the fixed message.
#pragma once

#include "base/angles.h"

// The words with which two members that cannot meet end the program.
constexpr const char* SEEKER_MESSAGE = "set points too far apart in SEEKER\n";

// What a root search came to.
enum class root_status {
    ok,
    not_bracketed, // the two starting values do not enclose a sign change
    too_many,      // the iteration limit ran out
    bad_value,     // the function returned a value that is not a number
};

// A function of one variable with a context, as the core root finders take it.
typedef double (*root_func)(double, void*);

// --- core forms ---

// S at distance l from L = (xl, yl) and r from R = (xr, yr); clock = 1 takes the
// point right of the directed line L->R, any other value the left one. False,
// with nothing written, when the two circles do not meet (l + r < |LR|).
bool seek(int clock, double xl, double yl, double l, double xr, double yr, double r, double* xseek,
          double* yseek);
// Bisection root of func between x1 and x2 to accuracy xacc.
root_status rtbis_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root);
// Secant root of func from x1, x2; the last call of func is at the root returned.
root_status rtsec_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root);
// Root of func bracketed by x1 and x2 (Brent's method): the bracket is kept
// and shrunk to xacc, so the answer is within xacc of a sign change.
root_status zbrent_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root);
// Largest value of func on [x1, x2] (golden section), located to xacc; the
// place in *xmax, the value returned through *fmax.
root_status golden_max_c(root_func func, void* ctx, double x1, double x2, double xacc, double* xmax,
                         double* fmax);
// The fixed message of a failed root search by the routine named `who`
// ("RTBIS" or "RTSEC"), as the program prints it.
const char* root_message(root_status st, const char* who);

// --- the program's forms: failure ends the program ---

// As seek; two circles that do not meet end the program.
int seeker(int clock, double xl, double yl, double l, double xr, double yr, double r, double* xseek,
           double* yseek);
// Bisection root of func between x1 and x2 to accuracy xacc.
double rtbis(double (*func)(double), double x1, double x2, double xacc);
// Secant root of func from x1, x2; the last call of func is at the root returned.
double rtsec(double (*func)(double), double x1, double x2, double xacc);
// Where the line through (x1, y1), (x2, y2) meets the circle of radius rad about
// (x3, y3); min = 1 takes the smaller x, 0 the larger.
void circline(double x1, double y1, double x2, double y2, double x3, double y3, double rad, int min,
              double* x4, double* y4);
