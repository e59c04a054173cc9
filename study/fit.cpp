// The fit of a built engine to its measured events, and the correction that
// brings it to the design or to equal events.
#include "study/fit.h"

#include <nlopt.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "study/cutoff.h"

// --- constants ---

static constexpr double LENGTH_SCALE = 0.01; // a unit of the search: this of the stroke (length)
static constexpr double ANGLE_SCALE = 1.0;   // ... of an angle (degrees)
static constexpr double JAC_STEP = 1e-3;     // central-difference step (search units)
static constexpr double SEARCH_XTOL = 1e-10; // the search stops below this step (search units)
static constexpr double SCAN_ANGLE_STEP = 3; // start of a fitted angle: the scan's step (degrees)
static constexpr double EIGEN_FLOOR = 1e-14; // a smaller eigenvalue counts as this (normalised)
static constexpr int JACOBI_SWEEPS = 60;
static constexpr int FLIP_ROUNDS = 3;    // tries of the free angles on the other side of mid gear
static constexpr int EXPLORE_EVALS = 30; // per unknown, for a first look at the sides

// --- internal declarations ---

// The engine solved for predictions, with its workspace.
struct evaluator {
    evaluator(const measured_set* set, int crit, double lap)
        : m(set), criterion(crit), exlap(lap), sg(std::make_unique<study_gear>()),
          rev(std::make_unique<revolution>())
    {
    }
    const measured_set* m;
    int criterion;
    double exlap;
    std::unique_ptr<study_gear> sg;
    std::unique_ptr<revolution> rev;
    std::vector<notch_result> rows; // per setting, after the last solve
    int evals = 0;
};

// A least-squares search: the unknowns in search units u, x = x0 + u * scale.
struct search {
    evaluator* ev;
    std::vector<double> x0, scale, lower, upper; // lower/upper as values
    // Weighted residuals of the values x.
    void (*residuals)(search& s, const std::vector<double>& x, std::vector<double>& r);
    void* ctx;
    std::vector<double> r; // workspace
};

// The fit's unknowns: the adjusted quantities, then each setting's free angle.
struct fit_ctx {
    const fit_problem* p;
    const built_engine* design;
    std::vector<int> free_setting; // setting of each free angle
    std::vector<double> angle;     // per setting; free ones overwritten per candidate
};

// The correction's unknowns: the values of the changed quantities.
struct correct_ctx {
    const fit_result* fit;
    const std::vector<int>* adjust;
    correct_aim aim;
    std::vector<double> design_pred;        // aim design: per measurement
    std::vector<std::pair<int, int>> pairs; // aim equal: (setting, quantity)
    std::vector<double> pair_sigma;         // ... and its uncertainty
};

static double scale_of(int a, const locodata& design);
static double adjustable_value(const built_engine& e, int a);
static void set_adjustable(built_engine& e, int a, double v);
static bool solve_engine(evaluator& ev, const built_engine& e, const std::vector<double>& angles);
static void predictions(evaluator& ev, const built_engine& e, const std::vector<double>& angles,
                        std::vector<double>& pred);
static void measured_residuals(const measured_set& m, const std::vector<double>& pred,
                               std::vector<double>& r);
static double sum_of_squares(const std::vector<double>& r);
static void fit_residuals(search& s, const std::vector<double>& x, std::vector<double>& r);
static void given_residuals(search& s, const std::vector<double>& x, std::vector<double>& r);
static void correct_residuals(search& s, const std::vector<double>& x, std::vector<double>& r);
static built_engine fit_candidate(fit_ctx& c, const std::vector<double>& x);
static built_engine correct_candidate(const correct_ctx& c, const std::vector<double>& x);
static int minimise(search& s, int max_evals, std::vector<double>& x, bool polish = true);
static double objective(unsigned n, const double* u, double* grad, void* data);
static void jacobian(search& s, const std::vector<double>& x, int n,
                     std::vector<std::vector<double>>& J);
static void jacobi_eigen(std::vector<std::vector<double>>& a, std::vector<double>& w,
                         std::vector<std::vector<double>>& v);
