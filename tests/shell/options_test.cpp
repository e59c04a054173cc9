// The interactive program's command line: --help and --version answer and end
// with status 0; anything else is ignored and the program starts as always.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tool_run.h"

namespace
{

TEST(ShellOptions, HelpNamesKeysDataFileScreenshotsAndTheReportTool)
{
    const tool_run r = run_walschaerts({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: walschaerts [--help | --version]\n", 0), 0u) << r.out;
    for (const char* topic : {"PC keyboard", "F12", "screen-001.png", "Ctrl-C", "vorndata",
                              "built-in loco", "walschaerts-report --help"})
        EXPECT_NE(r.out.find(topic), std::string::npos) << topic;
    EXPECT_EQ(r.out.find("Walchearts valve gear"), std::string::npos)
        << "the program did not start";
}

TEST(ShellOptions, VersionIsOneLine)
{
    const tool_run r = run_walschaerts({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("walschaerts ") + WALS_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

// Other arguments change nothing: the title screen, then the end of input
// (standard input is empty) ends the program as it always does.
TEST(ShellOptions, OtherArgumentsAreIgnored)
{
    const tool_run plain = run_walschaerts({});
    ASSERT_EQ(plain.status, 1);
    ASSERT_NE(plain.out.find("Walchearts valve gear, lifting link version"), std::string::npos);
    const std::vector<std::string> others[] = {
        {"--bogus"}, {"vorndata"}, {"-h"}, {"x", "--help"}, {"--versions"}};
    for (const std::vector<std::string>& args : others) {
        const tool_run r = run_walschaerts(args);
        EXPECT_EQ(r.status, plain.status) << shown(args);
        EXPECT_EQ(r.out, plain.out) << shown(args);
    }
}

} // namespace
