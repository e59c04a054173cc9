// The report tool's data-file access run as a user runs it: --file with
// --record or --title, and the list subcommand.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

// A, B, A again (with another pk), then a record that does not convert.
std::string three_and_bad()
{
    std::string bad = format_record(loco_named("Bad"));
    bad.replace(bad.find("\n-1\n"), 4, "\nx\n");
    return format_record(loco_named("A", 1300)) + format_record(loco_named("B", 1320)) +
           format_record(loco_named("A", 1290)) + bad;
}

// A refusal: status 2, nothing on standard output, and a first line on
// standard error that says in words what was wrong.
struct refusal {
    std::vector<std::string> args;
    const char* first_line; // after "walschaerts-report: "
};

void expect_refused(const std::vector<std::string>& args, const char* first_line)
{
    const tool_run r = run_report(args);
    EXPECT_EQ(r.status, 2) << shown(args);
    EXPECT_EQ(r.out, "") << shown(args);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("walschaerts-report: ") + first_line)
        << shown(args);
}

class ReportDataFile : public ::testing::Test
{
  protected:
    temp_cwd dir;
};

} // namespace

TEST_F(ReportDataFile, ListShowsEveryReadableRecordAndWhereReadingStopped)
{
    spit("Vorndata", three_and_bad()); // found without --file, whatever its case
    tool_run r = run_report({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 A\n2 B\n3 A\n"
                     "stopped: record 4: item 2 (piston) is not an integer: a title is one word "
                     "of at most 19 characters, so a title with a space in it reads as two "
                     "items\n");

    spit("other", format_record(loco_named("Only")));
    r = run_report({"list", "--file", "other"});
    EXPECT_EQ(r.out, "1 Only\nstopped: end of file\n");
}

TEST_F(ReportDataFile, ListCountsBeyondNine)
{
    std::string text;
    for (int i = 1; i <= 12; i++)
        text += format_record(loco_named(("L" + std::to_string(i)).c_str()));
    spit("vorndata", text);
    tool_run r = run_report({"list"});
    EXPECT_NE(r.out.find("\n12 L12\nstopped: end of file\n"), std::string::npos);
}

TEST_F(ReportDataFile, RecordAndTitleChooseTheSameLocoAsAOneRecordFile)
{
    spit("many", three_and_bad());
    spit("b_alone", format_record(loco_named("B", 1320)));
    spit("a2_alone", format_record(loco_named("A", 1290)));
    spit("a1_alone", format_record(loco_named("A", 1300)));
    tool_run want_b = run_report({"setting", "--loco", "b_alone"});
    ASSERT_EQ(want_b.status, 0);
    EXPECT_EQ(run_report({"setting", "--file", "many", "--record", "2"}).out, want_b.out);
    EXPECT_EQ(run_report({"setting", "--file", "many", "--title", "B"}).out, want_b.out);
    EXPECT_EQ(run_report({"setting", "--file", "many", "--record", "3"}).out,
              run_report({"setting", "--loco", "a2_alone"}).out);
    EXPECT_EQ(run_report({"setting", "--file", "many"}).out,
              run_report({"setting", "--loco", "a1_alone"}).out);

    tool_run dup = run_report({"setting", "--file", "many", "--title", "A"});
    EXPECT_EQ(dup.status, 0);
    EXPECT_EQ(dup.out, run_report({"setting", "--loco", "a1_alone"}).out);
    EXPECT_NE(dup.err.find("warning: many holds 2 records titled A; using the first, record 1"),
              std::string::npos);
}

// Every refusal: status 2, nothing on standard output, and a first line on
// standard error that says in words what was wrong.
TEST_F(ReportDataFile, EveryRefusalEndsWithStatusTwoInWords)
{
    spit("many", three_and_bad());
    std::filesystem::create_directory("adir");
    const refusal cases[] = {
        {{"setting", "--file", "many", "--record", "4"},
         "many: no record 4; 3 readable (reading stopped at record 4: item 2 (piston) is not an "
         "integer: a title is one word of at most 19 characters, so a title with a space in it "
         "reads as two items)"},
        {{"setting", "--file", "many", "--title", "Bad"},
         "many: no readable record titled Bad (reading stopped at record 4: item 2 (piston) is "
         "not an integer: a title is one word of at most 19 characters, so a title with a space "
         "in it reads as two items)"},
        {{"setting", "--file", "nothere"}, "cannot read nothere: No such file or directory"},
        {{"list", "--file", "adir"}, "cannot read adir: Is a directory"},
        {{"setting", "--loco", "adir"}, "cannot read adir: Is a directory"},
        {{"setting", "--file", "many", "--record", "0"}, "--record must be 1 or more"},
        {{"setting", "--file", "many", "--record", "-3"}, "--record must be 1 or more"},
        {{"setting", "--file", "many", "--record", "1e3"},
         "--record must be a whole number 1 or more, not \"1e3\""},
        {{"setting", "--file", "many", "--record", "99999999999"},
         "--record must be at most 2147483647"},
        {{"setting", "--ro-criterion", "3"}, "--ro-criterion must be 1 or 2"},
        {{"setting", "--file", ""}, "--file must name a file"},
        {{"setting", "--loco", ""}, "--loco must name a file"},
        {{"list", "--file", ""}, "--file must name a file"},
        {{"setting", "--file", "many", "--record", "1", "--title", "A"},
         "--record excludes --title"},
        {{"setting", "--record", "1"}, "--record requires --file"},
        {{"setting", "--loco", "many", "--file", "many"}, "--loco excludes --file"},
        {{"sweep", "--angle="}, "--angle needs a value"},
        {{"sweep"}, "--angle is required"},
        {{"setting", "--bogus"}, "The following argument was not expected: --bogus"},
        {{}, "A subcommand is required"},
    };
    for (const refusal& c : cases)
        expect_refused(c.args, c.first_line);
}

// Angles are numbers as the data file writes them, blanks round them ignored;
// an empty one is refused wherever it stands, never taken as 0.
TEST_F(ReportDataFile, AnglesInTheDataFilesNotation)
{
    const std::string want = run_report({"events", "--angles", "10,-15"}).out;
    ASSERT_NE(want, "");
    const std::vector<std::string> sames[] = {{"events", "--angles", " 10 , -15 "},
                                              {"events", "--angles", "1e1,-1.5E1"},
                                              {"events", "--angles", "+10.,-15.000"},
                                              {"events", "--angles", "10", "--angles", "-15"}};
    for (const std::vector<std::string>& same : sames)
        EXPECT_TRUE(run_report(same).out == want) << shown(same);
    const std::string sweep = run_report({"sweep", "--angle", "20"}).out;
    ASSERT_NE(sweep, "");
    EXPECT_TRUE(run_report({"sweep", "--angle", " 20 "}).out == sweep);
    EXPECT_TRUE(run_report({"sweep", "--angle", "2E1"}).out == sweep);

    const refusal refused[] = {
        {{"events", "--angles", ""}, "--angles must not be empty: give an angle in degrees"},
        {{"events", "--angles", " "}, "--angles must not be empty: give an angle in degrees"},
        {{"events", "--angles", "1,,2"},
         "--angles must not be empty: give an angle in degrees (item 2 of \"1,,2\")"},
        {{"events", "--angles", "1,"},
         "--angles must not be empty: give an angle in degrees (item 2 of "
         "\"1,\")"},
        {{"sweep", "--angle", ""}, "--angle must not be empty: give an angle in degrees"},
        {{"events", "--angles", "0x10"},
         "--angles must be a decimal number of degrees: \"0x10\" is not a number"},
        {{"sweep", "--angle", "inf"},
         "--angle must be a decimal number of degrees: \"inf\" is not a number"},
        {{"events", "--angles", "5,1e999"},
         "--angles must be a decimal number of degrees: \"1e999\" is out of range (item 2 of "
         "\"5,1e999\")"},
        {{"events", "--angles", "1_0"},
         "--angles must be a decimal number of degrees: \"1_0\" is not a number"},
    };
    for (const refusal& c : refused)
        expect_refused(c.args, c.first_line);
}

// Only regular files are read, and only up to a size far above any data file:
// a FIFO no one writes to would hang the tool, /dev/zero would fill memory.
TEST_F(ReportDataFile, FilesThatAreNotDataFilesAreRefused)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    // Sparse: 17 MiB long, no disk used.
    ASSERT_EQ(truncate("huge", 0), -1);
    spit("huge", "");
    ASSERT_EQ(truncate("huge", 17L << 20), 0);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"fifo", "not a regular file (a FIFO)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {"huge", "larger than 16 MiB; not a data file"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> hows[] = {{"setting", "--loco", c.file},
                                                 {"setting", "--file", c.file},
                                                 {"list", "--file", c.file}};
        for (const std::vector<std::string>& args : hows) {
            tool_run r = run_report(args);
            EXPECT_EQ(r.status, 2) << shown(args);
            EXPECT_EQ(r.out, "") << shown(args);
            EXPECT_EQ(r.err, "walschaerts-report: cannot read " + std::string(c.file) + ": " +
                                 c.reason + "\n")
                << shown(args);
        }
    }
    // A data file of thousands of records is well inside the limit.
    std::string big;
    for (int i = 1; i <= 4000; i++)
        big += format_record(loco_named(("L" + std::to_string(i)).c_str()));
    spit("big", big);
    tool_run r = run_report({"list", "--file", "big"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n4000 L4000\nstopped: end of file\n"), std::string::npos);
}

// equalise --save writes only where every reader reads: a FIFO would block the
// save for ever, a link to /dev/full would be read without end.
TEST_F(ReportDataFile, SaveGoesOnlyToARegularFile)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("/dev/full", "full"), 0);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"fifo", "not a regular file (a FIFO)"},
        {"full", "not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> args = {"equalise", "--vary",       "es",       "--targets",
                                               "25",       "--max-evals",  "3",        "--save",
                                               c.file,     "--save-title", "Equalised"};
        // Limits on time and memory: before the check the FIFO blocked the
        // save, and /dev/full was read until memory ran out.
        std::vector<std::string> argv = {"prlimit", "--data=" + std::to_string(256 << 20),
                                         "timeout", "20", REPORT_PATH};
        if (UNDER_ASAN)
            argv.erase(argv.begin(), argv.begin() + 2);
        argv.insert(argv.end(), args.begin(), args.end());
        const tool_run r = run_program(argv);
        EXPECT_EQ(r.status, 1) << shown(args);
        EXPECT_NE(r.err.find("walschaerts-report: not saved to " + std::string(c.file) + ": " +
                             c.reason + "\n"),
                  std::string::npos)
            << r.err;
    }
}

