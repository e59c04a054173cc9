// walschaerts-report events: the same events as the screen's rows, in full
// precision, with "-" for what cannot be found.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "display/vglib.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/headless.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

const char* const HEADER =
    "angle front_lead front_port front_cut back_lead back_port back_cut maxdie";

struct ToolRun {
    int status;
    std::vector<std::string> out;
    std::string err;
};

// Runs the tool with the arguments; output split in lines.
ToolRun report(const std::vector<std::string>& args)
{
    const tool_run t = run_report(args);
    ToolRun r{t.status, {}, t.err};
    std::istringstream lines(t.out);
    for (std::string l; std::getline(lines, l);)
        r.out.push_back(l);
    return r;
}

// Checks one printed row against the events the screen computes: the angle,
// then each event to the last bit, or "-" where the screen finds none.
void expect_row(const std::string& row, double w, const valve_events& ev)
{
    std::istringstream in(row);
    std::vector<std::string> cols;
    for (std::string c; in >> c;)
        cols.push_back(c);
    ASSERT_EQ(cols.size(), 8u) << row;
    EXPECT_EQ(std::strtod(cols[0].c_str(), nullptr), w) << row;
    const struct {
        bool ok;
        double v;
    } want[] = {{ev.lead_ok[0], ev.lead[0]}, {ev.port_ok[0], ev.port[0]}, {ev.cut_ok[0], ev.cut[0]},
                {ev.lead_ok[1], ev.lead[1]}, {ev.port_ok[1], ev.port[1]}, {ev.cut_ok[1], ev.cut[1]},
                {ev.maxdie_ok, ev.maxdie}};
    for (int i = 0; i < 7; ++i) {
        if (!want[i].ok) {
            EXPECT_EQ(cols[i + 1], "-") << "column " << i + 1 << " of " << row;
            continue;
        }
        char* end = nullptr;
        EXPECT_EQ(std::strtod(cols[i + 1].c_str(), &end), want[i].v)
            << "column " << i + 1 << " of " << row;
        EXPECT_EQ(*end, '\0') << row;
    }
}

TEST(ReportEvents, SameEventsAsTheScreenRows)
{
    const std::vector<double> angles = {0, 15, -25};
    ToolRun r = report({"events", "--angles", "0,15,-25"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 4u);
    EXPECT_EQ(r.out[0], HEADER);
    // In-process: the driver's mean valve position, then the sweeps in order.
    headless_start();
    use_default_loco();
    backset();
    incline();
    double maxdie = 0;
    const double mean = mean_valve_position(&maxdie);
    int run = 1;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        sweep(run++, angles[i], mean, &maxdie);
        expect_row(r.out[i + 1], angles[i], find_events(posn_d, valtrav, maxdie, x->ab, x->lap));
    }
}

TEST(ReportEvents, UnfoundCutOffPrintsDash)
{
    // Without lap the valve stays beyond it through the whole revolution.
    locodata rec = builtin_loco();
    rec.lap = 0;
    const std::string path = write_loco_file("analysis_events_nolap", rec);
    ToolRun r = report({"events", "--angles", "20", "--loco", path});
    std::remove(path.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 2u);
    std::istringstream row(r.out[1]);
    std::vector<std::string> cols;
    for (std::string c; row >> c;)
        cols.push_back(c);
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[3], "-") << r.out[1];
    EXPECT_EQ(cols[6], "-") << r.out[1];
    EXPECT_NE(cols[1], "-");
    EXPECT_EQ(r.out[1].find("nan"), std::string::npos);
}

TEST(ReportEvents, BadAnglesRefused)
{
    const std::vector<std::string> bad[] = {
        {"events", "--angles", "0,abc"}, {"events", "--angles", "nan"}, {"events"}};
    for (const std::vector<std::string>& args : bad) {
        ToolRun r = report(args);
        EXPECT_NE(r.status, 0) << shown(args);
        EXPECT_TRUE(r.out.empty()) << shown(args);
        EXPECT_FALSE(r.err.empty()) << shown(args);
    }
}

} // namespace
