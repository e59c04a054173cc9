// The per-crank-angle arrays of one revolution, filled by the position solver
// and read by the diagrams and the valve events.
#pragma once

constexpr int NCRANK = 361;

// Crosshead position from mid-stroke, by crank index 0..360.
extern double posn_d[NCRANK];
// Valve displacement from the mean valve position, by crank index.
extern double valtrav[NCRANK];
