// Page, area and pens shared by the plots.
#include "plot/layout.h"

#include <cstdio>

// --- public routines ---

// The page's own words go in the result.
bool start_page(plot_page& pg, const plot_target& t, plot_result& res)
{
    std::string why;
    if (t.image ? pg.open_image(t.image, &why) : pg.open(t.path, t.fmt, t.width, t.height, &why))
        return true;
    res.fault = plot_fault::cannot_write;
    res.message = why;
    return false;
}

// The chart's area and range, scaled to the target's device units.
plot_view view_of(const chart& c, const plot_page& pg)
{
    const double s = pg.scale;
    return {true,   c.area.x * s, c.area.y * s, c.area.w * s, c.area.h * s,
            c.x.lo, c.x.hi,       c.y.lo,       c.y.hi};
}

// Only a page written whole counts.
bool end_page(plot_page& pg, plot_result& res)
{
    std::string why;
    if (pg.close(&why))
        return true;
    res.fault = plot_fault::cannot_write;
    res.message = why;
    return false;
}

// Room at the left and bottom for the axes' words.
rect chart_area(const plot_page& pg, double top, double legend_w, double bottom)
{
    const double right = legend_w > 0 ? legend_w + LEGEND_ROOM + MARGIN : MARGIN;
    return {MARGIN + LEFT_ROOM, top, pg.width - MARGIN - LEFT_ROOM - right, bottom - top};
}

// Colour first: dashes only once the palette is used up.
pen series_pen(int i)
{
    return {SERIES_COLOUR[i % SERIES_COLOURS], 2.2, (i / SERIES_COLOURS) % DASHES};
}

// The clearance by its size, as a builder names it.
std::string exhaust_text(double exlap, const std::string& lead)
{
    if (exlap < 0)
        return "exhaust clearance " + number(-exlap);
    return lead + number(exlap);
}

// The degree sign is UTF-8, as cairo takes text.
std::string degree_text(double v)
{
    return number(v, 6) + "\u00b0";
}

// %g, and never "-0".
std::string number(double v, int digits)
{
    if (v == 0)
        v = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}
