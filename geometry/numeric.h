// Circle intersections and one-dimensional root finders of the gear geometry.
// Angles in radians, lengths in the loco's unit. Failures are fatal.
#pragma once

constexpr double pi = 3.141592653589793;

// S at distance l from L = (xl, yl) and r from R = (xr, yr); clock = 1 takes the
// point right of the directed line L->R, any other value the left one.
int seeker(int clock, double xl, double yl, double l, double xr, double yr, double r,
           double* xseek, double* yseek);
// Bisection root of func between x1 and x2 to accuracy xacc.
double rtbis(double (*func)(double), double x1, double x2, double xacc);
// Secant root of func from x1, x2; the last call of func is at the returned root.
double rtsec(double (*func)(double), double x1, double x2, double xacc);
// Where the line through (x1, y1), (x2, y2) meets the circle of radius rad about
// (x3, y3); min = 1 takes the smaller x, 0 the larger.
void circline(double x1, double y1, double x2, double y2, double x3, double y3, double rad,
              int min, double* x4, double* y4);
