// The valve events of one revolution as the events row shows them, scanned
// from the per-crank-angle samples of piston position and valve travel.
#pragma once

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
valve_events find_events(const double* pistrav, const double* valtrav, double maxdie, double os,
                         double lap);
