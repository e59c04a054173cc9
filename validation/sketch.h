// A plane sketch for the constraint solver: points, lines and a circle on one
// workplane, and the constraints between them, in the solver's own tables.
// Parameters of the group FIXED are constants that the caller sets before a
// solve; those of MOVING are the unknowns. After the solver has finished, a
// few Newton steps of our own on the same constraint equations take the
// answer to the last bits of double precision. The same Newton steps alone
// follow the gear through small moves, where the solver, which builds its
// equations afresh on every call, would cost milliseconds each.
#pragma once

// slvs.h uses memset in its inline helpers without including its header.
#include <cstring>

#include <slvs.h>

#include <vector>

constexpr Slvs_hGroup FIXED = 1;  // constants: the frame, the driven pins
constexpr Slvs_hGroup MOVING = 2; // the unknowns of a solve

// A point of the plane (model frame, lengths).
struct vpt {
    double x, y;
};

// How one solve ended.
struct sketch_outcome {
    bool ok;
    int result;      // the constraint solver's own verdict (SLVS_RESULT_...); OKAY for Newton
    double raw;      // largest residual the solver left, before our polish (length)
    double polished; // largest residual at the end (length)
};

struct sketch {
    std::vector<Slvs_Param> param;
    std::vector<Slvs_Entity> entity;
    std::vector<Slvs_Constraint> con;
    std::vector<Slvs_hConstraint> failed; // the solver's workspace
    Slvs_hEntity plane;                   // the workplane everything lies on
    long solver_runs;                     // solves by the constraint solver so far
    long newton_runs;                     // solves by our Newton steps alone
};

// An empty sketch with its workplane: the xy plane of the model frame.
void sketch_init(sketch& sk);
// A point in `group` at (x, y); its entity handle.
Slvs_hEntity sketch_point(sketch& sk, Slvs_hGroup group, vpt at);
// The straight line through two points.
Slvs_hEntity sketch_line(sketch& sk, Slvs_hGroup group, Slvs_hEntity a, Slvs_hEntity b);
// The circle about `centre` with a constant radius.
Slvs_hEntity sketch_circle(sketch& sk, Slvs_hEntity centre, double radius);
// A constraint among points and entities; value where its kind has one. A
// projected distance is measured along its line from the second end to the
// first.
void sketch_constrain(sketch& sk, int type, double value, Slvs_hEntity pa, Slvs_hEntity pb,
                      Slvs_hEntity ea = 0, Slvs_hEntity eb = 0);
// Where a point stands, and moving it (a constant, or the start of a solve).
vpt sketch_at(const sketch& sk, Slvs_hEntity point);
void sketch_place(sketch& sk, Slvs_hEntity point, vpt at);
// The constraint solver from where the MOVING parameters stand, then our
// polish; ok when every constraint holds to `tol` (length).
sketch_outcome sketch_solve(sketch& sk, double tol);
// Newton's method of our own on the constraint equations alone, from where
// the parameters stand: for the many small moves between the solver's runs.
sketch_outcome sketch_newton(sketch& sk, double tol);
// The largest residual of the constraints as the parameters stand (length).
double sketch_residual(const sketch& sk);
