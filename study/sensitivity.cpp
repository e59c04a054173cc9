// Derivatives of the valve events by the record's dimensions.
#include "study/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// --- constants ---

static constexpr int STEPS = SENS_STEPS;
// The central difference at h, then at h / 2.
const double SENS_STEP_OF[SENS_STEPS] = {1, -1, 0.5, -0.5};

// The events of one perturbed gear at every angle.
struct step_events {
    bool solved;
    double ev[SENS_EVENTS];
    bool has[SENS_EVENTS];
};

// --- internal declarations ---

static void dimension_row(study_gear& sg, revolution& rev, const locodata& base, int criterion,
                          const study_adjust& adj, int dim, const std::vector<double>& angles,
                          double exlap, std::vector<sens_angle>& out, std::vector<step_events>& at);
static sens_entry derivative(const step_events* s, int e, double h);

// --- public routines ---

// Relative to the value, but never below the unit's own scale near 0.
double sens_step(double v)
{
    return SENS_STEP * std::fmax(std::fabs(v), 1.0);
}

// Agreement of the two steps is what makes a derivative worth showing.
sens_entry sens_difference(const sens_sample* s, double h)
{
    for (int st = 0; st < STEPS; st++)
        if (!s[st].solved)
            return {sens_state::fails, NAN};
    for (int st = 0; st < STEPS; st++)
        if (!s[st].has)
            return {sens_state::unreliable, NAN};
    const double d1 = (s[0].ev - s[1].ev) / (2 * h);
    const double d2 = (s[2].ev - s[3].ev) / h;
    const double scale = std::fmax(std::fabs(d1), std::fabs(d2));
    if (!std::isfinite(d1) || !std::isfinite(d2) ||
        std::fabs(d1 - d2) > SENS_AGREE * scale + SENS_FLOOR)
        return {sens_state::unreliable, NAN};
    return {sens_state::reliable, d2};
}

// Front, back and imbalance of cut-off, lead and port opening.
void sens_events(const notch_result& r, double* ev, bool* has)
{
    for (int k = 0; k < 2; k++) {
        const end_events& e = r.end[k];
        ev[SE_FRONT_CUT + k] = e.cutoff.pct;
        has[SE_FRONT_CUT + k] = r.solved && e.cutoff.found;
        ev[SE_FRONT_LEAD + k] = e.lead;
        has[SE_FRONT_LEAD + k] = r.solved;
        ev[SE_FRONT_PORT + k] = e.port;
        has[SE_FRONT_PORT + k] = r.solved;
    }
    const end_imbalance d = imbalance_of(r.end);
    ev[SE_CUT_IMBALANCE] = d.cut;
    has[SE_CUT_IMBALANCE] = r.solved && d.has_cut;
    ev[SE_PORT_IMBALANCE] = d.port;
    has[SE_PORT_IMBALANCE] = r.solved;
}

// The gear as it stands, then four perturbed gears per dimension.
bool sensitivity_study(const locodata& loco, int criterion, const std::vector<double>& angles,
                       double exlap, std::vector<sens_angle>& out, gear_fault* fault,
                       const study_adjust& adj)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    if (!study_open(*sg, loco, criterion, adj)) {
        *fault = sg->g.fault;
        return false;
    }
    const locodata base = sg->g.loco; // ro as the criterion made it
    out.assign(angles.size(), sens_angle{});
    for (std::size_t a = 0; a < angles.size(); a++) {
        sens_angle& s = out[a];
        s.w = angles[a];
        notch_result r;
        notch_at(*sg, angles[a], exlap, *rev, r);
        s.solved = r.solved;
        std::snprintf(s.status, STATUS_LEN, "%s", r.status);
        sens_events(r, s.base, s.has);
    }
    std::vector<step_events> at(angles.size() * STEPS);
    for (int dim = 0; dim < DIMENSIONS; dim++)
        dimension_row(*sg, *rev, base, criterion, adj, dim, angles, exlap, out, at);
    return true;
}

// A stable sort keeps dimensions of equal effect in the record's order.
std::vector<int> imbalance_ranking(const sens_angle& s)
{
    std::vector<int> dims;
    for (int i = 0; i < DIMENSIONS; i++)
        if (s.d[i][SE_CUT_IMBALANCE].state == sens_state::reliable)
            dims.push_back(i);
    std::stable_sort(dims.begin(), dims.end(), [&s](int a, int b) {
        return std::fabs(s.d[a][SE_CUT_IMBALANCE].per_unit) >
               std::fabs(s.d[b][SE_CUT_IMBALANCE].per_unit);
    });
    return dims;
}

// --- internal routines ---

// The derivatives of every event by one dimension, at every angle.
static void dimension_row(study_gear& sg, revolution& rev, const locodata& base, int criterion,
                          const study_adjust& adj, int dim, const std::vector<double>& angles,
                          double exlap, std::vector<sens_angle>& out, std::vector<step_events>& at)
{
    double locodata::*m = dimension_at(dim).member;
    const double h = sens_step(base.*m);
    for (int st = 0; st < STEPS; st++) {
        locodata trial = base;
        trial.*m = base.*m + SENS_STEP_OF[st] * h;
        const bool set = study_open(sg, trial, criterion, adj);
        for (std::size_t a = 0; a < angles.size(); a++) {
            step_events& s = at[a * STEPS + st];
            notch_result r{};
            if (!out[a].solved)
                continue; // nothing to differentiate; the failure is the angle's
            if (set)
                notch_at(sg, angles[a], exlap, rev, r);
            s.solved = set && r.solved;
            sens_events(r, s.ev, s.has);
        }
    }
    for (std::size_t a = 0; a < angles.size(); a++)
        for (int e = 0; e < SENS_EVENTS; e++)
            out[a].d[dim][e] = out[a].solved ? derivative(&at[a * STEPS], e, h)
                                             : sens_entry{sens_state::unstudied, NAN};
}

// One event's samples at the steps, differenced.
static sens_entry derivative(const step_events* s, int e, double h)
{
    sens_sample at[STEPS];
    for (int st = 0; st < STEPS; st++)
        at[st] = {s[st].solved, s[st].has[e], s[st].ev[e]};
    return sens_difference(at, h);
}
