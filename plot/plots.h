// The plots a builder prints: oval diagrams, the notch curves, the valve's
// motion over a revolution and the gear drawn to scale. Each draws on a study
// gear already opened and writes one file; what went wrong comes back as a
// value, and nothing here ends the process.
#pragma once

#include <string>
#include <vector>

#include "plot/page.h"
#include "study/core.h"
#include "study/notch.h"

// Where a plot goes: the file, its format and, for PNG and SVG, its size in
// pixels; or, with image set, a caller's image surface (cairo's ARGB32 or
// RGB24) drawn on at its own size, with no file (path, fmt and the size unused).
struct plot_target {
    std::string path;
    plot_format fmt;
    int width, height;
    cairo_surface_t* image = nullptr;
};

// The most lift-arm angles an oval plot takes: each curve keeps a colour and
// line style of its own, and the legend stays legible in two columns.
constexpr int OVALS_MAX = 42;
// The most when a second gear is drawn beside the first: one colour per angle.
constexpr int OVALS_COMPARED_MAX = 7;

enum class plot_fault {
    none,
    too_many,       // more angles than the plot can tell apart
    unassembled,    // the one angle asked for cannot be assembled
    nothing_solved, // no angle asked for could be assembled
    cannot_write,   // the file could not be made or written whole
};

// Where the plot's chart lies on the target, in the target's device units
// (pixels, y down), and the data range it spans: a caller marks a point on the
// drawing, or maps a click back to data, without drawing it again.
struct plot_view {
    bool set = false;
    double x = 0, y = 0, w = 0, h = 0; // the chart's area
    double x_lo = 0, x_hi = 0;         // data at its left and right edges
    double y_lo = 0, y_hi = 0;         // data at its bottom and top edges
};

struct plot_result {
    plot_fault fault;
    std::string message;            // why, when fault is not none
    std::vector<std::string> notes; // angles left out, for the user
    plot_view view;                 // the chart drawn (the notch curves: all three, by x only)
};

// Valve displacement against piston position for each lift-arm angle (degrees),
// at most OVALS_MAX of them. An angle whose gear cannot be assembled is left
// out with a note.
// With a second gear to compare, its curves are drawn dashed in the colour of
// the same angle, and both titles are in the legend; then each angle needs a
// colour of its own, so at most OVALS_COMPARED_MAX angles.
plot_result plot_ovals(study_gear& sg, const std::vector<double>& angles, const plot_target& t,
                       study_gear* compare = nullptr);
// Cut-off, lead and the valve's travel past the lap (with the port width) of
// both ends against the lift-arm angles, which must rise; angles whose gear
// cannot be assembled are a shaded band.
// A second gear to compare is drawn dashed in the same colours, both titles in
// the legend.
plot_result plot_notch(study_gear& sg, const std::vector<double>& angles, double exlap,
                       const plot_target& t, study_gear* compare = nullptr);
// The same drawing from rows already solved (one per rising angle, as
// notch_at gives them) for the loco `loco` (its title and port width).
plot_result plot_notch_rows(const locodata& loco, const std::vector<notch_result>& rows,
                            double exlap, const plot_target& t);
// Valve displacement against crank angle over one revolution at lift-arm angle
// w, its equivalent simple-harmonic motion, the lap lines and the events.
plot_result plot_valve(study_gear& sg, double w, double exlap, const plot_target& t);
// The gear to scale at lift-arm angle w, at each crank angle (degrees, as the
// crank stands): the first drawn fully and labelled, the others faintly.
plot_result plot_gear(study_gear& sg, double w, const std::vector<double>& cranks,
                      const plot_target& t);
