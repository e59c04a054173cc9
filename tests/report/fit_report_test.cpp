// walschaerts-report fit and correct as a user runs them, and --valve-offset
// on the studies that had no such option before.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

const std::string EXAMPLE = EXAMPLES_DIR "/measured-long-rod.csv";

std::vector<std::string> keys_of(const nlohmann::ordered_json& j)
{
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it)
        k.push_back(it.key());
    return k;
}

// An offset of 0 is the study as it was, to the byte; any other offset is not.
TEST(ReportValveOffset, ZeroIsByteForByteTheStudyWithoutIt)
{
    const std::vector<std::vector<std::string>> studies = {
        {"notch", "--from", "-20", "--to", "30", "--step", "5", "--json"},
        {"cutoff", "--percent", "25,50,75"},
        {"explain", "--angle", "15"},
        {"sensitivity", "--angles", "15", "--csv"},
    };
    for (const auto& args : studies) {
        const tool_run plain = run_report(args);
        ASSERT_EQ(plain.status, 0) << shown(args) << plain.err;
        std::vector<std::string> zero = args, moved = args;
        zero.insert(zero.end(), {"--valve-offset", "0"});
        moved.insert(moved.end(), {"--valve-offset", "0.5"});
        const tool_run z = run_report(zero), m = run_report(moved);
        EXPECT_EQ(z.status, 0) << shown(zero) << z.err;
        EXPECT_EQ(z.out, plain.out) << shown(zero);
        EXPECT_EQ(m.status, 0) << shown(moved) << m.err;
        EXPECT_NE(m.out, plain.out) << shown(moved);
    }
}

// Every bad line is told as FILE:LINE: reason; nothing is fitted or printed.
TEST(ReportFit, RefusesAFileWithBadLinesNamingEach)
{
    temp_cwd dir;
    spit("bad.csv", "# bench\n"
                    "setting,angle,end,quantity,value,uncertainty\n"
                    "full,,front,lead,0.9,0.05\n"
                    "full,,front,cutof_pct,70,\n"
                    "full,,both,lead,1,\n"
                    "mid,0,back,lead,1.0,-1\n");
    for (const char* command : {"fit", "correct"}) {
        const tool_run r =
            run_report({command, "--measured", "bad.csv", "--adjust", "ro,valve_offset"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> err = split_lines(r.err);
        ASSERT_EQ(err.size(), 4u) << r.err;
        EXPECT_EQ(err[0].rfind("bad.csv:4: unknown quantity \"cutof_pct\"", 0), 0u) << err[0];
        EXPECT_EQ(err[1].rfind("bad.csv:5: the end must be front or back", 0), 0u) << err[1];
        EXPECT_EQ(err[2].rfind("bad.csv:6: the uncertainty must be above 0", 0), 0u) << err[2];
        EXPECT_EQ(err[3], "walschaerts-report: nothing fitted: 3 lines refused");
    }
    const tool_run unknown =
        run_report({"fit", "--measured", EXAMPLE, "--adjust", "ro,valve_ofset"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown quantity \"valve_ofset\""), std::string::npos);
}

// The objects scripts read: the keys the fit and the correction promise, the
// correction's rows with a notch row's keys.
TEST(ReportFit, JsonCarriesTheFitAndTheCorrection)
{
    const tool_run f =
        run_report({"fit", "--measured", EXAMPLE, "--adjust", "ro,valve_offset", "--json"});
    ASSERT_EQ(f.status, 0) << f.err;
    const nlohmann::ordered_json fit = nlohmann::ordered_json::parse(f.out);
    for (const char* key : {"adjusted", "settings", "measurements", "unidentifiable", "verdict"})
        EXPECT_TRUE(fit.contains(key)) << key;
    EXPECT_EQ(keys_of(fit["adjusted"]["ro"]),
              (std::vector<std::string>{"design", "fitted", "change", "stderr"}));
    EXPECT_TRUE(fit["settings"]["full-fwd"]["angle"].is_null());
    EXPECT_EQ(fit["settings"]["mid"]["angle"], 0.0);
    EXPECT_EQ(fit["measurements"].size(), 20u);
    EXPECT_EQ(keys_of(fit["measurements"][0]),
              (std::vector<std::string>{"setting", "end", "quantity", "measured", "design",
                                        "fitted", "residual_sigma"}));
    EXPECT_GT(fit["adjusted"]["ro"]["change"].get<double>(), 0); // the rod is too long

    const tool_run c = run_report({"correct", "--measured", EXAMPLE, "--json"});
    ASSERT_EQ(c.status, 0) << c.err;
    const nlohmann::ordered_json cor = nlohmann::ordered_json::parse(c.out);
    EXPECT_EQ(keys_of(cor["changes"]), (std::vector<std::string>{"valve_offset", "ro"}));
    EXPECT_NEAR(cor["changes"]["ro"].get<double>(), -fit["adjusted"]["ro"]["change"].get<double>(),
                0.05);
    const tool_run n = run_report({"notch", "--angles", "15", "--json"});
    ASSERT_EQ(n.status, 0) << n.err;
    const nlohmann::ordered_json row = nlohmann::ordered_json::parse(n.out)["rows"][0];
    for (const char* when : {"before", "after"})
        for (const char* end : {"front", "back"})
            EXPECT_EQ(keys_of(cor[when]["notch-fwd"][end]), keys_of(row)) << when << end;
}

} // namespace
