// Tolerance and wear: linear estimate, worst-case search and Monte Carlo of
// the valve events over a box of dimensions and pin clearances.
#include "study/tolerance.h"

#include <nlopt.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <random>
#include <thread>

#include "model/glossary.h"

// --- constants ---

const char* const TOL_EVENT_NAME[TOL_EVENTS] = {
    "front_cut",     "back_cut",     "cut_imbalance",     "front_lead",
    "back_lead",     "front_port",   "back_port",         "port_imbalance",
    "front_release", "back_release", "front_compression", "back_compression"};

// Points of the gear picture that join no two members: k and f stand above
// the axle, d1 is a corner of the rigid crosshead arm, and at a the crank and
// the return crank are one piece on the axle (the axle's play in its boxes
// moves the frame's points, not a member's length).
static const char* const NOT_JOINTS[] = {"k", "f", "d1", "a"};
constexpr int NOT_JOINT_COUNT = sizeof NOT_JOINTS / sizeof NOT_JOINTS[0];
static_assert(GEAR_POINT_COUNT - NOT_JOINT_COUNT == TOL_PINS, "every other point is a pin");

static constexpr double PERCENTILE[3] = {0.05, 0.50, 0.95};
static constexpr long PROGRESS_EVERY = 200; // designs between progress calls
static constexpr double NORMAL_CUT = 3;     // sigmas at which the normal is cut off

// One independent variable: a dimension's own tolerance or a pin's play on
// one member, which moves the member's length by up to `half` either way.
struct tol_var {
    int dim;
    int source; // dimension index, or DIMENSIONS + pin index
    double half;
};

// What every thread reads; the results it points to are written task by
// task, each task its own part.
struct tol_work {
    const tol_options* opt;
    locodata base;             // ro as the criterion made it
    std::vector<tol_var> vars; // the variables with room, in a fixed order
    double reach[DIMENSIONS];  // each effective length's half-range
    std::vector<int> dims;     // dimensions with room
    std::vector<tol_setting>* out;
    std::vector<int>* wc_evals; // per worst-case search, summed per angle at the end
};

// One thread's gear and revolution.
struct tol_worker {
    std::unique_ptr<study_gear> sg = std::make_unique<study_gear>();
    std::unique_ptr<revolution> rev = std::make_unique<revolution>();
};

// One worst-case search: an event, a direction, an angle.
struct wc_search {
    const tol_work* w;
    tol_worker* wk;
    int a, e;
    double sign;               // +1 seeks the least value, -1 the largest
    std::vector<int> free;     // dimensions searched
    double offset[DIMENSIONS]; // the held dimensions' change from the base
    double held;               // the fraction of offset applied
    double best;               // the least sign x event seen
    int evals;
};

// --- internal declarations ---

template <class F>
static void on_threads(const tol_options& opt, long tasks, const char* phase, F&& run);
static bool pin_joins(const char* pins, const char* point);
static void derivatives_of(const tol_work& w, tol_worker& wk, int dim);
static void linear_and_shares(const tol_work& w, tol_setting& s);
static void worst_case(const tol_work& w, tol_worker& wk, long task);
static double wc_objective(unsigned n, const double* u, double* grad, void* data);
static bool solve_design(tol_worker& wk, const locodata& rec, const tol_options& opt,
                         const double* angles, int n, double* ev_out);
static void monte_carlo(const tol_work& w, std::vector<double>& vals);
static void draw_design(const tol_work& w, long i, locodata& rec);
static void percentiles(const tol_work& w, std::vector<double>& vals);

// --- public routines ---

// Lead and port are lengths; every other event is a piston position.
bool tol_event_is_length(int e)
{
    return e == TE_FRONT_LEAD || e == TE_BACK_LEAD || e == TE_FRONT_PORT || e == TE_BACK_PORT ||
           e == TE_PORT_IMBALANCE;
}

