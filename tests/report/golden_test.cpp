// The report tool's sweep and events output, held byte for byte to the stored
// reference runs: every gear point of two sweeps and the events rows for the
// built-in loco, a loco with a dropped union-link pin (dd1 = 60) and one with
// piston valves. The stored gear setting itself is held in-process, where the
// program computes it (tests/geometry).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

struct golden_case {
    const char* loco;                 // fixture name; "default" is the built-in loco
    std::vector<std::string> command; // subcommand and its own options
    const char* output;               // suffix of the stored output
};

const golden_case cases[] = {
    {"default", {"sweep", "--angle", "20"}, "sweep20"},
    {"default", {"sweep", "--angle", "-15"}, "sweep-15"},
    {"default", {"events", "--angles", "0,15,-15,25,-25,30"}, "events"},
    {"dd1_60", {"sweep", "--angle", "20"}, "sweep20"},
    {"dd1_60", {"sweep", "--angle", "-15"}, "sweep-15"},
    {"dd1_60", {"events", "--angles", "0,15,-15,25,-25,30"}, "events"},
    {"piston", {"sweep", "--angle", "20"}, "sweep20"},
    {"piston", {"sweep", "--angle", "-15"}, "sweep-15"},
    {"piston", {"events", "--angles", "0,15,-15,25,-25,30"}, "events"},
};

class ReportGolden : public testing::TestWithParam<golden_case>
{
};

TEST_P(ReportGolden, OutputUnchangedByteForByte)
{
    const golden_case& c = GetParam();
    const std::string dir = GOLDEN_DIR;
    std::vector<std::string> args = c.command;
    if (std::string(c.loco) != "default")
        args.insert(args.end(), {"--loco", dir + "/" + c.loco + ".loco"});
    const tool_run r = run_report(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string want = slurp((dir + "/" + c.loco + "." + c.output + ".txt").c_str());
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(r.out == want) << "walschaerts-report " << shown(args)
                               << " differs from the stored run";
}

std::string case_name(const testing::TestParamInfo<golden_case>& info)
{
    std::string n = std::string(info.param.loco) + "_" + info.param.output;
    for (char& ch : n)
        if (ch == '-')
            ch = 'm';
    return n;
}

INSTANTIATE_TEST_SUITE_P(StoredRuns, ReportGolden, testing::ValuesIn(cases), case_name);

} // namespace
