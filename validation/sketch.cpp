// The sketch's tables, the constraint solver's call, and the Newton polish on
// the same constraint equations.
#include "validation/sketch.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

// --- constants ---

static constexpr int POLISH_STEPS = 4;       // Newton steps after the solver at most
static constexpr int NEWTON_STEPS = 20;      // Newton steps of a solve of our own at most
static constexpr double POLISH_DONE = 1e-12; // residual below which Newton stops (length)
static constexpr double STEP_REL = 1e-7;     // finite-difference step per unit of a coordinate
static constexpr int HALVINGS = 6;           // of a Newton step that does not help

// --- internal declarations ---

static int param_index(Slvs_hParam h);
static const Slvs_Entity& entity_of(const sketch& sk, Slvs_hEntity h);
static vpt point_of(const sketch& sk, Slvs_hEntity h);
static double residual_of(const sketch& sk, const Slvs_Constraint& c);
static void newton(sketch& sk, int steps);
static bool gauss_solve(std::vector<double>& a, std::vector<double>& b, int n);

// --- public routines ---

// The origin, the normal (the identity rotation) and the workplane on them.
void sketch_init(sketch& sk)
{
    sk = sketch{};
    const Slvs_hParam p0 = static_cast<Slvs_hParam>(sk.param.size() + 1);
    for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0})
        sk.param.push_back(Slvs_MakeParam(static_cast<Slvs_hParam>(sk.param.size() + 1), FIXED, v));
    const Slvs_hEntity origin = static_cast<Slvs_hEntity>(sk.entity.size() + 1);
    sk.entity.push_back(Slvs_MakePoint3d(origin, FIXED, p0, p0 + 1, p0 + 2));
    const Slvs_hEntity normal = origin + 1;
    sk.entity.push_back(Slvs_MakeNormal3d(normal, FIXED, p0 + 3, p0 + 4, p0 + 5, p0 + 6));
    sk.plane = normal + 1;
    sk.entity.push_back(Slvs_MakeWorkplane(sk.plane, FIXED, origin, normal));
}

Slvs_hEntity sketch_point(sketch& sk, Slvs_hGroup group, vpt at)
{
    const Slvs_hParam u = static_cast<Slvs_hParam>(sk.param.size() + 1);
    sk.param.push_back(Slvs_MakeParam(u, group, at.x));
    sk.param.push_back(Slvs_MakeParam(u + 1, group, at.y));
    const Slvs_hEntity h = static_cast<Slvs_hEntity>(sk.entity.size() + 1);
    sk.entity.push_back(Slvs_MakePoint2d(h, group, sk.plane, u, u + 1));
    return h;
}

Slvs_hEntity sketch_line(sketch& sk, Slvs_hGroup group, Slvs_hEntity a, Slvs_hEntity b)
{
    const Slvs_hEntity h = static_cast<Slvs_hEntity>(sk.entity.size() + 1);
    sk.entity.push_back(Slvs_MakeLineSegment(h, group, sk.plane, a, b));
    return h;
}

// The radius is a distance entity whose parameter is a constant.
Slvs_hEntity sketch_circle(sketch& sk, Slvs_hEntity centre, double radius)
{
    const Slvs_hParam pr = static_cast<Slvs_hParam>(sk.param.size() + 1);
    sk.param.push_back(Slvs_MakeParam(pr, FIXED, radius));
    const Slvs_hEntity normal = static_cast<Slvs_hEntity>(sk.entity.size() + 1);
    sk.entity.push_back(Slvs_MakeNormal2d(normal, FIXED, sk.plane));
    const Slvs_hEntity dist = normal + 1;
    sk.entity.push_back(Slvs_MakeDistance(dist, FIXED, sk.plane, pr));
    const Slvs_hEntity circle = dist + 1;
    sk.entity.push_back(Slvs_MakeCircle(circle, MOVING, sk.plane, centre, normal, dist));
    return circle;
}

void sketch_constrain(sketch& sk, int type, double value, Slvs_hEntity pa, Slvs_hEntity pb,
                      Slvs_hEntity ea, Slvs_hEntity eb)
{
    const Slvs_hConstraint h = static_cast<Slvs_hConstraint>(sk.con.size() + 1);
    sk.con.push_back(Slvs_MakeConstraint(h, MOVING, type, sk.plane, value, pa, pb, ea, eb));
}

