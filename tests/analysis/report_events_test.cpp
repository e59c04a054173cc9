// walschaerts-report events: the same events as the screen's rows, in full
// precision, with "-" for what cannot be found.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/vglib.h"
#include "platform/headless.h"
#include "screen_util.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "model/record.h"
#include "tests/support/tool_run.h"

namespace
{

// Column order matches expected_row: the angle, then lead, port and cut-off of the front stroke,
// then of the back stroke, then maxdie.
const char *const HEADER =
    "angle front_lead front_port front_cut back_lead back_port back_cut maxdie";

struct ToolRun {
    int status;
    std::vector<std::string> out;
    std::string err;
};

// Runs the tool with the arguments; output split in lines.
ToolRun report(const std::string &args)
{
    const tool_run t = run_report(args);
    ToolRun r{t.status, {}, t.err};
    std::istringstream lines(t.out);
    for (std::string l; std::getline(lines, l);)
        r.out.push_back(l);
    return r;
}

// The row as the tool must print it for the events of the screen's computation.
std::string expected_row(double w, const valve_events &ev)
{
    char buf[64];
    std::string row;
    // %.17g prints enough digits to rebuild the exact double, so equal text means equal values; a
    // value whose _ok flag is false prints as "-".
    auto add = [&](bool ok, double v) {
        if (ok) {
            std::snprintf(buf, sizeof buf, " %.17g", v);
            row += buf;
        } else {
            row += " -";
        }
    };
    // The angle uses %.17g too, so 0 prints as "0" and -25 as "-25", which the prefix checks in
    // the first test rely on.
    std::snprintf(buf, sizeof buf, "%.17g", w);
    row = buf;
    for (int k = 0; k < 2; ++k) {
        add(ev.lead_ok[k], ev.lead[k]);
        add(ev.port_ok[k], ev.port[k]);
        add(ev.cut_ok[k], ev.cut[k]);
    }
    add(ev.maxdie_ok, ev.maxdie);
    return row;
}

// In-process: the driver's mean valve position, then the sweeps in order.
std::vector<std::string> screen_rows(const std::vector<double> &angles)
{
    headless_start();
    double maxdie = 0;
    // The mean is computed once, before any sweep; maxdie goes by pointer and each sweep may
    // change it, so every row reads the value left by its own sweep.
    const double mean = mean_valve_position(&maxdie);
    std::vector<std::string> rows;
    // Runs are numbered from 1 in the order the angles are given.
    int run = 1;
    for (double w : angles) {
        sweep(run++, w, mean, &maxdie);
        // The sweep fills posn_d and valtrav, which find_events reads, with x->ab as half the
        // stroke.
        rows.push_back(expected_row(w, find_events(posn_d, valtrav, maxdie, x->ab, x->lap)));
    }
    return rows;
}

TEST(AnalysisReportEvents, SameEventsAsTheScreenRows)
{
    ToolRun r = report("events --angles 0,15,-25");
    ASSERT_EQ(r.status, 0) << r.err;
    // One header line plus one row for each of the three angles.
    ASSERT_EQ(r.out.size(), 4u);
    EXPECT_EQ(r.out[0], HEADER);
    default_loco();
    const std::vector<std::string> want = screen_rows({0, 15, -25});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.out[i + 1], want[i]);
    EXPECT_EQ(r.out[1].substr(0, 2), "0 ");
    EXPECT_EQ(r.out[3].substr(0, 4), "-25 ");
}

TEST(AnalysisReportEvents, UnfoundCutOffPrintsDash)
{
    // Without lap the valve stays beyond it through the whole revolution.
    static locodata rec;
    // The record is static so it outlives this test while x still points at it.
    x = &rec;
    defaults();
    rec.lap = 0;
    const std::string path = testing::TempDir() + "analysis_events_nolap.loco";
    std::ofstream(path, std::ios::binary) << format_record(rec);
    ToolRun r = report("events --angles 20 --loco '" + path + "'");
    // The file is deleted before any assertion, so a failure does not leave it behind.
    std::remove(path.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 2u);
    std::istringstream row(r.out[1]);
    std::vector<std::string> cols;
    for (std::string c; row >> c;)
        cols.push_back(c);
    // Eight columns are the angle and seven values; 3 and 6 are the two cut-offs, 1 is the front
    // lead.
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[3], "-") << r.out[1];
    EXPECT_EQ(cols[6], "-") << r.out[1];
    EXPECT_NE(cols[1], "-");
    EXPECT_EQ(r.out[1].find("nan"), std::string::npos);
}

TEST(AnalysisReportEvents, BadAnglesRefused)
{
    // A non-number, a NaN and a missing --angles must each fail with nothing on stdout and a
    // message on stderr.
    for (const char *args : {"events --angles 0,abc", "events --angles nan", "events"}) {
        ToolRun r = report(args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

} // namespace
