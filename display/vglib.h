// Oval diagram and valve-events summary.
#pragma once

#include <string>

#include "study/valve_events.h"

double xscale(double x, double ab);
double yscale(double y, double lap, double pw);
void grid(double lap, double pw);
void plot(const double *pistrav, const double *valtrav, double ab, double lap, double pw);
void summary(const double *pistrav, const double *valtrav, double maxdie, double os, double lap,
             int run);

// The seven fields of the row, "%9.3f%9.3f%9.1f%9.3f%9.3f%9.1f%9.3f", with a
// right-aligned "-" in place of a value that could not be found. A value
// wider than its field widens the row.
std::string events_fields(const valve_events &ev);
// The row as summary draws it: five blanks and seven fields, a marker in place
// of a value that could not be found.
std::string events_row(const valve_events &ev);
