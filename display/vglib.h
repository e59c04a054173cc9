// Oval diagram and valve-events summary.
#pragma once

#include <string>

#include "study/valve_events.h"

// The events table under the oval diagram: row n (1 to 5) stands at
// (EVENTS_X, EVENTS_Y0 + EVENTS_STEP * n); the driver types each lift-arm
// angle into the row's first cells, and summary fills the rest.
constexpr int EVENTS_X = 50;
constexpr int EVENTS_Y0 = 320;
constexpr int EVENTS_STEP = 15;

double xscale(double x, double ab);
double yscale(double y, double lap, double pw);
void grid(double lap, double pw);
void plot(const double* pistrav, const double* valtrav, double ab, double lap, double pw);
void summary(const double* pistrav, const double* valtrav, double maxdie, double os, double lap,
             int run);

// The seven fields of the row, "%9.3f%9.3f%9.1f%9.3f%9.3f%9.1f%9.3f", with a
// right-aligned "-" in place of a value that could not be found. A value
// wider than its field widens the row.
std::string events_fields(const valve_events& ev);
// The row as summary draws it: five blanks and seven fields, a marker in place
// of a value that could not be found.
std::string events_row(const valve_events& ev);
