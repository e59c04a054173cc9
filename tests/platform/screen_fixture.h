// Shared by the platform core tests: a headless screen in graphics mode and
// small readers of its pixels.
#pragma once

#include "platform/graphics.h"
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Headless, graphics mode on, defaults in force (white on index 0).
class RasterScreen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headless_start();
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    // On a failure the screen is kept as <suite>.<test>.png beside the test
    // binary's working directory, for a person to look at.
    void TearDown() override
    {
        if (!HasFailure())
            return;
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(t->test_suite_name()) + "." + t->name() + ".png";
        save_png(name.c_str());
    }
};

// Number of screen pixels, absolute coordinates, for which pred(x, y, index) holds.
inline int count_pixels(const std::function<bool(int, int, int)>& pred)
{
    int n = 0;
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            if (pred(x, y, screen_pixel(x, y)))
                ++n;
        }
    }
    return n;
}

// Number of pixels not of index 0.
inline int count_drawn()
{
    return count_pixels([](int, int, int c) { return c != 0; });
}
