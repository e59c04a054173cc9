// The dimensions of a loco record in words.
#include "model/glossary.h"

// --- constants ---

// k and f are no pins: they stand above the driving axle, level with p and q,
// so that the offsets of p and q from the axle are distances between points too.
const char* const GEAR_POINTS[GEAR_POINT_COUNT] = {"a", "b", "d", "d1", "c", "s", "g", "e", "m",
                                                   "t", "q", "p", "h",  "r", "o", "k", "f"};

const dimension_gloss GLOSSARY[DIMENSIONS] = {
    {"yg", "g", "height of the valve spindle's line (through g) above the cylinder's centre line"},
    {"pk", "p-k", "how far the link trunnion p stands in front of the driving axle"},
    {"eh", "e-h", "radius rod: combination-lever pin e to the die h in the link"},
    {"em", "e-m", "radius rod: pin e to the lifting-link pin m, between e and h"},
    {"qf", "q-f", "how far the weighshaft centre q stands in front of the driving axle"},
    {"qt", "q-t",
     "lifting arm: weighshaft centre q to the arm's end t; its sign is the side of q it points to"},
    {"tm", "t-m", "lifting link: the arm's end t to the radius-rod pin m"},
    {"ab", "a-b", "crank: driving axle a to crank pin b, half the piston stroke"},
    {"db", "d-b", "connecting rod: crosshead pin d to crank pin b"},
    {"dd1", "d-d1", "crosshead arm: d1 lies this far from d along the stroke, towards the axle"},
    {"pr", "p-r", "expansion link: trunnion p to the tail pin r of the eccentric rod"},
    {"ao", "a-o", "return crank: driving axle a to the return-crank pin o"},
    {"pw", "", "port width"},
    {"lap", "", "the valve's lap: its overlap of the port's edge in mid position"},
    {"eg", "e-g", "combination lever: radius-rod pin e to valve-spindle pin g"},
    {"es", "e-s", "combination lever: radius-rod pin e to its lower pin s"},
    {"cs", "c-s", "union link: crosshead-arm pin c to the lever's lower pin s"},
    {"d1c", "d1-c", "drop of the crosshead arm: c lies this far below d1"},
    {"fa", "f-a", "height of the weighshaft centre q (level with f) above the driving axle a"},
    {"ka", "k-a", "height of the link trunnion p (level with k) above the driving axle a"},
    {"ro", "o-r", "eccentric rod: return-crank pin o to the link's tail pin r"},
};
