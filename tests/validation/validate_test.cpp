// The validation: the constraint-solved gear keeps every member of the record,
// the comparison with the notch study passes on the same record, and a
// difference planted on one side only is caught.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/angles.h"
#include "model/loco.h"
#include "model/record.h"
#include "validation/compare.h"
#include "validation/cycle.h"
#include "validation/linkage.h"

namespace
{

constexpr double MEMBER_TOL = 1e-9; // length units: every member of a solved position
constexpr double SPREAD = 0.03;     // of each dimension in the perturbed locos

double dist(vpt a, vpt b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The default loco and two variants that take other paths through the gear.
struct variant {
    const char* what;
    void (*change)(locodata&);
};
const variant VARIANTS[] = {
    {"default, slide valves", [](locodata&) {}},
    {"piston valves", [](locodata& r) { r.piston = 1; }},
    {"crosshead arm offset", [](locodata& r) { r.dd1 = 60; }},
};

// Each member and guide of the record, measured on the solved points alone.
TEST(ValidationLinkage, EveryPositionKeepsEveryMember)
{
    for (const variant& v : VARIANTS) {
        locodata r = builtin_loco();
        v.change(r);
        auto L = std::make_unique<vlinkage>();
        std::string why;
        ASSERT_TRUE(vl_open(*L, r, &why)) << v.what << ": " << why;
        auto cy = std::make_unique<vcycle>();
        for (double w : {25.0, -20.0}) {
            ASSERT_TRUE(vc_revolution(*L, w, *cy, &why)) << v.what << " " << w << ": " << why;
            const vpt a = {r.db, 0}, p = {r.db - r.pk, r.ka};
            const double an = radians(w + L->set.wmid);
            const vpt t = {r.db - r.qf - r.qt * std::cos(an),
                           r.fa - std::fabs(r.qt) * std::sin(an)};
            for (int k : {0, 37, 90, 200, 359}) {
                const vpt* q = cy->pose[k].at;
                const double crank = radians(w < 0 ? -k : k);
                const double cr = crank - radians(L->set.b);
                const vpt b = {r.db - r.ab * std::cos(crank), -r.ab * std::sin(crank)};
                const vpt o = {r.db - r.ao * std::cos(cr), -r.ao * std::sin(cr)};
                const struct {
                    const char* member;
                    double got, want;
                } members[] = {
                    {"connecting rod", dist(b, q[PD]), r.db},
                    {"crosshead on the line of stroke", q[PD].y, 0},
                    {"crosshead arm dd1", q[PC].x - q[PD].x, r.dd1},
                    {"crosshead arm d1c", q[PD].y - q[PC].y, r.d1c},
                    {"union link", dist(q[PC], q[PS]), r.cs},
                    {"lever e-s", dist(q[PE], q[PS]), r.es},
                    {"lever e-g", dist(q[PE], q[PG]), r.eg},
                    {"lever g-s", dist(q[PG], q[PS]), r.es - r.piston * r.eg},
                    {"spindle on its line", q[PG].y, r.yg},
                    {"radius rod e-m", dist(q[PE], q[PM]), r.em},
                    {"radius rod e-h", dist(q[PE], q[PH]), r.eh},
                    {"radius rod m-h", dist(q[PM], q[PH]), r.eh - r.em},
                    {"lifting link", dist(t, q[PM]), r.tm},
                    {"die on the slot", dist(q[PZ], q[PH]), r.eh},
                    {"link tail", dist(p, q[PR]), r.pr},
                    {"eccentric rod", dist(o, q[PR]), r.ro},
                    {"slot centre to tail", dist(q[PZ], q[PR]), L->set.zr},
                    {"slot through the trunnion", dist(q[PZ], p), r.eh},
                    {"crank pin", dist(a, b), r.ab},
                };
                for (const auto& m : members)
                    EXPECT_NEAR(m.got, m.want, MEMBER_TOL)
                        << v.what << ", w " << w << ", theta " << k << ": " << m.member;
            }
        }
        EXPECT_LE(L->worst_agree, AGREE_TOL) << v.what;
        EXPECT_GT(L->sk.solver_runs, 0) << v.what;
    }
}

// The same record on both sides: every column compared and within tolerance,
// and an angle beyond the backward limit fails on both.
TEST(ValidationCompare, SameRecordPassesAndFailsTogether)
{
    const locodata r = builtin_loco();
    const loco_outcome o = validate_loco("built-in", r, r, {-40, 15, 30}, 0, tolerances{});
    EXPECT_TRUE(o.pass);
    EXPECT_EQ(o.solved, 2);
    ASSERT_EQ(o.failing.size(), 1u);
    EXPECT_EQ(o.failing[0].w, -40);
    EXPECT_TRUE(o.disagreements.empty());
    for (const column_worst& c : o.worst)
        EXPECT_TRUE(c.any) << c.name << " was never compared";
    const std::string page = markdown_report({o}, tolerances{}, "walschaerts-validate", 0);
    EXPECT_NE(page.find("**Pass**"), std::string::npos);
    EXPECT_NE(page.find("- -40: notch: "), std::string::npos) << page;
}

// A difference given to one side only, or no tolerance at all.
struct planted {
    const char* what;
    void (*mine)(locodata&);
    void (*theirs)(locodata&);
    double w;
    tolerances tol;
    const char* caught_by; // a column beyond its tolerance, or words of a disagreement
};

const planted PLANTED[] = {
    {"lap 1e-6 longer for notch",
     [](locodata&) {},
     [](locodata& r) { r.lap += 1e-6; },
     15,
     {},
     "lead"},
    {"stroke a millionth longer for the constraint solver",
     [](locodata& r) { r.ab *= 1 + 1e-6; },
     [](locodata&) {},
     15,
     {},
     "cutoff_pct"},
    {"lifting link shorter for notch",
     [](locodata&) {},
     [](locodata& r) { r.tm = 380; },
     83,
     {},
     "the constraint solver solves it, notch"},
    {"lifting link shorter for the constraint solver",
     [](locodata& r) { r.tm = 380; },
     [](locodata&) {},
     83,
     {},
     "notch solves it, the constraint solver"},
    {"no tolerance", [](locodata&) {}, [](locodata&) {}, 15, {0, 0, 0}, "cutoff_deg"},
};

TEST(ValidationCompare, PlantedDifferenceIsCaught)
{
    for (const planted& c : PLANTED) {
        locodata mine = builtin_loco(), theirs = builtin_loco();
        c.mine(mine);
        c.theirs(theirs);
        const loco_outcome o = validate_loco("planted", mine, theirs, {c.w}, 0, c.tol);
        EXPECT_FALSE(o.pass) << c.what;
        bool caught = false;
        for (const column_worst& col : o.worst)
            if (std::strcmp(col.name, c.caught_by) == 0) {
                const double tol = col.kind == column_kind::length  ? c.tol.length
                                   : col.kind == column_kind::angle ? c.tol.angle
                                                                    : c.tol.percent;
                caught = col.any && col.diff > tol;
            }
        for (const std::string& d : o.disagreements)
            caught = caught || d.find(c.caught_by) != std::string::npos;
        EXPECT_TRUE(caught) << c.what << ": not caught by " << c.caught_by;
        const std::string page = markdown_report({o}, c.tol, "walschaerts-validate", 0);
        EXPECT_NE(page.find("**FAIL**"), std::string::npos) << c.what;
    }
}

// The random locos are the same for the same seed and index, each dimension
// within the spread of the built-in one's.
TEST(ValidationRandom, PerturbationsAreRepeatableAndBounded)
{
    const locodata base = builtin_loco();
    const locodata a = perturbed_loco(1, 3, SPREAD), again = perturbed_loco(1, 3, SPREAD);
    const locodata next = perturbed_loco(1, 4, SPREAD), other = perturbed_loco(2, 3, SPREAD);
    int moved = 0;
    for (int i = 0; i < DIMENSIONS; i++) {
        const double locodata::*m = dimension_at(i).member;
        EXPECT_EQ(a.*m, again.*m) << dimension_at(i).name;
        EXPECT_LE(std::fabs(a.*m - base.*m), SPREAD * std::fabs(base.*m)) << dimension_at(i).name;
        moved += a.*m != next.*m;
        moved += a.*m != other.*m;
    }
    EXPECT_GE(moved, 2 * (DIMENSIONS - 1)); // dd1 = 0 stays 0
    EXPECT_EQ(a.piston, base.piston);
}

} // namespace