static void start_angles(evaluator& ev, fit_ctx& c, const built_engine& design);
static std::vector<double> scan_angles();
static double setting_misfit(const evaluator& ev, int row, int setting, const locodata& loco);
static bool other_side(evaluator& ev, const fit_ctx& c, const built_engine& e, int f, double& w);

// --- public routines ---

int adjustable_index(const std::string& name)
{
    if (name == "valve_offset")
        return ADJ_VALVE_OFFSET;
    if (name == "b_offset")
        return ADJ_B_OFFSET;
    return dimension_index(name);
}

const char* adjustable_name(int a)
{
    assert(a >= 0 && a < ADJUSTABLES);
    if (a == ADJ_VALVE_OFFSET)
        return "valve_offset";
    if (a == ADJ_B_OFFSET)
        return "b_offset";
    return dimension_at(a).name;
}

// A share of a dimension, of the stroke, or a few degrees, either side of the design.
void fit_default_bounds(const locodata& design, const std::vector<int>& adjust,
                        std::vector<double>& lower, std::vector<double>& upper)
{
    lower.clear();
    upper.clear();
    for (int a : adjust) {
        double v = 0, span;
        if (a == ADJ_VALVE_OFFSET)
            span = FIT_OFFSET_SPAN * 2 * std::fabs(design.ab);
        else if (a == ADJ_B_OFFSET)
            span = FIT_B_SPAN;
        else {
            v = design.*dimension_at(a).member;
            span = std::max(FIT_DIM_SPAN * std::fabs(v), FIT_DIM_FLOOR * 2 * std::fabs(design.ab));
        }
        lower.push_back(v - span);
        upper.push_back(v + span);
    }
}

// The design opened once: ro as the criterion gives it, and its mean valve position.
bool fit_design(const locodata& design, int criterion, built_engine& out, std::string& why)
{
    auto sg = std::make_unique<study_gear>();
    if (!study_open(*sg, design, criterion)) {
        char fault[STATUS_LEN];
        study_fault_text(sg->g.fault, fault, sizeof fault);
        why = std::string("the design's gear cannot be set: ") + fault;
        return false;
    }
    out.loco = sg->g.loco;
    out.adj = built_to(*sg);
    return true;
}

