// Equalise: a short run never worsens its objective, keeps every varied
// dimension within its bounds and the others as they were, scores the record it
// returns by the objective recomputed here, and refuses an infeasible start
// with its reason; the default bounds scale with the value.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/core.h"
#include "study/cutoff.h"
#include "study/equalise.h"

namespace
{

constexpr double SCORE_TOL = 1e-9; // objective units: the same sum taken twice
constexpr double FILE_UNIT = 1e6;  // the data file keeps six decimals

// The objective as the study states it, summed here from the cut-off points.
double objective_of(const locodata& rec, const eq_options& opt)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    EXPECT_TRUE(study_open(*sg, rec, opt.criterion));
    const int n = static_cast<int>(opt.targets.size());
    std::vector<cut_point> pts(n);
    double sum = 0, lo = INFINITY, hi = -INFINITY;
    for (int dir : {1, -1}) {
        cutoff_search(*sg, dir, opt.targets.data(), n, opt.exlap, opt.max_arm, *rev, pts.data());
        for (const cut_point& p : pts) {
            EXPECT_EQ(p.status, cut_status::ok) << p.text;
            const double dc = p.at.end[0].cutoff.pct - p.at.end[1].cutoff.pct;
            const double dl = p.at.end[0].lead - p.at.end[1].lead;
            sum += dc * dc + opt.lead_weight * dl * dl;
            for (const end_events& e : p.at.end) {
                lo = std::fmin(lo, e.lead);
                hi = std::fmax(hi, e.lead);
            }
        }
    }
    const double spread = 1000 * (hi - lo) / (2 * rec.ab); // per mille of the stroke
    return sum + opt.lead_spread_weight * spread * spread;
}

// Options for the built-in loco: es and tm varied, targets 25 and 50.
eq_options short_run(const locodata& rec)
{
    eq_options o{};
    eq_vary(o, rec, dimension_index("es"));
    eq_vary(o, rec, dimension_index("tm"));
    o.lower[0] = 760;
    o.upper[0] = 790;
    o.targets = {25, 50};
    o.lead_weight = 1;
    o.max_arm = INFINITY;
    o.max_evals = 12;
    o.criterion = 1;
    return o;
}

// The progress calls in order.
struct progress_log {
    std::vector<int> evals;
    std::vector<double> best;
};

void log_progress(void* ctx, int evals, double f, double best)
{
    auto& log = *static_cast<progress_log*>(ctx);
    log.evals.push_back(evals);
    log.best.push_back(best);
    EXPECT_LE(best, f);
}

TEST(StudyEqualise, SmallRunNeverWorsensKeepsBoundsAndScoresWhatItReturns)
{
    const locodata rec = builtin_loco();
    eq_options opt = short_run(rec);
    progress_log log;
    opt.progress = log_progress;
    opt.progress_ctx = &log;
    auto r = std::make_unique<eq_result>();
    equalise(rec, opt, *r);
    ASSERT_TRUE(r->feasible) << r->why;
    EXPECT_LE(r->f_after, r->f_before);
    EXPECT_LE(r->evals, 12);
    EXPECT_EQ(r->rows_before.size(), 4u);
    EXPECT_EQ(r->rows_after.size(), 4u);

    EXPECT_NEAR(r->f_before, objective_of(r->before, opt), SCORE_TOL);
    EXPECT_NEAR(r->f_after, objective_of(r->after, opt), SCORE_TOL);

    int changed = 0;
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        std::size_t k = 0;
        while (k < opt.vary.size() && opt.vary[k] != i)
            k++;
        if (k == opt.vary.size()) {
            EXPECT_EQ(r->after.*d.member, r->before.*d.member) << d.name << " is not varied";
            continue;
        }
        const double v = r->after.*d.member;
        EXPECT_GE(v, opt.lower[k]) << d.name;
        EXPECT_LE(v, opt.upper[k]) << d.name;
        if (v != r->before.*d.member) {
            changed++;
            EXPECT_EQ(std::round(v * FILE_UNIT) / FILE_UNIT, v) << d.name << " rounded as saved";
        }
    }
    EXPECT_GT(changed, 0) << "a run this short still moves something";

    // Progress after each evaluation of the search, its best never rising.
    ASSERT_FALSE(log.evals.empty());
    for (std::size_t i = 1; i < log.evals.size(); i++) {
        EXPECT_GT(log.evals[i], log.evals[i - 1]);
        EXPECT_LE(log.best[i], log.best[i - 1]);
    }
    EXPECT_LE(log.best.back(), r->f_before);
}

