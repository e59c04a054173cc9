// Circle intersections and the two root finders the gear geometry rests on.
#include "geometry/numeric.h"

#include <cmath>

#include "platform/console.h"

static constexpr double half_pi = pi / 2;            // exact: halving keeps every digit
static constexpr int MAXIT = 100;                    // iteration limit of the root finders
static constexpr double EPS = 2.220446049250313e-16; // relative spacing of doubles near 1

// --- core forms ---

// The pin joined to two known points by two rigid members: S with |LS| = l and
// |RS| = r, on the right of L->R for clock = 1, else on the left.
bool seek(int clock, double xl, double yl, double l, double xr, double yr, double r, double* xseek,
          double* yseek)
{
    double c = std::sqrt((xr - xl) * (xr - xl) + (yr - yl) * (yr - yl));
    if (l + r < c)
        return false;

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
    return true;
}

// Root of func bracketed by x1 and x2, by halving the bracket.
root_status rtbis_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root)
{
    double f = func(x1, ctx);
    double fmid = func(x2, ctx);
    if (!(f * fmid < 0))
        return root_status::not_bracketed;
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
        fmid = func(xmid, ctx);
        if (fmid <= 0)
            rtb = xmid;
        if (std::fabs(dx) < xacc || fmid == 0) {
            *root = rtb;
            return root_status::ok;
        }
    }
    return root_status::too_many;
}

// Root of func by the secant method from x1 and x2; func is last called at the root returned.
root_status rtsec_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root)
{
    double fl = func(x1, ctx);
    double f = func(x2, ctx);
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
        // Nothing useful follows a value that is not a number: the search
        // would only spend its iterations.
        if (std::isnan(f) || std::isnan(fl))
            return root_status::bad_value;
        if (f == fl) {
            // A flat secant has no intersection. Both values 0 can only happen
            // before the first step, where rts = x2 was also evaluated last.
            if (f == 0) {
                *root = rts;
                return root_status::ok;
            }
            break;
        }
        double dx = (xl - rts) * f / (f - fl);
        xl = rts;
        fl = f;
        rts = rts + dx;
        f = func(rts, ctx);
        if (std::fabs(dx) < xacc || f == 0) {
            *root = rts;
            return root_status::ok;
        }
    }
    return root_status::too_many;
}

// Brent's method: inverse quadratic interpolation or a secant step where it
// keeps inside the bracket and shrinks it fast enough, bisection otherwise.
root_status zbrent_c(root_func func, void* ctx, double x1, double x2, double xacc, double* root)
{
    double a = x1, b = x2, c = x2, d = 0, e = 0;
    double fa = func(a, ctx), fb = func(b, ctx);
    if (std::isnan(fa) || std::isnan(fb))
        return root_status::bad_value;
    if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0))
        return root_status::not_bracketed;
    double fc = fb;
    for (int iter = 0; iter < MAXIT; iter++) {
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a; // keep the root between b and c
            fc = fa;
            e = d = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2 * EPS * std::fabs(b) + 0.5 * xacc;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0) {
            *root = b;
            return root_status::ok;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double p, q, r;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                q = fa / fc;
                r = fb / fc;
                p = s * (2 * xm * q * (q - r) - (b - a) * (r - 1));
                q = (q - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            p = std::fabs(p);
            const double min1 = 3 * xm * q - std::fabs(tol1 * q);
            const double min2 = std::fabs(e * q);
            if (2 * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm > 0 ? tol1 : -tol1);
        fb = func(b, ctx);
        if (std::isnan(fb))
            return root_status::bad_value;
    }
    return root_status::too_many;
}

// Golden-section search for the largest value: the bracket shrinks by the
// golden ratio per step, keeping the better inner point.
root_status golden_max_c(root_func func, void* ctx, double x1, double x2, double xacc, double* xmax,
                         double* fmax)
{
    constexpr double g = 0.6180339887498949; // (sqrt 5 - 1) / 2
    double a = x1, b = x2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = func(c, ctx), fd = func(d, ctx);
    for (int iter = 0; std::fabs(b - a) > xacc; iter++) {
        if (std::isnan(fc) || std::isnan(fd))
            return root_status::bad_value;
        if (iter == 4 * MAXIT)
            return root_status::too_many;
        if (fc >= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = func(c, ctx);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = func(d, ctx);
        }
    }
    // The ends may hold the largest value when the function rises to them.
    const double fa = func(a, ctx), fb = func(b, ctx);
    double xbest = c, fbest = fc;
    const double xs[3] = {d, a, b}, fs[3] = {fd, fa, fb};
    for (int k = 0; k < 3; k++)
        if (fs[k] > fbest) {
            fbest = fs[k];
            xbest = xs[k];
        }
    if (std::isnan(fbest))
        return root_status::bad_value;
    *xmax = xbest;
    *fmax = fbest;
    return root_status::ok;
}

// The message a failed search of `who` ends the program with.
const char* root_message(root_status st, const char* who)
{
    const bool bis = who[1] == 'T' && who[2] == 'B'; // "RTBIS"
    if (bis && st == root_status::not_bracketed)
        return "Root must be bracketed for bisection in RTBIS";
    return bis ? "Maximum number of iterations exceeded in RTBIS\n"
               : "Maximum number of iterations exceeded in RTSEC\n";
}

// --- the program's forms ---

// seek, ending the program when the two members cannot meet.
int seeker(int clock, double xl, double yl, double l, double xr, double yr, double r, double* xseek,
           double* yseek)
{
    if (!seek(clock, xl, yl, l, xr, yr, r, xseek, yseek))
        fatal_quit(SEEKER_MESSAGE);
    return 0;
}

// A plain function of one variable, called through the core's context pointer.
struct plain_func {
    double (*f)(double);
};
static double call_plain(double v, void* ctx)
{
    return static_cast<plain_func*>(ctx)->f(v);
}

// A core root finder on a plain function; a failure ends the program with the
// message of `who`.
static double plain_root(root_status (*core)(root_func, void*, double, double, double, double*),
                         const char* who, double (*func)(double), double x1, double x2, double xacc)
{
    plain_func pf{func};
    double root = 0;
    root_status st = core(call_plain, &pf, x1, x2, xacc, &root);
    if (st != root_status::ok)
        fatal_quit(root_message(st, who));
    return root;
}

// Root of func bracketed by x1 and x2, by halving the bracket.
double rtbis(double (*func)(double), double x1, double x2, double xacc)
{
    return plain_root(rtbis_c, "RTBIS", func, x1, x2, xacc);
}

// Root of func by the secant method from x1 and x2; func is last called at the root returned.
double rtsec(double (*func)(double), double x1, double x2, double xacc)
{
    return plain_root(rtsec_c, "RTSEC", func, x1, x2, xacc);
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
