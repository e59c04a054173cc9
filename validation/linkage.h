// The valve gear as the constraint solver sees it: the pins as points, the
// members as distances, the straight levers as points on lines, the die as a
// point on the slot's circle. Built from a loco record alone; the setting of
// the gear (return-crank angle, link radius, mid-gear arm angle, mean valve
// position) is found on small sketches of the same kind.
//
// Point letters: a axle, b crank pin, d crosshead, c union-link pin on the
// crosshead arm, s lower lever pin, g valve-spindle pin, e radius-rod pin,
// m lifting-link pin, h die, t lifting-arm end, q weighshaft centre,
// p trunnion, r link tail pin, o return-crank pin, z centre of the slot.
// Frame: x towards the axle, y upwards, the axle at (db, 0); the crank angle
// turns the crank pin downwards first.
#pragma once

#include <string>

#include "model/loco.h"
#include "validation/sketch.h"

constexpr double POSE_TOL = 1e-9;  // every constraint of a solved position (length)
constexpr double AGREE_TOL = 1e-8; // Newton's answer against the solver's (length)
constexpr int SOLVER_EVERY = 90;   // crank angles the constraint solver takes (degrees)

// The moving points of one position, by letter.
enum vpin { PD, PC, PS, PG, PE, PM, PH, PR, PZ, PINS };
struct vpose {
    vpt at[PINS];
};

// The setting, found from the record.
struct vsetting {
    double b;          // return-crank angle (degrees): o stands at crank - b
    double zr;         // slot centre z to tail pin r
    double wmid;       // lift-arm angle of mid gear (degrees, downwards)
    double mean_valve; // mean valve position at the dead centres in mid gear
    vpt r2;            // tail pin in the link's middle position
    vpt e_mid, m_mid;  // radius-rod and lifting-link pins in mid gear
};

// The handles of the position sketch's points.
struct vhandles {
    Slvs_hEntity b, o, t;   // driven: set before each solve
    Slvs_hEntity pin[PINS]; // found by the solver, by letter
};

struct vlinkage {
    locodata loco;
    vsetting set;
    sketch sk;
    vhandles pt;
    double w;              // lift-arm angle the arm stands at (degrees)
    vpt t;                 // the arm end there
    vpose home;            // the position at crank angle 0 for w
    vpose mid0;            // the position at crank angle 0 in mid gear
    double worst_raw;      // largest residual the constraint solver left (length)
    double worst_polished; // largest residual of any answer taken (length)
    double worst_agree;    // largest distance of Newton's answer from the solver's (length)
};

// Who solves a position: the constraint solver (then polished), our Newton
// steps alone, or both from the same start, which must agree.
enum class vmethod { solver, newton, both };

// Builds the sketch of `loco` and finds its setting and mean valve position.
// False, with the reason, when the record cannot be assembled in mid gear.
bool vl_open(vlinkage& L, const locodata& loco, std::string* why);
// Stands the arm at lift-arm angle w (degrees) and assembles the gear at
// crank angle 0 there, stepping out from mid gear; the last step by both.
bool vl_arm(vlinkage& L, double w, std::string* why);
// The position at `crank` (degrees as the crank stands, any real), started
// from `guess`; false when none is found on this assembly (or, by both, when
// the two disagree).
bool vl_solve(vlinkage& L, double crank, const vpose& guess, vmethod how, vpose* out);
// The valve position of a solved position: x of the valve-spindle pin.
inline double vl_valve(const vpose& q)
{
    return q.at[PG].x;
}
