// Member lengths of a solved position, shared by the program's solver and the
// study core's tests.
#include "tests/support/members.h"

#include <gtest/gtest.h>

#include <cmath>

// The change of each variant is applied to the default record; the first leaves it as it is, the
// second sets piston to 1 and the third sets dd1 to 60.
const loco_variant LOCO_VARIANTS[3] = {
    {"default, slide valves", [](locodata&) {}},
    {"piston valves", [](locodata& r) { r.piston = 1; }},
    {"crosshead arm offset", [](locodata& r) { r.dd1 = 60; }},
};

static double dist(double xa, double ya, double xb, double yb)
{
    return std::hypot(xa - xb, ya - yb);
}

void expect_members(const locodata& r, const gear_frame& f, const gear_points& q, double xg,
                    double member_tol, double die_tol, const std::string& where)
{
    // Lever length from g to s: es when piston is 0, es minus eg when piston is 1 (es 100, eg 20
    // gives 80); it may come out negative, hence fabs below.
    const double lgs = r.es - r.piston * r.eg;
    // Each entry pairs a distance measured between solved points with the record's length; eg, qt
    // and em minus eh may be signed, so their absolute values are wanted.
    const struct {
        const char* member;
        double got, want;
    } members[] = {
        {"crank ab", dist(q.xb, q.yb, r.db, 0), r.ab},
        {"connecting rod db", dist(q.xb, q.yb, q.xd, 0), r.db},
        {"return crank ao", dist(q.xo, q.yo, r.db, 0), r.ao},
        {"eccentric rod ro", dist(q.xr, q.yr, q.xo, q.yo), r.ro},
        {"link tail pr", dist(q.xr, q.yr, f.xp, f.yp), r.pr},
        {"slot centre zr", dist(q.xz, q.yz, q.xr, q.yr), f.zr},
        {"slot radius zp", dist(q.xz, q.yz, f.xp, f.yp), r.eh},
        {"union link cs", dist(q.xs, q.ys, q.xc, -r.d1c), r.cs},
        {"lever g to s", dist(xg, r.yg, q.xs, q.ys), std::fabs(lgs)},
        {"lever es", dist(q.xe, q.ye, q.xs, q.ys), r.es},
        {"lever eg", dist(q.xe, q.ye, xg, r.yg), std::fabs(r.eg)},
        {"radius rod em", dist(q.xe, q.ye, q.xm, q.ym), r.em},
        {"radius rod eh", dist(q.xe, q.ye, q.xh, q.yh), r.eh},
        {"radius rod hm", dist(q.xh, q.yh, q.xm, q.ym), std::fabs(r.em - r.eh)},
        {"lifting link tm", dist(q.xm, q.ym, q.xt, q.yt), r.tm},
        {"lifting arm qt", dist(q.xt, q.yt, f.xq, f.yq), std::fabs(r.qt)},
        {"union-link pin height", q.xc - q.xd, r.dd1},
    };
    // EXPECT rather than ASSERT, so every wrong member of one position is reported, each named
    // with where.
    for (const auto& m : members)
        EXPECT_NEAR(m.got, m.want, member_tol) << m.member << " " << where;
    // The die must lie on the slot's arc, at radius eh from the slot centre, checked to its own
    // tolerance.
    EXPECT_NEAR(dist(q.xh, q.yh, q.xz, q.yz), r.eh, die_tol) << "die on the slot " << where;
}
