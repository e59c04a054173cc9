// Automatic equalisation: chosen dimensions of the record adjusted within
// bounds so that the front and back ends of the cylinder do the same over the
// working range.
//
// Objective: the sum, over the target cut-offs forward and backward, of the
// squared cut-off imbalance (front - back, percentage points) plus lead_weight
// times the squared lead imbalance (front - back, length unit), plus
// lead_spread_weight times the squared spread of lead (largest less smallest,
// both ends, every target, in per mille of the stroke 2 ab), each target taken at the lift-arm
// angle the cut-off search finds for the candidate. The spread term keeps the lead constant over
// the notch, which the gear is built for. A candidate whose gear fails at a target, or whose target
// angle lies beyond max_arm, is infeasible and scores a finite penalty above the start.
//
// The search is NLopt's BOBYQA (COBYLA for one dimension, or when the lead is
// held) on the dimensions scaled to a first step of a few percent of each
// value, so that wide bounds do not throw the first steps far off the design:
// derivative-free, bounded and deterministic. With hold_lead, the lead of each
// end at each target stays within lead_tolerance of the start's, a constraint
// COBYLA keeps. The start is a candidate and the best point evaluated that
// keeps the constraint is kept, so the result is never worse than the start;
// a cancelled run ends the same way with the best point found before it stopped.
#pragma once

#include <atomic>
#include <vector>

#include "model/record.h"
#include "study/cutoff.h"

constexpr double EQ_PENALTY = 1e3;     // infeasible: this times (1 + the start's objective)
constexpr double EQ_SPAN = 0.05;       // default bounds: this fraction of |value| either side
constexpr double EQ_SPREAD_UNIT = 1e3; // the lead's spread is weighed per mille of the stroke
constexpr double EQ_FIRST = 0.02;      // first step: at most this fraction of |value|
constexpr double EQ_FIRST_SPAN = 0.1;  // ... and of the bounds' span (all of it for a value of 0)

// What to vary and what to aim for.
struct eq_options {
    std::vector<int> vary;            // dimension indexes (model/record.h)
    std::vector<double> lower, upper; // bounds of each varied dimension
    std::vector<double> targets;      // wanted cut-offs (percent), used both ways
    double lead_weight;               // (percentage points / length unit) squared
    double lead_spread_weight; // per (per mille of the stroke) squared, for the lead's spread
    bool hold_lead;            // keep each target's leads near the start's
    double lead_tolerance;     // with hold_lead: |lead - start's lead| at most (length)
    double max_arm;            // |lift-arm angle| allowed (degrees; inf: SCAN_LIMIT)
    int max_evals;             // objective evaluations at most
    double exlap;              // exhaust lap (length)
    int criterion;             // ro criterion when the record has ro = 0
    // Called after each evaluation: count, its objective, the best so far.
    void (*progress)(void* ctx, int evals, double f, double best);
    void* progress_ctx;
    // When set and it becomes true, the search stops before its next
    // evaluation and the best point so far is returned (nullptr: runs out).
    const std::atomic<bool>* cancel = nullptr;
    study_adjust adjust{}; // every candidate's gear is opened with it
};

// The outcome. The target points are in the order: each target forward, then
// each backward.
struct eq_result {
    bool feasible;  // false: the start is infeasible (why says so)
    bool cancelled; // stopped by opt.cancel: after is the best found by then
    char why[STATUS_LEN];
    double f_before, f_after;
    int evals;
    int infeasible;            // evaluations whose gear failed or missed a target
    std::vector<int> at_bound; // per varied dimension after: -1 lower, +1 upper, 0 inside
    locodata before, after;    // ro filled in when the record had 0
    std::vector<cut_point> rows_before, rows_after;
};

// Adds dimension `dim` (model/record.h) to opt.vary with the default bounds:
// its value in `loco`, EQ_SPAN of its size either side. A value of 0 gets
// bounds with no room between them.
void eq_vary(eq_options& opt, const locodata& loco, int dim);
// Runs the equalisation of `loco`. The new values are rounded to what the data
// file keeps, and the rounded record is the one scored and returned.
void equalise(const locodata& loco, const eq_options& opt, eq_result& out);
