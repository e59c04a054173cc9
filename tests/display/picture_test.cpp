// The gear picture on the headless screen.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "display/picture.h"
#include "geometry/gear.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/support/locos.h"
#include "tests/support/screen_counts.h"

namespace
{

constexpr int strip = 300; // screen row of the strip's top

class DisplayPicture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headless_graphics();
        use_default_loco();
        picture();
    }
};

} // namespace

TEST_F(DisplayPicture, LabelsAndPromptStandAtTheirPlaces)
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

TEST_F(DisplayPicture, MembersAreSolidBlue)
{
    // Vertical and horizontal members are whole runs of blue pixels.
    EXPECT_EQ(column_count(145, 201, 235, BLUE), 35); // crosshead arm d1-c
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

TEST_F(DisplayPicture, ReferenceLinesAreDashedRed)
{
    // The cylinder centre line between the crosshead and the crank is crossed by
    // nothing else: dashed means some red and some gaps.
    int red = row_count(200, 160, 400, RED);
    EXPECT_GT(red, 60);
    EXPECT_LT(red, 241);
    int axle = column_count(465, 20, 39, RED); // vertical through a, above f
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

TEST_F(DisplayPicture, LeavesTheStripViewportAndSettings)
{
    EXPECT_EQ(getcolor(), BLUE);
    EXPECT_EQ(getbkcolor(), LIGHTGRAY);
    outtextxy(50, 0, "X");
    EXPECT_TRUE(text_at(50, strip, "X", BLUE));
    line(0, -5, 200, -5); // above the strip: clipped
    EXPECT_EQ(row_count(strip - 5, 0, 200, BLUE), 0);
    line(0, 10, 200, 10); // solid
    EXPECT_EQ(row_count(strip + 10, 0, 200, BLUE), 201);
    // Nothing of the picture was drawn in the strip.
    for (int y = strip + 20; y < 480; y++)
        ASSERT_EQ(row_count(y, 0, 639, BLUE) + row_count(y, 0, 639, RED), 0) << y;
}
