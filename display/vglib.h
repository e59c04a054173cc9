// Oval diagram and valve-events summary.
#pragma once

#include <string>

double xscale(double x, double ab);
double yscale(double y, double lap, double pw);
void grid(double lap, double pw);
void plot(const double *pistrav, const double *valtrav, double ab, double lap, double pw);
void summary(const double *pistrav, const double *valtrav, double maxdie, double os, double lap,
             int run);

// Valve events of one revolution; index 0 the front stroke, 1 the back stroke.
// A value that cannot be found or computed has its _ok flag false.
struct valve_events {
    double lead[2], port[2], cut[2];
    bool lead_ok[2], port_ok[2], cut_ok[2];
    double maxdie;
    bool maxdie_ok;
};
// Scans 361 samples of piston position and valve displacement (index 0 and
// 180 the dead centres) for lead, largest port opening and cut-off of each
// stroke; os is half the stroke. Never reads past index 360.
valve_events find_events(const double *pistrav, const double *valtrav, double maxdie, double os,
                         double lap);
// The seven fields of the row, "%9.3f%9.3f%9.1f%9.3f%9.3f%9.1f%9.3f", with a
// right-aligned "-" in place of a value that could not be found. A value
// wider than its field widens the row.
std::string events_fields(const valve_events &ev);
// The row as summary draws it: five blanks and seven fields, a marker in place
// of a value that could not be found.
std::string events_row(const valve_events &ev);