// The points that are not left out, in the gear picture's order, and the
// dimensions the glossary says end at each.
tol_pin tol_pin_at(int i)
{
    tol_pin p{"", 0, {}};
    int k = -1;
    for (int g = 0; g < GEAR_POINT_COUNT && k < i; g++) {
        bool joint = true;
        for (const char* n : NOT_JOINTS)
            joint = joint && std::strcmp(n, GEAR_POINTS[g]) != 0;
        if (joint && ++k == i)
            p.name = GEAR_POINTS[g];
    }
    for (int d = 0; d < DIMENSIONS && k == i; d++)
        if (pin_joins(GLOSSARY[d].pins, p.name) && p.members < PIN_MEMBERS_MAX)
            p.dim[p.members++] = d;
    return p;
}

int tol_pin_index(const std::string& name)
{
    for (int i = 0; i < TOL_PINS; i++)
        if (name == tol_pin_at(i).name)
            return i;
    return -1;
}

std::string tol_source_name(int source)
{
    if (source < DIMENSIONS)
        return dimension_at(source).name;
    return std::string("pin ") + tol_pin_at(source - DIMENSIONS).name;
}

// The nominal design, the derivatives, then the three spreads.
bool tolerance_study(const locodata& loco, const tol_options& opt, std::vector<tol_setting>& out,
                     gear_fault* fault)
{
    std::vector<int> wc_evals(opt.angles.size() * TOL_EVENTS * 2, 0);
    tol_work w{&opt, loco, {}, {}, {}, &out, &wc_evals};
    tol_worker nominal;
    if (!study_open(*nominal.sg, loco, opt.criterion, opt.adjust)) {
        *fault = nominal.sg->g.fault;
        return false;
    }
    w.base = nominal.sg->g.loco;
    for (int d = 0; d < DIMENSIONS; d++) {
        w.reach[d] = opt.tol[d];
        if (opt.tol[d] > 0)
            w.vars.push_back({d, d, opt.tol[d]});
    }
    for (int p = 0; p < TOL_PINS; p++) {
        const tol_pin pin = tol_pin_at(p);
        for (int m = 0; m < pin.members && opt.clearance[p] > 0; m++) {
            w.vars.push_back({pin.dim[m], DIMENSIONS + p, opt.clearance[p] / 2});
            w.reach[pin.dim[m]] += opt.clearance[p] / 2;
        }
    }
    for (int d = 0; d < DIMENSIONS; d++)
        if (w.reach[d] > 0)
            w.dims.push_back(d);

    out.assign(opt.angles.size(), tol_setting{});
    for (std::size_t a = 0; a < opt.angles.size(); a++) {
        tol_setting& s = out[a];
        s.w = opt.angles[a];
        notch_result r;
        notch_at(*nominal.sg, s.w, opt.exlap, *nominal.rev, r);
        s.solved = r.solved;
        std::snprintf(s.status, STATUS_LEN, "%s", r.status);
        double ev[TOL_EVENTS];
        bool has[TOL_EVENTS];
        tol_events(r, ev, has);
        for (int e = 0; e < TOL_EVENTS; e++) {
            s.ev[e] = tol_spread{};
            s.ev[e].has_nominal = has[e];
            s.ev[e].nominal = has[e] ? ev[e] : 0;
        }
        for (auto& row : s.d)
            for (sens_entry& d : row)
                d = {sens_state::unstudied, NAN};
    }

    on_threads(opt, static_cast<long>(w.dims.size()), "derivatives",
               [&w](tol_worker& wk, long t) { derivatives_of(w, wk, w.dims[t]); });
    for (tol_setting& s : out)
        linear_and_shares(w, s);
    on_threads(opt, static_cast<long>(out.size()) * TOL_EVENTS * 2, "worst case",
               [&w](tol_worker& wk, long t) { worst_case(w, wk, t); });
    for (std::size_t a = 0; a < out.size(); a++)
        for (int k = 0; k < TOL_EVENTS * 2; k++)
            out[a].worst_evals += wc_evals[a * TOL_EVENTS * 2 + k];
    if (opt.samples > 0) {
        std::vector<double> vals;
        monte_carlo(w, vals);
        percentiles(w, vals);
    }
    return true;
}

