// One end's row of the notch study as named values: the names and the order
// in which every output of a notch row (CSV, JSON, the studio) gives them.
#pragma once

#include "study/notch.h"

constexpr int ROW_VALUES = 12; // the numbers of a row, between its end and its status

// One value of a row; absent (an event that does not happen, an angle that
// cannot be assembled) when present is false.
struct row_value {
    const char* name;
    bool present;
    double v;
};

// "front" or "back": the name of end 0 or 1 in a row.
const char* end_name(int end);
// The values of end 0 (front) or 1 (back) of res, in row order: lead,
// admission, port, cut-off, release, compression (crank angle and percent of
// the stroke each), maxdie, die slip.
void notch_row_values(const notch_result& res, int end, row_value out[ROW_VALUES]);
