// The tolerance study drawn: the spread of each valve event at each setting
// (worst case as a line, 5th to 95th percentile as a box, both measured from
// the nominal design), and each dimension's and pin's share of the variance
// of the cut-off imbalance as bars.
#pragma once

#include <string>
#include <vector>

#include "plot/plots.h"
#include "study/tolerance.h"

// The sources shown in the bar chart at most: those with the largest share at
// any setting.
constexpr int TOL_BARS_MAX = 12;

// Draws the study of `loco` (its title) with each setting named as given in
// `names`; nothing_solved when no setting was studied.
plot_result plot_tolerance(const locodata& loco, const std::vector<tol_setting>& res,
                           const std::vector<std::string>& names, const plot_target& t);
