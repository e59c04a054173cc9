// Which dimension moves which event: at fixed lift-arm angles, the change of
// each valve event per unit change of each of the record's 21 dimensions, by
// central differences on the converged solver. Each derivative is taken with a
// step relative to the dimension and again with half of it; where the two
// disagree the entry is marked unreliable instead of carrying noise.
#pragma once

#include <vector>

#include "model/record.h"
#include "study/notch.h"

constexpr double SENS_STEP = 1e-4;  // step, relative to max(|dimension|, 1)
constexpr double SENS_AGREE = 0.01; // relative disagreement allowed between the two steps
constexpr double SENS_FLOOR = 1e-3; // absolute disagreement always allowed (event per unit)

// The events a dimension can move; imbalances are front minus back.
enum sens_event {
    SE_FRONT_CUT,
    SE_BACK_CUT,
    SE_FRONT_LEAD,
    SE_BACK_LEAD,
    SE_FRONT_PORT,
    SE_BACK_PORT,
    SE_CUT_IMBALANCE,
    SE_PORT_IMBALANCE,
    SENS_EVENTS
};

enum class sens_state {
    reliable,   // per_unit holds the derivative
    unreliable, // the two steps disagree, or the event is missing at a step
    fails,      // the linkage cannot be assembled at a step
    unstudied,  // the gear as it stands fails at this angle: no derivative is taken
};

// One derivative.
struct sens_entry {
    sens_state state;
    double per_unit; // event unit per unit of the dimension; only when reliable
};

// Every derivative at one lift-arm angle.
struct sens_angle {
    double w;    // lift-arm angle (degrees)
    bool solved; // false: the gear as it stands fails here (see status)
    char status[STATUS_LEN];
    double base[SENS_EVENTS]; // the events as the record stands
    bool has[SENS_EVENTS];
    sens_entry d[DIMENSIONS][SENS_EVENTS];
};

// The differencing every derivative here is taken by, open to studies of
// other events: a dimension of value v is solved at v + SENS_STEP_OF[k] * h
// for each of the SENS_STEPS steps, h = sens_step(v), and each event's values
// there make one derivative.
constexpr int SENS_STEPS = 4;
extern const double SENS_STEP_OF[SENS_STEPS]; // in units of h: h, -h, h / 2, -h / 2
// One event at one step: whether the gear solved, whether the event happened.
struct sens_sample {
    bool solved;
    bool has;
    double ev;
};
// The step for a dimension of value v (length).
double sens_step(double v);
// The derivative from the event at the SENS_STEPS steps of h: the half-step
// central difference when the full step agrees with it.
sens_entry sens_difference(const sens_sample* at, double h);

// The events of a solved notch in sens_event order; has[] false where absent.
void sens_events(const notch_result& r, double* ev, bool* has);
// Derivatives at each of `angles` for the gear of `loco` (a record with ro = 0
// is studied at the ro the criterion gives, held fixed). An angle where the
// gear as it stands fails keeps that failure in its status once, and its
// entries are unstudied. False, with the fault, when the gear as it stands
// cannot be set. Every gear, perturbed or not, is opened with `adj`.
bool sensitivity_study(const locodata& loco, int criterion, const std::vector<double>& angles,
                       double exlap, std::vector<sens_angle>& out, gear_fault* fault,
                       const study_adjust& adj = {});
// The dimensions with a reliable derivative of the cut-off imbalance at one
// angle, the largest |derivative| first (ties in the record's order).
std::vector<int> imbalance_ranking(const sens_angle& s);
