// How far the reverser can go: outward from mid gear in one direction, the
// last lift-arm angle at which the gear still assembles. The cut-off search
// finds the end of its scan the same way: steps of SCAN_STEP from just off mid
// gear, then bisection between the last step that assembled and the first
// that did not.
#pragma once

#include <functional>

constexpr double SCAN_STEP = 1.0;   // between scanned lift-arm angles (degrees)
constexpr double SCAN_LIMIT = 90.0; // no lift-arm angle beyond this is tried (degrees)
constexpr double MID_OFFSET = 1e-6; // first angle of a scan, off mid gear (degrees)
constexpr double LIMIT_ACC = 1e-6;  // the assembly limit (degrees of lift-arm)

// Where a property of the gear stops holding between `good`, where it holds,
// and `bad`, where it does not (either may be the larger): the last point known
// to hold once the two are within LIMIT_ACC.
double bisect_edge(double good, double bad, const std::function<bool(double)>& holds);

// How far one direction of the reverser assembles.
struct arm_reach {
    bool any;     // the first step off mid gear assembles
    bool limited; // a step within the bound failed: w is bisected; otherwise w is the bound
    double w;     // signed lift-arm angle (degrees); 0 when !any
};

// The reach in direction dir (+1 forward, -1 backward), no further than
// `bound` degrees; `assembles` says whether the whole gear assembles at a
// signed lift-arm angle.
arm_reach reach_of(int dir, double bound, const std::function<bool(double w)>& assembles);