// A title that would drive the terminal when shown is refused before the run.
TEST_F(ReportDataFile, SaveTitleWithControlBytesIsRefused)
{
    expect_refused({"equalise", "--save", "vorndata", "--save-title", "T\x1b[2J"},
                   "--save-title takes one word of 1 to 19 characters");
    EXPECT_FALSE(exists("vorndata"));
}

// The records are read as a stream: a data file just under the limit costs
// the tool little more memory than a small one, by record number or by list.
TEST_F(ReportDataFile, LargestDataFileIsReadWithinBoundedMemory)
{
    if (UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's own memory hides the reader's";
    std::string text;
    text.reserve(16u << 20);
    for (int i = 1; i <= 66000; i++) {
        std::string rec = format_record(loco_named(("L" + std::to_string(i)).c_str()));
        rec.insert(rec.size() - 1, 254 - rec.size(), ' '); // 254 bytes a record
        text += rec;
    }
    ASSERT_LE(text.size(), 16u << 20);
    spit("big", text);
    text = std::string();
    const std::string data_limit = "--data=" + std::to_string(32 << 20); // bytes of heap and data
    tool_run r = run_program({"prlimit", data_limit, REPORT_PATH, "list", "--file", "big"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n66000 L66000\nstopped: end of file\n"), std::string::npos);
    r = run_program(
        {"prlimit", data_limit, REPORT_PATH, "setting", "--file", "big", "--record", "66000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, run_report({"setting"}).out);
}

// equalise starts from the record --title chooses, as every subcommand does,
// and names its saved record by --save-title: a title the file holds already
// is refused unless --replace puts the new record in its place.
TEST_F(ReportDataFile, EqualiseSavesUnderItsSaveTitleAndReplacesOnlyWhenAsked)
{
    locodata wide = loco_named("EqWide");
    wide.es = 780;
    const std::string first = format_record(loco_named("First"));
    spit("vorndata", first + format_record(wide));
    const std::vector<std::string> run = {"equalise",  "--json", "--file",      "vorndata",
                                          "--title",   "EqWide", "--vary",      "es",
                                          "--targets", "25",     "--max-evals", "6"};
    tool_run r = run_report(run);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["loco"], "EqWide") << "the run starts from the titled record";
    EXPECT_DOUBLE_EQ(j["bounds"]["es"]["lower"].get<double>(), 780 * 0.95);

    std::vector<std::string> save = run;
    save.insert(save.end(), {"--save", "vorndata", "--save-title", "EqWide"});
    expect_refused(save, "vorndata already holds a record titled EqWide (record 2); choose "
                         "another --save-title, or give --replace to replace it");
    EXPECT_EQ(slurp("vorndata"), first + format_record(wide)) << "nothing written";

    save.push_back("--replace");
    r = run_report(save);
    ASSERT_EQ(r.status, 0) << r.err;
    j = nlohmann::json::parse(r.out);
    EXPECT_NE(r.err.find("replaced EqWide to vorndata, record 2"), std::string::npos) << r.err;
    std::vector<std::string> titles;
    locodata back{};
    const std::string text = slurp("vorndata");
    ASSERT_EQ(text.substr(0, first.size()), first) << "the other record stays as it was";
    std::size_t pos = 0;
    while (read_record(text, pos, back) == record_status::ok)
        titles.push_back(back.name);
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "EqWide"}));
    EXPECT_EQ(back.es, j["record"]["es"].get<double>()) << "the new record in the old one's place";
    EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"}) << "no temporary left";

    // A new title is appended.
    save.pop_back();
    save.back() = "EqNew";
    r = run_report(save);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("saved as EqNew to vorndata, record 3"), std::string::npos) << r.err;
}

