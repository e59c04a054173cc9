// The start-up sequence in-process on the headless backend: the title screen
// without a key, graphics that cannot start, and the default loco.

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "model/loco.h"
#include "shell/startup.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Without the key of the title screen, the program ends with the end-of-input
// message rather than waiting.
TEST(DesktopStartup, NoKeyAtTitleScreenEnds)
{
    headless_start();
    try {
        run_program();
        ADD_FAILURE() << "run_program went on without a key";
    } catch (const ProgramEnded &e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(headless_console().find("Graphics error"), std::string::npos);
}

TEST(DesktopStartup, GraphicsFailureAfterTitleScreenEndsWithStatusOne)
{
    temp_cwd dir; // no data file: the default loco after one more key
    headless_start();
    headless_fail_graphics(2);
    headless_push_keys("abc");
    int status = -1;
    try {
        run_program();
    } catch (const ProgramEnded &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    const std::string &out = headless_console();
    std::size_t title = out.find("any key to continue");
    std::size_t err = out.find("Graphics error: ");
    ASSERT_NE(title, std::string::npos);
    ASSERT_NE(err, std::string::npos);
    EXPECT_LT(title, err);
    EXPECT_EQ(out.substr(out.size() - 13), "Press any key");
    EXPECT_EQ(headless_keys_waiting(), 0);
}

// The record the program starts with when there is no data file.
TEST(DesktopStartup, DefaultsEqualTheTable)
{
    locodata r;
    std::memset(&r, 0x5a, sizeof r);
    locodata *keep = x;
    x = &r;
    defaults();
    x = keep;
    EXPECT_STREQ(r.name, "De_Glehn_compound");
    EXPECT_EQ(r.piston, -1);
    const struct {
        const char *field;
        double got, want;
    } table[] = {
        {"yg", r.yg, 348},       {"pk", r.pk, 1310},  {"eh", r.eh, 1390}, {"em", r.em, 1160},
        {"qf", r.qf, 1120},      {"qt", r.qt, 400},   {"tm", r.tm, 390},  {"ab", r.ab, 320},
        {"db", r.db, 2200},      {"dd1", r.dd1, 0},   {"pr", r.pr, 260},  {"ao", r.ao, 90},
        {"pw", r.pw, 60},        {"lap", r.lap, 27},  {"eg", r.eg, 75},   {"es", r.es, 775},
        {"cs", r.cs, 500},       {"d1c", r.d1c, 370}, {"fa", r.fa, 680},  {"ka", r.ka, 280},
        {"ro", r.ro, 1313.1828},
    };
    for (const auto &f : table)
        EXPECT_EQ(f.got, f.want) << f.field; // exact: these are the literals themselves
}

} // namespace
