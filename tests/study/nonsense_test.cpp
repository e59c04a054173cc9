// Gears that make no sense, handed to the study core directly (the report
// tool refuses them first): no row the notch study calls solved holds a value
// that is not a finite number, and a fault's words never read "-0".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "study/notch.h"

namespace
{

struct nonsense_case {
    const char* what;
    void (*spoil)(locodata&);
};

// Every number of a solved row, or the failure the row says it is.
void expect_finite_or_failed(const notch_result& res, const char* what)
{
    if (!res.solved) {
        EXPECT_STRNE(res.status, "ok") << what;
        return;
    }
    EXPECT_TRUE(std::isfinite(res.maxdie) && std::isfinite(res.die_slip)) << what;
    for (const end_events& e : res.end) {
        EXPECT_TRUE(std::isfinite(e.lead) && std::isfinite(e.port)) << what << " at " << res.w;
        for (const valve_event* ev : {&e.admission, &e.cutoff, &e.release, &e.compression}) {
            if (ev->found) {
                EXPECT_TRUE(std::isfinite(ev->deg) && std::isfinite(ev->pct))
                    << what << " at " << res.w << ": " << ev->deg << " deg, " << ev->pct << " %";
            }
        }
    }
}

TEST(StudyNonsenseGear, NoSolvedRowHoldsANumberThatIsNot)
{
    const std::vector<nonsense_case> cases = {
        {"no crank", [](locodata& r) { r.ab = 0; }},
        {"a crank of -0", [](locodata& r) { r.ab = -0.0; }},
        {"a negative rod", [](locodata& r) { r.db = -2200; }},
        {"no port", [](locodata& r) { r.pw = 0; }},
        {"valve kind 0", [](locodata& r) { r.piston = 0; }},
        {"valve kind 2", [](locodata& r) { r.piston = 2; }},
    };
    int failed_rows = 0;
    for (const nonsense_case& c : cases) {
        locodata rec = builtin_loco();
        c.spoil(rec);
        auto sg = std::make_unique<study_gear>();
        auto rev = std::make_unique<revolution>();
        if (!study_open(*sg, rec, 1))
            continue; // refused as a value: nothing to show
        for (double w : {-20.0, 0.0, 20.0}) {
            notch_result res;
            notch_at(*sg, w, 0, *rev, res);
            expect_finite_or_failed(res, c.what);
            if (!res.solved && std::strstr(res.status, "not a finite number"))
                failed_rows++;
        }
    }
    // The crank of no length solves every position and divides by it: those
    // rows are the ones this guards.
    EXPECT_GT(failed_rows, 0);
}

TEST(StudyNonsenseGear, AFaultAtCrankAngleMinusZeroReadsZero)
{
    gear_fault f{};
    std::snprintf(f.reason, sizeof f.reason, "The gear cannot be assembled");
    f.failed = f.solving = true;
    f.crank = -0.0;
    char out[STATUS_LEN];
    study_fault_text(f, out, sizeof out);
    EXPECT_STREQ(out, "The gear cannot be assembled at crank angle 0");
}

} // namespace
