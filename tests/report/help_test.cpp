// walschaerts-report --help names each option's value by what it is: an
// angle, a length, a percentage, a count, a file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

// The word after the option's name on its line of the subcommand's help.
std::string value_word(const std::vector<std::string>& command, const std::string& option)
{
    std::vector<std::string> args = command;
    args.push_back("--help");
    const tool_run r = run_report(args);
    EXPECT_EQ(r.status, 0) << shown(args) << r.err;
    for (const std::string& line : split_lines(r.out)) {
        std::istringstream in(line);
        std::string name, value;
        in >> name >> value;
        if (name == option)
            return value;
    }
    return "(no line for " + option + ")";
}

TEST(ReportHelp, NamesEachValueByWhatItIs)
{
    const struct {
        std::vector<std::string> command;
        const char* option;
        const char* value; // as --help shows it, default included
    } cases[] = {
        {{"notch"}, "--exhaust-lap", "LENGTH=0"},
        {{"notch"}, "--valve-offset", "LENGTH=0"},
        {{"equalise"}, "--valve-offset", "LENGTH=0"},
        {{"fit"}, "--measured", "FILE"},
        {{"notch"}, "--from", "ANGLE=-30"},
        {{"notch"}, "--step", "DEGREES=1"},
        {{"notch"}, "--angles", "ANGLE,..."},
        {{"notch"}, "--compare-loco", "FILE"},
        {{"notch"}, "--compare-record", "N"},
        {{"cutoff"}, "--percent", "PERCENT,..."},
        {{"cutoff"}, "--exhaust-lap", "LENGTH=0"},
        {{"sensitivity"}, "--percent", "PERCENT,..."},
        {{"equalise"}, "--targets", "PERCENT,..."},
        {{"explain"}, "--angle", "ANGLE"},
        {{"plot", "valve"}, "--exhaust-lap", "LENGTH=0"},
        {{"plot", "notch"}, "--compare-file", "FILE"},
        {{"setting"}, "--record", "N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_word(c.command, c.option), c.value) << shown(c.command) << " " << c.option;
}

} // namespace