// A name or title that is empty is a given one: refused with status 2 before
// any work, never taken as "no save" or "no title".
TEST_F(ReportDataFile, EqualiseRefusesEmptySaveNamesAndTitles)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--save", "", "--save-title", "T"},
        {"--save", "vorndata", "--save-title", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"equalise", "--vary", "es", "--max-evals", "3"};
        args.insert(args.end(), c.begin(), c.end());
        const tool_run r = run_report(args);
        EXPECT_EQ(r.status, 2) << shown(args);
        EXPECT_EQ(r.out, "") << shown(args);
        EXPECT_NE(r.err.find(c[0] == "--save" && c[1].empty() ? "--save" : "--save-title"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(dir_names().empty()) << shown(args);
    }
}

// A save that cannot succeed ends the run before the optimisation: nothing on
// standard output, the reason on standard error.
TEST_F(ReportDataFile, EqualiseChecksTheSaveTargetBeforeTheRun)
{
    ASSERT_EQ(mkdir("folder", 0700), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"folder", "Is a directory"},
        {"dangling", "a symbolic link to nothing"},
    };
    if (geteuid() != 0) { // the superuser writes where the mode says no
        spit("locked", format_record(loco_named("Locked")));
        ASSERT_EQ(chmod("locked", 0400), 0);
        cases.push_back({"locked", "Permission denied"});
    }
    for (const auto& [file, reason] : cases) {
        const std::vector<std::string> args = {"equalise", "--vary",       "es",       "--targets",
                                               "25",       "--max-evals",  "5",        "--save",
                                               file,       "--save-title", "Equalised"};
        const tool_run r = run_report(args);
        EXPECT_NE(r.status, 0) << shown(args);
        EXPECT_EQ(r.out, "") << "refused before the run: " << shown(args);
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("evaluation"), std::string::npos) << r.err;
    }
    struct stat st;
    EXPECT_EQ(stat("nowhere", &st), -1) << "nothing made at the link's target";
}
