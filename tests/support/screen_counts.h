// Counting pixels of one colour on the headless screen: the one set of
// counting helpers every screen test uses.
#pragma once

#include "tests/support/screen.h"

#include <vector>

// Number of pixels of colour c in column x, rows y0..y1 inclusive.
int column_count(int x, int y0, int y1, int c);
// Number of pixels of colour c in row y, columns x0..x1 inclusive.
int row_count(int y, int x0, int x1, int c);
// Pixels of colour c in the rectangle x0..x1, y0..y1 (inclusive).
int count_colour(int x0, int y0, int x1, int y1, int c);
// Rows of column x (absolute) whose pixel has colour c.
std::vector<int> rows_with(int x, int c);
// Columns of row y (absolute) whose pixel has colour c.
std::vector<int> cols_with(int y, int c);
