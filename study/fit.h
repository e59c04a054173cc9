// From measured events to the engine as built, and from there to the changes
// that set its valves: the fit and the correction.
//
// The engine as built is the design's record with some of its quantities
// changed (any of the 21 dimensions, the valve's offset on its spindle, the
// return crank's angular error on its shaft), studied with its ports where the
// design's valve is centred: a built gear whose eccentric rod differs from the
// design's is not re-centred for free; only a change of the valve offset moves
// its valve back against the ports.
//
// The fit is weighted least squares: the sum over the measurements of
// ((predicted - measured) / uncertainty)^2, over the adjusted quantities and a
// lift-arm angle for each setting the file gives none, minimised by NLopt's
// BOBYQA (COBYLA for one unknown) within bounds, started from the design.
// Standard errors come from the Jacobian of the weighted residuals at the
// optimum, scaled by chi^2 / (measurements - unknowns) as usual for weighted
// least squares when there are more measurements than unknowns.
#pragma once

#include <string>
#include <vector>

#include "model/record.h"
#include "study/measured.h"

// The quantities that may be adjusted: the 21 dimensions in the record's
// order, then these two.
constexpr int ADJ_VALVE_OFFSET = DIMENSIONS; // towards the front of the cylinder (length)
constexpr int ADJ_B_OFFSET = DIMENSIONS + 1; // added to the return-crank angle b (degrees)
constexpr int ADJUSTABLES = DIMENSIONS + 2;

constexpr double FIT_DIM_SPAN = 0.05;  // default bounds of a dimension: this of |value| each side,
constexpr double FIT_DIM_FLOOR = 0.01; // ... and at least this of the stroke (a value of 0 too)
constexpr double FIT_OFFSET_SPAN = 0.05; // ... of the valve offset: this of the stroke each side
constexpr double FIT_B_SPAN = 10;        // ... of b_offset: degrees each side
constexpr double FIT_FLAG = 3;           // a residual beyond this many uncertainties is flagged
// Two unknowns whose estimates correlate beyond this cannot be told apart by
// the measurements: each standard error is then 1 / sqrt(1 - 0.999^2), some
// 22 times, what it would be were the other known; only their combination is
// measured.
constexpr double FIT_CORRELATION = 0.999;
constexpr double FIT_ABSENT = 1e3; // residual (uncertainties) of an event the candidate lacks

// The index of adjustable `name` (a dimension's name, valve_offset, b_offset), or -1.
int adjustable_index(const std::string& name);
// The name of adjustable a.
const char* adjustable_name(int a);

// The engine as built: its record, and the adjustments no dimension holds.
struct built_engine {
    locodata loco;    // ro filled in when the design's record had 0
    study_adjust adj; // mean_valve: the design's, so the ports stay where it centred them
};

// What to fit and within which bounds.
struct fit_problem {
    locodata design;
    int criterion;                    // ro criterion when the design's record has ro = 0
    double exlap;                     // exhaust lap (length)
    std::vector<int> adjust;          // adjustable indexes
    std::vector<double> lower, upper; // bounds of each, as values (not changes)
    int max_evals;                    // objective evaluations at most, per search
};

// One adjusted quantity.
struct fit_param {
    int adjustable;
    double design, fitted, change, std_error; // std_error NaN: no estimate
    bool identifiable; // false: named in `unidentifiable`, its value means nothing
    bool at_bound;
};

// One measurement against the two engines.
struct fit_row {
    bool has_design, has_fitted; // false: the engine lacks the event there
    double design, fitted;       // predictions
    double residual;             // (fitted - measured) / uncertainty; NaN without has_fitted
};

// The outcome.
struct fit_result {
    bool ok; // false: why says it (the design cannot be set, nothing fits)
    std::string why;
    built_engine design;                 // the design as studied (ro filled in), no adjustment
    built_engine fitted;                 // the engine as built
    std::vector<fit_param> params;       // in the order of fit_problem::adjust
    std::vector<double> angle;           // per setting: as given, or fitted
    std::vector<double> angle_std_error; // per setting: NaN where given or not estimated
    std::vector<fit_row> rows;           // per measurement, in the file's order
    // Unknowns that cannot be told apart: indexes into params, or params.size()
    // + setting for a fitted angle.
    std::vector<std::pair<int, int>> unidentifiable;
    double chi2_design, chi2_fit; // sum of squared residuals
    int dof;                      // measurements less unknowns
    int verdict;                  // the param whose change alone explains most; -1: none
    double chi2_alone;            // the sum with only that change made
    int evals;
};

// Bounds for each adjusted quantity, around the design's values: FIT_DIM_SPAN
// of a dimension (at least FIT_DIM_FLOOR of the stroke), FIT_OFFSET_SPAN of the stroke for the
// valve offset, FIT_B_SPAN degrees for b_offset. `design` must be set (ro filled in).
void fit_default_bounds(const locodata& design, const std::vector<int>& adjust,
                        std::vector<double>& lower, std::vector<double>& upper);
// The design as the fit studies it: ro by the criterion when 0, the ports'
// centre its own mean valve position. False with why when it cannot be set.
bool fit_design(const locodata& design, int criterion, built_engine& out, std::string& why);
// Fits the engine to the measurements.
void fit_engine(const measured_set& m, const fit_problem& p, fit_result& out);
// The events of `e` at each setting's angle (rows not solved where the gear fails).
std::vector<notch_result> engine_notches(const built_engine& e, int criterion, double exlap,
                                         const std::vector<double>& angles);
// The name of an unknown of a fit: an adjustable's name, or "angle of SETTING".
std::string fit_unknown_name(const fit_result& r, const measured_set& m, int unknown);

// What a correction aims at.
enum class correct_aim {
    design, // the design's events at the measured settings
    equal,  // equal front and back events at the measured settings
};

// The changes to make to the engine as fitted.
struct correct_result {
    bool ok;
    std::string why;
    std::vector<int> adjust;    // adjustable indexes changed
    std::vector<double> change; // the change to make to each
    std::vector<int> at_bound;  // -1 lower, +1 upper, 0 inside
    built_engine before, after; // the engine as fitted, and as corrected
    std::vector<notch_result> before_rows, after_rows, design_rows; // per setting
    double f_before, f_after;                                       // the aim's sum of squares
};

// The changes of `adjust` (within bounds as wide as the fit's, or as
// fit_default_bounds puts them, moved round the fitted values) that bring the fitted
// engine to the aim: --to design, each measured event as the design gives it at
// that setting's angle; --to equal, for each setting and each event measured
// there, front equal to back; each difference weighed by the uncertainty of
// its measurement (the smaller of the two ends' for equal).
void correct_engine(const measured_set& m, const fit_problem& p, const fit_result& fit,
                    const std::vector<int>& adjust, correct_aim aim, correct_result& out);
