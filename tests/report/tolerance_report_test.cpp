// walschaerts-report tolerance run as a user runs it: the CSV's exact header
// and notch's events at the angles cutoff finds, --tol from a file as from the
// command line, the shares, the verdict on a worn gear, the same output for a
// seed on one thread and two, the plot, and refusals in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

// Used with EXPECT_NEAR wherever a nominal event from tolerance's CSV is checked against the value
// notch prints for the same angle and end.
constexpr double EVENT_TOL = 1e-7; // CSV's ten digits against notch's (percent of the stroke)
// Each setting's contribution shares are summed separately, and each sum must come within this of
// 100.
constexpr double SUM_TOL = 1e-6;   // shares adding to 100 (percent)

// Twelve columns, which the tests reach by index: 0 setting, 1 angle, 2 event, 3 nominal, 4 to 7
// the linear and worst-case bounds, 8 to 10 the percentiles, 11 fails_share.
const char* const HEADER = "setting,angle,event,nominal,linear_low,linear_high,worst_low,"
                           "worst_high,p05,p50,p95,fails_share";

// The value of `column` (a notch CSV header name) in notch's row of `end` at angle.
double notch_value(const std::string& angle, const std::string& end, const std::string& column,
                   const std::vector<std::string>& more = {})
{
    // Runs notch as its own subprocess for the one angle, with `more` appended so a caller can
    // pass the same design options it gave tolerance, such as --valve-offset.
    std::vector<std::string> args{"notch", "--csv", "--angles=" + angle};
    args.insert(args.end(), more.begin(), more.end());
    const tool_run r = run_report(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    const std::vector<std::string> head = csv_fields(lines.at(0));
    // Both indices are found by header name, so the lookup does not depend on notch's column
    // order; a name that occurs twice resolves to its last occurrence.
    std::size_t col = 0, end_col = 0;
    for (std::size_t k = 0; k < head.size(); k++) {
        if (head[k] == column)
            col = k;
        if (head[k] == "end")
            end_col = k;
    }
    // Row 0 is the header; the first data row whose end column matches is the one read.
    for (std::size_t i = 1; i < lines.size(); i++) {
        const std::vector<std::string> f = csv_fields(lines[i]);
        if (f.at(end_col) == end)
            return std::strtod(f.at(col).c_str(), nullptr);
    }
    // ADD_FAILURE records the failure and lets the function go on to return a value, since the
    // fatal ASSERT macros can only be used in functions returning void.
    ADD_FAILURE() << "no " << end << " row in\n" << r.out;
    return 0;
}

// Every test writes its inputs and outputs (tols.csv, worn.csv, bad.csv, t.png) by relative name
// and relies on the fixture's dir for where they go.
class ReportTolerance : public ::testing::Test
{
  protected:
    temp_cwd dir;
};

TEST_F(ReportTolerance, CsvHasItsHeaderAndNotchsEventsAtTheAnglesCutoffFinds)
{
    // Two settings and no samples: with no --tol every bound collapses to the nominal, and with no
    // draws the percentile columns stay empty.
    const tool_run r = run_report({"tolerance", "--csv", "--percent", "25,-50", "--samples", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    // One header line plus 12 event rows for each of the two settings, setting-major: rows 1 to 12
    // belong to 25 and row 13 starts -50, with front_cut first and back_cut second.
    ASSERT_EQ(lines.size(), 1u + 2 * 12);
    EXPECT_EQ(lines[0], HEADER);
    const std::vector<std::string> front = csv_fields(lines[1]), back = csv_fields(lines[2]);
    EXPECT_EQ(front[0], "25");
    EXPECT_EQ(front[2], "front_cut");
    EXPECT_EQ(back[2], "back_cut");
    EXPECT_EQ(csv_fields(lines[13])[0], "-50");
    // front[1] is the angle tolerance settled on for 25 percent; notch's cutoff at that angle must
    // equal the CSV nominal for each end, and the mean of the two must come back to 25.
    const double cut_front = notch_value(front[1], "front", "cutoff_pct");
    const double cut_back = notch_value(front[1], "back", "cutoff_pct");
    EXPECT_NEAR(std::strtod(front[3].c_str(), nullptr), cut_front, EVENT_TOL);
    EXPECT_NEAR(std::strtod(back[3].c_str(), nullptr), cut_back, EVENT_TOL);
    EXPECT_NEAR((cut_front + cut_back) / 2, 25, 1e-3) << "the angle cutoff finds";
    // No tolerance: every spread is the nominal; no samples: no percentiles.
    for (std::size_t i = 1; i < lines.size(); i++) {
        const std::vector<std::string> f = csv_fields(lines[i]);
        ASSERT_EQ(f.size(), 12u) << lines[i];
        // Compared as strings, so the bounds must be printed with exactly the nominal's digits,
        // not merely close to it.
        for (int k = 4; k <= 7; k++)
            EXPECT_EQ(f[k], f[3]) << lines[i];
        for (int k = 8; k <= 11; k++)
            EXPECT_EQ(f[k], "") << lines[i];
    }
}

// The valve's offset moves the nominal design as it moves notch's: the study
// opens every gear with it, not only the one the options were read for.
TEST_F(ReportTolerance, TheValveOffsetIsTheNotchsOne)
{
    // An explicit angle in place of a percent, with a tolerance so that worst_low moves away from
    // the nominal.
    const tool_run r = run_report({"tolerance", "--csv", "--angles", "12", "--samples", "0",
                                   "--tol", "0.05", "--valve-offset", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    double lead = NAN, lead_lo = NAN;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = csv_fields(line);
        // Only twelve-field rows are data rows; f[3] is the nominal and f[6] the worst_low of the
        // front lead.
        if (f.size() == 12 && f[2] == "front_lead") {
            lead = std::strtod(f[3].c_str(), nullptr);
            lead_lo = std::strtod(f[6].c_str(), nullptr);
        }
    }
    const double offset = notch_value("12", "front", "lead", {"--valve-offset", "2"});
    EXPECT_NEAR(lead, offset, EVENT_TOL);
    // The offset must move notch's front lead by more than 1; otherwise the match above would not
    // show that the offset was applied.
    EXPECT_GT(std::fabs(offset - notch_value("12", "front", "lead")), 1.0);
    EXPECT_LT(lead_lo, lead); // the spread is taken about the offset design
}

TEST_F(ReportTolerance, TolerancesFromAFileAreThoseOfTheCommandLine)
{
    // The file carries a header, a comment line, a space after a comma and an empty line; output
    // equal to the command-line form shows each is tolerated and eh and pk get the same values.
    spit("tols.csv", "name,tolerance\n# the radius rod is made carefully\neh, 0.05\n\npk,0.2\n");
    auto args = [](const std::vector<std::string>& tol, const char* threads, const char* seed) {
        std::vector<std::string> a = {"tolerance", "--csv",     "--angles", "20",     "--samples",
                                      "100",       "--threads", threads,    "--seed", seed};
        a.insert(a.end(), tol.begin(), tol.end());
        return a;
    };
    // Both forms open with the same bare --tol 1, so only the way eh and pk are given differs.
    const std::vector<std::string> by_file = {"--tol", "1", "--tol", "tols.csv"};
    const std::vector<std::string> by_line = {"--tol", "1", "--tol", "eh=0.05", "--tol", "pk=0.2"};
    const tool_run a = run_report(args(by_file, "2", "5"));
    ASSERT_EQ(a.status, 0) << a.err;
    // Whole outputs are compared byte for byte, so any difference in formatting or row order fails
    // as well.
    EXPECT_EQ(a.out, run_report(args(by_line, "2", "5")).out);
    // The seed decides the draws and the threads do not.
    EXPECT_EQ(a.out, run_report(args(by_line, "1", "5")).out);
    // A different seed must change the output, which shows the 100 samples actually reach it.
    EXPECT_NE(a.out, run_report(args(by_line, "2", "6")).out);
}

TEST_F(ReportTolerance, SharesAddToAHundredAtEachSetting)
{
    // Two settings, a tolerance on every dimension and a pin clearance, so that both dimensions
    // and pins get shares.
    const tool_run r = run_report({"tolerance", "--contributions", "--percent", "25,-25", "--tol",
                                   "0.1", "--pin-clearance", "0.2", "--samples", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "setting,name,share_pct");
    double sum[2] = {0, 0};
    // Starts above any possible share so that the first row of each setting passes the
    // largest-first check.
    double last[2] = {101, 101};
    int pins = 0;
    for (std::size_t i = 1; i < lines.size(); i++) {
        const std::vector<std::string> f = csv_fields(lines[i]);
        ASSERT_EQ(f.size(), 3u) << lines[i];
        // Any setting other than 25 is counted as the second one.
        const int k = f[0] == "25" ? 0 : 1;
        const double v = std::strtod(f[2].c_str(), nullptr);
        EXPECT_LE(v, last[k]) << "largest first: " << lines[i];
        last[k] = v;
        sum[k] += v;
        // rfind at position 0 is a prefix test: only rows whose name begins with "pin " are
        // counted.
        pins += f[1].rfind("pin ", 0) == 0;
    }
    EXPECT_NEAR(sum[0], 100, SUM_TOL);
    EXPECT_NEAR(sum[1], 100, SUM_TOL);
    // Thirteen pin rows for each of the two settings.
    EXPECT_EQ(pins, 2 * 13) << "every pin of both settings has its share";
}

TEST_F(ReportTolerance, AWornPinIsNamedInTheVerdictWithWhatReBushingGivesBack)
{
    // Pin e is measured far above the 0.05 clearance given on the command line, pin m below it.
    spit("worn.csv", "pin,clearance\ne,0.8\nm,0.02\n");
    const tool_run r = run_report({"tolerance", "--percent", "25,-25", "--pin-clearance", "0.05",
                                   "--samples", "0", "--measured-clearance", "worn.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    int verdicts = 0;
    for (const std::string& line : split_lines(r.out))
        if (line.rfind("setting ", 0) == 0) {
            verdicts++;
            EXPECT_NE(line.find("re-bushing gives back pin e "), std::string::npos) << line;
        }
    EXPECT_EQ(verdicts, 2) << r.out;
    EXPECT_NE(r.out.find("e 0.8 (measured)"), std::string::npos) << r.out;
}

TEST_F(ReportTolerance, PlotIsWritten)
{
    const tool_run r =
        run_report({"plot", "tolerance", "--out", "t.png", "--tol", "0.1", "--percent", "50",
                    "--samples", "50", "--width", "400", "--height", "300"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = slurp("t.png");
    ASSERT_GT(png.size(), 8u);
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so bytes 1 to 3 are
    // checked.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(ReportTolerance, BadOptionsAreRefusedInOneLine)
{
    spit("bad.csv", "eh,0.1\nzz,0.2\n");
    struct refusal {
        std::vector<std::string> args;
        const char* words;
    };
    // Each refusal must end with status 2, nothing on standard output, exactly one line on
    // standard error, and that line must contain `words`.
    const refusal cases[] = {
        {{"--tol", "nothing"}, "neither a number, NAME=VALUE nor a file"},
        {{"--tol", "-0.1"}, "must be 0 or more"},
        {{"--tol", "xx=0.1"}, "unknown dimension \"xx\""},
        {{"--tol", "eh=abc"}, "\"abc\""},
        {{"--tol", "bad.csv"}, "bad.csv:2: unknown dimension \"zz\""},
        {{"--pin-clearance", "z=0.1"}, "unknown pin \"z\"; pins are b, d, c, s, g, e, m"},
        {{"--pin-clearance", "a=0.1"}, "unknown pin \"a\""},
        {{"--pin-clearance", "nan"}, "--pin-clearance"},
        {{"--measured-clearance", "missing.csv"}, "missing.csv: not a regular file"},
        {{"--samples", "-1"}, "--samples"},
        {{"--samples", "100000"}, "designs x settings"},
        {{"--distribution", "cauchy"}, "--distribution"},
        {{"--threads", "0"}, "--threads"},
        {{"--angles", "10", "--percent", "25"}, "excludes"},
        {{"--percent", "100"}, "between -100 and 100"},
    };
    for (const refusal& c : cases) {
        std::vector<std::string> args{"tolerance"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const tool_run r = run_report(args);
        EXPECT_EQ(r.status, 2) << shown(args) << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown(args);
        EXPECT_EQ(split_lines(r.err).size(), 1u) << shown(args) << "\n" << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << shown(args) << "\n" << r.err;
    }
    // An --out name whose extension is not known is refused with status 2 as well.
    const tool_run r = run_report({"plot", "tolerance", "--out", "t.bmp"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown extension"), std::string::npos) << r.err;
}

} // namespace
