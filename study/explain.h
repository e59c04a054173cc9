// Where a front/back cut-off imbalance comes from. The gear's valve motion is
// set beside its first harmonic (the equivalent eccentric): a harmonic valve
// driven against this loco's connecting rod gives the imbalance the rod's
// angularity alone makes; the rest is the gear's own departure from harmonic
// motion, its mean offset included.
#pragma once

#include "study/core.h"
#include "study/events.h"
#include "study/harmonic.h"
#include "study/notch.h"

// Percentage points of the stroke: a cut-off imbalance smaller than this is
// called balanced.
constexpr double BALANCED_POINTS = 0.05;

// What the split comes to, in the order the checks are made.
enum class explain_verdict {
    unsolved,  // the gear cannot be assembled at this angle (status says where)
    no_cutoff, // the gear's port never opens at one end: nothing to split
    balanced,  // |front - back| below BALANCED_POINTS
    no_split,  // the equivalent harmonic valve never opens: the total alone
    rod,       // the connecting rod's angularity is the larger part
    gear,      // the gear's departure from harmonic motion is the larger part
};

// One lift-arm angle explained. Cut-off differences are front - back in
// percentage points of the stroke, with the cut-offs as notch reports them.
struct explain_result {
    double w;             // lift-arm angle (degrees)
    bool solved;          // false: nothing below is present; status says why
    harmonic fit;         // first harmonic of the valve displacement
    double departure;     // true - harmonic displacement where they differ most (length)
    double departure_deg; // crank angle of that, from the front dead centre, running
    end_events real[2];   // the gear's events, 0 front, 1 back
    end_events ideal[2];  // the harmonic valve's events with the true crosshead motion
    bool has_total;       // both of the gear's cut-offs found
    bool has_split;       // and both of the harmonic valve's
    double total;         // real front - back cut-off
    double rod_part;      // the harmonic valve's front - back cut-off
    double gear_part;     // total - rod_part
    double lead_diff;     // real front - back lead (length); the rod adds none to it
    explain_verdict verdict;
    bool cancels; // balanced, though the rod's part alone is not: the gear's part cancels it
    bool opposed; // rod or gear: the smaller part works against the larger
    char status[STATUS_LEN]; // "ok" or the reason and where
};

// The events of both ends of a harmonic valve mean + A sin(theta + advance),
// its mean dropped (centred on the mean valve position), driving a piston on
// a crank of radius ab with a connecting rod of length db.
events_status rod_events(const harmonic& h, double ab, double db, double lap, double exlap,
                         end_events out[2]);
// The crosshead's position from mid-stroke at crank angle theta (degrees):
// -ab at the front dead centre, ab at the back.
double crosshead_at(double ab, double db, double theta);
// Solves the revolution at w (rev is the caller's workspace), fits its first
// harmonic, finds the largest departure from it and splits the cut-off
// imbalance. A gear that cannot be assembled is a result: solved false.
void explain_at(study_gear& sg, double w, double exlap, revolution& rev, explain_result& out);
// As explain_at, from the revolution and notch row notch_at has already
// solved at nr.w (sg still set there): the same result without solving the
// revolution again.
void explain_solved(study_gear& sg, const revolution& rev, const notch_result& nr, double exlap,
                    explain_result& out);
// The verdict of a split (has_total and has_split as in explain_result).
explain_verdict verdict_of(bool has_total, bool has_split, double total, double rod_part,
                           double gear_part);
// The verdict of r's figures (has_total, has_split, total, rod_part,
// gear_part) into r.verdict, r.cancels and r.opposed.
void explain_judge(explain_result& r);