// The adjusted quantities placed by the settings of known angle, the free
// angles by a scan, their sides settled on short searches, then the full
// search; then the predictions, the standard errors, the pairs not told
// apart and the verdict.
void fit_engine(const measured_set& m, const fit_problem& p, fit_result& out)
{
    assert(p.lower.size() == p.adjust.size() && p.upper.size() == p.adjust.size());
    out = fit_result{};
    if (!fit_design(p.design, p.criterion, out.design, out.why))
        return;
    evaluator ev(&m, p.criterion, p.exlap);
    fit_ctx c{&p, &out.design, {}, {}};
    for (std::size_t s = 0; s < m.settings.size(); s++) {
        c.angle.push_back(m.settings[s].angle);
        if (std::isnan(m.settings[s].angle))
            c.free_setting.push_back(static_cast<int>(s));
    }
    const int k = static_cast<int>(p.adjust.size());
    const int unknowns = k + static_cast<int>(c.free_setting.size());
    search s{&ev, {}, {}, {}, {}, fit_residuals, &c, {}};
    for (int i = 0; i < k; i++) {
        const int a = p.adjust[i];
        s.x0.push_back(adjustable_value(out.design, a));
        s.scale.push_back(scale_of(a, out.design.loco));
        s.lower.push_back(p.lower[i]);
        s.upper.push_back(p.upper[i]);
    }
    for (std::size_t f = 0; f < c.free_setting.size(); f++) {
        s.x0.push_back(0); // placed by the scan below
        s.scale.push_back(ANGLE_SCALE);
        s.lower.push_back(-SCAN_LIMIT);
        s.upper.push_back(SCAN_LIMIT);
    }
    // The settings whose angles are known place the adjusted quantities
    // first, so that the free angles start from an engine nearer the truth
    // than the design.
    std::vector<double> x = s.x0;
    built_engine start = out.design;
    const bool staged =
        k > 0 && !c.free_setting.empty() && c.free_setting.size() < m.settings.size();
    if (staged) {
        search s1{&ev, {}, {}, {}, {}, given_residuals, &c, {}};
        s1.x0.assign(s.x0.begin(), s.x0.begin() + k);
        s1.scale.assign(s.scale.begin(), s.scale.begin() + k);
        s1.lower.assign(s.lower.begin(), s.lower.begin() + k);
        s1.upper.assign(s.upper.begin(), s.upper.begin() + k);
        std::vector<double> x1 = s1.x0;
        out.evals += minimise(s1, p.max_evals, x1);
        std::copy(x1.begin(), x1.end(), x.begin());
        start = fit_candidate(c, x);
    }
    start_angles(ev, c, start);
    for (std::size_t f = 0; f < c.free_setting.size(); f++)
        s.x0[k + f] = x[k + f] = c.angle[c.free_setting[f]];
    // A first look, cut short, is enough to tell which side of mid gear each
    // free angle belongs to; the full search follows from the best.
    const int explore = std::min(p.max_evals, EXPLORE_EVALS * (unknowns + 1));
    out.evals += minimise(s, explore, x, false);
    // Forward and backward settings of the same cut-off look much alike: a
    // free angle whose setting the fit leaves poorly explained is tried on the
    // other side of mid gear, and kept there when the whole fit is better.
    // One setting on the wrong side spoils the others' fit too, so the
    // settings are tried again after any of them moved.
    for (int round = 0; round < FLIP_ROUNDS; round++) {
        bool moved = false;
        for (std::size_t f = 0; f < c.free_setting.size(); f++) {
            std::vector<double> flipped = x;
            if (!other_side(ev, c, fit_candidate(c, x), static_cast<int>(f), flipped[k + f]))
                continue;
            out.evals += minimise(s, explore, flipped, false);
            std::vector<double> r0, r1;
            fit_residuals(s, x, r0);
            fit_residuals(s, flipped, r1);
            if (sum_of_squares(r1) < sum_of_squares(r0)) {
                x = flipped;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    out.evals += minimise(s, p.max_evals, x);

    // The engine found, and every measurement against it and the design.
    out.fitted = fit_candidate(c, x);
    out.angle = c.angle;
    const int n = static_cast<int>(m.rows.size());
    std::vector<double> pred_fit, pred_design;
    predictions(ev, out.fitted, out.angle, pred_fit);
    predictions(ev, out.design, out.angle, pred_design);
    std::vector<double> r;
    measured_residuals(m, pred_fit, r);
    out.chi2_fit = sum_of_squares(r);
    std::vector<double> rd;
    measured_residuals(m, pred_design, rd);
    out.chi2_design = sum_of_squares(rd);
    out.dof = n - unknowns;
    for (int j = 0; j < n; j++) {
        fit_row row{};
        row.has_design = std::isfinite(pred_design[j]);
        row.design = pred_design[j];
        row.has_fitted = std::isfinite(pred_fit[j]);
        row.fitted = pred_fit[j];
        row.residual = row.has_fitted ? r[j] : NAN;
        out.rows.push_back(row);
    }

    // Standard errors and correlations from the Jacobian in search units.
    std::vector<std::vector<double>> J;
    jacobian(s, x, n, J);
    std::vector<std::vector<double>> A(unknowns, std::vector<double>(unknowns, 0));
    for (int i = 0; i < unknowns; i++)
        for (int j = 0; j < unknowns; j++)
            for (int row = 0; row < n; row++)
                A[i][j] += J[row][i] * J[row][j];
    std::vector<double> norm(unknowns);
    std::vector<bool> moves(unknowns);
    for (int i = 0; i < unknowns; i++) {
        norm[i] = std::sqrt(A[i][i]);
        moves[i] = norm[i] > 0;
    }
    std::vector<std::vector<double>> N(unknowns, std::vector<double>(unknowns, 0)), V;
    for (int i = 0; i < unknowns; i++)
        for (int j = 0; j < unknowns; j++)
            N[i][j] = moves[i] && moves[j] ? A[i][j] / (norm[i] * norm[j]) : (i == j ? 1 : 0);
    std::vector<double> lambda;
    jacobi_eigen(N, lambda, V);
    std::vector<std::vector<double>> Ninv(unknowns, std::vector<double>(unknowns, 0));
    for (int i = 0; i < unknowns; i++)
        for (int j = 0; j < unknowns; j++)
            for (int e = 0; e < unknowns; e++)
                Ninv[i][j] += V[i][e] * V[j][e] / std::max(lambda[e], EIGEN_FLOOR);
    std::vector<bool> known(unknowns, true);
    for (int i = 0; i < unknowns; i++) {
        if (!moves[i]) {
            out.unidentifiable.push_back({i, i});
            known[i] = false;
            continue;
        }
        for (int j = i + 1; j < unknowns; j++) {
            if (!moves[j])
                continue;
            const double rho = Ninv[i][j] / std::sqrt(Ninv[i][i] * Ninv[j][j]);
            if (std::fabs(rho) > FIT_CORRELATION) {
                out.unidentifiable.push_back({i, j});
                known[i] = known[j] = false;
            }
        }
    }
    const double s2 = out.dof > 0 ? out.chi2_fit / out.dof : 1.0;
    auto std_error = [&](int i) {
        return known[i] ? std::sqrt(s2 * Ninv[i][i]) / norm[i] * s.scale[i] : NAN;
    };
    for (int i = 0; i < k; i++) {
        fit_param fp{};
        fp.adjustable = p.adjust[i];
        fp.design = s.x0[i];
        fp.fitted = x[i];
        fp.change = x[i] - s.x0[i];
        fp.std_error = std_error(i);
        fp.identifiable = known[i];
        const double tol = 1e-9 * s.scale[i];
        fp.at_bound = x[i] <= s.lower[i] + tol || x[i] >= s.upper[i] - tol;
        out.params.push_back(fp);
    }
    out.angle_std_error.assign(m.settings.size(), NAN);
    for (std::size_t f = 0; f < c.free_setting.size(); f++)
        out.angle_std_error[c.free_setting[f]] = std_error(k + static_cast<int>(f));

    // Which change alone explains most: each made alone, at the fitted angles.
    out.verdict = -1;
    out.chi2_alone = out.chi2_design;
    for (int i = 0; i < k; i++) {
        if (!known[i])
            continue;
        built_engine alone = out.design;
        set_adjustable(alone, p.adjust[i], x[i]);
        std::vector<double> pred;
        predictions(ev, alone, out.angle, pred);
        measured_residuals(m, pred, r);
        const double chi2 = sum_of_squares(r);
        if (chi2 < out.chi2_alone) {
            out.chi2_alone = chi2;
            out.verdict = i;
        }
    }
    out.ok = true;
}

// A fresh gear per engine; a setting whose angle fails keeps its row unsolved.
std::vector<notch_result> engine_notches(const built_engine& e, int criterion, double exlap,
                                         const std::vector<double>& angles)
{
    measured_set none;
    evaluator ev(&none, criterion, exlap);
    solve_engine(ev, e, angles);
    return ev.rows;
}

std::string fit_unknown_name(const fit_result& r, const measured_set& m, int unknown)
{
    const int k = static_cast<int>(r.params.size());
    if (unknown < k)
        return adjustable_name(r.params[unknown].adjustable);
    int f = unknown - k;
    for (std::size_t s = 0; s < m.settings.size(); s++)
        if (std::isnan(m.settings[s].angle) && f-- == 0)
            return "angle of " + m.settings[s].name;
    return "?";
}

// One search over the changed quantities, from the fitted engine.
void correct_engine(const measured_set& m, const fit_problem& p, const fit_result& fit,
                    const std::vector<int>& adjust, correct_aim aim, correct_result& out)
{
    out = correct_result{};
    out.adjust = adjust;
    if (!fit.ok) {
        out.why = fit.why;
        return;
    }
    evaluator ev(&m, p.criterion, p.exlap);
    correct_ctx c{&fit, &adjust, aim, {}, {}, {}};
    if (aim == correct_aim::design)
        predictions(ev, fit.design, fit.angle, c.design_pred);
    else
        for (const measurement& row : m.rows) {
            if (row.end < 0)
                continue;
            const std::pair<int, int> key{row.setting, row.quantity};
            auto it = std::find(c.pairs.begin(), c.pairs.end(), key);
            if (it == c.pairs.end()) {
                c.pairs.push_back(key);
                c.pair_sigma.push_back(row.sigma);
            } else {
                double& sg = c.pair_sigma[it - c.pairs.begin()];
                sg = std::min(sg, row.sigma);
            }
        }
    // The fit's bounds where it had the quantity (--bound included), the
    // default ones otherwise, moved round the fitted value.
    std::vector<double> lo, hi;
    fit_default_bounds(fit.design.loco, adjust, lo, hi);
    for (std::size_t i = 0; i < adjust.size(); i++)
        for (std::size_t j = 0; j < p.adjust.size(); j++)
            if (p.adjust[j] == adjust[i]) {
                lo[i] = p.lower[j];
                hi[i] = p.upper[j];
            }
    search s{&ev, {}, {}, {}, {}, correct_residuals, &c, {}};
    for (std::size_t i = 0; i < adjust.size(); i++) {
        const double from = adjustable_value(fit.fitted, adjust[i]);
        const double design = adjustable_value(fit.design, adjust[i]);
        s.x0.push_back(from);
        s.scale.push_back(scale_of(adjust[i], fit.design.loco));
        s.lower.push_back(from + (lo[i] - design));
        s.upper.push_back(from + (hi[i] - design));
    }
    std::vector<double> r;
    correct_residuals(s, s.x0, r);
    out.f_before = sum_of_squares(r);
    std::vector<double> x = s.x0;
    minimise(s, p.max_evals, x);
    correct_residuals(s, x, r);
    out.f_after = sum_of_squares(r);
    if (!(out.f_after < out.f_before)) { // never worse than leaving it as it is
        x = s.x0;
        out.f_after = out.f_before;
    }
    for (std::size_t i = 0; i < adjust.size(); i++) {
        out.change.push_back(x[i] - s.x0[i]);
        const double tol = 1e-9 * s.scale[i];
        out.at_bound.push_back(x[i] <= s.lower[i] + tol ? -1 : x[i] >= s.upper[i] - tol ? 1 : 0);
    }
    out.before = fit.fitted;
    out.after = correct_candidate(c, x);
    solve_engine(ev, out.before, fit.angle);
    out.before_rows = ev.rows;
    solve_engine(ev, out.after, fit.angle);
    out.after_rows = ev.rows;
    solve_engine(ev, fit.design, fit.angle);
    out.design_rows = ev.rows;
    out.ok = true;
}

// --- internal routines ---

// A length moves by a share of the stroke per search unit, an angle by a degree.
static double scale_of(int a, const locodata& design)
{
    if (a == ADJ_B_OFFSET)
        return ANGLE_SCALE;
    return LENGTH_SCALE * 2 * std::max(std::fabs(design.ab), 1e-3);
}

static double adjustable_value(const built_engine& e, int a)
{
    if (a == ADJ_VALVE_OFFSET)
        return e.adj.valve_offset;
    if (a == ADJ_B_OFFSET)
        return e.adj.b_offset;
    return e.loco.*dimension_at(a).member;
}

static void set_adjustable(built_engine& e, int a, double v)
{
    if (a == ADJ_VALVE_OFFSET)
        e.adj.valve_offset = v;
    else if (a == ADJ_B_OFFSET)
        e.adj.b_offset = v;
    else
        e.loco.*dimension_at(a).member = v;
}

// The notch of every setting; false (rows unsolved) when the gear cannot be set.
static bool solve_engine(evaluator& ev, const built_engine& e, const std::vector<double>& angles)
{
    ev.evals++;
    ev.rows.assign(angles.size(), notch_result{});
    if (!study_open(*ev.sg, e.loco, ev.criterion, e.adj))
        return false;
    for (std::size_t s = 0; s < angles.size(); s++)
        if (!std::isnan(angles[s])) // a setting left out for now
            notch_at(*ev.sg, angles[s], ev.exlap, *ev.rev, ev.rows[s]);
    return true;
}

// Each measurement as engine e gives it; NaN where it lacks the event.
static void predictions(evaluator& ev, const built_engine& e, const std::vector<double>& angles,
                        std::vector<double>& pred)
{
    solve_engine(ev, e, angles);
    pred.clear();
    for (const measurement& row : ev.m->rows) {
        double v = NAN;
        if (!measured_value(ev.rows[row.setting], row.quantity, row.end, e.loco.ab, e.loco.lap, &v))
            v = NAN;
        pred.push_back(v);
    }
}

// (predicted - measured) / uncertainty; an event the engine lacks counts FIT_ABSENT.
static void measured_residuals(const measured_set& m, const std::vector<double>& pred,
                               std::vector<double>& r)
{
    r.resize(m.rows.size());
    for (std::size_t j = 0; j < m.rows.size(); j++)
        r[j] = std::isfinite(pred[j]) ? (pred[j] - m.rows[j].value) / m.rows[j].sigma : FIT_ABSENT;
}

static double sum_of_squares(const std::vector<double>& r)
{
    double f = 0;
    for (double v : r)
        f += v * v;
    return f;
}

static void fit_residuals(search& s, const std::vector<double>& x, std::vector<double>& r)
{
    fit_ctx& c = *static_cast<fit_ctx*>(s.ctx);
    const built_engine e = fit_candidate(c, x);
    std::vector<double> pred;
    predictions(*s.ev, e, c.angle, pred);
    measured_residuals(*s.ev->m, pred, r);
}

// The residuals of the settings with a known angle, the adjusted quantities
// alone at x; the others count 0 and are not solved.
static void given_residuals(search& s, const std::vector<double>& x, std::vector<double>& r)
{
    fit_ctx& c = *static_cast<fit_ctx*>(s.ctx);
    built_engine e = *c.design;
    for (std::size_t i = 0; i < x.size(); i++)
        set_adjustable(e, c.p->adjust[i], x[i]);
    std::vector<double> angles = c.angle;
    for (int fs : c.free_setting)
        angles[fs] = NAN;
    std::vector<double> pred;
    predictions(*s.ev, e, angles, pred);
    measured_residuals(*s.ev->m, pred, r);
    for (std::size_t j = 0; j < r.size(); j++)
        if (std::isnan(angles[s.ev->m->rows[j].setting]))
            r[j] = 0;
}

// The aim's differences, each over its uncertainty.
static void correct_residuals(search& s, const std::vector<double>& x, std::vector<double>& r)
{
    const correct_ctx& c = *static_cast<correct_ctx*>(s.ctx);
    const built_engine e = correct_candidate(c, x);
    const measured_set& m = *s.ev->m;
    r.clear();
    if (c.aim == correct_aim::design) {
        std::vector<double> pred;
        predictions(*s.ev, e, c.fit->angle, pred);
        for (std::size_t j = 0; j < m.rows.size(); j++) {
            if (!std::isfinite(c.design_pred[j]))
                continue; // the design has no such event to aim at
            r.push_back(std::isfinite(pred[j]) ? (pred[j] - c.design_pred[j]) / m.rows[j].sigma
                                               : FIT_ABSENT);
        }
        return;
    }
    solve_engine(*s.ev, e, c.fit->angle);
    for (std::size_t i = 0; i < c.pairs.size(); i++) {
        const notch_result& row = s.ev->rows[c.pairs[i].first];
        double front, back;
        const bool ok = measured_value(row, c.pairs[i].second, 0, e.loco.ab, e.loco.lap, &front) &&
                        measured_value(row, c.pairs[i].second, 1, e.loco.ab, e.loco.lap, &back);
        r.push_back(ok ? (front - back) / c.pair_sigma[i] : FIT_ABSENT);
    }
}

// The design with the adjusted quantities at x, and the free angles from x.
static built_engine fit_candidate(fit_ctx& c, const std::vector<double>& x)
{
    built_engine e = *c.design;
    const int k = static_cast<int>(c.p->adjust.size());
    for (int i = 0; i < k; i++)
        set_adjustable(e, c.p->adjust[i], x[i]);
    for (std::size_t f = 0; f < c.free_setting.size(); f++)
        c.angle[c.free_setting[f]] = x[k + f];
    return e;
}

// The fitted engine with the changed quantities at x.
static built_engine correct_candidate(const correct_ctx& c, const std::vector<double>& x)
{
    built_engine e = c.fit->fitted;
    for (std::size_t i = 0; i < c.adjust->size(); i++)
        set_adjustable(e, (*c.adjust)[i], x[i]);
    return e;
}

// Sum of squares by BOBYQA (COBYLA for one unknown) in search units, from x,
// then (with polish) once more from where it stopped with a smaller first
// step: a model built far from the optimum stops short of the last digits. x
// gets the best.
static int minimise(search& s, int max_evals, std::vector<double>& x, bool polish)
{
    const unsigned n = static_cast<unsigned>(s.x0.size());
    if (n == 0)
        return 0;
    const int before = s.ev->evals;
    std::vector<double> u(n), lo(n), hi(n);
    for (unsigned i = 0; i < n; i++) {
        u[i] = (x[i] - s.x0[i]) / s.scale[i];
        lo[i] = (s.lower[i] - s.x0[i]) / s.scale[i];
        hi[i] = (s.upper[i] - s.x0[i]) / s.scale[i];
    }
    for (double first : {1.0, 1e-3}) {
        if (first < 1 && !polish)
            break;
        nlopt::opt o(n == 1 ? nlopt::LN_COBYLA : nlopt::LN_BOBYQA, n);
        o.set_lower_bounds(lo);
        o.set_upper_bounds(hi);
        o.set_min_objective(objective, &s);
        o.set_xtol_abs(SEARCH_XTOL);
        o.set_ftol_abs(1e-30);
        o.set_maxeval(max_evals);
        std::vector<double> step(n);
        for (unsigned i = 0; i < n; i++)
            step[i] = std::min(first, 0.45 * (hi[i] - lo[i])); // BOBYQA asks for room
        o.set_initial_step(step);
        double f = 0;
        try {
            o.optimize(u, f);
        } catch (const std::exception&) {
            // A roundoff stop leaves u at the best point found, which is what is wanted.
        }
    }
    for (unsigned i = 0; i < n; i++)
        x[i] = s.x0[i] + u[i] * s.scale[i];
    return s.ev->evals - before;
}

// The sum of squares at search point u.
static double objective(unsigned n, const double* u, double* grad, void* data)
{
    (void)grad; // derivative-free methods only
    search& s = *static_cast<search*>(data);
    std::vector<double> x(n);
    for (unsigned i = 0; i < n; i++)
        x[i] = s.x0[i] + u[i] * s.scale[i];
    s.residuals(s, x, s.r);
    return sum_of_squares(s.r);
}

// d r / d u by central differences; a column whose steps leave the bounds is
// taken one-sided.
static void jacobian(search& s, const std::vector<double>& x, int n,
                     std::vector<std::vector<double>>& J)
{
    const int p = static_cast<int>(x.size());
    J.assign(n, std::vector<double>(p, 0));
    std::vector<double> rp, rm, r0;
    for (int i = 0; i < p; i++) {
        const double h = JAC_STEP * s.scale[i];
        std::vector<double> xp = x, xm = x;
        xp[i] = std::min(x[i] + h, s.upper[i]);
        xm[i] = std::max(x[i] - h, s.lower[i]);
        s.residuals(s, xp, rp);
        s.residuals(s, xm, rm);
        const double du = (xp[i] - xm[i]) / s.scale[i];
        for (int row = 0; row < n; row++)
            J[row][i] = du > 0 ? (rp[row] - rm[row]) / du : 0;
    }
    s.residuals(s, x, r0); // leave the free angles of the context at x
}

// Eigenvalues w and eigenvectors (columns of v) of the small symmetric matrix
// a by cyclic Jacobi rotations; a is overwritten.
static void jacobi_eigen(std::vector<std::vector<double>>& a, std::vector<double>& w,
                         std::vector<std::vector<double>>& v)
{
    const int n = static_cast<int>(a.size());
    v.assign(n, std::vector<double>(n, 0));
    for (int i = 0; i < n; i++)
        v[i][i] = 1;
    for (int sweep = 0; sweep < JACOBI_SWEEPS; sweep++) {
        double off = 0;
        for (int p = 0; p < n; p++)
            for (int q = p + 1; q < n; q++)
                off += a[p][q] * a[p][q];
        if (off < 1e-30)
            break;
        for (int p = 0; p < n; p++)
            for (int q = p + 1; q < n; q++) {
                if (a[p][q] == 0)
                    continue;
                // the rotation that zeroes a[p][q]: tan 2phi = 2 a_pq / (a_qq - a_pp)
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double cs = 1 / std::sqrt(t * t + 1), sn = t * cs;
                for (int k = 0; k < n; k++) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = cs * akp - sn * akq;
                    a[k][q] = sn * akp + cs * akq;
                }
                for (int k = 0; k < n; k++) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = cs * apk - sn * aqk;
                    a[q][k] = sn * apk + cs * aqk;
                }
                for (int k = 0; k < n; k++) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = cs * vkp - sn * vkq;
                    v[k][q] = sn * vkp + cs * vkq;
                }
            }
    }
    w.resize(n);
    for (int i = 0; i < n; i++)
        w[i] = a[i][i];
}

