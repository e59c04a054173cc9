// Equalising the two ends of the cylinder by NLopt's BOBYQA over chosen dimensions.
#include "study/equalise.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

// --- constants ---

static constexpr double U_ACC = 1e-5;    // stop when steps fall below this (fraction of the first)
static constexpr double FILE_UNIT = 1e6; // the data file keeps six decimals
static constexpr double HOLD_SLACK = 1e-9; // round-off allowed on the lead tolerance (relative)

// The state of one run, handed to the objective and the constraint.
struct eq_work {
    const eq_options* opt;
    locodata base;
    study_gear* sg;
    revolution* rev;
    std::vector<double> step;  // length of a unit of u, per varied dimension
    std::vector<double> lead0; // the start's leads, in row order, front then back
    double f_start, penalty;
    int evals, infeasible;
    double best_f;
    std::vector<double> best_u;
    // The last candidate scored, for the constraint asked at the same point.
    std::vector<double> last_u;
    bool last_ok;
    std::vector<cut_point> rows;
};

// --- internal declarations ---

static bool score(eq_work& w, const locodata& rec, std::vector<cut_point>& rows, double* f,
                  char* why);
static locodata candidate(const eq_work& w, const double* u, bool to_file);
static double lead_departure(const eq_work& w, const std::vector<cut_point>& rows);
static bool holds(const eq_work& w, const std::vector<cut_point>& rows);
static bool cancelled(const eq_work& w);
static void evaluate(eq_work& w, unsigned n, const double* u, double* f);
static double objective(unsigned n, const double* u, double* grad, void* data);
static void lead_held(unsigned m, double* c, unsigned n, const double* u, double* grad, void* data);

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
    eq_work w{&opt, loco, sg.get(), rev.get(), {}, {}, 0, 0, 0, 0, 0, {}, {}, false, {}};
    // ro computed once by the criterion when the record has 0, then held.
    if (study_open(*sg, loco, opt.criterion, opt.adjust))
        w.base = sg->g.loco;
    out.before = w.base;
    out.after = w.base;
    const unsigned n = static_cast<unsigned>(opt.vary.size());
    out.at_bound.assign(n, 0);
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
    for (const cut_point& p : out.rows_before)
        for (int k = 0; k < 2; k++)
            w.lead0.push_back(p.at.end[k].lead);
    // u = 0 is the start; a unit of u is the first step, a few percent of the
    // value, so that the search begins near the design however wide the bounds.
    std::vector<double> lo(n), hi(n);
    for (unsigned i = 0; i < n; i++) {
        const double span = opt.upper[i] - opt.lower[i];
        const double v = w.base.*dimension_at(opt.vary[i]).member;
        double step = EQ_FIRST_SPAN * span;
        if (v != 0 && EQ_FIRST * std::fabs(v) < step)
            step = EQ_FIRST * std::fabs(v);
        if (!(step > 0))
            step = 1; // no room: the bounds hold u at 0 whatever the unit
        w.step.push_back(step);
        lo[i] = (opt.lower[i] - v) / step;
        hi[i] = (opt.upper[i] - v) / step;
    }
    w.best_u.assign(n, 0.0);
    if (n > 0 && opt.max_evals >= 3) {
        const bool constrained = opt.hold_lead && !w.lead0.empty();
        nlopt::opt o(n == 1 || constrained ? nlopt::LN_COBYLA : nlopt::LN_BOBYQA, n);
        try {
            o.set_lower_bounds(lo);
            o.set_upper_bounds(hi);
            o.set_min_objective(objective, &w);
            if (constrained)
                o.add_inequality_mconstraint(lead_held, &w,
                                             std::vector<double>(w.lead0.size(), 0.0));
            std::vector<double> first(n, 1.0);
            for (unsigned i = 0; i < n; i++)
                first[i] = std::fmin(1.0, std::fmax(hi[i] - lo[i], 0.0) / 2);
            o.set_initial_step(first);
            o.set_xtol_abs(U_ACC);
            o.set_maxeval(opt.max_evals - 1); // the rounded point is scored once more
            std::vector<double> u(n, 0.0);
            double f;
            o.optimize(u, f);
        } catch (const std::exception&) {
            // A search that gives up early (round-off, a bad step, a cancel)
            // still leaves the best point it evaluated.
        }
        out.cancelled = cancelled(w);

        const locodata rounded = candidate(w, w.best_u.data(), true);
        std::vector<cut_point> rows;
        double f;
        char why[STATUS_LEN];
        w.evals++;
        if (!score(w, rounded, rows, &f, why))
            w.infeasible++;
        else if (f <= out.f_before && (!opt.hold_lead || holds(w, rows))) {
            out.after = rounded;
            out.f_after = f;
            out.rows_after = rows;
        }
    }
    out.evals = w.evals;
    out.infeasible = w.infeasible;
    // A dimension that ends at a bound may want more room than it was given.
    for (unsigned i = 0; i < n; i++) {
        const double v = out.after.*dimension_at(opt.vary[i]).member;
        const double tol = 1 / FILE_UNIT;
        if (opt.upper[i] > opt.lower[i])
            out.at_bound[i] = v <= opt.lower[i] + tol ? -1 : v >= opt.upper[i] - tol ? 1 : 0;
    }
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
    if (!study_open(*w.sg, rec, opt.criterion, opt.adjust)) {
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
    double sum = 0, lead_lo = INFINITY, lead_hi = -INFINITY;
    for (const cut_point& p : rows) {
        if (p.status != cut_status::ok) {
            std::snprintf(why, STATUS_LEN, "%g %% cut-off %s: %.160s", p.percent,
                          p.dir > 0 ? "forward" : "backward", p.text);
            return false;
        }
        const end_imbalance d = imbalance_of(p.at.end);
        sum += d.cut * d.cut + opt.lead_weight * d.lead * d.lead;
        for (int k = 0; k < 2; k++) {
            lead_lo = std::fmin(lead_lo, p.at.end[k].lead);
            lead_hi = std::fmax(lead_hi, p.at.end[k].lead);
        }
    }
    // The spread in per mille of the stroke, so that one weight serves a
    // record in millimetres and one in inches alike.
    if (!rows.empty() && opt.lead_spread_weight > 0) {
        const double spread = EQ_SPREAD_UNIT * (lead_hi - lead_lo) / (2 * std::fabs(rec.ab));
        sum += opt.lead_spread_weight * spread * spread;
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
        const double v0 = w.base.*dimension_at(opt.vary[i]).member;
        double v = u[i] == 0 ? v0 : v0 + u[i] * w.step[i];
        if (to_file && v != v0) {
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

// The largest departure of a lead from the start's (length).
static double lead_departure(const eq_work& w, const std::vector<cut_point>& rows)
{
    double most = 0;
    for (std::size_t j = 0; j < rows.size(); j++)
        for (int k = 0; k < 2; k++)
            most = std::fmax(most, std::fabs(rows[j].at.end[k].lead - w.lead0[2 * j + k]));
    return most;
}

// Every lead within the tolerance of the start's.
static bool holds(const eq_work& w, const std::vector<cut_point>& rows)
{
    const double tol = w.opt->lead_tolerance;
    return lead_departure(w, rows) <= tol + HOLD_SLACK * (1 + tol);
}

// The caller has asked the run to stop.
static bool cancelled(const eq_work& w)
{
    return w.opt->cancel && w.opt->cancel->load(std::memory_order_relaxed);
}

// Scores u once: the objective or the penalty, the count, the best point that
// keeps the lead where it is held, and the progress.
static void evaluate(eq_work& w, unsigned n, const double* u, double* f)
{
    char why[STATUS_LEN];
    w.last_u.assign(u, u + n);
    w.last_ok = score(w, candidate(w, u, false), w.rows, f, why);
    if (!w.last_ok) {
        *f = w.penalty;
        w.infeasible++;
    }
    w.evals++;
    if (w.last_ok && *f < w.best_f && (!w.opt->hold_lead || holds(w, w.rows))) {
        w.best_f = *f;
        w.best_u.assign(u, u + n);
    }
    if (w.opt->progress)
        w.opt->progress(w.opt->progress_ctx, w.evals, *f, w.best_f);
}

// NLopt's objective: the start's score without a new evaluation, else evaluate.
static double objective(unsigned n, const double* u, double* grad, void* data)
{
    (void)grad; // derivative-free
    eq_work& w = *static_cast<eq_work*>(data);
    if (cancelled(w))
        throw nlopt::forced_stop();
    bool start = true;
    for (unsigned i = 0; i < n; i++)
        start = start && u[i] == 0;
    if (start) {
        w.last_u.assign(u, u + n);
        w.last_ok = true;
        w.rows.clear(); // the start's leads are lead0: no departure
        return w.f_start;
    }
    double f;
    evaluate(w, n, u, &f);
    return f;
}

// NLopt's constraint: |lead - start's lead| - tolerance for each end at each
// target, at most 0. COBYLA asks it at the point the objective was just asked
// at, so the candidate's rows are reused; an infeasible one is far outside.
static void lead_held(unsigned m, double* c, unsigned n, const double* u, double* grad, void* data)
{
    (void)grad;
    eq_work& w = *static_cast<eq_work*>(data);
    if (cancelled(w))
        throw nlopt::forced_stop();
    if (w.last_u.size() != n || !std::equal(u, u + n, w.last_u.begin())) {
        double f;
        evaluate(w, n, u, &f);
    }
    const double tol = w.opt->lead_tolerance;
    for (unsigned j = 0; j < m; j++) {
        if (!w.last_ok)
            c[j] = 1 + std::fabs(tol) * 1e3;
        else if (w.rows.empty())
            c[j] = -tol; // the start
        else
            c[j] = std::fabs(w.rows[j / 2].at.end[j % 2].lead - w.lead0[j]) - tol;
    }
}
