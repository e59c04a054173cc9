// The analysis driver.
#pragma once

#include <string>

#include "study/reach.h"

// Oval diagrams or moving picture, then the end of the program's graphics.
void wcore();

// The lift-arm angles at which whole revolutions of the current loco assemble,
// as a refused angle names them: "lift-arm angles that assemble: -31.3 to
// 79.2". Needs the gear set and the mean valve position found.
std::string assembly_range(int run, double mean_valve);
// Those words for the reach of each direction.
std::string reach_words(const arm_reach& back, const arm_reach& ahead);