// Each free angle starts where the design best explains its setting's
// measurements, on a scan of the whole lift-arm range.
static void start_angles(evaluator& ev, fit_ctx& c, const built_engine& design)
{
    if (c.free_setting.empty())
        return;
    const std::vector<double> scan = scan_angles();
    solve_engine(ev, design, scan);
    for (int fs : c.free_setting) {
        double best = INFINITY;
        for (std::size_t a = 0; a < scan.size(); a++) {
            const double f = setting_misfit(ev, static_cast<int>(a), fs, design.loco);
            if (f < best) {
                best = f;
                c.angle[fs] = scan[a];
            }
        }
    }
}

// The whole lift-arm range by SCAN_ANGLE_STEP.
static std::vector<double> scan_angles()
{
    std::vector<double> scan;
    for (int i = 0; - SCAN_LIMIT + i * SCAN_ANGLE_STEP <= SCAN_LIMIT; i++)
        scan.push_back(-SCAN_LIMIT + i * SCAN_ANGLE_STEP);
    return scan;
}

// The sum of squares of one setting's measurements against the engine's notch ev.rows[row].
static double setting_misfit(const evaluator& ev, int row, int setting, const locodata& loco)
{
    double f = 0;
    for (const measurement& m : ev.m->rows) {
        if (m.setting != setting)
            continue;
        double v;
        const double r = measured_value(ev.rows[row], m.quantity, m.end, loco.ab, loco.lap, &v)
                             ? (v - m.value) / m.sigma
                             : FIT_ABSENT;
        f += r * r;
    }
    return f;
}

