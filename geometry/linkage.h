// The gear as a value: the setting, the fixed points and one position of the
// linkage, held in one struct that every routine here takes. Nothing here keeps
// state of its own or ends the program; a linkage that cannot be assembled
// comes back as a fault with the words of the program's fatal message. The
// program's own routines (gear.h) are thin adapters over these, so the
// relations of the gear are written once.
//
// Point letters as in gear.h: b crank pin, d crosshead, c union-link pin, s
// lower lever pin, e radius-rod pin, m lifting-link pin, h die, t lifting-arm
// end, r eccentric-rod pin, o return-crank pin, z centre of the link slot, p
// trunnion, q weighshaft centre, g valve-spindle pin.
#pragma once

#include "model/loco.h"

constexpr int FAULT_LEN = 128; // bytes of a fault's reason, terminator included

// Why the gear could not be set or a position solved, and where.
struct gear_fault {
    bool failed;
    char reason[FAULT_LEN]; // the fatal message, newline included where it has one
    bool solving;           // during a position solve (crank and w tell where)
    double crank, w;        // degrees
};

// The moving points of one position of the gear.
struct gear_points {
    double xb, yb, xd, xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo, xz, yz;
};

// One gear: the record by value, its setting, and the last position solved.
struct gear_model {
    locodata loco;
    double b, zr;                  // return-crank angle (degrees), link radius z to r
    double incl, wmid;             // inclination, mid-gear lift-arm angle (degrees)
    double xe_mid, ye_mid, ym_mid; // mid-gear e and the height of m
    double xq, yq, xp, yp;         // weighshaft centre q and trunnion p
    double w;                      // lift-arm angle the arm stands at (degrees)
    gear_points pt;                // last position
    long evals;                    // die-mismatch evaluations so far
    gear_fault fault;              // the last failure
};

// A point of the frame (model frame, lengths).
struct frame_point {
    double x, y;
};

// The trunnion p, the link's fixed pivot: pk in front of the axle centre a,
// ka above the line of stroke.
frame_point trunnion_of(const locodata& r);
// A model of `loco` with nothing yet set.
gear_model gear_new(const locodata& loco);
// Computes the eccentric-rod length loco.ro by criterion 1 (equal total swing of
// the link) or 2 (equal swing at half stroke).
bool gear_ro(gear_model& g, int criterion);
// Criteria 1 and 2 for a trial eccentric-rod length; ctx is the gear_model.
double gear_errt(double ro, void* ctx);
double gear_errn(double ro, void* ctx);
// Return-crank angle b and link radius zr.
bool gear_backset(gear_model& g);
// The link's swing either side of its middle position (degrees), as shown
// after ro has been computed.
bool gear_swings(gear_model& g, double* front, double* back);
// Mid-gear position: incl, wmid, and the mid-gear e and m.
bool gear_incline(gear_model& g);
// Everything the setting needs, in the program's order: ro when it is 0 (by
// `criterion`), b and zr, then incl and wmid; and the fixed points.
bool gear_set(gear_model& g, int criterion);
// Takes the fixed points p and q from the record.
void gear_fix(gear_model& g);
// Places the lifting-arm end t for lift-arm angle w (degrees).
void gear_arm(gear_model& g, double w);
// The crank side of a position at crank angle `crank` (degrees, any real):
// crank pin, crosshead, union-link pin, return crank, link tail r and centre z.
bool gear_crank(gear_model& g, double crank);
// The first guess of the valve position after gear_crank: where the crosshead
// alone would put it through the lever ratio.
double gear_first_guess(const gear_model& g);
// Die mismatch |z - h| - eh for a trial valve position xg, writing s, e, m and
// h; with `slope`, also its derivative by xg (NaN where a pin stands at a dead
// point). A failure gives NaN and the fault.
double gear_mismatch(gear_model& g, double xg, double* slope);
// The valve position after gear_crank by the secant search from the first
// guess, to accuracy `acc` (0.001 in the program).
bool gear_secant(gear_model& g, double acc, double* xg);
// The program's solve of one position: gear_crank, then gear_secant.
bool gear_position(gear_model& g, double crank, double acc, double* xg);
// Distance of the die h from the trunnion p in the last position.
double gear_die(const gear_model& g);
