// The report tool's data-file access run as a user runs it: --file with
// --record or --title, and the list subcommand.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model/record.h"
#include "shell_support.h"
#include "tests/support/tool_run.h"

namespace
{

// Runs walschaerts-report in the current directory.
tool_run report(const std::string& args)
{
    return run_report(args);
}

// A, B, A again (with another pk), then a record that does not convert.
std::string three_and_bad()
{
    // The first line reading -1 becomes x, so record 4 does not convert; the list test expects
    // this reported as item 2 (piston).
    std::string bad = format_record(loco_named("Bad"));
    bad.replace(bad.find("\n-1\n"), 4, "\nx\n");
    // The two A records differ only in pk (1300 and 1290), so a lookup by title shows which one it
    // picked.
    return format_record(loco_named("A", 1300)) + format_record(loco_named("B", 1320)) +
           format_record(loco_named("A", 1290)) + bad;
}

class ShellReport : public ::testing::Test
{
  protected:
    // Held for the whole test so that files written by spit and the tool's runs share one working
    // directory.
    temp_cwd dir;
};

} // namespace

TEST_F(ShellReport, ListShowsEveryReadableRecordAndWhereReadingStopped)
{
    spit("Vorndata", three_and_bad()); // found without --file, whatever its case
    tool_run r = report("list");
    EXPECT_EQ(r.status, 0);
    // Records 1 to 3 are listed; the unconvertible fourth is not, and the last line gives its
    // number and reason.
    EXPECT_EQ(r.out, "1 A\n2 B\n3 A\n"
                     "stopped: record 4: item 2 (piston) is not an integer\n");

    spit("other", format_record(loco_named("Only")));
    r = report("list --file other");
    // A file read to its end still gets a stopped line, with end of file as the reason.
    EXPECT_EQ(r.out, "1 Only\nstopped: end of file\n");
}

TEST_F(ShellReport, ListCountsBeyondNine)
{
    std::string text;
    for (int i = 1; i <= 12; i++)
        text += format_record(loco_named(("L" + std::to_string(i)).c_str()));
    spit("vorndata", text);
    tool_run r = report("list");
    // Twelve records check that numbering goes past one digit and that the last line follows
    // record 12.
    EXPECT_NE(r.out.find("\n12 L12\nstopped: end of file\n"), std::string::npos);
}

TEST_F(ShellReport, RecordAndTitleChooseTheSameLocoAsAOneRecordFile)
{
    spit("many", three_and_bad());
    spit("b_alone", format_record(loco_named("B", 1320)));
    spit("a2_alone", format_record(loco_named("A", 1290)));
    spit("a1_alone", format_record(loco_named("A", 1300)));
    // The one-record file gives the reference output that each selection from the many file must
    // match.
    tool_run want_b = report("setting --loco b_alone");
    ASSERT_EQ(want_b.status, 0);
    EXPECT_EQ(report("setting --file many --record 2").out, want_b.out);
    EXPECT_EQ(report("setting --file many --title B").out, want_b.out);
    EXPECT_EQ(report("setting --file many --record 3").out, report("setting --loco a2_alone").out);
    // With neither --record nor --title the first record is used: A with pk 1300, not 1290.
    EXPECT_EQ(report("setting --file many").out, report("setting --loco a1_alone").out);

    tool_run dup = report("setting --file many --title A");
    EXPECT_EQ(dup.status, 0);
    EXPECT_EQ(dup.out, report("setting --loco a1_alone").out);
    // A title held twice is not refused: status 0, output of record 1, and a warning on stderr.
    EXPECT_NE(dup.err.find("warning: many holds 2 records titled A; using the first, record 1"),
              std::string::npos);
}

TEST_F(ShellReport, MissingRecordsAndBadOptionsAreRefused)
{
    spit("many", three_and_bad());
    struct refusal {
        const char* args;
        const char* err_has; // nullptr: any message from the option parser
    };
    // Record 4 and the title Bad exist only in the unconvertible record, so both count as missing.
    const refusal cases[] = {
        {"setting --file many --record 4", "no record 4; 3 readable (reading stopped at record 4"},
        {"setting --file many --title Bad", "no readable record titled Bad"},
        {"setting --file nothere", "cannot read nothere"},
        {"list --file nothere", "cannot read nothere"},
        {"setting --file many --record 0", nullptr},
        {"setting --file many --record 1 --title A", nullptr},
        {"setting --record 1", nullptr},
        {"setting --loco many --file many", nullptr},
    };
    for (const refusal& c : cases) {
        tool_run r = report(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // Only refusals from the tool's own checks are held to status 2 and a known message;
        // parser refusals need just a nonzero status and no output.
        if (c.err_has) {
            EXPECT_EQ(r.status, 2) << c.args;
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.args << ": " << r.err;
        }
    }
}
