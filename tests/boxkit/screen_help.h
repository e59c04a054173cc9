// Small screen helpers for the box toolkit tests: the rows or columns where a
// colour stands.
#pragma once

#include "tests/support/screen.h"

#include <vector>

// Rows of column x (absolute) whose pixel has colour c.
std::vector<int> rows_with(int x, int c);
// Columns of row y (absolute) whose pixel has colour c.
std::vector<int> cols_with(int y, int c);
// Pixels of colour c in the rectangle x0..x1, y0..y1 (inclusive).
int count_colour(int x0, int y0, int x1, int y1, int c);