// Front, back and imbalance as the sensitivity study has them, then release
// and compression of each end.
void tol_events(const notch_result& r, double* ev, bool* has)
{
    double sv[SENS_EVENTS];
    bool sh[SENS_EVENTS];
    sens_events(r, sv, sh);
    static constexpr int FROM_SENS[8][2] = {
        {TE_FRONT_CUT, SE_FRONT_CUT},         {TE_BACK_CUT, SE_BACK_CUT},
        {TE_CUT_IMBALANCE, SE_CUT_IMBALANCE}, {TE_FRONT_LEAD, SE_FRONT_LEAD},
        {TE_BACK_LEAD, SE_BACK_LEAD},         {TE_FRONT_PORT, SE_FRONT_PORT},
        {TE_BACK_PORT, SE_BACK_PORT},         {TE_PORT_IMBALANCE, SE_PORT_IMBALANCE}};
    for (const auto& m : FROM_SENS) {
        ev[m[0]] = sv[m[1]];
        has[m[0]] = sh[m[1]];
    }
    for (int k = 0; k < 2; k++) {
        const end_events& e = r.end[k];
        ev[TE_FRONT_RELEASE + k] = e.release.pct;
        has[TE_FRONT_RELEASE + k] = r.solved && e.release.found;
        ev[TE_FRONT_COMPRESSION + k] = e.compression.pct;
        has[TE_FRONT_COMPRESSION + k] = r.solved && e.compression.found;
    }
}

// Either side on its own: a search that finds a corner the linear estimate
// misses, or a curve that bends back inside the box.
bool tol_worst_differs(const tol_spread& s)
{
    if (!s.has_linear || !s.has_worst)
        return false;
    const double lin[2] = {s.nominal - s.linear_lo, s.linear_hi - s.nominal};
    const double wc[2] = {s.nominal - s.worst_lo, s.worst_hi - s.nominal};
    for (int k = 0; k < 2; k++)
        if (std::fabs(wc[k] - lin[k]) > WC_DIFFERS * std::fabs(lin[k]) &&
            std::fabs(wc[k] - lin[k]) > 1e-12 * (1 + std::fabs(s.nominal)))
            return true;
    return false;
}

// Each member at the pin moves by up to half the clearance either way.
bool tol_pin_spread(const tol_setting& s, int pin, double clearance, double* width)
{
    const tol_pin p = tol_pin_at(pin);
    *width = 0;
    for (int m = 0; m < p.members; m++) {
        const sens_entry& d = s.d[p.dim[m]][TE_CUT_IMBALANCE];
        if (clearance == 0)
            continue;
        if (d.state != sens_state::reliable)
            return false;
        *width += std::fabs(d.per_unit) * clearance;
    }
    return true;
}

// --- internal routines ---

// Tasks handed out one at a time to `opt.threads` threads, the caller's among
// them; each task writes only its own results, so the order they run in
// changes nothing. Progress is told from the caller's thread.
template <class F>
static void on_threads(const tol_options& opt, long tasks, const char* phase, F&& run)
{
    std::atomic<long> next{0}, done{0};
    auto loop = [&](bool caller) {
        tol_worker wk;
        for (long t; (t = next.fetch_add(1)) < tasks;) {
            run(wk, t);
            const long n = done.fetch_add(1) + 1;
            if (caller && opt.progress && (n % PROGRESS_EVERY == 0 || n == tasks))
                opt.progress(opt.progress_ctx, phase, n, tasks);
        }
    };
    const int threads = static_cast<int>(std::clamp<long>(opt.threads, 1, std::max(tasks, 1L)));
    std::vector<std::thread> others;
    for (int k = 1; k < threads; k++)
        others.emplace_back(loop, false);
    loop(true);
    for (std::thread& t : others)
        t.join();
    if (opt.progress && tasks > 0)
        opt.progress(opt.progress_ctx, phase, tasks, tasks);
}

// "p-r" joins p and r; "d1-c" joins d1 and c (not d).
static bool pin_joins(const char* pins, const char* point)
{
    const char* dash = std::strchr(pins, '-');
    if (!dash)
        return false;
    const std::size_t n = std::strlen(point);
    return (static_cast<std::size_t>(dash - pins) == n && std::strncmp(pins, point, n) == 0) ||
           std::strcmp(dash + 1, point) == 0;
}

