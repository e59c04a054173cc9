// The report tool against hostile input and faults, run as a user runs it:
// output that cannot be written, lists longer than any study needs, gears
// that make no sense, empty items and names, and loco files holding more than
// one record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

// The lines of a text, each without its line end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

// A list of n copies of item, comma-separated.
std::string list_of(int n, const std::string& item)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? "," : "") + item;
    return s;
}

// A refusal of the command line: status 2, nothing on standard output, and
// one line on standard error that holds `words`.
void expect_refused_in_one_line(const std::vector<std::string>& args, const std::string& words)
{
    const tool_run r = run_report(args);
    EXPECT_EQ(r.status, 2) << shown(args) << "\n" << r.err;
    EXPECT_EQ(r.out, "") << shown(args);
    EXPECT_EQ(lines_of(r.err).size(), 1u) << shown(args) << "\n" << r.err;
    EXPECT_NE(r.err.find(words), std::string::npos) << shown(args) << "\n" << r.err;
}

class ReportHostile : public ::testing::Test
{
  protected:
    temp_cwd dir;
};

// --- output that cannot be written ---

struct output_case {
    std::vector<std::string> args;
};

TEST_F(ReportHostile, OutputThatCannotBeWrittenIsSaidInOneLineWithStatusOne)
{
    spit("vorndata", format_record(loco_named("A")) + format_record(loco_named("B")));
    const std::vector<std::vector<std::string>> runs = {
        {"notch", "--csv"},
        {"notch"},
        {"cutoff", "--json"},
        {"cutoff", "--percent", "25"},
        {"explain", "--angle", "20"},
        {"sensitivity", "--angles", "15"},
        {"sensitivity", "--angles", "15", "--csv"},
        {"list"},
        {"setting"},
        {"events", "--angles", "10,20"},
        {"sweep", "--angle", "10"},
        {"equalise", "--targets", "25", "--max-evals", "3"},
        {"notch", "--help"},
    };
    for (const auto& args : runs) {
        std::vector<std::string> argv{REPORT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const tool_run full = run_program_out(argv, "/dev/full");
        EXPECT_EQ(full.status, 1) << shown(args) << "\n" << full.err;
        EXPECT_NE(full.err.find("walschaerts-report: the output could not be written: No space "
                                "left on device\n"),
                  std::string::npos)
            << shown(args) << "\n"
            << full.err;
        // Said once, not once per row.
        EXPECT_EQ(full.err.find("could not be written"), full.err.rfind("could not be written"))
            << shown(args);
    }
}

TEST_F(ReportHostile, ClosedStandardOutputIsAFailureAndNoFileTakesItsPlace)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"notch"}, std::vector<std::string>{"list"}}) {
        spit("vorndata", format_record(loco_named("A")));
        std::vector<std::string> argv{REPORT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const tool_run r = run_program_out(argv, nullptr);
        EXPECT_EQ(r.status, 1) << shown(args) << "\n" << r.err;
        EXPECT_NE(r.err.find("the output could not be written: Bad file descriptor"),
                  std::string::npos)
            << r.err;
        // The data file, opened first, took no rows meant for the closed output.
        EXPECT_EQ(slurp("vorndata"), format_record(loco_named("A"))) << shown(args);
    }
}

// --- lists longer than useful, and empty items ---

TEST_F(ReportHostile, ListsBeyondTheirCapAreRefusedAndTheCapIsInTheHelp)
{
    struct cap_case {
        std::vector<std::string> sub; // the subcommand and its required options
        std::string option;
        int most;
        std::string item;
    };
    const std::vector<cap_case> cases = {
        {{"cutoff"}, "--percent", 200, "25"},
        {{"equalise"}, "--targets", 20, "25"},
        {{"sensitivity"}, "--angles", 100, "15"},
        {{"sensitivity"}, "--percent", 100, "25"},
        {{"plot", "ovals", "--out", "o.svg"}, "--angles", 42, "10"},
        {{"notch"}, "--angles", 10000, "1"},
        {{"events"}, "--angles", 10000, "1"},
        {{"equalise"}, "--vary", DIMENSIONS, "es"},
    };
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.sub[0] + " " + c.option);
        std::vector<std::string> args = c.sub;
        // Given twice, the lists join and are counted together.
        const int half = (c.most + 1) / 2;
        args.insert(args.end(), {c.option, list_of(half, c.item), c.option,
                                 list_of(c.most + 1 - half, c.item)});
        expect_refused_in_one_line(args, c.option + " must hold at most " + std::to_string(c.most) +
                                             " items, not " + std::to_string(c.most + 1));
        EXPECT_FALSE(exists("o.svg"));
        std::vector<std::string> help = c.sub;
        help.push_back("--help");
        EXPECT_NE(run_report(help).out.find("at most " + std::to_string(c.most)),
                  std::string::npos);
    }
    // The gear plot's crank positions, one option each.
    std::vector<std::string> args{"plot", "gear", "--out", "g.svg", "--angle", "10"};
    for (int i = 0; i <= 360; i++)
        args.insert(args.end(), {"--crank", std::to_string(i)});
    expect_refused_in_one_line(args, "a gear plot takes at most 360 crank positions");
    EXPECT_FALSE(exists("g.svg"));
    EXPECT_NE(run_report({"plot", "gear", "--help"}).out.find("at most 360"), std::string::npos);
}