vpt sketch_at(const sketch& sk, Slvs_hEntity point)
{
    return point_of(sk, point);
}

void sketch_place(sketch& sk, Slvs_hEntity point, vpt at)
{
    const Slvs_Entity& e = entity_of(sk, point);
    sk.param[param_index(e.param[0])].val = at.x;
    sk.param[param_index(e.param[1])].val = at.y;
}

// The solver's verdict first: a position it cannot find is not rescued by
// our polish, which only takes a found answer further.
sketch_outcome sketch_solve(sketch& sk, double tol)
{
    sk.solver_runs++;
    sk.failed.assign(sk.con.size(), 0);
    Slvs_System sys;
    std::memset(&sys, 0, sizeof sys);
    sys.param = sk.param.data();
    sys.params = static_cast<int>(sk.param.size());
    sys.entity = sk.entity.data();
    sys.entities = static_cast<int>(sk.entity.size());
    sys.constraint = sk.con.data();
    sys.constraints = static_cast<int>(sk.con.size());
    sys.failed = sk.failed.data();
    sys.faileds = static_cast<int>(sk.failed.size());
    sys.calculateFaileds = 0;
    Slvs_Solve(&sys, MOVING);

    sketch_outcome out{};
    out.result = sys.result;
    out.raw = sketch_residual(sk);
    if (sys.result != SLVS_RESULT_OKAY) {
        out.polished = out.raw;
        return out;
    }
    newton(sk, POLISH_STEPS);
    out.polished = sketch_residual(sk);
    out.ok = out.polished <= tol;
    return out;
}

sketch_outcome sketch_newton(sketch& sk, double tol)
{
    sk.newton_runs++;
    sketch_outcome out{};
    out.result = SLVS_RESULT_OKAY;
    newton(sk, NEWTON_STEPS);
    out.raw = out.polished = sketch_residual(sk);
    out.ok = out.polished <= tol;
    return out;
}

double sketch_residual(const sketch& sk)
{
    double worst = 0;
    for (const Slvs_Constraint& c : sk.con)
        worst = std::fmax(worst, std::fabs(residual_of(sk, c)));
    return worst;
}

// --- internal routines ---

static int param_index(Slvs_hParam h)
{
    return static_cast<int>(h) - 1;
}

static const Slvs_Entity& entity_of(const sketch& sk, Slvs_hEntity h)
{
    assert(h >= 1 && h <= sk.entity.size() && "an entity of this sketch");
    return sk.entity[h - 1];
}

static vpt point_of(const sketch& sk, Slvs_hEntity h)
{
    const Slvs_Entity& e = entity_of(sk, h);
    assert(e.type == SLVS_E_POINT_IN_2D);
    return {sk.param[param_index(e.param[0])].val, sk.param[param_index(e.param[1])].val};
}

// Each kind of constraint this program uses, as an equation that is zero when
// it holds, in length units.
static double residual_of(const sketch& sk, const Slvs_Constraint& c)
{
    switch (c.type) {
    case SLVS_C_PT_PT_DISTANCE: {
        // |A - B| = value
        const vpt a = point_of(sk, c.ptA), b = point_of(sk, c.ptB);
        return std::hypot(a.x - b.x, a.y - b.y) - c.valA;
    }
    case SLVS_C_HORIZONTAL: {
        // the line's two ends at one height
        const Slvs_Entity& l = entity_of(sk, c.entityA);
        return point_of(sk, l.point[0]).y - point_of(sk, l.point[1]).y;
    }
    case SLVS_C_PROJ_PT_DISTANCE: {
        // (B - A) . u = value, u along the line from its second end to its
        // first, as the solver takes a line's direction
        const vpt a = point_of(sk, c.ptA), b = point_of(sk, c.ptB);
        const Slvs_Entity& l = entity_of(sk, c.entityA);
        const vpt l0 = point_of(sk, l.point[0]), l1 = point_of(sk, l.point[1]);
        const double ux = l0.x - l1.x, uy = l0.y - l1.y, n = std::hypot(ux, uy);
        return ((b.x - a.x) * ux + (b.y - a.y) * uy) / n - c.valA;
    }
    case SLVS_C_PT_ON_LINE: {
        // (L1 - L0) x (P - L0) / |L1 - L0| = 0
        const vpt p = point_of(sk, c.ptA);
        const Slvs_Entity& l = entity_of(sk, c.entityA);
        const vpt l0 = point_of(sk, l.point[0]), l1 = point_of(sk, l.point[1]);
        const double ux = l1.x - l0.x, uy = l1.y - l0.y;
        return (ux * (p.y - l0.y) - uy * (p.x - l0.x)) / std::hypot(ux, uy);
    }
    case SLVS_C_PT_ON_CIRCLE: {
        // |P - Z| = radius
        const vpt p = point_of(sk, c.ptA);
        const Slvs_Entity& circle = entity_of(sk, c.entityA);
        const vpt z = point_of(sk, circle.point[0]);
        const double radius = sk.param[param_index(entity_of(sk, circle.distance).param[0])].val;
        return std::hypot(p.x - z.x, p.y - z.y) - radius;
    }
    default:
        assert(false && "a kind of constraint this sketch does not use");
        return NAN;
    }
}