// The sensitivity study's four steps of one dimension, every event at every angle.
static void derivatives_of(const tol_work& w, tol_worker& wk, int dim)
{
    std::vector<tol_setting>& out = *w.out;
    double locodata::*m = dimension_at(dim).member;
    const double h = sens_step(w.base.*m);
    std::vector<sens_sample> at(out.size() * TOL_EVENTS * SENS_STEPS);
    for (int st = 0; st < SENS_STEPS; st++) {
        locodata trial = w.base;
        trial.*m = w.base.*m + SENS_STEP_OF[st] * h;
        const bool set = study_open(*wk.sg, trial, w.opt->criterion, w.opt->adjust);
        for (std::size_t a = 0; a < out.size(); a++) {
            notch_result r{};
            if (set && out[a].solved)
                notch_at(*wk.sg, out[a].w, w.opt->exlap, *wk.rev, r);
            double ev[TOL_EVENTS];
            bool has[TOL_EVENTS];
            tol_events(r, ev, has);
            for (int e = 0; e < TOL_EVENTS; e++)
                at[(a * TOL_EVENTS + e) * SENS_STEPS + st] = {set && r.solved, has[e], ev[e]};
        }
    }
    for (std::size_t a = 0; a < out.size(); a++)
        for (int e = 0; e < TOL_EVENTS && out[a].solved; e++)
            out[a].d[dim][e] = sens_difference(&at[(a * TOL_EVENTS + e) * SENS_STEPS], h);
}

// nominal ± sum |d| x reach, and each source's (d x half)^2: sigma is the same
// fraction of the half-range for every variable, so it cancels in the shares.
static void linear_and_shares(const tol_work& w, tol_setting& s)
{
    if (!s.solved)
        return;
    for (int e = 0; e < TOL_EVENTS; e++) {
        tol_spread& sp = s.ev[e];
        double sum = 0;
        bool ok = sp.has_nominal;
        for (int d : w.dims) {
            ok = ok && s.d[d][e].state == sens_state::reliable;
            if (ok)
                sum += std::fabs(s.d[d][e].per_unit) * w.reach[d];
        }
        // Set here, before the searches: the two of an event write a side each.
        sp.has_worst = sp.has_nominal;
        sp.has_linear = ok;
        sp.linear_lo = ok ? sp.nominal - sum : 0;
        sp.linear_hi = ok ? sp.nominal + sum : 0;
    }
    if (!s.ev[TE_CUT_IMBALANCE].has_nominal)
        return;
    std::vector<tol_share> shares;
    for (const tol_var& v : w.vars) {
        if (shares.empty() || shares.back().source != v.source)
            shares.push_back({v.source, true, 0, 0});
        const sens_entry& d = s.d[v.dim][TE_CUT_IMBALANCE];
        tol_share& sh = shares.back();
        sh.has = sh.has && d.state == sens_state::reliable;
        if (sh.has)
            sh.variance += (d.per_unit * v.half) * (d.per_unit * v.half);
    }
    double total = 0;
    for (const tol_share& sh : shares)
        total += sh.has ? sh.variance : 0;
    for (tol_share& sh : shares) {
        if (!sh.has)
            sh.variance = 0;
        sh.pct = sh.has && total > 0 ? 100 * sh.variance / total : 0;
    }
    // Largest first; sources of equal share in the order of the variables.
    std::stable_sort(shares.begin(), shares.end(), [](const tol_share& x, const tol_share& y) {
        return x.has != y.has ? x.has : x.variance > y.variance;
    });
    s.shares = shares;
}

