// The study core: a gear built from a loco passed as a value and solved to
// convergence at any lift-arm angle and any crank angle, as often as a study
// likes. Failures come back as values (gear_fault); nothing here ends the
// process or keeps state outside the study_gear, so two studies may run on
// two threads at once.
#pragma once

#include <cmath>

#include "geometry/linkage.h"
#include "model/loco.h"

constexpr int REV_N = 361;         // whole degrees 0..360 of one revolution
constexpr double STUDY_ACC = 1e-9; // convergence of the valve position (length)

// The crank side of one whole-degree position, which no lift-arm angle changes.
struct crank_side {
    double xb, yb, xd, xc, xo, yo, xr, yr, xz, yz;
};

// How a built engine departs from its record in ways no dimension says. The
// valve's ports are centred where mean_valve puts them; the valve stands
// valve_offset from there towards the front of the cylinder, which in the
// model frame is towards -x (the crosshead's front dead centre is at -ab, the
// cylinder lies beyond it, away from the axle).
// A gear built to another design keeps that design's setting: its return
// crank's angle b, its link's radius zr and the reverser's mid-gear angle wmid
// are made parts, not derived again from the built gear's dimensions.
struct study_adjust {
    double valve_offset = 0; // valve on its spindle, towards the front (length)
    double b_offset = 0;     // return crank's error on its shaft, added to b (degrees)
    double mean_valve = NAN; // the ports' centre; NaN: this gear's own mean valve position
    double b = NAN, zr = NAN, wmid = NAN; // the setting built to; NaN: this record's own
};

// What the crank side of a whole degree is made from: the lengths and the
// setting's points that gear_crank reads. A gear opened again with the same
// values keeps its table (a study of a dimension the crank side does not see
// opens many such gears).
struct crank_inputs {
    double ab, db, dd1, ao, pr, ro, eh, b, zr, xp, yp;
};

// A gear ready for studies.
struct study_gear {
    gear_model g;
    double mean_valve;        // the ports' centre (this gear's own mean valve position unless
                              // study_adjust gives another)
    double valve_offset;      // the valve's shift towards the front (length)
    double arm_w;             // lift-arm angle the arm was placed for (NaN: none yet)
    crank_side ahead[REV_N];  // crank turning forwards, by whole degree
    crank_side astern[REV_N]; // crank turning backwards (crank = -degree)
    bool tabled = false;      // ahead and astern hold the crank side of table_of
    crank_inputs table_of{};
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
// converged mean valve position. False with the fault in sg.g.fault. `adj`
// turns b by its b_offset before the crank side is tabled, centres the ports
// where it says and shifts the valve against them.
bool study_open(study_gear& sg, const locodata& loco, int criterion, const study_adjust& adj = {});
// The adjustments of a gear built to the design opened in `design`: its ports
// centred where the design's valve is, its setting the design's, no offset.
study_adjust built_to(const study_gear& design);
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
