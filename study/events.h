// Valve events of each cylinder end, found on the continuous valve motion.
//
// theta is the crank angle turned in the direction of running from the front
// dead centre; v(theta) the valve displacement from its mean position, p(theta)
// the crosshead position from mid-stroke. The front end's dead centre is
// theta = 0, the back end's 180; an end's angles phi count from its own dead
// centre. sigma, the end's steam side, makes sigma.v - lap the port opening.
#pragma once

// A revolution as the event finder sees it: whole-degree samples, and the
// motion between them on request.
struct valve_motion {
    const double* v; // 361 samples, theta = 0..360
    const double* p;
    // v and p at theta in [0, 360); false when the position cannot be solved.
    bool (*at)(void* ctx, double theta, double* v, double* p);
    void* ctx;
    double ab; // half the stroke
};

// One event: where it happens, and how far the piston is from the end then.
struct valve_event {
    bool found;
    double deg; // from the end's dead centre in the direction of running
    double pct; // piston's distance from the end, percent of the stroke
};

// Everything that happens at one end in one revolution.
struct end_events {
    double lead;           // sigma.v - lap at the dead centre
    double port;           // largest sigma.v - lap during the stroke (negative: never opens)
    valve_event admission; // (-180, 180]
    valve_event cutoff;    // [0, 360), and the two below
    valve_event release;
    valve_event compression;
};

// What a search over the motion came to.
enum class events_status { ok, unsolved };

// The steam side of the front end: +1 when v(0) > v(180), else -1 (a tie
// goes by the sign of the largest |v| during the front stroke).
int front_side(const valve_motion& m);
// The events of end 0 (front) or 1 (back) for valve lap `lap` and exhaust
// lap `exlap` (negative: exhaust clearance); crossings located to 1e-6 degree.
events_status find_end_events(const valve_motion& m, int end, double lap, double exlap,
                              end_events* out);
