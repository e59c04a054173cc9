// An equalisation as a user asks for it, in the words of the equalise
// options (dimension names, NAME=LOW:HIGH bounds, cut-offs, the lead's
// weights and protection), with their defaults, turned into the study's
// eq_options against a loco; what cannot be used is refused in words that
// name the option. The report's equalise and the studio's share it, so the
// same words give the same run in both.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "model/loco.h"
#include "study/equalise.h"

// --- constants ---

constexpr int EQ_EVALS_LEAST = 3;     // evaluations: the start, one step, the rounded point
constexpr int EQ_EVALS_MOST = 100000; // evaluations at most that may be asked for
constexpr int EQ_TARGETS_MOST = 20;   // target cut-offs at most
constexpr double EQ_LEAD_TOL_OF_STROKE = 1e-3; // the default lead tolerance: of the stroke 2 ab

// The options' values as given, each with its default.
struct eq_request {
    std::vector<std::string> vary{"es", "cs", "d1c", "tm"}; // dimension names
    std::vector<std::string> bounds;                        // NAME=LOW:HIGH, at most one a name
    std::vector<double> targets{15, 25, 40, 60, 75};        // cut-offs, percent of the stroke
    double lead_weight = 1;
    double lead_spread_weight = 50;
    bool hold_lead = false;
    double lead_tolerance = NAN; // NaN: EQ_LEAD_TOL_OF_STROKE of the stroke
    double max_arm = INFINITY;   // degrees of lift-arm angle
    int max_evals = 400;
    double exlap = 0;  // exhaust lap (length)
    int criterion = 1; // answers a record with ro = 0
};

// The study's options for `rq` on `loco`: names to indexes, default bounds of
// eq_vary replaced by those given, the lead tolerance filled in. False, with
// the reason in *why, when a value cannot be used.
bool eq_request_options(const eq_request& rq, const locodata& loco, eq_options* out,
                        std::string* why);
