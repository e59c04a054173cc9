// Gear setting, position solver and design calculator.
//
// Model frame: x horizontal, growing from the cylinder towards the driving
// axle; y upwards; axle centre a at (db, 0); the crosshead runs on y = 0 from
// -ab to +ab. Point letters: b crank pin, c union-link pin, s lower lever pin,
// e radius-rod pin, m lifting-link pin, h die, t lifting-arm end, r eccentric-rod
// pin, o return-crank pin, z centre of curvature of the link slot, p trunnion,
// q weighshaft centre.
#pragma once

// Gear setting (degrees, lengths).
extern double b, zr, incl, wmid, lead;

// Gear-point coordinates left by the last solver call.
extern double xb, yb, xc, xs, ys, xe, ye, xm, ym, xh, yh, xt, yt, xr, yr, xo, yo, xz, yz;

// Return-crank angle b and link radius zr; computes ro when it is 0.
void backset();
// Error functions of the two ro criteria (equal total swing, equal swing at half stroke).
double errt(double ro);
double errn(double ro);
// Mid-gear position: incl, wmid, and the mid-gear xe, ye, ym.
void incline();
// Valve-spindle position for one crank angle and lift-arm angle.
double calculate(int run, double w, int crank, double* maxdie);
// Die mismatch with the link slot for a trial valve position.
double sub(double xg);
// Designs lap, lever, link and lifting-link dimensions from the user's wishes.
void dalby();