// One event, one direction, one angle: from the corner the linear estimate
// points to, searched over the dimensions that matter to the event.
static void worst_case(const tol_work& w, tol_worker& wk, long task)
{
    const std::size_t a = static_cast<std::size_t>(task / (TOL_EVENTS * 2));
    const int e = static_cast<int>(task / 2 % TOL_EVENTS);
    const bool low = task % 2 == 0;
    tol_setting& s = (*w.out)[a];
    tol_spread& sp = s.ev[e];
    if (!s.solved || !sp.has_nominal)
        return;
    wc_search q{&w, &wk, static_cast<int>(a), e, low ? 1.0 : -1.0, {}, {}, 1, 0, 0};
    q.best = q.sign * sp.nominal;
    // The size of the linear spread decides which dimensions are searched;
    // one whose derivative is not known is always searched.
    double lin = 0;
    for (int d : w.dims)
        if (s.d[d][e].state == sens_state::reliable)
            lin += std::fabs(s.d[d][e].per_unit) * w.reach[d];
    std::vector<double> u0;
    for (int d : w.dims) {
        const sens_entry& de = s.d[d][e];
        const bool known = de.state == sens_state::reliable;
        const double dir = known && de.per_unit != 0 ? (de.per_unit > 0 ? -q.sign : q.sign) : 0;
        if (known && std::fabs(de.per_unit) * w.reach[d] <= WC_SCREEN * lin) {
            q.offset[d] = dir * w.reach[d];
            continue;
        }
        q.free.push_back(d);
        u0.push_back(dir);
    }
    const unsigned n = static_cast<unsigned>(q.free.size());
    double f0 = wc_objective(n, u0.data(), nullptr, &q);
    // A corner that cannot be assembled gives the search nothing to go by:
    // it starts instead from the farthest design towards the corner that can
    // be, found by bisection on the way from the nominal design.
    if (f0 >= WC_INFEASIBLE) {
        const std::vector<double> corner = u0;
        double ok = 0, bad = 1;
        for (int k = 0; k < WC_BISECTIONS; k++) {
            const double mid = (ok + bad) / 2;
            for (unsigned i = 0; i < n; i++)
                u0[i] = mid * corner[i];
            q.held = mid;
            (wc_objective(n, u0.data(), nullptr, &q) < WC_INFEASIBLE ? ok : bad) = mid;
        }
        for (unsigned i = 0; i < n; i++)
            u0[i] = ok * corner[i];
        q.held = ok;
    }
    if (n > 0) {
        nlopt::opt o(n == 1 ? nlopt::LN_COBYLA : nlopt::LN_BOBYQA, n);
        try {
            o.set_lower_bounds(-1.0);
            o.set_upper_bounds(1.0);
            o.set_min_objective(wc_objective, &q);
            o.set_initial_step(WC_FIRST_STEP);
            o.set_xtol_abs(WC_XTOL);
            o.set_maxeval(static_cast<int>(4 * n + 20));
            o.optimize(u0, f0);
        } catch (const std::exception&) {
            // A search that gives up early still leaves its best point.
        }
    }
    (low ? sp.worst_lo : sp.worst_hi) = q.sign * q.best;
    (*w.wc_evals)[task] = q.evals;
}

// sign x the event of the design at u, or WC_INFEASIBLE where it cannot be
// assembled or lacks the event; the least value seen is kept.
static double wc_objective(unsigned n, const double* u, double*, void* data)
{
    wc_search& q = *static_cast<wc_search*>(data);
    const tol_work& w = *q.w;
    locodata rec = w.base;
    for (int d : w.dims)
        rec.*dimension_at(d).member += q.held * q.offset[d];
    for (unsigned k = 0; k < n; k++) {
        const int d = q.free[k];
        rec.*dimension_at(d).member = w.base.*dimension_at(d).member + u[k] * w.reach[d];
    }
    q.evals++;
    double ev[TOL_EVENTS];
    if (!solve_design(*q.wk, rec, *w.opt, &(*w.out)[q.a].w, 1, ev) || std::isnan(ev[q.e]))
        return WC_INFEASIBLE;
    const double f = q.sign * ev[q.e];
    q.best = std::fmin(q.best, f);
    return f;
}

