// A lift-arm angle the gear cannot be assembled at, typed in the oval
// diagrams or the moving picture: refused with its reason and the range that
// assembles, and the run goes on as if it had not been typed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geometry/gear.h"
#include "geometry/numeric.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/startup.h"
#include "tests/e2e/whole_run.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "tests/support/screenshot.h"

namespace
{

// The screen as the program left it, as the user sees it (an erased text is
// drawn in the background colour, a cleared screen holds index 0).
std::vector<std::uint32_t> final_screen()
{
    std::vector<std::uint32_t> argb(640 * 480);
    framebuffer_to_argb(argb.data());
    return argb;
}

// The words the program must show for an angle of the built-in loco that does
// not assemble, worked out here from the program's own solver call by call:
// the crank angle where the revolution fails, and the limits of the reverser
// found by bisecting whole revolutions.
struct refusal_words {
    std::string why, range;
};

// The crank angle at which the revolution at w fails, or 999 when it does not.
int failing_crank(double w)
{
    const int step = w < 0 ? -1 : 1;
    double maxdie = 0;
    int crank = 0;
    try {
        FatalTrap trap;
        for (; std::abs(crank) <= 360; crank += step)
            calculate(1, w, crank, &maxdie);
    } catch (const FatalTrapped&) {
        return crank;
    }
    return 999;
}

refusal_words expected_refusal(double w)
{
    *x = builtin_loco();
    backset();
    incline();
    double maxdie = 0;
    calculate(0, 0.0, 0, &maxdie); // fixes the points that do not move
    std::string why = SEEKER_MESSAGE;
    why.pop_back();
    why += " at crank angle " + std::to_string(failing_crank(w));

    auto limit = [](int dir) {
        double good = 0, bad = 90;
        EXPECT_NE(failing_crank(dir * bad), 999) << "the loco stops short of 90";
        while (bad - good > 1e-7) {
            const double mid = (good + bad) / 2;
            (failing_crank(dir * mid) == 999 ? good : bad) = mid;
        }
        return dir * good;
    };
    char range[120];
    std::snprintf(range, sizeof range, "lift-arm angles that assemble: %.1f to %.1f; any key",
                  std::ceil(limit(-1) * 10) / 10, std::floor(limit(1) * 10) / 10);
    return {why, range};
}

// The screenshot taken while the words for w stood holds them, on their two
// lines under the table; the screenshot, for more checks.
std::vector<unsigned> expect_refusal_shown(double w)
{
    headless_graphics();
    const refusal_words want = expected_refusal(w);
    const std::vector<unsigned> shot = read_screenshot();
    EXPECT_FALSE(shot.empty());
    EXPECT_TRUE(shot_has_text(shot, 50, 422, want.why.c_str(), BLUE)) << want.why;
    EXPECT_TRUE(shot_has_text(shot, 50, 436, want.range.c_str(), BLUE)) << want.range;
    return shot;
}

TEST_F(E2E, AnOvalTheGearCannotReachIsRefusedAndTheNextIsDrawn)
{
    // The run without the slips, for comparison.
    type_keys("  NO15\r99\rq");
    ASSERT_EQ(run(), 0);
    const std::vector<std::uint32_t> clean = final_screen();

    headless_start();
    type_keys("  NO");
    type_keys("-1234567.8"); // ten characters end the entry by themselves
    type_keys(" ");          // the key after the words
    type_keys("-40\r");
    type_screenshot();
    type_keys(" ");
    type_keys("15\r99\rq");
    EXPECT_EQ(run(), 0) << "the program ends normally";
    EXPECT_EQ(typed_left(), 0);
    // The refused angles leave no trace: the oval, its row, the words and the
    // typed slips are as if only 15 had been typed.
    EXPECT_TRUE(final_screen() == clean);

    const std::vector<unsigned> shot = expect_refusal_shown(-40);
    EXPECT_TRUE(shot_has_text(shot, 50, 335, "-40", BLUE))
        << "the slip stands while it is explained";
}

TEST_F(E2E, AMovingPictureTheGearCannotReachIsRefusedBeforeItsFirstFrame)
{
    constexpr int FRAMES = 9;
    auto animate_15 = [] {
        type_keys("15\r");
        headless_push_key_after_delays(FRAMES, ' ');
        type_keys("99\rq");
    };
    type_keys("  NM");
    animate_15();
    ASSERT_EQ(run(), 0);
    const std::vector<std::uint32_t> clean = final_screen();

    headless_start();
    type_keys("  NM-40\r");
    type_screenshot();
    type_keys(" ");
    animate_15();
    EXPECT_EQ(run(), 0) << "the program ends normally";
    EXPECT_EQ(typed_left(), 0);
    EXPECT_EQ(headless_delay_count(), FRAMES) << "no frame of the refused angle";
    EXPECT_TRUE(final_screen() == clean);

    expect_refusal_shown(-40);
}

} // namespace