TEST_F(ReportHostile, EmptyItemsNamesAndTitlesAreRefused)
{
    spit("vorndata", format_record(loco_named("A")));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"equalise", "--vary", "es,,tm"}, "--vary must not be empty"},
        {{"equalise", "--vary", "es,"}, "--vary must not be empty"},
        {{"equalise", "--vary", ""}, "--vary must not be empty"},
        {{"equalise", "--bounds", "es=700:800,"}, "--bounds must not be empty"},
        {{"notch", "--angles", "1,,2"}, "--angles must not be empty"},
        {{"notch", "--file", "vorndata", "--title", ""}, "--title must not be empty: give a title"},
        {{"cutoff", "--file", "vorndata", "--title", ""}, "--title must not be empty"},
        {{"setting", "--file", "vorndata", "--title", ""}, "--title must not be empty"},
        {{"setting", "--file", ""}, "--file must name a file"},
        {{"setting", "--loco", ""}, "--loco must name a file"},
    };
    for (const auto& [args, words] : cases)
        expect_refused_in_one_line(args, words);
}

TEST_F(ReportHostile, ParseErrorsAreOneLine)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"notch", "--bogus"}, std::vector<std::string>{"frobnicate"},
          std::vector<std::string>{"notch", "--step", "0"}, std::vector<std::string>{"explain"}})
        expect_refused_in_one_line(args, "walschaerts-report: ");
}

// --- gears that make no sense ---

TEST_F(ReportHostile, NonsenseGearsAreRefusedBeforeAnyStudyNamingTheField)
{
    struct gear_case {
        const char* what;
        void (*spoil)(locodata&);
        const char* words;
    };
    const std::vector<gear_case> cases = {
        {"no crank", [](locodata& r) { r.ab = 0; }, "ab must be more than 0, not 0"},
        {"negative rod", [](locodata& r) { r.db = -2200; }, "db must be more than 0, not -2200"},
        {"rod shorter than crank", [](locodata& r) { r.db = 300; },
         "db (the connecting rod) must be longer than ab"},
        {"no port", [](locodata& r) { r.pw = 0; }, "pw must be more than 0"},
        {"valve kind 0", [](locodata& r) { r.piston = 0; }, "piston (the valve kind) must be 1"},
        {"valve kind 2", [](locodata& r) { r.piston = 2; }, "not 2"},
        {"valve kind -2", [](locodata& r) { r.piston = -2; }, "not -2"},
        {"a mile-long lever", [](locodata& r) { r.eg = 1e9; }, "eg must be within 100 strokes"},
    };
    const std::vector<std::vector<std::string>> subs = {
        {"cutoff", "--json"},
        {"notch", "--csv"},
        {"explain", "--angle", "20"},
        {"setting"},
        {"sensitivity"},
        {"plot", "valve", "--angle", "20", "--out", "v.svg"}};
    for (const gear_case& c : cases) {
        SCOPED_TRACE(c.what);
        locodata r = loco_named("Odd");
        c.spoil(r);
        const std::string path = write_loco_file("odd", r);
        for (std::vector<std::string> args : subs) {
            args.insert(args.end(), {"--loco", path});
            const tool_run run = run_report(args);
            EXPECT_EQ(run.status, 2) << shown(args) << "\n" << run.err;
            EXPECT_EQ(run.out, "") << shown(args);
            EXPECT_EQ(run.err, "walschaerts-report: " + path +
                                   ": the loco Odd cannot be studied: " +
                                   run.err.substr(run.err.find("studied: ") + 9))
                << shown(args);
            EXPECT_NE(run.err.find(c.words), std::string::npos) << shown(args) << "\n" << run.err;
            EXPECT_EQ(run.err.find("nan"), std::string::npos) << run.err;
        }
        EXPECT_FALSE(exists("v.svg"));
    }
}

TEST_F(ReportHostile, ALocoFileWithMoreThanItsRecordSaysSoAndUsesTheFirst)
{
    const std::string first = format_record(loco_named("First"));
    const tool_run alone =
        run_report({"setting", "--loco", write_loco_file("one", loco_named("First"))});
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(alone.err, "");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {first + format_record(loco_named("Second", 1250)), "holds more than one record"},
        {first + "trailing words\n", "has text after its record that is not used"},
    };
    for (const auto& [text, words] : cases) {
        spit("two.loco", text);
        const tool_run r = run_report({"setting", "--loco", "two.loco"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, alone.out); // the first record's setting
        ASSERT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("walschaerts-report: warning: two.loco ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
    }
}

} // namespace
