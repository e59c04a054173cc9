// The studio's exports, with no widget: the four plots and the notch table of
// a design, the very files walschaerts-report writes for the same loco (the
// same routines, the same defaults): plot ovals --angles W, plot notch and
// notch --csv over the quadrant by CURVE_STEP, plot valve --angle W, plot gear
// --angle W --crank C.
#pragma once

#include <string>

#include "model/loco.h"
#include "studio/command.h"

// Where the design stands when it is exported.
struct export_request {
    export_kind what;
    std::string path;
    double angle = 0; // lift-arm angle (degrees)
    double crank = 0; // crank angle as the crank stands (degrees)
};

// Writes the file (whole or not at all); false with *why in words. The gear
// of `loco` is set anew, by `criterion` where the record has no ro.
bool export_design(const locodata& loco, int criterion, const export_request& r, std::string* why);
