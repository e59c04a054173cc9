// The loco record: one side of the gear, a title, the kind of valve and 21
// dimensions. Field order is the order of the data file and must not change.
#pragma once

#include <cstdint>

constexpr int NAME_LEN = 20; // 19 characters plus terminator

struct locodata {
    char name[NAME_LEN];
    std::int16_t piston; // +1 piston valves, -1 slide valves
    double yg, pk, eh, em, qf, qt, tm, ab, db, dd1, pr, ao, pw, lap, eg, es, cs, d1c, fa, ka, ro;
};

// The one current record, allocated once at start-up.
extern locodata* x;

// Fills the current record with the built-in default loco.
void defaults();
// The built-in default loco as a value, for studies and tests.
locodata builtin_loco();
