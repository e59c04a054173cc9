// The analysis driver and its per-crank-angle arrays.
#pragma once

constexpr int NCRANK = 361;

// Crosshead position from mid-stroke, by crank index 0..360.
extern double posn_d[NCRANK];
// Valve displacement from the mean valve position, by crank index.
extern double valtrav[NCRANK];

// Oval diagrams or moving picture, then the end of the program's graphics.
void wcore();