// The lead of both ends at every target point: its smallest and largest.
void lead_range(const std::vector<cut_point>& rows, double* lo, double* hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (const cut_point& p : rows)
        for (const end_events& e : p.at.end) {
            *lo = std::fmin(*lo, e.lead);
            *hi = std::fmax(*hi, e.lead);
        }
}

// Bounds far wider than the design: the first steps stay near it, so the run
// improves on the start, and the evaluations that missed count as infeasible.
TEST(StudyEqualise, WideBoundsStillImproveAndInfeasibleEvaluationsAreCounted)
{
    const locodata rec = builtin_loco();
    eq_options opt = short_run(rec);
    opt.vary.resize(1);
    opt.lower = {-1e9};
    opt.upper = {1e9};
    opt.max_evals = 25;
    auto r = std::make_unique<eq_result>();
    equalise(rec, opt, *r);
    ASSERT_TRUE(r->feasible) << r->why;
    EXPECT_LT(r->f_after, r->f_before) << "the start is not the best design near it";
    EXPECT_NE(r->after.es, r->before.es);
    EXPECT_LT(std::fabs(r->after.es - r->before.es), 0.2 * rec.es) << "a design near the start";
    EXPECT_GE(r->infeasible, 0);
    EXPECT_LT(r->infeasible, r->evals);

    // A --max-arm just above what the start needs: candidates that need more
    // are infeasible. Each scores the penalty, and each is counted.
    double need = 0;
    for (const cut_point& p : r->rows_before)
        need = std::fmax(need, std::fabs(p.at.w));
    eq_options edge = short_run(rec);
    edge.max_arm = need + 0.01;
    edge.max_evals = 20;
    struct count {
        double penalty;
        int hits;
    } seen{0, 0};
    edge.progress_ctx = &seen;
    edge.progress = [](void* ctx, int, double f, double) {
        auto& c = *static_cast<count*>(ctx);
        c.hits += f == c.penalty;
    };
    auto e = std::make_unique<eq_result>();
    equalise(rec, edge, *e); // a first run for its objective, hence the penalty
    ASSERT_TRUE(e->feasible) << e->why;
    seen.penalty = EQ_PENALTY * (1 + e->f_before);
    equalise(rec, edge, *e);
    EXPECT_GT(e->infeasible, 0) << "some candidates need more than the arm allows";
    EXPECT_EQ(e->infeasible, seen.hits);
    EXPECT_LT(e->infeasible, e->evals);
}

