// The reverser setting for a wanted cut-off: in one direction of running, the
// lift-arm angle at which the mean of the front and back cut-off (as the notch
// study finds them) equals a wanted percentage of the stroke.
//
// The direction is scanned outward from mid gear in steps of SCAN_STEP until
// the highest wanted cut-off is passed, the gear no longer assembles (the limit
// is then bisected) or the bound is reached; each wanted cut-off is then found
// by Brent's method inside the step that brackets it. Where mid gear opens
// neither port at one end (negative lead), the search starts where both first
// open (bisected), and a wanted cut-off below what that angle gives is `below`.
// Cut-off must rise with the angle up to that step; where it does not, the
// point says so.
#pragma once

#include <vector>

#include "study/notch.h"
#include "study/reach.h"

constexpr double CUT_TOL = 1e-4; // the mean cut-off is matched to this (percentage points)

// What the search came to for one wanted cut-off.
enum class cut_status {
    ok,         // at.w gives the wanted mean cut-off
    beyond,     // more than the direction reaches: reach_* name the largest
    below,      // less than mid gear (or the first opening) gives: reach_* name the smallest
    not_rising, // cut-off does not rise with the angle before the wanted value
    unsolved,   // the gear fails or the events are missing where they are needed
};

// The lift-arm angle for one wanted cut-off in one direction.
struct cut_point {
    double percent; // wanted mean cut-off (percent of the stroke)
    int dir;        // +1 forward, -1 backward
    cut_status status;
    notch_result at;       // the events at the angle found (status ok); at.w is the angle
    double reach_pct;      // beyond: the largest mean cut-off; below: the smallest
    double reach_w;        // and its lift-arm angle (degrees)
    char text[STATUS_LEN]; // "ok" or why there is no angle
};

// For each of the n wanted percentages, the angle in direction dir (+1 or -1)
// with |angle| at most max_arm (degrees, capped at SCAN_LIMIT); `rev` is the
// caller's workspace. Every point gets a status; nothing here fails as a whole.
// `solved`, when given, holds notches of this gear already found at some of
// the angles the scan steps to, taken as they are instead of solved again.
void cutoff_search(study_gear& sg, int dir, const double* percent, int n, double exlap,
                   double max_arm, revolution& rev, cut_point* out,
                   const std::vector<notch_result>* solved = nullptr);
// The lift-arm angle of each wanted cut-off, positive forward and negative
// backward (|percent| is the wanted one), each found alone as cutoff_search
// finds it within SCAN_LIMIT. False at the first that has none, with its point
// in *missing; `angles` then holds those found before it.
bool cutoff_angles(study_gear& sg, const std::vector<double>& percent, double exlap,
                   std::vector<double>& angles, cut_point* missing);
// The mean of the front and back cut-off of a solved notch; false when either
// end has none.
bool mean_cutoff(const notch_result& r, double* mean);
