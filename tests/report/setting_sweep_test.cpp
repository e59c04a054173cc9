// walschaerts-report setting and sweep run as a user runs them: a subprocess,
// its output and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/gear.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/headless.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

// A loco file holding the default loco changed by `change`.
template <class F> std::string loco_file(const char* name, F change)
{
    locodata rec = builtin_loco();
    change(rec);
    return write_loco_file(name, rec);
}

// The setting output read back as numbers, by name, in the order printed.
std::vector<std::pair<std::string, double>> setting_values(const std::string& out)
{
    std::vector<std::pair<std::string, double>> v;
    for (const std::string& l : split_lines(out)) {
        std::istringstream row(l);
        std::string name, rest;
        double value = 0;
        row >> name >> value;
        EXPECT_TRUE(row && !(row >> rest)) << "not a name and a number: " << l;
        v.emplace_back(name, value);
    }
    return v;
}

// With ro computed, the tool prints every value to the last bit: read back,
// each equals what the program's own setting gives in-process for the same
// record and ro criterion. (With ro given, the setting is held to the stored
// reference runs in-process, in tests/geometry.)
TEST(ReportSettingSweep, ComputedRoEqualsTheProgramsSetting)
{
    const std::string computed = loco_file("geometry_ro0", [](locodata& r) { r.ro = 0; });
    for (const char criterion : {'1', '2'}) {
        SCOPED_TRACE(std::string("ro by criterion ") + criterion);
        const tool_run r = run_report(
            {"setting", "--ro-criterion", std::string(1, criterion), "--loco", computed});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("front swing="), std::string::npos) << r.err;
        headless_start();
        use_default_loco();
        x->ro = 0;
        headless_push_key(criterion); // the key answering the ro question in-process
        headless_push_key(' ');
        backset();
        incline();
        const std::vector<std::pair<std::string, double>> want = {
            {"b", b}, {"zr", zr}, {"incl", incl}, {"wmid", wmid}, {"ro", x->ro}};
        EXPECT_EQ(setting_values(r.out), want);
    }
    std::remove(computed.c_str());
}

// With ro given there is no question to answer: nothing on standard error, and
// the same five values by name in the same order.
TEST(ReportSettingSweep, GivenRoAsksNothing)
{
    const tool_run r = run_report({"setting"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> names;
    for (const std::pair<std::string, double>& v : setting_values(r.out))
        names.push_back(v.first);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "zr", "incl", "wmid", "ro"}));
}

TEST(ReportSettingSweep, SweepPrintsARowPerDegree)
{
    for (const char* angle : {"25", "-15"}) {
        tool_run r = run_report({"sweep", "--angle", angle});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> v = split_lines(r.out);
        ASSERT_EQ(v.size(), 362u);
        EXPECT_EQ(v[0], "crank posn_d xg valtrav die xr yr xz yz xh yh xm ym xe ye xs ys");
        int sign = angle[0] == '-' ? -1 : 1;
        for (int i = 0; i <= 360; i++) {
            std::istringstream row(v[i + 1]);
            int crank = 0;
            double posn = 0;
            row >> crank >> posn;
            ASSERT_EQ(crank, sign * i);
            int fields = 2;
            for (double d; row >> d;)
                fields++;
            ASSERT_EQ(fields, 17) << v[i + 1];
        }
        EXPECT_EQ(std::strtod(v[1].c_str() + 2, nullptr), -320); // crosshead at front dead centre
    }
}

TEST(ReportSettingSweep, UnassemblableLinkageSaysWhere)
{
    // a return crank so long that the eccentric rod cannot reach the link all round
    std::string path = loco_file("geometry_long_crank", [](locodata& r) { r.ao = 320; });
    tool_run r = run_report({"sweep", "--angle", "0", "--loco", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("set points too far apart in SEEKER\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("at crank angle "), std::string::npos) << r.err;
    std::remove(path.c_str());
}

TEST(ReportSettingSweep, UndefinedSettingIsFatal)
{
    std::string path = loco_file("geometry_long_crank", [](locodata& r) { r.ab = 800; });
    tool_run r = run_report({"setting", "--loco", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gear cannot be assembled: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    std::remove(path.c_str());
}

TEST(ReportSettingSweep, UnreadableLocoIsRefused)
{
    const std::string path = testing::TempDir() + "geometry_bad_loco." + std::to_string(::getpid());
    spit(path.c_str(), "a_title_of_twenty_five_ch -1 348\n");
    tool_run r = run_report({"setting", "--loco", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("title longer than 19 characters"), std::string::npos) << r.err;
    std::remove(path.c_str());
    r = run_report({"sweep", "--angle", "0", "--loco", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

TEST(ReportSettingSweep, BadOptionsAreRefused)
{
    EXPECT_NE(run_report({"sweep"}).status, 0); // --angle missing
    EXPECT_NE(run_report({"sweep", "--angle", "nan"}).status, 0);
    EXPECT_NE(run_report({"setting", "--ro-criterion", "3"}).status, 0);
    EXPECT_NE(run_report({}).status, 0); // no subcommand
    EXPECT_EQ(run_report({"--help"}).status, 0);
}

} // namespace