// Free angle f of engine e when its setting is poorly explained (a sum of
// squares above FIT_FLAG^2 times its count of measurements): w becomes the
// scanned angle on the other side of mid gear that explains the setting best.
// False when the setting is explained, or no angle on the other side explains
// it better as the engine stands.
static bool other_side(evaluator& ev, const fit_ctx& c, const built_engine& e, int f, double& w)
{
    const int fs = c.free_setting[f];
    std::vector<double> scan = scan_angles();
    scan.push_back(c.angle[fs]);
    solve_engine(ev, e, scan);
    const int here = static_cast<int>(scan.size()) - 1;
    int rows = 0;
    for (const measurement& m : ev.m->rows)
        rows += m.setting == fs;
    // Noise alone gives a setting a sum near its count; beyond FIT_FLAG
    // uncertainties a line on average, it is not explained.
    const double now = setting_misfit(ev, here, fs, e.loco);
    if (now <= rows * FIT_FLAG * FIT_FLAG)
        return false;
    double best = now; // the other side must do better even before the refit
    for (int a = 0; a < here; a++) {
        const double mis = setting_misfit(ev, a, fs, e.loco);
        if ((scan[a] > 0) != (c.angle[fs] > 0) && mis < best) {
            best = mis;
            w = scan[a];
        }
    }
    return best < now;
}
