// The equalise options as given, turned into the study's: the defaults are the
// report's, bounds replace eq_vary's for the dimensions they name, and every
// value that cannot be used is refused in words that name its option.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/equalise_request.h"

namespace
{

// An empty request must give the same vary, lower and upper as calling eq_vary on es, cs, d1c and
// tm in turn, so the default bounds are checked against eq_vary itself rather than against numbers
// written here.
TEST(StudyEqualiseRequest, DefaultsAreFourDimensionsFiveTargetsAndTheLeadsWeights)
{
    const locodata rec = builtin_loco();
    eq_options o;
    std::string why;
    ASSERT_TRUE(eq_request_options(eq_request{}, rec, &o, &why)) << why;
    eq_options expected{};
    // The order matters: vary, lower and upper are compared element by element, so the same four
    // names in another order would fail.
    for (const char* name : {"es", "cs", "d1c", "tm"})
        eq_vary(expected, rec, dimension_index(name));
    EXPECT_EQ(o.vary, expected.vary);
    EXPECT_EQ(o.lower, expected.lower);
    EXPECT_EQ(o.upper, expected.upper);
    EXPECT_EQ(o.targets, (std::vector<double>{15, 25, 40, 60, 75}));
    EXPECT_EQ(o.lead_weight, 1);
    EXPECT_EQ(o.lead_spread_weight, 50);
    EXPECT_FALSE(o.hold_lead);
    EXPECT_DOUBLE_EQ(o.lead_tolerance, 1e-3 * 2 * rec.ab) << "0.1 % of the stroke";
    // An infinite max_arm puts no bound on the lift-arm angle, and a null cancel means no flag is
    // watched.
    EXPECT_EQ(o.max_arm, INFINITY);
    EXPECT_EQ(o.max_evals, 400);
    EXPECT_EQ(o.exlap, 0);
    EXPECT_EQ(o.criterion, 1);
    EXPECT_EQ(o.cancel, nullptr);
}

// Only the dimension a bound names changes; the order is --vary's.
TEST(StudyEqualiseRequest, BoundsReplaceTheDefaultsOfTheDimensionsTheyName)
{
    const locodata rec = builtin_loco();
    eq_request rq;
    // Vary order sets the positions: tm is index 0 and es index 1, whatever order the bounds are
    // given in.
    rq.vary = {"tm", "es"};
    // Only es is bounded, so tm keeps eq_vary's default of 5 % either side of its value.
    rq.bounds = {"es=760:790.5"};
    rq.hold_lead = true;
    rq.lead_tolerance = 0.25;
    eq_options o;
    std::string why;
    ASSERT_TRUE(eq_request_options(rq, rec, &o, &why)) << why;
    ASSERT_EQ(o.vary, (std::vector<int>{dimension_index("tm"), dimension_index("es")}));
    // Exact equality holds because the same product of rec.tm and 0.95 or 1.05 is expected on both
    // sides.
    EXPECT_EQ(o.lower[0], rec.tm * 0.95);
    EXPECT_EQ(o.upper[0], rec.tm * 1.05);
    EXPECT_EQ(o.lower[1], 760);
    EXPECT_EQ(o.upper[1], 790.5);
    // The tolerance is taken as given only because hold_lead is set; without it the request is
    // refused.
    EXPECT_EQ(o.lead_tolerance, 0.25);
}

// `what` names the case in the trace, `change` turns a default request into the faulty one, and
// `why` is the whole reason expected word for word.
struct refused_case {
    const char* what;
    void (*change)(eq_request&);
    const char* why;
};

// The built-in loco has es = 775 and dd1 = 0.
const refused_case REFUSED[] = {
    {"no names", [](eq_request& r) { r.vary.clear(); }, "--vary names no dimension"},
    {"unknown name",
     [](eq_request& r) {
         // es is valid, so the refusal can only come from 'zz'.
         r.vary = {"es", "zz"};
     },
     "--vary: no dimension named 'zz'"},
    {"name twice",
     [](eq_request& r) {
         r.vary = {"es", "tm", "es"};
     },
     "--vary names es twice"},
    {"bound without =", [](eq_request& r) { r.bounds = {"es"}; },
     "--bounds takes NAME=LOW:HIGH, not 'es'"},
    {"bound not numbers", [](eq_request& r) { r.bounds = {"es=a:800"}; },
     "--bounds: 'es=a:800' does not hold two finite numbers"},
    {"bound not varied", [](eq_request& r) { r.bounds = {"yg=1:400"}; },
     "--bounds: yg is not among the --vary dimensions"},
    {"bound twice",
     [](eq_request& r) {
         // Each bound would be accepted alone; only the repeat of es is refused.
         r.bounds = {"es=700:800", "es=760:790"};
     },
     "--bounds gives es twice"},
    {"bound no room", [](eq_request& r) { r.bounds = {"es=800:700"}; },
     "--bounds: es=800:700 leaves es no room: LOW must be below HIGH"},
    {"start outside", [](eq_request& r) { r.bounds = {"es=1:2"}; },
     "--bounds: es = 775.000000 lies outside 1:2; the start must be a candidate"},
    {"zero value", [](eq_request& r) { r.vary = {"dd1"}; },
     "--bounds needed for dd1: its value is 0, so ±5 % leaves it no room"},
    {"target 0",
     [](eq_request& r) {
         // The valid 25 comes first, so the 0 shows that each target is checked, not just the
         // first.
         r.targets = {25, 0};
     },
     "--targets takes values above 0 and below 100"},
    {"target 100", [](eq_request& r) { r.targets = {100}; },
     "--targets takes values above 0 and below 100"},
    {"no targets", [](eq_request& r) { r.targets.clear(); }, "--targets takes 1 to 20 cut-offs"},
    {"21 targets", [](eq_request& r) { r.targets.assign(21, 30); },
     "--targets takes 1 to 20 cut-offs"},
    {"negative lead weight", [](eq_request& r) { r.lead_weight = -1; },
     "--lead-weight must be 0 or more"},
    {"negative spread weight", [](eq_request& r) { r.lead_spread_weight = -0.5; },
     "--lead-spread-weight must be 0 or more"},
    {"tolerance unheld", [](eq_request& r) { r.lead_tolerance = 0.1; },
     "--lead-tolerance needs --hold-lead"},
    {"negative tolerance",
     [](eq_request& r) {
         // hold_lead is set so that the refusal is for the negative value, not for the missing
         // --hold-lead.
         r.hold_lead = true;
         r.lead_tolerance = -0.1;
     },
     "--lead-tolerance must be 0 or more"},
    {"max arm 0", [](eq_request& r) { r.max_arm = 0; }, "--max-arm must be more than 0"},
    {"two evaluations", [](eq_request& r) { r.max_evals = 2; },
     "--max-evals must be from 3 to 100000"},
    {"criterion 3", [](eq_request& r) { r.criterion = 3; }, "--ro-criterion must be 1 or 2"},
};

// Each case starts from a default request, applies one change, and must be refused with exactly
// its reason while the options it was handed stay as they were.
TEST(StudyEqualiseRequest, WhatCannotBeUsedIsRefusedInWordsAndLeavesTheOptions)
{
    const locodata rec = builtin_loco();
    for (const refused_case& c : REFUSED) {
        SCOPED_TRACE(c.what);
        eq_request rq;
        c.change(rq);
        eq_options o{};
        o.max_evals = -7; // a mark: a refusal writes nothing
        std::string why;
        EXPECT_FALSE(eq_request_options(rq, rec, &o, &why));
        // The whole message is compared, so any rewording of a reason shows up here.
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(o.max_evals, -7);
    }
}

} // namespace