// The spread of lead over the targets is part of the objective: a run that
// weighs it scores what it returns by the stated sum, and narrows the spread.
TEST(StudyEqualise, LeadSpreadIsWeighedAndHeldLeadStaysWithinItsTolerance)
{
    // Wide bounds on three dimensions: the free run buys its balance by a
    // lead that differs between the notches.
    const locodata rec = builtin_loco();
    eq_options opt{};
    for (const char* name : {"es", "cs", "d1c", "tm"})
        eq_vary(opt, rec, dimension_index(name));
    opt.lower[0] = 600, opt.upper[0] = 950;
    opt.lower[2] = 300, opt.upper[2] = 450;
    opt.lower[3] = 300, opt.upper[3] = 480;
    opt.targets = {15, 25, 40, 60, 75};
    opt.lead_weight = 1;
    opt.max_arm = INFINITY;
    opt.max_evals = 80;
    opt.criterion = 1;
    opt.lead_spread_weight = 0;
    auto free_run = std::make_unique<eq_result>();
    equalise(rec, opt, *free_run);
    ASSERT_TRUE(free_run->feasible) << free_run->why;
    double lo0, hi0, lo1, hi1;
    lead_range(free_run->rows_before, &lo0, &hi0);
    lead_range(free_run->rows_after, &lo1, &hi1);

    opt.lead_spread_weight = 50;
    auto spread_run = std::make_unique<eq_result>();
    equalise(rec, opt, *spread_run);
    ASSERT_TRUE(spread_run->feasible) << spread_run->why;
    EXPECT_NEAR(spread_run->f_before, objective_of(spread_run->before, opt), SCORE_TOL);
    EXPECT_NEAR(spread_run->f_after, objective_of(spread_run->after, opt), SCORE_TOL);
    double lo2, hi2;
    lead_range(spread_run->rows_after, &lo2, &hi2);
    EXPECT_LT(hi2 - lo2, (hi1 - lo1) / 2) << "weighing the spread keeps the lead near constant";

    // Held: no lead of any target strays further than the tolerance from the
    // start's, though the free run strayed further.
    const double tol = 0.05; // length
    double strayed = 0;
    for (std::size_t j = 0; j < free_run->rows_after.size(); j++)
        for (int k = 0; k < 2; k++)
            strayed = std::fmax(strayed, std::fabs(free_run->rows_after[j].at.end[k].lead -
                                                   free_run->rows_before[j].at.end[k].lead));
    ASSERT_GT(strayed, tol) << "the free run moves the lead, so holding it is a constraint";
    opt.lead_spread_weight = 0;
    opt.hold_lead = true;
    opt.lead_tolerance = tol;
    auto held = std::make_unique<eq_result>();
    equalise(rec, opt, *held);
    ASSERT_TRUE(held->feasible) << held->why;
    EXPECT_LE(held->f_after, held->f_before);
    for (std::size_t j = 0; j < held->rows_after.size(); j++)
        for (int k = 0; k < 2; k++)
            EXPECT_LE(
                std::fabs(held->rows_after[j].at.end[k].lead - held->rows_before[j].at.end[k].lead),
                tol + 1e-9)
                << j << " " << k;
}

// Each varied dimension says whether it ended at a bound.
TEST(StudyEqualise, DimensionsThatEndAtABoundSaySo)
{
    const locodata rec = builtin_loco();
    eq_options opt = short_run(rec);
    auto r = std::make_unique<eq_result>();
    equalise(rec, opt, *r);
    ASSERT_TRUE(r->feasible) << r->why;
    ASSERT_EQ(r->at_bound.size(), opt.vary.size());
    for (std::size_t k = 0; k < opt.vary.size(); k++) {
        const double v = r->after.*dimension_at(opt.vary[k]).member;
        const int want = v <= opt.lower[k] + 1e-6 ? -1 : v >= opt.upper[k] - 1e-6 ? 1 : 0;
        EXPECT_EQ(r->at_bound[k], want) << dimension_at(opt.vary[k]).name << " " << v;
    }
    // A bound right beside the start on the side the run moves to stops it there.
    const int moved = r->after.es != rec.es ? 0 : 1;
    const double locodata::*m = dimension_at(opt.vary[moved]).member;
    ASSERT_NE(r->after.*m, rec.*m);
    const bool up = r->after.*m > rec.*m;
    eq_options tight = opt;
    const double room = 1e-3;
    (up ? tight.upper[moved] : tight.lower[moved]) = rec.*m + (up ? room : -room);
    auto t = std::make_unique<eq_result>();
    equalise(rec, tight, *t);
    ASSERT_TRUE(t->feasible) << t->why;
    EXPECT_EQ(t->at_bound[moved], up ? 1 : -1) << t->after.*m;
}

struct infeasible_case {
    std::vector<double> targets;
    double max_arm;
    const char* why; // part of the reason
};

TEST(StudyEqualise, InfeasibleStartIsAValueWithItsReason)
{
    const infeasible_case cases[] = {
        // backward running stops assembling before 93.5 % mean cut-off
        {{25, 93.5}, INFINITY, "93.5 % cut-off backward: beyond full gear"},
        {{15, 25, 40, 60, 75}, 5, "beyond lift-arm angles up to 5"},
    };
    const locodata rec = builtin_loco();
    for (const infeasible_case& c : cases) {
        SCOPED_TRACE(c.why);
        eq_options opt = short_run(rec);
        opt.targets = c.targets;
        opt.max_arm = c.max_arm;
        auto r = std::make_unique<eq_result>();
        equalise(rec, opt, *r);
        EXPECT_FALSE(r->feasible);
        EXPECT_NE(std::string(r->why).find(c.why), std::string::npos) << r->why;
    }
}

