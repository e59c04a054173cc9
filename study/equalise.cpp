// Equalising the two ends of the cylinder by NLopt's BOBYQA over chosen dimensions.
#include "study/equalise.h"

#include <nlopt.hpp>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

// --- constants ---

static constexpr double FIRST_STEP = 0.1; // first trust radius, fraction of each bound's span
static constexpr double U_ACC = 1e-6;     // stop when steps fall below this (fraction of span)
static constexpr double FILE_UNIT = 1e6;  // the data file keeps six decimals

// The state of one run, handed to the objective.
struct eq_work {
    const eq_options* opt;
    locodata base;
    study_gear* sg;
    revolution* rev;
    std::vector<double> u0; // the start, scaled
    double f_start, penalty;
    int evals;
    double best_f;
    std::vector<double> best_u;
    std::vector<cut_point> rows; // scratch for each candidate
};

// --- internal declarations ---

static bool score(eq_work& w, const locodata& rec, std::vector<cut_point>& rows, double* f,
                  char* why);
static locodata candidate(const eq_work& w, const double* u, bool to_file);
static double objective(unsigned n, const double* u, double* grad, void* data);

// --- public routines ---

// The start scored, the search, then the best point rounded for the file and scored again.
void equalise(const locodata& loco, const eq_options& opt, eq_result& out)
{
    assert(opt.lower.size() == opt.vary.size() && opt.upper.size() == opt.vary.size() &&
           "a pair of bounds for each varied dimension");
    out = eq_result{};
    out.why[0] = '\0';
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    eq_work w{&opt, loco, sg.get(), rev.get(), {}, 0, 0, 0, 0, {}, {}};
    // ro computed once by the criterion when the record has 0, then held.
    if (study_open(*sg, loco, opt.criterion))
        w.base = sg->g.loco;
    out.before = w.base;
    out.after = w.base;
    if (!score(w, w.base, out.rows_before, &out.f_before, out.why)) {
        out.feasible = false;
        return;
    }
    out.feasible = true;
    out.f_after = out.f_before;
    out.rows_after = out.rows_before;
    w.evals = out.evals = 1;
    w.f_start = w.best_f = out.f_before;
    w.penalty = EQ_PENALTY * (1 + out.f_before);
    const unsigned n = static_cast<unsigned>(opt.vary.size());
    for (unsigned i = 0; i < n; i++) {
        const double span = opt.upper[i] - opt.lower[i];
        const double v = w.base.*dimension_at(opt.vary[i]).member;
        w.u0.push_back(span > 0 ? (v - opt.lower[i]) / span : 0);
    }
    w.best_u = w.u0;
    if (n == 0 || opt.max_evals < 3)
        return;

    nlopt::opt o(n == 1 ? nlopt::LN_COBYLA : nlopt::LN_BOBYQA, n);
    try {
        o.set_lower_bounds(std::vector<double>(n, 0.0));
        o.set_upper_bounds(std::vector<double>(n, 1.0));
        o.set_min_objective(objective, &w);
        o.set_initial_step(FIRST_STEP);
        o.set_xtol_abs(U_ACC);
        o.set_maxeval(opt.max_evals - 1); // the rounded point is scored once more
        std::vector<double> u = w.u0;
        double f;
        o.optimize(u, f);
    } catch (const std::exception&) {
        // A search that gives up early (round-off, a bad step) still leaves
        // the best point it evaluated.
    }

    const locodata rounded = candidate(w, w.best_u.data(), true);
    std::vector<cut_point> rows;
    double f;
    char why[STATUS_LEN];
    w.evals++;
    if (score(w, rounded, rows, &f, why) && f <= out.f_before) {
        out.after = rounded;
        out.f_after = f;
        out.rows_after = rows;
    }
    out.evals = w.evals;
}

// The bounds scale with the value, so a long rod and a short lap move alike.
void eq_vary(eq_options& opt, const locodata& loco, int dim)
{
    const double v = loco.*dimension_at(dim).member;
    opt.vary.push_back(dim);
    opt.lower.push_back(v - EQ_SPAN * std::fabs(v));
    opt.upper.push_back(v + EQ_SPAN * std::fabs(v));
}

// --- internal routines ---

// The objective of one record; false, with why, when it is infeasible.
static bool score(eq_work& w, const locodata& rec, std::vector<cut_point>& rows, double* f,
                  char* why)
{
    const eq_options& opt = *w.opt;
    if (!study_open(*w.sg, rec, opt.criterion)) {
        char fault[FAULT_LEN];
        study_fault_text(w.sg->g.fault, fault, sizeof fault);
        std::snprintf(why, STATUS_LEN, "the gear cannot be set: %s", fault);
        return false;
    }
    const int n = static_cast<int>(opt.targets.size());
    rows.resize(2 * n);
    cutoff_search(*w.sg, 1, opt.targets.data(), n, opt.exlap, opt.max_arm, *w.rev, rows.data());
    cutoff_search(*w.sg, -1, opt.targets.data(), n, opt.exlap, opt.max_arm, *w.rev,
                  rows.data() + n);
    double sum = 0;
    for (const cut_point& p : rows) {
        if (p.status != cut_status::ok) {
            std::snprintf(why, STATUS_LEN, "%g %% cut-off %s: %.160s", p.percent,
                          p.dir > 0 ? "forward" : "backward", p.text);
            return false;
        }
        const end_imbalance d = imbalance_of(p.at.end);
        sum += d.cut * d.cut + opt.lead_weight * d.lead * d.lead;
    }
    if (!std::isfinite(sum)) {
        std::snprintf(why, STATUS_LEN, "the objective is not a finite number");
        return false;
    }
    *f = sum;
    return true;
}

// The record at scaled point u; to_file rounds each value to the file's six
// decimals, kept within the bounds.
static locodata candidate(const eq_work& w, const double* u, bool to_file)
{
    const eq_options& opt = *w.opt;
    locodata rec = w.base;
    for (std::size_t i = 0; i < opt.vary.size(); i++) {
        const double lo = opt.lower[i], hi = opt.upper[i];
        double v =
            u[i] == w.u0[i] ? w.base.*dimension_at(opt.vary[i]).member : lo + u[i] * (hi - lo);
        if (to_file && v != w.base.*dimension_at(opt.vary[i]).member) {
            v = std::round(v * FILE_UNIT) / FILE_UNIT;
            if (v > hi)
                v = std::floor(hi * FILE_UNIT) / FILE_UNIT;
            if (v < lo)
                v = std::ceil(lo * FILE_UNIT) / FILE_UNIT;
        }
        rec.*dimension_at(opt.vary[i]).member = std::fmin(std::fmax(v, lo), hi);
    }
    return rec;
}

// NLopt's objective: the score, or the penalty; the best point is remembered.
static double objective(unsigned n, const double* u, double* grad, void* data)
{
    (void)grad; // derivative-free
    eq_work& w = *static_cast<eq_work*>(data);
    bool start = true;
    for (unsigned i = 0; i < n; i++)
        start = start && u[i] == w.u0[i];
    if (start)
        return w.f_start;
    char why[STATUS_LEN];
    double f;
    if (!score(w, candidate(w, u, false), w.rows, &f, why))
        f = w.penalty;
    w.evals++;
    if (f < w.best_f) {
        w.best_f = f;
        w.best_u.assign(u, u + n);
    }
    if (w.opt->progress)
        w.opt->progress(w.opt->progress_ctx, w.evals, f, w.best_f);
    return f;
}
