// One revolution of the constraint-solved gear and the valve events of both
// cylinder ends found on it, by the definitions the notch study states:
// theta is the crank angle turned in the direction of running from the front
// dead centre, v the valve's displacement from its mean position, p the
// crosshead's position from mid-stroke. The front end counts from theta = 0,
// the back end from 180.
#pragma once

#include <string>

#include "validation/linkage.h"

constexpr int SAMPLES = 361;           // whole degrees 0..360
constexpr double CROSSING_TOL = 1e-10; // bracket of a located crossing (degrees)

// One revolution, sampled at whole degrees of theta.
struct vcycle {
    double w;
    vpose pose[SAMPLES];
    double v[SAMPLES], p[SAMPLES], die[SAMPLES];
};

// One event and the piston's distance from the end then (percent of stroke).
struct vevent {
    bool found;
    double deg, pct;
};

// Everything that happens at one end.
struct vend {
    double lead, port;
    vevent admission, cutoff, release, compression;
};

// Both ends at one lift-arm angle.
struct vnotch {
    double w;
    bool solved;
    std::string why; // when not solved
    vend end[2];     // front, back
    double maxdie, die_slip;
};

// The revolution at lift-arm angle w, each whole degree started from the
// ones before it; false with the crank angle (as the crank stands) when the
// gear cannot be assembled there.
bool vc_revolution(vlinkage& L, double w, vcycle& cy, std::string* why);
// v and p at any theta, started from the samples around it.
bool vc_between(vlinkage& L, const vcycle& cy, double theta, double* v, double* p);
// The revolution and every event of both ends, for exhaust lap `exlap`.
void vc_notch(vlinkage& L, double w, double exlap, vcycle& cy, vnotch& out);
