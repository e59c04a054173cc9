// Helpers shared by the analysis screen tests.
#include "screen_util.h"

#include <cstdio>

#include "geometry/gear.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "model/loco.h"

static locodata record;

// Default loco, set as at start-up.
void default_loco()
{
    x = &record;
    defaults();
    backset();
    incline();
}

// Pixels of colour c in a column segment.
int column_count(int x, int y0, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += screen_pixel(x, y) == c;
    return n;
}

// Pixels of colour c in a row segment.
int row_count(int y, int x0, int x1, int c)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += screen_pixel(x, y) == c;
    return n;
}



