/*
 * Keeps the one current loco record and fills it, or a new value, with the built-in default loco;
 * defaults() needs x pointed at storage first.
 */
#include "model/loco.h"

#include <cassert>
#include <cstring>

locodata* x = nullptr;

// Fills the current record with the built-in default loco.
void defaults()
{
    assert(x && "the current record is allocated at start-up");
    *x = builtin_loco();
}

// The built-in default loco.
locodata builtin_loco()
{
    locodata r;
    // Zeroing first leaves the name's unused bytes and any padding at zero, not indeterminate.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.name, "De_Glehn_compound");
    // -1 selects slide valves, one of the two kinds loco_fault accepts.
    r.piston = -1;
    r.yg = 348;
    r.pk = 1310;
    r.eh = 1390;
    r.em = 1160;
    r.qf = 1120;
    r.qt = 400;
    r.tm = 390;
    r.ab = 320;
    r.db = 2200;
    r.dd1 = 0;
    r.pr = 260;
    r.ao = 90;
    r.pw = 60;
    r.lap = 27;
    r.eg = 75;
    r.es = 775;
    r.cs = 500;
    r.d1c = 370;
    r.fa = 680;
    r.ka = 280;
    r.ro = 1313.1828;
    return r;
}
