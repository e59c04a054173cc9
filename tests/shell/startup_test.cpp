// The start-up sequence in-process on the headless backend: the title screen
// without a key, and graphics that cannot start.

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/startup.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Without the key of the title screen, the program ends with the end-of-input
// message rather than waiting.
TEST(ShellStartup, NoKeyAtTitleScreenEnds)
{
    headless_start();
    try {
        run_program();
        ADD_FAILURE() << "run_program went on without a key";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(headless_console().find("Graphics error"), std::string::npos);
}

TEST(ShellStartup, GraphicsFailureAfterTitleScreenEndsWithStatusOne)
{
    temp_cwd dir; // no data file: the default loco after one more key
    headless_start();
    headless_fail_graphics(2);
    headless_push_keys("abc");
    int status = -1;
    try {
        run_program();
    } catch (const ProgramEnded& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    const std::string& out = headless_console();
    std::size_t title = out.find("any key to continue");
    std::size_t err = out.find("Graphics error: ");
    ASSERT_NE(title, std::string::npos);
    ASSERT_NE(err, std::string::npos);
    EXPECT_LT(title, err);
    EXPECT_EQ(out.substr(out.size() - 13), "Press any key");
    EXPECT_EQ(headless_keys_waiting(), 0);
}

} // namespace
