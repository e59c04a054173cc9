// The report tool run as a user runs it: a subprocess, its output and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/gear.h"
#include "platform/headless.h"
#include "model/loco.h"
#include "model/record.h"
#include "tests/support/tool_run.h"

namespace
{

// A loco file holding the default loco changed by `change`.
template <class F> std::string loco_file(const char* name, F change)
{
    static locodata rec;
    x = &rec;
    defaults();
    change(rec);
    // The process id in the name keeps concurrent test runs from writing to each other's file; the
    // file holds the defaults with only `change` applied, and x is left pointing at that same
    // static record.
    std::string path = testing::TempDir() + name + "." + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << format_record(rec);
    return path;
}

// Splits on newlines; a final newline adds no empty last element, so "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The setting lines the tool must print for the current record, from the in-process routines.
std::string expected_setting()
{
    // Prints the globals left by backset() and incline() in the tool's format; %.17g gives enough
    // digits to round-trip a double, so the comparison is bit-exact.
    backset();
    incline();
    char buf[256];
    std::snprintf(buf, sizeof buf, "b %.17g\nzr %.17g\nincl %.17g\nwmid %.17g\nro %.17g\n", b, zr,
                  incl, wmid, x->ro);
    return buf;
}

TEST(GeometryReport, SettingMatchesInProcessGlobals)
{
    tool_run r = run_report("setting");
    ASSERT_EQ(r.status, 0) << r.err;
    // Builds the in-process state from a fresh headless console and the default record before the
    // expected lines are computed.
    headless_start();
    static locodata rec;
    x = &rec;
    defaults();
    EXPECT_EQ(r.out, expected_setting());
    EXPECT_EQ(r.err, "");
}

TEST(GeometryReport, SettingComputesRoByCriterion)
{
    std::string path = loco_file("geometry_ro0", [](locodata& r) { r.ro = 0; });
    for (char crit : {'1', '2'}) {
        tool_run r =
            run_report(std::string("setting --ro-criterion ") + crit + " --loco '" + path + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        // The in-process run gets the criterion as a key followed by a space, where the tool gets
        // it from the option.
        headless_start();
        headless_push_key(crit);
        headless_push_key(' ');
        EXPECT_EQ(r.out, expected_setting()) << crit;
        EXPECT_GT(x->ro, 1000);
        EXPECT_NE(r.err.find("front swing="), std::string::npos) << r.err;
        // Puts ro back to zero, as it is in the file, so the next criterion computes it from
        // scratch too.
        x->ro = 0;
    }
    std::remove(path.c_str());
}

TEST(GeometryReport, SweepPrintsARowPerDegree)
{
    for (const char* angle : {"25", "-15"}) {
        tool_run r = run_report(std::string("sweep --angle ") + angle);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> v = lines(r.out);
        // One header line plus a row for each crank angle from 0 to 360 inclusive.
        ASSERT_EQ(v.size(), 362u);
        EXPECT_EQ(v[0], "crank posn_d xg valtrav die xr yr xz yz xh yh xm ym xe ye xs ys");
        // A negative angle numbers the rows 0, -1, ... -360.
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
        // Skipping the two bytes "0 " of the first row's crank field leaves posn_d, the crosshead
        // position at crank 0.
        EXPECT_EQ(std::strtod(v[1].c_str() + 2, nullptr), -320); // crosshead at front dead centre
    }
}

TEST(GeometryReport, UnassemblableLinkageSaysWhere)
{
    // a return crank so long that the eccentric rod cannot reach the link all round
    std::string path = loco_file("geometry_long_crank", [](locodata& r) { r.ao = 320; });
    tool_run r = run_report("sweep --angle 0 --loco '" + path + "'");
    // A linkage that cannot be assembled exits with status 1 and names both the SEEKER failure and
    // the crank angle on stderr.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("set points too far apart in SEEKER\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("at crank angle "), std::string::npos) << r.err;
    std::remove(path.c_str());
}

TEST(GeometryReport, UndefinedSettingIsFatal)
{
    std::string path = loco_file("geometry_long_crank", [](locodata& r) { r.ab = 800; });
    tool_run r = run_report("setting --loco '" + path + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gear cannot be assembled: "), std::string::npos) << r.err;
    // The refusal comes before any setting line is printed.
    EXPECT_EQ(r.out, "");
    std::remove(path.c_str());
}

TEST(GeometryReport, UnreadableLocoIsRefused)
{
    std::string path = testing::TempDir() + "geometry_bad_loco." + std::to_string(::getpid());
    std::ofstream(path) << "a_title_of_twenty_five_ch -1 348\n";
    tool_run r = run_report("setting --loco '" + path + "'");
    // An unreadable loco file gets status 2, apart from the status 1 of gear failures.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("title longer than 19 characters"), std::string::npos) << r.err;
    std::remove(path.c_str());
    // With the file now removed, the sweep run fails to open it and is refused with the same
    // status.
    r = run_report("sweep --angle 0 --loco '" + path + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

TEST(GeometryReport, BadOptionsAreRefused)
{
    EXPECT_NE(run_report("sweep").status, 0); // --angle missing
    EXPECT_NE(run_report("sweep --angle nan").status, 0);
    EXPECT_NE(run_report("setting --ro-criterion 3").status, 0);
    EXPECT_NE(run_report("").status, 0); // no subcommand
    // Only --help exits with status 0.
    EXPECT_EQ(run_report("--help").status, 0);
}

} // namespace
