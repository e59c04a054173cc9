// The gear picture and the parameter table on the headless screen.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "display/picture.h"
#include "geometry/gear.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/editor.h"
#include "shell_support.h"

namespace
{

constexpr int strip = 300; // screen row of the strip's top

class ShellPicture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headless_graphics();
        use_default_loco();
        picture();
    }
};

// Counts pixels of colour c on a horizontal run of the screen.
int count_row(int y, int x0, int x1, int c)
{
    int n = 0;
    for (int xx = x0; xx <= x1; xx++)
        n += screen_pixel(xx, y) == c;
    return n;
}

// Counts pixels of colour c on a vertical run of the screen.
int count_col(int xx, int y0, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; y++)
        n += screen_pixel(xx, y) == c;
    return n;
}

} // namespace

TEST_F(ShellPicture, LabelsAndPromptStandAtTheirPlaces)
{
    struct label {
        int x, y;
        const char* s;
    };
    const label labels[] = {
        {470, 190, "a"},  {433, 248, "b"}, {115, 190, "d"},
        {145, 190, "d1"}, {145, 241, "c"}, {65, 229, "s"},
        {105, 105, "g"},  {235, 120, "m"}, {105, 70, "e"},
        {245, 40, "t"},   {330, 30, "q"},  {265, 85, "p"},
        {265, 170, "r"},  {437, 158, "o"}, {265, 130, "h"},
        {470, 90, "k"},   {470, 30, "f"},  {50, 260, "RETURN to accept, else enter new value"},
    };
    for (const label& l : labels)
        EXPECT_TRUE(text_at(l.x, l.y, l.s, BLUE)) << l.s;
}

TEST_F(ShellPicture, MembersAreSolidBlue)
{
    // Vertical and horizontal members are whole runs of blue pixels.
    EXPECT_EQ(count_col(145, 201, 235, BLUE), 35); // crosshead arm d1-c
    // Points along the sloping members, on the segment by construction.
    struct pt {
        int x, y;
    };
    const pt on_members[] = {
        {465, 200}, {423, 248}, {115, 200},             // a, b, d
        {65, 224},  {105, 80},  {265, 120},             // s, e, h
        {295, 60},  {255, 140}, {265, 160}, {437, 168}, // link ends, r, o
        {345, 40},  {245, 52},  {235, 112},             // q, t, m
        {275, 100}, {185, 100},                         // p on the link; midpoint of e-h
    };
    for (const pt& p : on_members)
        EXPECT_EQ(screen_pixel(p.x, p.y), BLUE) << p.x << "," << p.y;
}

TEST_F(ShellPicture, ReferenceLinesAreDashedRed)
{
    // The cylinder centre line between the crosshead and the crank is crossed by
    // nothing else: dashed means some red and some gaps.
    int red = count_row(200, 160, 400, RED);
    EXPECT_GT(red, 60);
    EXPECT_LT(red, 241);
    int axle = count_col(465, 20, 39, RED); // vertical through a, above f
    EXPECT_GT(axle, 3);
    EXPECT_LT(axle, 20);
    // Ticks: a red pixel near each end of the short lines.
    EXPECT_EQ(screen_pixel(345, 30), RED);
    EXPECT_EQ(screen_pixel(335, 40), RED);
    EXPECT_EQ(screen_pixel(90, 100), RED);
    EXPECT_EQ(screen_pixel(455, 100), RED);
    EXPECT_EQ(screen_pixel(475, 40), RED);
    EXPECT_EQ(screen_pixel(33, 72), RED);
}

TEST_F(ShellPicture, LeavesTheStripViewportAndSettings)
{
    EXPECT_EQ(getcolor(), BLUE);
    EXPECT_EQ(getbkcolor(), LIGHTGRAY);
    outtextxy(50, 0, "X");
    EXPECT_TRUE(text_at(50, strip, "X", BLUE));
    line(0, -5, 200, -5); // above the strip: clipped
    EXPECT_EQ(count_row(strip - 5, 0, 200, BLUE), 0);
    line(0, 10, 200, 10); // solid
    EXPECT_EQ(count_row(strip + 10, 0, 200, BLUE), 201);
    // Nothing of the picture was drawn in the strip.
    for (int y = strip + 20; y < 480; y++)
        ASSERT_EQ(count_row(y, 0, 639, BLUE) + count_row(y, 0, 639, RED), 0) << y;
}

class ShellTable : public ShellPicture
{
  protected:
    void SetUp() override
    {
        ShellPicture::SetUp();
        incl = 1.25;
        zr = 1000;
        b = -89.5;
    }
};

TEST_F(ShellTable, DefaultLocoLines)
{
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
    EXPECT_EQ(count_row(strip + 172, 0, 639, BLUE), 0); // the garbage is gone
}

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

TEST_F(ShellTable, OddPistonValueReadsAsPistonValves)
{
    x->piston = 3;
    table();
    EXPECT_TRUE(text_at(450, strip + 80, "  piston valves", BLUE));
    EXPECT_TRUE(
        text_at(50, strip + 140, "return crank follows main crank by   89.500 degrees", BLUE));
}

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
