// Helpers shared by the analysis screen tests.
#pragma once

#include "tests/support/screen.h"

#include <string>
#include <vector>

// The current record set to the default loco with its gear setting done.
void default_loco();
// Number of pixels of colour c in column x, rows y0..y1 inclusive.
int column_count(int x, int y0, int y1, int c);
// Number of pixels of colour c in row y, columns x0..x1 inclusive.
int row_count(int y, int x0, int x1, int c);