TEST(StudyEqualise, DefaultBoundsAreFivePercentOfTheValueEitherSide)
{
    const struct {
        double value, lower, upper;
    } cases[] = {{200, 190, 210}, {-400, -420, -380}, {0, 0, 0}};
    for (const auto& c : cases) {
        locodata rec = builtin_loco();
        rec.qt = c.value;
        eq_options opt{};
        eq_vary(opt, rec, dimension_index("qt"));
        ASSERT_EQ(opt.vary, std::vector<int>{dimension_index("qt")});
        EXPECT_DOUBLE_EQ(opt.lower[0], c.lower) << c.value;
        EXPECT_DOUBLE_EQ(opt.upper[0], c.upper) << c.value;
    }
}

} // namespace

// Trips the run's cancel once `at` evaluations have been reported.
struct cancel_after {
    int at = 0;
    std::atomic<bool> flag{false};
    progress_log log;
};

void count_then_cancel(void* ctx, int evals, double f, double best)
{
    (void)f; // with the lead held, a point that strays scores below the best kept
    auto& c = *static_cast<cancel_after*>(ctx);
    c.log.evals.push_back(evals);
    c.log.best.push_back(best);
    if (evals >= c.at)
        c.flag.store(true);
}

// A cancel stops the search before its next evaluation, on either method
// (BOBYQA free, COBYLA with the lead held), and the run returns the best
// point it had found, rounded and scored as a finished run's: never worse
// than the start, the lead kept where it is held. A cancel before the start
// returns the start itself.
TEST(StudyEqualise, CancelStopsTheSearchAndKeepsTheBestSoFar)
{
    constexpr int CANCEL_AT = 6;  // evaluations reported before the cancel
    constexpr double HELD = 0.05; // lead tolerance, length
    const locodata rec = builtin_loco();
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "lead held" : "free");
        eq_options opt = short_run(rec);
        opt.max_evals = 60;
        opt.hold_lead = hold;
        opt.lead_tolerance = HELD;
        auto full = std::make_unique<eq_result>();
        equalise(rec, opt, *full);
        ASSERT_TRUE(full->feasible) << full->why;
        EXPECT_FALSE(full->cancelled);
        ASSERT_GT(full->evals, CANCEL_AT + 1) << "a run that would go on past the cancel";

        cancel_after c;
        c.at = CANCEL_AT;
        opt.progress = count_then_cancel;
        opt.progress_ctx = &c;
        opt.cancel = &c.flag;
        auto r = std::make_unique<eq_result>();
        equalise(rec, opt, *r);
        ASSERT_TRUE(r->feasible) << r->why;
        EXPECT_TRUE(r->cancelled);
        EXPECT_EQ(r->evals, CANCEL_AT + 1)
            << "the evaluations before the cancel and the rounded best";
        EXPECT_EQ(c.log.evals.back(), CANCEL_AT);
        ASSERT_TRUE(std::isfinite(r->f_after));
        EXPECT_LE(r->f_after, r->f_before);
        EXPECT_NEAR(r->f_after, objective_of(r->after, opt), SCORE_TOL);
        for (int i = 0; i < DIMENSIONS; i++)
            EXPECT_TRUE(std::isfinite(r->after.*dimension_at(i).member)) << dimension_at(i).name;
        if (c.log.best.back() < r->f_before / 2) {
            EXPECT_LT(r->f_after, r->f_before) << "the best so far is kept, not the start";
        }
        for (std::size_t j = 0; hold && j < r->rows_after.size(); j++)
            for (int k = 0; k < 2; k++) {
                EXPECT_LE(
                    std::fabs(r->rows_after[j].at.end[k].lead - r->rows_before[j].at.end[k].lead),
                    HELD + 1e-9);
            }

        std::atomic<bool> at_once{true};
        opt.progress = nullptr;
        opt.cancel = &at_once;
        equalise(rec, opt, *r);
        ASSERT_TRUE(r->feasible) << r->why;
        EXPECT_TRUE(r->cancelled);
        EXPECT_EQ(r->evals, 2) << "the start, and the start again as the rounded best";
        EXPECT_EQ(r->f_after, r->f_before);
        for (int i = 0; i < DIMENSIONS; i++)
            EXPECT_EQ(r->after.*dimension_at(i).member, rec.*dimension_at(i).member);
    }
}
