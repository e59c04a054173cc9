// The parameter table under the gear picture on the headless screen.
#include <string>

#include <gtest/gtest.h>

#include "display/picture.h"
#include "geometry/gear.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/editor.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"

namespace
{

// Table lines are checked at strip plus the row the table code uses.
constexpr int strip = 300; // screen row of the strip's top

// The picture drawn as at start-up, with a setting of round numbers to show.
class ShellTable : public ::testing::Test
{
  protected:
    // Graphics must start before picture() draws. incl, zr and b are set afterwards, and table()
    // prints them: 1.25 shows as "1.250", 1000 as "r=1000.000", and -89.5 as "leads main crank by
    // 89.500".
    void SetUp() override
    {
        headless_graphics();
        use_default_loco();
        picture();
        incl = 1.25;
        zr = 1000;
        b = -89.5;
    }
};

} // namespace

TEST_F(ShellTable, DefaultLocoLines)
{
    // This is written inside the strip at row 170. Row strip+172 is checked for blue afterwards,
    // to prove that table() clears the strip first.
    outtextxy(0, 170, "garbage to be cleared");
    table();
    struct line_at {
        int x, y;
        const char* s;
    };
    const line_at want[] = {
        {50, 20, "De_Glehn_compound"},
        {50, 35, "pk=1310.000  fa= 680.000  pr= 260.000  ao=  90.000   ro=1313.183"},
        {50, 50, "eh=1390.000  qf=1120.000  qt= 400.000  cs= 500.000  d1c= 370.000"},
        {50, 65, "es= 775.000  eg=  75.000  db=2200.000  ab= 320.000  lap=  27.000"},
        {50, 80, "ka= 280.000 dd1=   0.000  em=1160.000  tm= 390.000"},
        {450, 80, "  slide valves"},
        {50, 95, "inclination of gear=   1.250 degrees"},
        {400, 95, "port width=  60.000"},
        {50, 110, "height of valve above cylinder= 348.000"},
        {50, 125, "Centre of curvature of exp link to r=1000.000"},
        {50, 140, "return crank leads main crank by   89.500 degrees"},
    };
    for (const line_at& l : want)
        EXPECT_TRUE(text_at(l.x, strip + l.y, l.s, BLUE)) << l.s;
    EXPECT_EQ(row_count(strip + 172, 0, 639, BLUE), 0); // the garbage is gone
}

// A negative qt keeps its field width, with "-400.000" standing where " 400.000" stood.
TEST_F(ShellTable, NegativeQtAndPistonValves)
{
    x->qt = -400;
    x->piston = 1;
    b = 91.25;
    table();
    EXPECT_TRUE(text_at(50, strip + 50,
                        "eh=1390.000  qf=1120.000  qt=-400.000  cs= 500.000  d1c= 370.000", BLUE));
    EXPECT_TRUE(text_at(450, strip + 80, "  piston valves", BLUE));
    EXPECT_TRUE(
        text_at(50, strip + 140, "return crank follows main crank by   91.250 degrees", BLUE));
}

// With b still -89.5, the line reads "follows", while the slide-valve table in DefaultLocoLines
// reads "leads". So the wording depends on the valve kind as well as on b.
TEST_F(ShellTable, OddPistonValueReadsAsPistonValves)
{
    x->piston = 3;
    table();
    EXPECT_TRUE(text_at(450, strip + 80, "  piston valves", BLUE));
    EXPECT_TRUE(
        text_at(50, strip + 140, "return crank follows main crank by   89.500 degrees", BLUE));
}

// A wider pk pushes the rest of its line right. The huge ka prints in full, and the line at
// strip+50 is checked to show it is still intact.
TEST_F(ShellTable, LargeValueWidensItsLine)
{
    x->pk = 12345.5;
    x->ka = 1e30; // far wider than any fixed line buffer
    table();
    EXPECT_TRUE(text_at(50, strip + 35,
                        "pk=12345.500  fa= 680.000  pr= 260.000  ao=  90.000   ro=1313.183", BLUE));
    EXPECT_TRUE(text_at(50, strip + 80, "ka=1000000000000000019884624838656.000 dd1=", BLUE));
    EXPECT_TRUE(text_at(50, strip + 50,
                        "eh=1390.000  qf=1120.000  qt= 400.000  cs= 500.000  d1c= 370.000", BLUE));
}
