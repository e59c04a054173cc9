// The analysis driver run in-process on the headless screen with the default
// loco: both branches, the end by 99, and a whole oval run against a stored image.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/vglib.h"
#include "geometry/gear.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "shell/analysis.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"
#include "tests/support/screen_counts.h"

namespace
{

constexpr double TOL = 1e-9; // length units: the same solver calls give the same values

// Default loco, gear set, graphics on as the program start leaves them; the
// answers are typed one after another, each once the program waits for it.
void start_gear()
{
    headless_graphics();
    use_default_loco();
    backset();
    incline();
}

void run_with(const std::vector<const char*>& answers)
{
    start_gear();
    for (const char* a : answers) {
        headless_push_barrier();
        headless_push_keys(a);
    }
    wcore();
}

// Blue pixels in the rectangle.
int blue_in(int x0, int y0, int x1, int y1)
{
    return count_colour(x0, y0, x1, y1, BLUE);
}

// Columns of a stored reference run of the built-in loco, read by name: the
// sweep for lift-arm angle 20 or -15 (rows by crank index) or the events rows.
std::vector<std::vector<double>> stored_rows(const char* file)
{
    std::istringstream in(slurp((std::string(REFERENCE_DIR) + "/" + file).c_str()));
    std::string header;
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        rows.emplace_back();
        for (double v; row >> v;)
            rows.back().push_back(v);
    }
    return rows;
}

// The stored events row for lift-arm angle w, as the screen's events.
valve_events stored_events(double w)
{
    valve_events ev{};
    for (const std::vector<double>& r : stored_rows("default.events.txt")) {
        if (r.size() != 8 || r[0] != w)
            continue;
        for (int k = 0; k < 2; ++k) {
            ev.lead[k] = r[1 + 3 * k], ev.port[k] = r[2 + 3 * k], ev.cut[k] = r[3 + 3 * k];
            ev.lead_ok[k] = ev.port_ok[k] = ev.cut_ok[k] = true;
        }
        ev.maxdie = r[7], ev.maxdie_ok = true;
    }
    EXPECT_TRUE(ev.maxdie_ok) << "no stored events row for " << w;
    return ev;
}

// The driver's events from its arrays equal the stored run's to TOL.
void expect_stored_events(double w)
{
    const valve_events want = stored_events(w);
    const valve_events got = find_events(posn_d, valtrav, want.maxdie, x->ab, x->lap);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(got.lead[k], want.lead[k], TOL) << k;
        EXPECT_NEAR(got.port[k], want.port[k], TOL) << k;
        EXPECT_NEAR(got.cut[k], want.cut[k], TOL) << k;
    }
}

TEST(ShellDriver, ReturnAtFirstAngleSweepsInMidGear)
{
    run_with({"O", "\r", "99\r", "q"});
    EXPECT_FALSE(graph_active());
    EXPECT_EQ(headless_keys_waiting(), 0);
    // The arrays hold the mid-gear sweep of the stored run.
    expect_stored_events(0);
    // Row 1 holds the events of that sweep; RETURN drew no angle in front of it.
    EXPECT_TRUE(text_at(50, 335, events_row(stored_events(0)).c_str(), BLUE));
    EXPECT_EQ(blue_in(50, 335, 89, 342), 0);
    // The typed 99 at row 2 and the prompt are erased; the last words are shown.
    EXPECT_EQ(blue_in(50, 350, 70, 357), 0);
    EXPECT_TRUE(text_at(50, 350, "99", LIGHTGRAY));
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
    EXPECT_EQ(blue_in(50 + 8 * 15, 450, 639, 457), 0);
}

TEST(ShellDriver, NinetyNineFirstDrawsTheFrameOnly)
{
    run_with({"O", "99\r", "q"});
    EXPECT_GT(column_count(63, 47, 239, RED), 50) << "the frame";
    EXPECT_EQ(blue_in(64, 48, 574, 238), 0) << "no oval";
    EXPECT_TRUE(text_at(50, 315, "angle     lead", BLUE));
    EXPECT_EQ(blue_in(0, 323, 639, 449), 0) << "no row, and the 99 erased";
    EXPECT_TRUE(text_at(50, 335, "99", LIGHTGRAY));
    EXPECT_EQ(blue_in(50 + 8 * 15, 450, 639, 457), 0) << "the prompt erased";
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
    EXPECT_EQ(headless_keys_waiting(), 0);
}

