// Circle intersections and the two root finders the gear geometry rests on.
#include "geometry/numeric.h"

#include <cmath>

#include "platform/console.h"

static constexpr double half_pi = 1.5707963267948966;
static constexpr int MAXIT = 100; // iteration limit of both root finders

// The pin joined to two known points by two rigid members: S with |LS| = l and
// |RS| = r, on the right of L->R for clock = 1, else on the left.
int seeker(int clock, double xl, double yl, double l, double xr, double yr, double r, double* xseek,
           double* yseek)
{
    double c = std::sqrt((xr - xl) * (xr - xl) + (yr - yl) * (yr - yl));
    if (l + r < c)
        fatal_quit("set points too far apart in SEEKER\n");

    double b; // angle at L between the line of centres and L->S
    double f; // direction of L->R
    if (c == 0) {
        // Concentric circles: one lies inside the other (or they coincide), so
        // as with any nested pair the point is taken on a line through the
        // centres, here the x axis: towards +x when the circle about R is the
        // inner one or the same, away from it when the circle about L is inside.
        b = l >= r ? 0 : pi;
        f = 0;
    } else {
        // law of cosines: r^2 = l^2 + c^2 - 2 l c cos b
        double ccosb = (c / l - r * r / (l * c) + l / c) / 2;
        if (std::fabs(ccosb) <= 1)
            b = std::acos(ccosb);
        else if (ccosb > 1)
            b = 0;
        else if (ccosb < -1)
            b = pi;
        else
            b = 0; // l = 0 gives 0/0; S is L itself whatever the angle
        if (xl == xr)
            f = yr > yl ? half_pi : -half_pi;
        else {
            f = std::atan((yr - yl) / (xr - xl));
            if (xr < xl)
                f = f + pi;
        }
    }
    if (clock == 1)
        b = -b;
    *xseek = xl + l * std::cos(f + b);
    *yseek = yl + l * std::sin(f + b);
    return 0;
}

// Root of func bracketed by x1 and x2, by halving the bracket.
double rtbis(double (*func)(double), double x1, double x2, double xacc)
{
    double f = func(x1);
    double fmid = func(x2);
    if (!(f * fmid < 0))
        fatal_quit("Root must be bracketed for bisection in RTBIS");
    double dx, rtb;
    if (f < 0) {
        dx = x2 - x1;
        rtb = x1;
    } else {
        dx = x1 - x2;
        rtb = x2;
    }
    for (int j = 1; j <= MAXIT; j++) {
        dx = dx * 0.5;
        double xmid = rtb + dx;
        fmid = func(xmid);
        if (fmid <= 0)
            rtb = xmid;
        if (std::fabs(dx) < xacc || fmid == 0)
            return rtb;
    }
    fatal_quit("Maximum number of iterations exceeded in RTBIS\n");
}

// Root of func by the secant method from x1 and x2; func is last called at the root returned.
double rtsec(double (*func)(double), double x1, double x2, double xacc)
{
    double fl = func(x1);
    double f = func(x2);
    double rts, xl;
    if (std::fabs(fl) < std::fabs(f)) {
        rts = x1;
        xl = x2;
        double swap = fl;
        fl = f;
        f = swap;
    } else {
        xl = x1;
        rts = x2;
    }
    for (int j = 1; j <= MAXIT; j++) {
        if (f == fl) {
            // A flat secant has no intersection. Both values 0 can only happen
            // before the first step, where rts = x2 was also evaluated last.
            if (f == 0)
                return rts;
            break;
        }
        double dx = (xl - rts) * f / (f - fl);
        xl = rts;
        fl = f;
        rts = rts + dx;
        f = func(rts);
        if (std::fabs(dx) < xacc || f == 0)
            return rts;
    }
    fatal_quit("Maximum number of iterations exceeded in RTSEC\n");
}

// Where the line through (x1, y1) and (x2, y2), y = a x + b, meets the circle of
// radius rad about (x3, y3): c x^2 + d x + e = 0.
void circline(double x1, double y1, double x2, double y2, double x3, double y3, double rad, int min,
              double* x4, double* y4)
{
    if (x1 == x2) {
        // Vertical line x = x1: (y - y3)^2 = rad^2 - (x1 - x3)^2; min = 1 takes the lower point.
        double disc = rad * rad - (x1 - x3) * (x1 - x3);
        double h = disc > 0 ? std::sqrt(disc) : 0; // a miss gives the nearest point
        *x4 = x1;
        *y4 = min == 1 ? y3 - h : y3 + h;
        return;
    }
    double a = (y1 - y2) / (x1 - x2);
    double b = y1 - a * x1;
    double c = a * a + 1;
    double d = 2 * (a * b - a * y3 - x3);
    double e = y3 * y3 - 2 * y3 * b + b * b + x3 * x3 - rad * rad;
    double disc = d * d - 4 * c * e;
    double root = disc > 0 ? std::sqrt(disc) : 0; // a miss gives the nearest point
    double x4a = (-d - root) / (2 * c);
    double x4b = (-d + root) / (2 * c);
    *x4 = min == 1 ? x4a : x4b;
    *y4 = a * *x4 + b;
}
