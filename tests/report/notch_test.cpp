// walschaerts-report notch as a user runs it: formats, absent values, failure
// rows, exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/loco.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

const char* const CSV_HEADER =
    "angle,end,lead,admission_deg,admission_pct,port,cutoff_deg,cutoff_pct,release_deg,"
    "release_pct,compression_deg,compression_pct,maxdie,die_slip,status";

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> v;
    std::string f;
    std::istringstream in(line);
    while (std::getline(in, f, ','))
        v.push_back(f);
    if (!line.empty() && line.back() == ',')
        v.push_back("");
    return v;
}

TEST(ReportNotch, FailureRowsThenFullRowsAcrossTheBackwardLimit)
{
    const tool_run r =
        run_report({"notch", "--from", "-33", "--to", "-30", "--step", "0.5", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = split_lines(r.out);
    ASSERT_EQ(out.size(), 1u + 7 * 2);
    EXPECT_EQ(out[0], CSV_HEADER);
    for (std::size_t i = 1; i < out.size(); i++) {
        const std::vector<std::string> f = fields(out[i]);
        ASSERT_EQ(f.size(), 15u) << out[i];
        const double angle = std::stod(f[0]);
        EXPECT_EQ(f[1], i % 2 ? "front" : "back");
        if (angle <= -31.5) {
            EXPECT_EQ(f[14].rfind("set points too far apart in SEEKER at crank angle -", 0), 0u)
                << out[i];
            for (int k = 2; k < 14; k++)
                EXPECT_EQ(f[k], "") << out[i];
        } else {
            EXPECT_EQ(f[14], "ok");
            for (int k = 2; k < 14; k++)
                EXPECT_NE(f[k], "") << out[i];
        }
    }
}

TEST(ReportNotch, NoAngleSolvedEndsWithStatusOne)
{
    const tool_run r = run_report({"notch", "--angles", "-40,-35"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(split_lines(r.out).size(), 2u + 4); // the two heading lines and four failure rows
    EXPECT_NE(r.err.find("no lift-arm angle could be solved"), std::string::npos);
}

TEST(ReportNotch, JsonStatesUnitsAndGivesNullForWhatNeverHappens)
{
    // Mid gear with a negative lead: the port never opens.
    locodata rec = loco_named("Big_lap");
    rec.lap = 40; // lap + lead of the default gear is about 31
    const std::string path = write_loco_file("negative_lead", rec);
    const tool_run r = run_report(
        {"notch", "--angles", "0,-35,20", "--exhaust-lap", "-2", "--json", "--loco", path});
    std::remove(path.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["loco"], "Big_lap");
    EXPECT_EQ(j["exhaust_lap"], -2);
    EXPECT_TRUE(j["units"].is_object());
    const nlohmann::json& rows = j["rows"];
    ASSERT_EQ(rows.size(), 6u);
    for (int end = 0; end < 2; end++) {
        const nlohmann::json& mid = rows[end];
        EXPECT_EQ(mid["status"], "ok");
        EXPECT_LT(mid["lead"].get<double>(), 0);
        EXPECT_LT(mid["port"].get<double>(), 0); // given, though negative
        EXPECT_TRUE(mid["admission_deg"].is_null());
        EXPECT_TRUE(mid["cutoff_pct"].is_null());
        EXPECT_TRUE(rows[2 + end]["lead"].is_null()); // -35 cannot be assembled
        EXPECT_NE(rows[2 + end]["status"], "ok");
        EXPECT_TRUE(rows[4 + end]["cutoff_pct"].is_number());
    }
}

TEST(ReportNotch, BadOptionsAreRefusedInWordsWithStatusTwo)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"notch", "--from", "10", "--to", "0"}, "--to must not be less than --from"},
        {{"notch", "--step", "0"}, "--step must be more than 0, not 0"},
        {{"notch", "--step", "-1"}, "--step must be more than 0, not -1"},
        {{"notch", "--angles", "1,,2"}, "--angles must not be empty"},
        {{"notch", "--angles", "1", "--from", "0"}, "--from excludes --angles"},
        {{"notch", "--csv", "--json"}, "--csv excludes --json"},
        {{"notch", "--exhaust-lap", "0x2"}, "--exhaust-lap must be a decimal number"},
        {{"notch", "--from", "0", "--to", "1e9", "--step", "1e-9"},
         "give more than 1000000 angles"},
    };
    for (const auto& c : cases) {
        const tool_run r = run_report(c.args);
        EXPECT_EQ(r.status, 2) << shown(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown(c.args) << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << shown(c.args);
    }
}

} // namespace
