// The study core: a gear built from a loco passed as a value and solved to
// convergence at any lift-arm angle and any crank angle, as often as a study
// likes. Failures come back as values (gear_fault); nothing here ends the
// process or keeps state outside the study_gear, so two studies may run on
// two threads at once.
#pragma once

#include "geometry/linkage.h"
#include "model/loco.h"

constexpr int REV_N = 361;         // whole degrees 0..360 of one revolution
constexpr double STUDY_ACC = 1e-9; // convergence of the valve position (length)

// The crank side of one whole-degree position, which no lift-arm angle changes.
struct crank_side {
    double xb, yb, xd, xc, xo, yo, xr, yr, xz, yz;
};

// A gear ready for studies.
struct study_gear {
    gear_model g;
    double mean_valve;        // converged mean valve position (mid gear, dead centres)
    double arm_w;             // lift-arm angle the arm was placed for (NaN: none yet)
    crank_side ahead[REV_N];  // crank turning forwards, by whole degree
    crank_side astern[REV_N]; // crank turning backwards (crank = -degree)
};

// One revolution in the direction of running: theta from 0 to 360 whole degrees,
// the crank turning backwards for a negative lift-arm angle.
struct revolution {
    double w;          // lift-arm angle (degrees)
    double xg[REV_N];  // valve-spindle position
    double v[REV_N];   // valve displacement from the mean valve position
    double p[REV_N];   // crosshead position from mid-stroke
    double die[REV_N]; // distance of the die from the trunnion
};

// Sets the gear of `loco` for studies: ro by `criterion` (1 or 2) when the
// record has 0, the setting, the crank side of every whole degree and the
// converged mean valve position. False with the fault in sg.g.fault.
bool study_open(study_gear& sg, const locodata& loco, int criterion);
// The valve position at lift-arm angle w and crank angle theta (degrees, any
// real, turned in the direction of running), converged to STUDY_ACC, by Newton
// from `guess` (NaN: from the program's first guess). The gear points of
// sg.g.pt belong to the answer.
bool study_position(study_gear& sg, double w, double theta, double guess, double* xg);
// The whole revolution at lift-arm angle w. On a failure, sg.g.fault says
// where (crank angle as the crank stands, negative when turning backwards).
bool study_revolution(study_gear& sg, double w, revolution& rev);
// The valve displacement and crosshead position at theta, between the samples
// of a solved revolution.
bool study_between(study_gear& sg, const revolution& rev, double theta, double* v, double* p);
// The fault as one line: the reason, and the crank angle when it happened in
// a position (as the crank stands: negative when turning backwards).
void study_fault_text(const gear_fault& f, char* out, int size);
