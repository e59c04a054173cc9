// The design subcommands of the report tool, run as a user runs them: what
// their output holds in which column or key, absent values left empty, the
// record equalise saves, and the exit status of an infeasible start. The
// studies' own promises are checked in-process under tests/study.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

// Tolerance for comparing cutoff's front and back columns with a separate notch run at the printed
// angle; the front-minus-back column gets twice this, since it combines two such errors.
constexpr double CUT_TOL = 2e-4; // a cut-off column against notch (percentage points)

// The data rows of CSV output, header dropped.
std::vector<std::vector<std::string>> rows(const std::string& csv)
{
    // An empty input or a header alone gives no rows, and a trailing newline adds no empty row,
    // because the last getline fails.
    std::vector<std::vector<std::string>> out;
    std::stringstream ss(csv);
    std::string line;
    // Reads and discards the header line, so index 0 of the result is the first data row.
    std::getline(ss, line);
    while (std::getline(ss, line))
        out.push_back(csv_fields(line));
    return out;
}

// Front and back cut-off percent at one angle, by notch.
void notch_cutoffs(const std::vector<std::string>& loco_opt, double angle, double* front,
                   double* back)
{
    // With %.12g notch gets the angle at the precision it was printed with, so the re-run
    // reproduces the same point; 15.0 prints as "15".
    char arg[64];
    std::snprintf(arg, sizeof arg, "%.12g", angle);
    std::vector<std::string> args{"notch", "--csv", "--angles=" + std::string(arg)};
    args.insert(args.end(), loco_opt.begin(), loco_opt.end());
    // The loco options go after the subcommand's own arguments, and notch prints one row for the
    // front end and then one for the back.
    const tool_run r = run_report(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rs = rows(r.out);
    ASSERT_EQ(rs.size(), 2u);
    *front = std::stod(rs[0][7]); // cutoff_pct
    *back = std::stod(rs[1][7]);
}

TEST(ReportCutoff, CsvColumnsHoldNotchsEventsAtTheAngleFound)
{
    // Three percentages, each searched forward and backward, give the six rows asserted below.
    const tool_run r = run_report({"cutoff", "--csv", "--percent", "20,50,85"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rs = rows(r.out);
    ASSERT_EQ(rs.size(), 6u);
    for (const auto& row : rs) {
        // Columns as used here: 0 is the percentage, 1 the direction, 2 the lift-arm angle found,
        // 3 and 4 the front and back cut-offs, 9 their difference, and the last holds the status.
        SCOPED_TRACE(row[0] + " " + row[1]);
        ASSERT_EQ(row.back(), "ok");
        const double want = std::stod(row[0]), angle = std::stod(row[2]);
        // A positive angle is forward running and any other angle backward.
        EXPECT_EQ(angle > 0, row[1] == "forward");
        double front, back;
        // Re-runs notch at the angle cutoff found, so the test checks the columns against an
        // independent computation.
        notch_cutoffs({}, angle, &front, &back);
        EXPECT_NEAR(std::stod(row[3]), front, CUT_TOL);
        EXPECT_NEAR(std::stod(row[4]), back, CUT_TOL);
        EXPECT_EQ(std::stod(row[0]), want);
        // The difference column must be front minus back.
        EXPECT_NEAR(std::stod(row[9]), front - back, 2 * CUT_TOL);
    }
}

TEST(ReportCutoff, UnreachablePercentageGetsItsRowAndTheOthersGoOn)
{
    // Forward full gear reaches about 94 %, backward about 93 % before the
    // linkage stops assembling near -31.4 degrees.
    const tool_run r = run_report({"cutoff", "--csv", "--percent", "99,30"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rs = rows(r.out);
    // The rows come by percentage: 0 and 1 are 99 % forward and backward, 2 and 3 are 30 % forward
    // and backward.
    ASSERT_EQ(rs.size(), 4u);
    for (int k = 0; k < 2; k++) {
        // The status names the largest reachable cut-off, which is why only its leading "9" is
        // matched.
        EXPECT_EQ(rs[k][2], "") << "no angle for an unreachable cut-off";
        EXPECT_NE(rs[k].back().find("beyond full gear: the largest cut-off is 9"),
                  std::string::npos)
            << rs[k].back();
        EXPECT_EQ(rs[2 + k].back(), "ok");
    }
    // Only the backward message names the lift-arm angle where the linkage stops assembling.
    EXPECT_NE(rs[1].back().find("at lift-arm angle -31."), std::string::npos) << rs[1].back();
}

TEST(ReportSensitivity, CsvHasARowPerDimensionAndEventWithTheLapsLeadAtMinusOne)
{
    const tool_run r = run_report({"sensitivity", "--csv", "--angles", "15"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rs = rows(r.out);
    EXPECT_EQ(rs.size(), static_cast<std::size_t>(DIMENSIONS) * 8) << "21 dimensions, 8 events";
    double d_lead = NAN, d_cut = NAN;
    for (const auto& row : rs) {
        // Each row holds angle, dimension, event, derivative and whether the derivative is
        // reliable.
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(std::stod(row[0]), 15);
        EXPECT_TRUE(row[4] == "yes" || row[4] == "no" || row[4] == "fails") << row[4];
        EXPECT_EQ(row[3].empty(), row[4] != "yes") << "a number only where it is reliable";
        // The lap must give a reliable derivative for every event, so both the lead and the
        // cut-off values below are set.
        if (row[1] == "lap") {
            ASSERT_EQ(row[4], "yes") << row[2];
            const double v = std::stod(row[3]);
            if (row[2] == "front_lead")
                d_lead = v;
            if (row[2] == "front_cut")
                d_cut = v;
        }
    }
    // Lead falls one for one as the lap grows, so its derivative with respect to lap is -1.
    EXPECT_NEAR(d_lead, -1.0, 1e-6) << "lead is the valve's opening less the lap";
    EXPECT_LT(d_cut, 0) << "more lap cuts off earlier";
}

TEST(ReportEqualise, JsonNamesTheChangedDimensionsAndSavesARecordThatReadsBack)
{
    // Runs in a temporary working directory, so the file that --save writes under the relative
    // name vorndata is read back here and left nowhere else.
    temp_cwd dir;
    // Only es gets explicit bounds; tm keeps its default bounds, which the JSON must still report.
    const tool_run r =
        run_report({"equalise", "--json", "--vary", "es,tm", "--bounds", "es=760:790", "--targets",
                    "25,50", "--max-evals", "12", "--save", "vorndata", "--save-title", "Equal"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_TRUE(j["objective_after"].is_number() && j["objective_before"].is_number());
    EXPECT_TRUE(j["evaluations"].is_number_integer());
    EXPECT_EQ(j["before"].size(), 4u);
    EXPECT_EQ(j["after"].size(), 4u);
    ASSERT_FALSE(j["changed"].empty()) << "a run this short still moves something";
    // Only varied dimensions may appear under "changed", and each listed one must really have
    // moved.
    for (auto& [name, c] : j["changed"].items()) {
        EXPECT_TRUE(name == "es" || name == "tm") << name;
        EXPECT_NE(c["new"].get<double>(), c["old"].get<double>()) << name;
    }
    // The bounds given on the command line are echoed only when es is among the changes.
    if (j["changed"].contains("es")) {
        EXPECT_EQ(j["changed"]["es"]["lower"].get<double>(), 760);
        EXPECT_EQ(j["changed"]["es"]["upper"].get<double>(), 790);
    }

    const std::string text = slurp("vorndata");
    std::size_t pos = 0;
    locodata back{};
    // back starts zeroed and read_record parses from offset pos of the saved text.
    ASSERT_EQ(read_record(text, pos, back), record_status::ok);
    EXPECT_STREQ(back.name, "Equal");
    EXPECT_EQ(back.piston, j["record"]["piston"].get<int>());
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        // Each dimension is read through its member pointer; 5e-7 allows for the rounding of the
        // saved text.
        EXPECT_NEAR(back.*d.member, j["record"][d.name].get<double>(), 5e-7) << d.name;
    }
    // es is compared exactly, because the JSON record must hold the value as rounded when it was
    // saved.
    EXPECT_EQ(back.es, j["record"]["es"].get<double>()) << "the result is rounded as saved";

    // What a reader needs to read the numbers: the loco, units, targets and bounds.
    EXPECT_EQ(j["loco"], "De_Glehn_compound");
    EXPECT_TRUE(j["units"].is_object() && !j["units"].empty());
    EXPECT_EQ(j["targets"], nlohmann::json::parse("[25, 50]"));
    EXPECT_EQ(j["bounds"]["es"]["lower"].get<double>(), 760);
    EXPECT_EQ(j["bounds"]["es"]["upper"].get<double>(), 790);
    ASSERT_TRUE(j["bounds"].contains("tm")) << "default bounds are given too";
    // Each bound's "ended" must match the final value: at or below lower gives "lower", at or
    // above upper gives "upper", otherwise "within"; es ending at 790 must say "upper".
    for (auto& [name, b] : j["bounds"].items()) {
        const double v = j["record"][name].get<double>();
        const std::string ended = b["ended"];
        EXPECT_EQ(ended, v <= b["lower"].get<double>()   ? "lower"
                         : v >= b["upper"].get<double>() ? "upper"
                                                         : "within")
            << name;
    }
    EXPECT_TRUE(j["infeasible_evaluations"].is_number_integer());
    // At least one evaluation must have been feasible.
    EXPECT_LT(j["infeasible_evaluations"].get<int>(), j["evaluations"].get<int>());
}

// The table names every varied dimension and where it ended, the lead range
// over the targets, and the count of infeasible evaluations.
TEST(ReportEqualise, TableSaysWhereEachVariedDimensionEndedAndTheLeadRange)
{
    // es starts at 775, so bounds of 775:775.001 leave it a thousandth of room and force it to end
    // at a bound or just within.
    const tool_run r = run_report({"equalise", "--vary", "es,tm", "--bounds", "es=775:775.001",
                                   "--targets", "25,50", "--max-evals", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("before: lead over the targets, both ends: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after:  lead over the targets, both ends: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" infeasible)\n"), std::string::npos) << r.out;
    // The leading newline anchors each name to the start of a line, so "es" inside another word
    // does not match.
    const std::size_t es = r.out.find("\nes "), tm = r.out.find("\ntm ");
    ASSERT_NE(es, std::string::npos) << r.out;
    ASSERT_NE(tm, std::string::npos) << "an unchanged dimension is listed too: " << r.out;
    // Cuts out the es line without its leading or trailing newline.
    const std::string es_line = r.out.substr(es + 1, r.out.find('\n', es + 1) - es - 1);
    EXPECT_TRUE(es_line.find("at the upper bound") != std::string::npos ||
                es_line.find("at the lower bound") != std::string::npos ||
                es_line.find("within the bounds") != std::string::npos)
        << es_line;
}

// Bounds that cannot be used say what is wrong with them.
TEST(ReportEqualise, BoundsThatCannotBeUsedSayWhy)
{
    // The first two cases give no room (equal or reversed bounds); the third excludes the starting
    // value 775.
    const struct {
        const char* bounds;
        const char* why;
    } cases[] = {
        {"es=775:775", "--bounds: es=775:775 leaves es no room: LOW must be below HIGH"},
        {"es=800:700", "--bounds: es=800:700 leaves es no room: LOW must be below HIGH"},
        {"es=1:2", "--bounds: es = 775.000000 lies outside 1:2; the start must be a candidate"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> args = {"equalise", "--vary", "es", "--bounds", c.bounds};
        const tool_run r = run_report(args);
        // A refused command line exits with status 2, writes nothing to stdout, and writes exactly
        // one line, prefixed with the tool name, to stderr.
        EXPECT_EQ(r.status, 2) << shown(args);
        EXPECT_EQ(r.out, "") << shown(args);
        EXPECT_EQ(r.err, std::string("walschaerts-report: ") + c.why + "\n") << shown(args);
    }
}

// An angle where the gear as it stands cannot be assembled is not studied: its
// failure is said once with where, and no cell claims a changed gear fails.
TEST(ReportSensitivity, AnAngleThatCannotBeAssembledIsSaidOnceWithItsReason)
{
    // -35 alone cannot be studied in any format and exits with 1; adding 15 gives the run an angle
    // it can study, so it exits with 0.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"sensitivity", "--angles", "-35"}, 1},
        {{"sensitivity", "--csv", "--angles", "-35"}, 1},
        {{"sensitivity", "--json", "--angles", "-35"}, 1},
        {{"sensitivity", "--csv", "--angles", "-35,15"}, 0},
    };
    for (const auto& c : cases) {
        const tool_run r = run_report(c.args);
        EXPECT_EQ(r.status, c.status) << shown(c.args) << r.err;
        // No cell may report "fails", because the failing angle gets no rows at all.
        EXPECT_EQ(r.out.find("fails"), std::string::npos) << shown(c.args);
        const std::string all = r.out + r.err;
        const std::size_t at = all.find("crank angle");
        EXPECT_NE(at, std::string::npos) << "the reason says where: " << all;
        // Searching again from one past the first match proves that "crank angle" appears exactly
        // once across stdout and stderr together.
        EXPECT_EQ(all.find("crank angle", at + 1), std::string::npos) << "said once: " << all;
        if (c.status == 1) {
            EXPECT_NE(r.err.find("no lift-arm angle could be studied"), std::string::npos) << r.err;
        }
    }
    // The angle that assembles keeps its rows, the other has none.
    const tool_run r = run_report({"sensitivity", "--csv", "--angles", "-35,15"});
    const auto rs = rows(r.out);
    EXPECT_EQ(rs.size(), static_cast<std::size_t>(DIMENSIONS) * 8);
    for (const auto& row : rs)
        EXPECT_EQ(row[0], "15");
    const nlohmann::json j =
        nlohmann::json::parse(run_report({"sensitivity", "--json", "--angles", "-35"}).out);
    // The JSON still lists the -35 angle, but with null derivatives.
    EXPECT_TRUE(j["angles"][0]["derivatives"].is_null());
}

// With negative lead (a lap longer than the valve's travel in mid gear) the
// cut-off search starts where the ports first open: the rows have angles, and
// sensitivity at those cut-offs goes on.
TEST(ReportCutoff, NegativeLeadFindsTheAnglesNotchFinds)
{
    locodata lapped = builtin_loco();
    // A lap of 31 is what gives this gear its negative lead.
    lapped.lap = 31;
    const std::string file = write_loco_file("lapped", lapped);
    tool_run r = run_report({"cutoff", "--csv", "--percent", "15,40", "--loco", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rs = rows(r.out);
    ASSERT_EQ(rs.size(), 4u);
    for (const auto& row : rs) {
        SCOPED_TRACE(row[0] + " " + row[1]);
        ASSERT_EQ(row.back(), "ok");
        double front, back;
        notch_cutoffs({"--loco", file}, std::stod(row[2]), &front, &back);
        // The percentage cutoff aims at is the mean of the front and back cut-offs, so that mean
        // must match at the angle found.
        EXPECT_NEAR((front + back) / 2, std::stod(row[0]), CUT_TOL);
    }
    // Sensitivity given by --percent must also find its angles on the lapped loco.
    r = run_report({"sensitivity", "--csv", "--percent", "15", "--loco", file});
    EXPECT_EQ(r.status, 0) << r.err;
}

struct infeasible_case {
    std::vector<std::string> args;
    const char* why; // part of the message
};

TEST(ReportEqualise, InfeasibleStartEndsWithStatusOneAndItsReason)
{
    // 93.5 % lies above backward full gear, and --max-arm 5 keeps the lift arm short of the angles
    // the targets need.
    const infeasible_case cases[] = {
        // backward running stops assembling before 93.5 % mean cut-off
        {{"equalise", "--targets", "25,93.5"}, "93.5 % cut-off backward: beyond full gear"},
        {{"equalise", "--max-arm", "5"}, "beyond lift-arm angles up to 5"},
    };
    for (const infeasible_case& c : cases) {
        const tool_run r = run_report(c.args);
        EXPECT_EQ(r.status, 1) << shown(c.args);
        EXPECT_EQ(r.out, "") << shown(c.args);
        // Every such run reports the infeasible start generically and then gives its particular
        // reason.
        EXPECT_NE(r.err.find("the starting design is infeasible"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
}

} // namespace
