// The analysis driver's revolutions: the mean valve position and one sweep of
// the crank per lift-arm angle, through the program's own position solver.
#pragma once

#include <string>

// The mean valve-spindle position: the first solver calls of an analysis
// (run 0, lift-arm angle 0, crank 0 and 180); valtrav[0] and valtrav[180]
// keep the two raw positions. `before` as for sweep.
double mean_valve_position(double* maxdie, void (*before)(int crank, double w) = nullptr);
// One revolution for lift-arm angle w (run 1 or more): crank 0 to 360, or 0
// to -360 for a negative w, filling posn_d and valtrav by absolute crank
// angle; *maxdie ends as the largest die displacement of the revolution.
// `before`, when given, is told the angles of each solver call before it runs
// (the report tool names them if the linkage cannot be assembled); `after` is
// told the crank angle and valve position once the gear points hold them.
void sweep(int run, double w, double mean_valve, double* maxdie,
           void (*before)(int crank, double w) = nullptr,
           void (*after)(int crank, double xg) = nullptr);

// The revolution of sweep, with a gear that cannot be assembled taken as an
// answer: false, with the solver's message and the crank angle in *why, and
// the program goes on. posn_d and valtrav hold what was solved up to there.
bool try_sweep(int run, double w, double mean_valve, double* maxdie, std::string* why);
