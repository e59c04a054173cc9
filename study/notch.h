// The notch study: every valve event of both cylinder ends at one lift-arm
// angle, on the converged solver.
#pragma once

#include "study/core.h"
#include "study/events.h"

constexpr int STATUS_LEN = 200; // bytes of a row's status, terminator included

// Both ends at one lift-arm angle.
struct notch_result {
    double w;                // lift-arm angle (degrees)
    bool solved;             // false: the numbers are absent and status says why
    end_events end[2];       // 0 front, 1 back
    double maxdie;           // largest distance of the die from the trunnion
    double die_slip;         // its range over the revolution's whole degrees
    char status[STATUS_LEN]; // "ok" or the reason and where
};

// Front minus back of the events of the two ends: what the studies balance.
struct end_imbalance {
    bool has_cut; // both ends cut off
    double cut;   // cut-off (percentage points of the stroke); only with has_cut
    double lead;  // lead (length)
    double port;  // largest port opening (length)
};

// Solves the revolution at w and finds the events of both ends; `rev` is the
// caller's workspace. A linkage that cannot be assembled is a result, not an
// error: solved is false and status tells the reason and the crank angle.
void notch_at(study_gear& sg, double w, double exlap, revolution& rev, notch_result& out);
// Front minus back of end[0] and end[1].
end_imbalance imbalance_of(const end_events end[2]);
