// The check of a loco record before any study: which records describe a gear
// at all, and the words that name the field of one that does not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/loco_check.h"
#include "model/record.h"

namespace
{

// One row of the table: a label for failure messages, a change applied to a fresh copy of the
// built-in loco, and the exact reason loco_fault is expected to give for it.
struct check_case {
    const char* what;
    // The table's lambdas capture nothing, so each converts to this plain function pointer; each
    // one changes only the fields its case is about.
    void (*spoil)(locodata&);
    const char* fault; // the whole reason; empty: the record passes
};

TEST(ModelLocoCheck, NamesTheFieldOfEachNonsenseGear)
{
    // Declared constexpr so the capture-less lambdas below can read them without capturing them.
    constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF_VALUE = std::numeric_limits<double>::infinity();
    // The passing rows show what the check leaves alone: piston valves, ro of 0, a negative qt and
    // es shorter than ab. The failing rows fix the exact wording, with the field, the limit and
    // the value. A crank of -0.0 prints as 0, and a rod of 320 against a crank of 320 fails, so
    // equal lengths are refused. The 2e6 crank row also sets db to 1e7, so the rod stays longer
    // and the expected reason is the size limit alone. For eg and pk, 64000 is the largest value
    // allowed.
    const std::vector<check_case> cases = {
        {"the built-in loco", [](locodata&) {}, ""},
        {"piston valves", [](locodata& r) { r.piston = 1; }, ""},
        {"ro to be computed", [](locodata& r) { r.ro = 0; }, ""},
        {"a negative lifting arm", [](locodata& r) { r.qt = -400; }, ""},
        {"no crank", [](locodata& r) { r.ab = 0; }, "ab must be more than 0, not 0"},
        {"a crank of -0", [](locodata& r) { r.ab = -0.0; }, "ab must be more than 0, not 0"},
        {"a negative rod", [](locodata& r) { r.db = -2200; }, "db must be more than 0, not -2200"},
        {"a rod shorter than the crank", [](locodata& r) { r.db = 320; },
         "db (the connecting rod) must be longer than ab (the crank), not 320 against 320"},
        {"a lever shorter than the crank: the gear setting's own fault",
         [](locodata& r) { r.es = 300; }, ""},
        {"no port", [](locodata& r) { r.pw = 0; }, "pw must be more than 0, not 0"},
        {"no radius rod", [](locodata& r) { r.eh = -1; }, "eh must be more than 0, not -1"},
        {"no lifting link", [](locodata& r) { r.tm = 0; }, "tm must be more than 0, not 0"},
        {"no union link", [](locodata& r) { r.cs = 0; }, "cs must be more than 0, not 0"},
        {"no lifting arm", [](locodata& r) { r.qt = 0; }, "qt (the lifting arm) must not be 0"},
        {"a negative eccentric rod", [](locodata& r) { r.ro = -5; },
         "ro must be 0 (computed) or more than 0, not -5"},
        {"valve kind 0", [](locodata& r) { r.piston = 0; },
         "piston (the valve kind) must be 1 (piston valves) or -1 (slide valves), not 0"},
        {"valve kind 2", [](locodata& r) { r.piston = 2; },
         "piston (the valve kind) must be 1 (piston valves) or -1 (slide valves), not 2"},
        {"valve kind -2", [](locodata& r) { r.piston = -2; },
         "piston (the valve kind) must be 1 (piston valves) or -1 (slide valves), not -2"},
        {"a NaN", [](locodata& r) { r.lap = NAN_VALUE; }, "lap must be a finite number, not nan"},
        {"an infinite crank", [](locodata& r) { r.ab = INF_VALUE; },
         "ab must be a finite number, not inf"},
        {"a crank past all use", [](locodata& r) { r.ab = 2e6, r.db = 1e7; },
         "ab must be at most 1000000, not 2000000"},
        {"a lever a hundred strokes and more", [](locodata& r) { r.eg = 64001; },
         "eg must be within 100 strokes (64000) of 0, not 64001"},
        {"a trunnion far behind", [](locodata& r) { r.pk = -64001; },
         "pk must be within 100 strokes (64000) of 0, not -64001"},
    };
    for (const check_case& c : cases) {
        // Each case starts from its own builtin_loco, so one spoilt field never carries into the
        // next case.
        locodata r = builtin_loco();
        c.spoil(r);
        EXPECT_EQ(loco_fault(r), c.fault) << c.what;
    }
}

} // namespace