// The events of one design at each of the n angles (TOL_EVENTS per angle,
// NaN where absent); false when its gear cannot be set at all.
static bool solve_design(tol_worker& wk, const locodata& rec, const tol_options& opt,
                         const double* angles, int n, double* ev_out)
{
    if (!study_open(*wk.sg, rec, opt.criterion, opt.adjust)) {
        for (int i = 0; i < n * TOL_EVENTS; i++)
            ev_out[i] = NAN;
        return false;
    }
    for (int a = 0; a < n; a++) {
        notch_result r;
        notch_at(*wk.sg, angles[a], opt.exlap, *wk.rev, r);
        double ev[TOL_EVENTS];
        bool has[TOL_EVENTS];
        tol_events(r, ev, has);
        for (int e = 0; e < TOL_EVENTS; e++)
            ev_out[a * TOL_EVENTS + e] = has[e] ? ev[e] : NAN;
    }
    return true;
}

// Each design drawn, solved and its events kept by its number: vals holds,
// for angle a and event e, samples doubles from (a * TOL_EVENTS + e) * samples.
static void monte_carlo(const tol_work& w, std::vector<double>& vals)
{
    const tol_options& opt = *w.opt;
    const long n = opt.samples;
    const int na = static_cast<int>(opt.angles.size());
    vals.assign(static_cast<std::size_t>(n) * na * TOL_EVENTS, NAN);
    on_threads(opt, n, "Monte Carlo", [&](tol_worker& wk, long i) {
        locodata rec;
        draw_design(w, i, rec);
        std::vector<double> ev(static_cast<std::size_t>(na) * TOL_EVENTS);
        solve_design(wk, rec, opt, opt.angles.data(), na, ev.data());
        for (int k = 0; k < na * TOL_EVENTS; k++)
            vals[static_cast<std::size_t>(k) * n + i] = ev[k];
    });
}

// Design i: its own generator, seeded by the seed and i alone, draws every
// variable in the fixed order of w.vars.
static void draw_design(const tol_work& w, long i, locodata& rec)
{
    const std::uint64_t seed = w.opt->seed, k = static_cast<std::uint64_t>(i);
    std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                      static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k >> 32)};
    std::mt19937_64 rng(seq);
    std::uniform_real_distribution<double> even(-1.0, 1.0);
    std::normal_distribution<double> bell(0.0, 1.0);
    rec = w.base;
    for (const tol_var& v : w.vars) {
        double z;
        if (w.opt->dist == tol_distribution::uniform) {
            z = even(rng);
        } else {
            do
                z = bell(rng);
            while (std::fabs(z) > NORMAL_CUT);
            z /= NORMAL_CUT;
        }
        rec.*dimension_at(v.dim).member += z * v.half;
    }
}

// Per angle and event: the designs that have the event, sorted, read at
// p (n - 1) between neighbours; the share that fails and that lacks it.
static void percentiles(const tol_work& w, std::vector<double>& vals)
{
    const long n = w.opt->samples;
    for (std::size_t a = 0; a < w.out->size(); a++) {
        tol_setting& s = (*w.out)[a];
        // A design that assembles has a lead at both ends.
        const double* lead = &vals[(a * TOL_EVENTS + TE_FRONT_LEAD) * n];
        long failed = 0;
        for (long i = 0; i < n; i++)
            failed += std::isnan(lead[i]);
        s.fails_share = static_cast<double>(failed) / n;
        for (int e = 0; e < TOL_EVENTS; e++) {
            double* v = &vals[(a * TOL_EVENTS + e) * n];
            double* end = std::partition(v, v + n, [](double x) { return !std::isnan(x); });
            const long m = end - v;
            tol_spread& sp = s.ev[e];
            sp.missing_share = static_cast<double>(n - m - failed) / n;
            sp.has_percentiles = m > 0;
            if (m == 0)
                continue;
            std::sort(v, end);
            double* out[3] = {&sp.p05, &sp.p50, &sp.p95};
            for (int k = 0; k < 3; k++) {
                const double at = PERCENTILE[k] * (m - 1);
                const long lo = static_cast<long>(std::floor(at));
                const long hi = std::min(lo + 1, m - 1);
                *out[k] = v[lo] + (at - lo) * (v[hi] - v[lo]);
            }
        }
    }
}
