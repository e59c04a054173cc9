// The parameter table under the gear picture: title, dimensions and the gear
// setting that the analysis will use.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "geometry/gear.h"
#include "model/loco.h"
#include "platform/graphics.h"
#include "shell/editor.h"

namespace
{

// Formats one line whatever its length: a huge value widens the line instead of
// overrunning a fixed buffer.
__attribute__((format(printf, 1, 2))) std::string fmt(const char* f, ...)
{
    char small[160];
    va_list ap;
    va_start(ap, f);
    int n = std::vsnprintf(small, sizeof small, f, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    if (n < static_cast<int>(sizeof small))
        return std::string(small, n);
    std::string out(n + 1, '\0');
    va_start(ap, f);
    std::vsnprintf(out.data(), out.size(), f, ap);
    va_end(ap);
    out.resize(n);
    return out;
}

// Draws one formatted line at a strip position.
void put(int x0, int y0, const std::string& s)
{
    outtextxy(x0, y0, s.c_str());
}

} // namespace

// Clears the strip and lists the current loco with its gear setting.
void table()
{
    const locodata& r = *x;
    clearviewport();
    put(50, 20, fmt("%s", r.name));
    put(50, 35,
        fmt("pk=%8.3f  fa=%8.3f  pr=%8.3f  ao=%8.3f   ro=%8.3f", r.pk, r.fa, r.pr, r.ao, r.ro));
    put(50, 50,
        fmt("eh=%8.3f  qf=%8.3f  qt=%8.3f  cs=%8.3f  d1c=%8.3f", r.eh, r.qf, r.qt, r.cs, r.d1c));
    put(50, 65,
        fmt("es=%8.3f  eg=%8.3f  db=%8.3f  ab=%8.3f  lap=%8.3f", r.es, r.eg, r.db, r.ab, r.lap));
    put(50, 80, fmt("ka=%8.3f dd1=%8.3f  em=%8.3f  tm=%8.3f", r.ka, r.dd1, r.em, r.tm));
    put(50, 95, fmt("inclination of gear=%8.3f degrees", incl));
    put(50, 110, fmt("height of valve above cylinder=%8.3f", r.yg));
    put(50, 125, fmt("Centre of curvature of exp link to r=%8.3f", zr));
    put(450, 80, r.piston == -1 ? "  slide valves" : "  piston valves");
    if (r.piston == -1)
        put(50, 140, fmt("return crank leads main crank by %8.3f degrees", std::fabs(b)));
    else
        put(50, 140, fmt("return crank follows main crank by %8.3f degrees", std::fabs(b)));
    put(400, 95, fmt("port width=%8.3f", r.pw));
}
