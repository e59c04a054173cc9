// The comparison: the notch study (in-process) and the constraint-solved gear
// at the same lift-arm angles, column by column, both ends; and the report.
#pragma once

#include <string>
#include <vector>

#include "model/loco.h"

// How far the two may differ, each in its unit.
struct tolerances {
    double length = 1e-7;  // record's length unit
    double angle = 1e-6;   // degrees of crank angle
    double percent = 1e-6; // percentage points of the stroke
};

enum class column_kind { length, angle, percent };

// One compared column, and the largest difference met in it.
struct column_worst {
    const char* name;
    column_kind kind;
    bool any;    // compared at least once
    double diff; // largest |difference|
    double w;    // lift-arm angle where it is
    int end;     // 0 front, 1 back, -1 both (a column of the angle, not of an end)
};

// An angle neither side could assemble, with both sides' words.
struct both_fail {
    double w;
    std::string notch_says, solver_says;
};

// What one loco came to.
struct loco_outcome {
    std::string label;          // "built-in", "random 3", ...
    std::string title;          // the record's title
    std::vector<double> angles; // lift-arm angles compared
    std::vector<column_worst> worst;
    std::vector<both_fail> failing;
    std::vector<std::string> disagreements; // a column beyond tolerance, or one side alone
    int solved;                             // angles solved on both sides
    long solver_runs;                       // positions the constraint solver found
    long newton_runs;                       // positions our Newton steps found
    double agree;             // largest distance between the two where both ran (length)
    double residual_raw;      // largest residual the solver left (length)
    double residual_polished; // and after our Newton steps
    bool pass;
};

// Compares the notch study of `theirs` with the constraint-solved gear of
// `mine` at each angle (the two records are the same except in tests that
// plant a difference).
loco_outcome validate_loco(const std::string& label, const locodata& mine, const locodata& theirs,
                           const std::vector<double>& angles, double exlap, const tolerances& tol);
// The built-in loco with each of its 21 dimensions scaled by a factor within
// 1 +- spread, drawn from a generator seeded by `seed` and advanced by `index`.
locodata perturbed_loco(unsigned long long seed, int index, double spread);
// The report in Markdown: the command that made it, a summary, then each loco.
std::string markdown_report(const std::vector<loco_outcome>& locos, const tolerances& tol,
                            const std::string& command, double exlap);
