// What every solved position of the gear must keep: each member's length,
// each pin on its straight lever, and the die on the slot's arc.
#pragma once

#include <string>

#include "geometry/linkage.h"
#include "model/loco.h"

// The fixed points of a gear and its link radius, as a position sees them.
struct gear_frame {
    double xp, yp; // trunnion
    double xq, yq; // weighshaft centre
    double zr;     // slot centre to link tail
};

// Checks every member of the position q with valve spindle at xg against the
// record r: the members to member_tol, the die on the slot to die_tol.
void expect_members(const locodata& r, const gear_frame& f, const gear_points& q, double xg,
                    double member_tol, double die_tol, const std::string& where);

// The default loco and two variants that take other paths through the solver.
struct loco_variant {
    const char* what;
    void (*change)(locodata&);
};
extern const loco_variant LOCO_VARIANTS[3];
