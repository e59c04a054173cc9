// The data editor: passes of changes to the current loco under the gear
// picture, the gear setting recomputed after each, and an optional save.
#include "shell/editor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/picture.h"
#include "geometry/gear.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/datafile.h"
#include "ui/choice.h"
#include "ui/field.h"

namespace
{

// Column of the typed values in the strip.
constexpr int col_value = 400;
// Characters of the 8-pixel font that fit across the strip.
constexpr std::size_t strip_chars = 80;
// Screen row of the strip's top edge, where the picture leaves the viewport.
constexpr int strip_top = 300;

void redraw();

struct field {
    const char* label;
    double locodata::*member;
};

// Fields asked in every pass before the lap.
const field first_fields[] = {
    {"ht of valve above cylinder", &locodata::yg},
    {"eh", &locodata::eh},
    {"pk", &locodata::pk},
    {"weighshaft in front of axle qf", &locodata::qf},
    {"weighshaft above axle fa", &locodata::fa},
    {"qt", &locodata::qt},
    {"ab", &locodata::ab},
    {"db", &locodata::db},
    {"d_d1", &locodata::dd1},
    {"port width", &locodata::pw},
};

// Fields after pr, asked only when the lap is not left to the design calculator.
const field later_fields[] = {
    {"ao", &locodata::ao}, {"d1c", &locodata::d1c},
    {"cs", &locodata::cs}, {"expansion link above axle ka", &locodata::ka},
    {"em", &locodata::em}, {"tm", &locodata::tm},
};

// The first field of the record that is not a finite number, or nullptr.
const char* non_finite_field(const locodata& r)
{
    for (int i = 0; i < DIMENSIONS; ++i) {
        const record_dimension d = dimension_at(i);
        if (!std::isfinite(r.*d.member))
            return d.name;
    }
    return nullptr;
}

// One pass of changes through every field, then the gear setting and the table.
void one_pass()
{
    locodata& r = *x;
    clearviewport();

    const char* piston_label = "piston(+1) or slide(-1) valves";
    swapi(piston_label, col_value, 0, &r.piston);
    while (std::abs(r.piston) != 1) {
        outtext("must be +- 1, try again");
        swapi(piston_label, col_value, 15, &r.piston);
    }

    for (const field& f : first_fields)
        swapd(f.label, col_value, 0, &(r.*f.member));

    outtext("enter zero for computer calculation");
    outtextxy(0, 15, "of rest of gear");
    swapd("lap", col_value, 30, &r.lap);

    if (r.lap == 0) {
        dalby();
        r.ro = 0;
        backset();
    } else {
        swapd("eg", col_value, 0, &r.eg);
        swapd("es", col_value, 0, &r.es);
        double old_pr = r.pr;
        swapd("pr", col_value, 0, &r.pr);
        for (const field& f : later_fields)
            swapd(f.label, col_value, 0, &(r.*f.member));
        if (r.pr != old_pr)
            outtext("You have changed pr, recommend change ro to suit");
        outtextxy(0, 15, "enter zero for computer calculation");
        swapd("ro", col_value, 30, &r.ro);
    }

    // With the radius rod level and the die at the link pivot, m stands
    // eh - em + pk in front of the axle; behind the weighshaft the arm points back.
    if (r.eh - r.em + r.pk < r.qf)
        r.qt = -std::fabs(r.qt);

    backset();
    incline();
    redraw();
}

// The gear setting as a pass may leave it, to be put back when the pass is undone.
struct setting {
    locodata rec;
    double b, zr, incl, wmid, lead, xe, ye, ym;
};

// What the record and the gear setting are now.
setting take_setting()
{
    return {*x, b, zr, incl, wmid, lead, xe, ye, ym};
}

// Puts back a record and gear setting taken before a pass.
void put_setting(const setting& s)
{
    *x = s.rec;
    b = s.b;
    zr = s.zr;
    incl = s.incl;
    wmid = s.wmid;
    lead = s.lead;
    xe = s.xe;
    ye = s.ye;
    ym = s.ym;
}

// Runs one pass; when its values give a gear that cannot be assembled, the
// solvers' reason is shown on the strip and the record goes back to what it
// was before the pass, so the values typed earlier in the run are kept.
void held_pass()
{
    const setting before = take_setting();
    std::string reason;
    try {
        FatalTrap trap;
        one_pass();
        return;
    } catch (const FatalTrapped& f) {
        reason = f.reason;
    }
    put_setting(before);
    clearviewport();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    if (reason.size() > strip_chars)
        reason.resize(strip_chars);
    redraw();
    // The table ends above row 155; the two lines below it are free until the
    // question is asked again.
    const char* undone = "the values of this pass are undone; any key";
    outtextxy(0, 155, reason.c_str());
    outtextxy(0, 170, undone);
    getch();
    erase_text(0, 155, reason.c_str());
    erase_text(0, 170, undone);
}

// The gear picture again above the strip, then the table of the current record.
void redraw()
{
    setviewport(0, 0, getmaxx(), strip_top - 1, 1);
    clearviewport();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    picture(); // leaves drawing confined to the strip
    table();
}

// Tells the user on the strip that the record was not saved, and waits for a key.
void refuse_save(const char* why)
{
    char msg[120];
    std::snprintf(msg, sizeof msg, "not saved: %s is not a finite number; any key", why);
    outtextxy(50, 155, msg);
    getch();
}

} // namespace

// Lets the user change the current loco field by field and save it under a new title.
void data()
{
    outtextxy(50, 170, "Any changes?");
    if (choose("YN") == 'N')
        return;

    do {
        held_pass();
        outtextxy(50, 155, "Any more changes?");
    } while (choose("YN") == 'Y');

    erase_text(50, 155, "Any more changes?");
    const char* ask_save = "do you want to save this new data?";
    outtextxy(50, 170, ask_save);
    if (choose("YN") == 'N')
        return;
    erase_text(50, 170, ask_save);
    outtextxy(50, 170, "enter new title (19 chrs max)");
    gtext(19, 350, 170, x->name);

    // Field entry and the gear setting only produce finite values; a record
    // that still holds something else is never written to the file.
    if (const char* bad = non_finite_field(*x)) {
        refuse_save(bad);
        return;
    }
    append("VORNDATA");
}
