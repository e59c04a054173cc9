// The oval diagram and the valve-events row in box coordinates.
#include "boxkit/bdiagram.h"

#include <string>

#include "display/vglib.h"
#include "model/crank.h"
#include "platform/graphics.h"

// --- constants ---

constexpr double FRAME_LO = 0.1; // the frame spans 0.1 to 0.9 of the box (box units)
constexpr double FRAME_HI = 0.9;
constexpr double HALF_SPAN = 0.4; // box units from the frame's middle to its edge
constexpr double MID = 0.5;
constexpr double TENTH = 0.08;   // a tenth of the stroke, box units
constexpr double ROW_X = 0.1;    // left edge of the events row, box units
constexpr double ROW_TOP = 0.95; // rows count down from here, box units

// --- internal declarations ---

static double box_piston(double p, double ab);
static double box_valve(double v, double lap, double pw);

// --- public routines ---

// Draws the frame: bottom, centre, top, lower and upper lap lines, then eleven verticals.
void bgrid(BOX* gridbox, double lap, double pw)
{
    // Without lap and port width the lap lines fall on the centre line, as in grid().
    const double lapline = lap + pw == 0.0 ? 0.0 : HALF_SPAN * lap / (lap + pw);
    const double rows[5] = {FRAME_LO, MID, FRAME_HI, MID - lapline, MID + lapline};
    for (double y : rows) {
        bmov(gridbox, FRAME_LO, y);
        bdraw(gridbox, FRAME_HI, y);
    }
    for (double x = FRAME_LO; x <= FRAME_HI; x += TENTH) {
        bmov(gridbox, x, FRAME_LO);
        bdraw(gridbox, x, FRAME_HI);
    }
}

// Maps the whole revolution into the box first, then draws it as one closed curve.
void bplot(BOX* gridbox, const double* posn_d, const double* valtrav, double ab, double lap,
           double pw)
{
    double ptrav[NCRANK];
    double vtrav[NCRANK];
    for (int crank = 0; crank < NCRANK; ++crank) {
        ptrav[crank] = box_piston(posn_d[crank], ab);
        vtrav[crank] = box_valve(valtrav[crank], lap, pw);
    }
    bmov(gridbox, ptrav[0], vtrav[0]);
    for (int crank = 1; crank < NCRANK; ++crank)
        bdraw(gridbox, ptrav[crank], vtrav[crank]);
}

// Draws the valve events of one revolution as row `run` under three heading lines.
void bsumry(BOX* sumrybox, const double* pistrav, const double* valve_trav, double maxdie,
            double os, double lap, int run)
{
    const float ht = static_cast<float>(textheight("W"));
    const double rows_px = getmaxy() * sumrybox->h;
    if (rows_px == 0.0)
        return; // a box of no height holds no line of text
    const float linespace = static_cast<float>(ht / rows_px);
    const valve_events ev = find_events(pistrav, valve_trav, maxdie, os, lap);
    const std::string row = events_fields(ev);
    bprintf(sumrybox, ROW_X, ROW_TOP - (run + 3.0) * linespace, "%s", row.c_str());
}

// --- internal routines ---

// Box x of piston position p: -ab at 0.1, +ab at 0.9; with no crank radius, mid-stroke.
static double box_piston(double p, double ab)
{
    if (ab == 0.0)
        return MID;
    return p * HALF_SPAN / ab + MID;
}

// Box y of valve displacement v: +(lap + pw) at 0.9; with lap + pw zero, the centre line.
static double box_valve(double v, double lap, double pw)
{
    if (lap + pw == 0.0)
        return MID;
    return v * HALF_SPAN / (lap + pw) + MID;
}