// After a refused angle, RETURN offers the last angle drawn, not the refused one.
TEST(ShellDriver, ReturnAfterARefusedAngleRepeatsTheLastGoodOne)
{
    run_with({"O", "15\r", "-40\r", " ", "\r", "99\r", "q"});
    EXPECT_EQ(headless_keys_waiting(), 0);
    const std::string row = events_row(find_events(posn_d, valtrav, 0, x->ab, x->lap));
    const std::string fields = row.substr(5, 9 * 6); // all but the die, which the row drew
    EXPECT_TRUE(text_at(50 + 8 * 5, 335, fields.c_str(), BLUE)) << "row 1, angle 15";
    EXPECT_TRUE(text_at(50 + 8 * 5, 350, fields.c_str(), BLUE)) << "row 2, RETURN: 15 again";
    EXPECT_EQ(blue_in(50, 350, 89, 357), 0) << "the refused -40 erased, RETURN drew nothing";
    EXPECT_EQ(blue_in(0, 410, 639, 449), 0) << "the words erased";
    EXPECT_TRUE(text_at(50, 365, "99", LIGHTGRAY));
}

// The words for the reach of the reverser: each end rounded inwards to a
// tenth, so that the angle shown assembles; never "-0.0".
TEST(ShellDriver, RangeWords)
{
    struct row {
        arm_reach back, ahead;
        const char* want;
    };
    const row rows[] = {
        {{true, true, -31.37}, {true, true, 79.29}, "lift-arm angles that assemble: -31.3 to 79.2"},
        {{true, true, -0.04}, {true, false, 90}, "lift-arm angles that assemble: 0.0 to beyond 90"},
        {{true, false, -90}, {false, true, 0}, "lift-arm angles that assemble: beyond -90 to 0.0"},
        {{false, true, 0}, {false, true, 0}, "no lift-arm angle near mid gear assembles"},
    };
    for (const row& r : rows)
        EXPECT_EQ(reach_words(r.back, r.ahead), r.want);
}

TEST(ShellDriver, LargerAngleEndsButStays)
{
    run_with({"O", "120\r", "q"});
    EXPECT_TRUE(text_at(50, 335, "120", BLUE));
    EXPECT_EQ(blue_in(64, 48, 574, 238), 0);
}

TEST(ShellDriver, FiveAnglesFillFiveRows)
{
    const char* typed[] = {"0", "10", "-10", "20", "-20"};
    run_with({"O", "0\r", "10\r", "-10\r", "20\r", "-20\r", "q"});
    EXPECT_EQ(headless_keys_waiting(), 0) << "no sixth angle is asked for";
    for (int run = 1; run <= 5; ++run) {
        const int y = 320 + 15 * run;
        EXPECT_TRUE(text_at(50, y, typed[run - 1], BLUE)) << run;
        EXPECT_GT(blue_in(90, y, 600, y + 7), 100) << "events row " << run;
    }
    EXPECT_EQ(blue_in(0, 410, 639, 449), 0) << "nothing below row 5";
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
}

TEST(ShellDriver, NegativeAngleFillsArraysInTravelOrder)
{
    run_with({"O", "-15\r", "99\r", "q"});
    // Index i holds crank angle -i of the stored sweep, every one of them.
    const std::vector<std::vector<double>> stored = stored_rows("default.sweep-15.txt");
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(NCRANK));
    for (int i = 0; i < NCRANK; ++i) {
        ASSERT_EQ(stored[i][0], -i);
        EXPECT_NEAR(posn_d[i], stored[i][1], TOL) << i;
        EXPECT_NEAR(valtrav[i], stored[i][3], TOL) << i;
    }
    // Index 0 and 180 are the dead centres whichever way the crank turned.
    EXPECT_NEAR(posn_d[0], -x->ab, TOL);
    EXPECT_NEAR(posn_d[180], x->ab, TOL);
    EXPECT_GT(posn_d[1], posn_d[0]) << "index 1 is the first degree of travel";
}

