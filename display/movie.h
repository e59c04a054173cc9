// One frame of the moving picture.
#pragma once

void movie(int run, const double* valtrav, double xg, int crank);
