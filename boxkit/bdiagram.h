// The oval diagram and the valve-events row drawn inside boxes of the box
// toolkit, so that they can stand in any rectangle of the screen. They draw
// with the current colour, line and text settings.
#pragma once

#include "boxkit/boxutil.h"

// Frame of the oval diagram over 0.1 to 0.9 of the box: five displacement
// lines, then the stroke in tenths.
void bgrid(BOX* gridbox, double lap, double pw);
// One oval from 361 samples of piston position and valve displacement.
void bplot(BOX* gridbox, const double* posn_d, const double* valtrav, double ab, double lap,
           double pw);
// Row `run` of valve events, run + 3 text lines below 0.95 of the box height.
void bsumry(BOX* sumrybox, const double* pistrav, const double* valve_trav, double maxdie,
            double os, double lap, int run);