TEST(ShellDriver, MovingPictureStopsAfterTheFrameAndDropsTheKey)
{
    constexpr int FRAMES = 7;
    start_gear();
    headless_push_barrier();
    headless_push_keys("M");
    headless_push_barrier();
    headless_push_keys("20\r");
    // Pressed during the seventh frame; typed into the next field it would
    // make the angle -99 and start another animation.
    headless_push_key_after_delays(FRAMES, '-');
    headless_push_barrier();
    headless_push_keys("99\r");
    headless_push_barrier();
    headless_push_keys("q");
    wcore();
    EXPECT_EQ(headless_delay_count(), FRAMES);
    EXPECT_EQ(headless_delay_total(), 20L * FRAMES);
    EXPECT_EQ(headless_keys_waiting(), 0);
    // Of the animation only the slide-valve port face is left in blue.
    EXPECT_EQ(blue_in(0, 0, 639, 402), 0);
    EXPECT_EQ(row_count(403, 140, 500, BLUE), 361 - 2 * 29);
    EXPECT_EQ(blue_in(0, 465, 639, 479), 0) << "\"any key to stop\" erased";
    EXPECT_EQ(blue_in(500, 450, 639, 457), 0) << "the angle erased";
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
}

// F12 during the moving picture is taken when the animation polls the keys,
// after it has erased the frame; the file must hold the frame on show.
TEST(ShellDriver, ScreenshotInTheMovingPictureHoldsTheFrameOnShow)
{
    constexpr int SHOT_FRAME = 3, FRAMES = 5;
    temp_cwd dir;
    start_gear();
    headless_push_barrier();
    headless_push_keys("M");
    headless_push_barrier();
    headless_push_keys("20\r");
    headless_push_key_after_delays(SHOT_FRAME, KEY_SCREENSHOT);
    headless_push_key_after_delays(FRAMES, ' ');
    headless_push_barrier();
    headless_push_keys("99\r");
    headless_push_barrier();
    headless_push_keys("q");
    wcore();
    int w = 0, h = 0;
    const std::vector<unsigned char> shot = read_png_indices("screen-001.png", &w, &h);
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(SCREEN_W * SCREEN_H));
    int gear_blue = 0;
    for (int y = 0; y <= 402; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            gear_blue += shot[y * SCREEN_W + x] == BLUE;
    EXPECT_GT(gear_blue, 1000) << "the gear of the frame on show";
    EXPECT_EQ(headless_last_notice(), "saved screen-001.png");
}

void expect_golden(const char* name)
{
    expect_screen_matches(GOLDEN_DIR, ACTUAL_DIR, name);
}

TEST(ShellDriver, WholeOvalRunDefaultLoco)
{
    run_with({"O", "0\r", "15\r", "-15\r", "99\r", "q"});
    EXPECT_TRUE(text_at(
        50, 300, "slide    front    front    front     back     back     back     max", BLUE));
    EXPECT_TRUE(text_at(50, 335, "0", BLUE));
    EXPECT_TRUE(text_at(50, 350, "15", BLUE));
    EXPECT_TRUE(text_at(50, 365, "-15", BLUE));
    EXPECT_TRUE(text_at(50, 380, "99", LIGHTGRAY));
    // The last sweep's events row, and its oval starting on the frame's left edge.
    const std::vector<std::vector<double>> stored = stored_rows("default.sweep-15.txt");
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(NCRANK));
    EXPECT_TRUE(text_at(50, 365, events_row(stored_events(-15)).c_str(), BLUE));
    EXPECT_EQ(screen_pixel(63, px(yscale(stored[0][3], x->lap, x->pw))), BLUE);
    EXPECT_EQ(screen_pixel(575, px(yscale(stored[180][3], x->lap, x->pw))), BLUE);
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
    expect_golden("oval_default");
}

} // namespace