// Newton's method on the constraint equations with a finite-difference
// Jacobian: from the solver's answer one step reaches rounding level. A step
// that does not lower the largest residual is halved, up to a few times.
static void newton(sketch& sk, int steps)
{
    std::vector<int> unknown;
    for (int i = 0; i < static_cast<int>(sk.param.size()); i++)
        if (sk.param[i].group == MOVING)
            unknown.push_back(i);
    const int n = static_cast<int>(unknown.size());
    assert(n == static_cast<int>(sk.con.size()) && "as many equations as unknowns");
    std::vector<double> f(n), dx(n), saved(n), jac(static_cast<std::size_t>(n) * n);
    double worst = 0;
    for (int i = 0; i < n; i++) {
        f[i] = residual_of(sk, sk.con[i]);
        worst = std::fmax(worst, std::fabs(f[i]));
    }
    for (int step = 0; step < steps && worst >= POLISH_DONE; step++) {
        for (int j = 0; j < n; j++) {
            double& v = sk.param[unknown[j]].val;
            const double keep = v, h = STEP_REL * (1 + std::fabs(v));
            v = keep + h;
            for (int i = 0; i < n; i++)
                jac[static_cast<std::size_t>(i) * n + j] = (residual_of(sk, sk.con[i]) - f[i]) / h;
            v = keep;
            saved[j] = keep;
        }
        dx = f;
        if (!gauss_solve(jac, dx, n))
            return;
        double scale = 1, now = INFINITY;
        for (int tries = 0; tries < HALVINGS && !(now < worst); tries++, scale /= 2) {
            for (int j = 0; j < n; j++)
                sk.param[unknown[j]].val = saved[j] - scale * dx[j];
            now = 0;
            for (int i = 0; i < n; i++) {
                f[i] = residual_of(sk, sk.con[i]);
                now = std::fmax(now, std::fabs(f[i]));
            }
        }
        if (!(now < worst)) {
            for (int j = 0; j < n; j++)
                sk.param[unknown[j]].val = saved[j];
            return;
        }
        worst = now;
    }
}

// a x = b for the n x n matrix a (row-major) by elimination with partial
// pivoting; the answer replaces b. False when a is singular.
static bool gauss_solve(std::vector<double>& a, std::vector<double>& b, int n)
{
    auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) * n + j]; };
    for (int k = 0; k < n; k++) {
        int piv = k;
        for (int i = k + 1; i < n; i++)
            if (std::fabs(at(i, k)) > std::fabs(at(piv, k)))
                piv = i;
        if (at(piv, k) == 0)
            return false;
        if (piv != k) {
            for (int j = 0; j < n; j++)
                std::swap(at(k, j), at(piv, j));
            std::swap(b[k], b[piv]);
        }
        for (int i = k + 1; i < n; i++) {
            const double m = at(i, k) / at(k, k);
            if (m == 0)
                continue;
            for (int j = k; j < n; j++)
                at(i, j) -= m * at(k, j);
            b[i] -= m * b[k];
        }
    }
    for (int k = n - 1; k >= 0; k--) {
        double s = b[k];
        for (int j = k + 1; j < n; j++)
            s -= at(k, j) * b[j];
        b[k] = s / at(k, k);
    }
    return true;
}
