// What the fit and correct subcommands share: their options, the reading of
// the measurement file, the fit itself, and the words for a change to make.
#pragma once

#include <string>
#include <vector>

#include "report/format.h"
#include "report/loco_source.h"
#include "study/fit.h"

namespace CLI
{
class App;
}

struct fit_options {
    loco_source loco;
    int ro_criterion = 1;
    double exlap = 0;
    std::string measured;            // --measured FILE
    std::vector<std::string> adjust; // --adjust: what the fit varies
    std::vector<std::string> bounds; // --bound NAME=LO:HI, overriding the default bounds
    double default_sigma = 0.1;      // --default-uncertainty, in each quantity's own unit
    int max_evals = 3000;
    bool json = false;
};

// A fit done: the file's measurements, the problem and its outcome.
struct fit_run {
    measured_set set;
    fit_problem problem;
    fit_result result;
};

// The options of both subcommands but --adjust, which each words its own way.
void add_fit_options(CLI::App* sub, fit_options& opt);
// The adjustable indexes of a list of names; an unknown or repeated name ends
// the run with status 2.
std::vector<int> adjustables_of(const std::vector<std::string>& names);
// Loads the loco, reads the measurement file (every bad line told as
// FILE:LINE: reason, then status 2, nothing fitted) and fits `adjust`. A
// design that cannot be set ends the run with status 1.
void run_fit(const fit_options& opt, const std::vector<int>& adjust, fit_run& out);
// "lengthen the eccentric rod (ro) by 0.430", "move the valve 0.120 towards
// the back", "turn the return crank 0.30 degrees back on its shaft".
std::string change_words(int adjustable, double change, const length_style& ls);
// A value of adjustable a for the table: a length, or degrees.
std::string adjustable_text(int a, const length_style& ls, bool present, double v, int width);
