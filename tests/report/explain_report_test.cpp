// walschaerts-report explain as a user runs it: the table and the JSON agree
// with notch at the same angle, every number has its unit, an event that never
// happens is null, and a command line that cannot be used is refused in words
// with status 2.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

// Allows only floating-point noise between the same quantity reached through two subcommands.
constexpr double SAME_TOL = 1e-9;    // percent: two runs of the same computation
// Rounding to three decimals errs by up to 5e-4; the extra 1e-5 keeps a value that sits exactly on
// that edge from failing.
constexpr double SHOWN_TOL = 5.1e-4; // the table's three decimals

// The numbers after a table line's label, or nothing when no line has it.
std::vector<double> row_numbers(const std::string& out, const std::string& label)
{
    // The first line that starts with the label followed by a space wins; numbers are read until
    // the first token that is not a number, so "cut-off, % of stroke 30.1 28.2 1.9" gives {30.1,
    // 28.2, 1.9}.
    for (const std::string& l : split_lines(out))
        if (l.rfind(label, 0) == 0 && l.size() > label.size() && l[label.size()] == ' ') {
            std::istringstream in(l.substr(label.size()));
            std::vector<double> v;
            for (double d; in >> d;)
                v.push_back(d);
            return v;
        }
    return {};
}

nlohmann::json notch_row(double angle, int end)
{
    // std::to_string prints six decimals, as the explain runs below do, so both subcommands get
    // the same angle text; end 0 is the front row and 1 the back.
    const tool_run r = run_report({"notch", "--json", "--angles", std::to_string(angle)});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out)["rows"][end];
}

// A loco file holding the built-in loco with a lap its mid gear never opens.
std::string big_lap_file()
{
    locodata rec = builtin_loco();
    // snprintf keeps the name within the record's fixed-size field.
    std::snprintf(rec.name, sizeof rec.name, "Big_lap");
    rec.lap = 40;
    // The process id in the file name keeps test processes that run at the same time from sharing
    // one file.
    const std::string path = testing::TempDir() + "explain_big_lap." + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << format_record(rec);
    return path;
}

TEST(ReportExplain, TableShowsNotchsCutOffsAndItsSplit)
{
    // One forward and one backward angle.
    for (double angle : {25.0, -15.0}) {
        SCOPED_TRACE(angle);
        const tool_run r = run_report({"explain", "--angle", std::to_string(angle)});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> out = split_lines(r.out);
        ASSERT_GT(out.size(), 3u);
        // The table's first line is the loco's name alone.
        EXPECT_EQ(out[0], builtin_loco().name);
        const nlohmann::json front = notch_row(angle, 0), back = notch_row(angle, 1);
        const double f = front["cutoff_pct"], b = back["cutoff_pct"];

        const std::vector<double> cut = row_numbers(r.out, "cut-off, % of stroke");
        ASSERT_EQ(cut.size(), 3u);
        EXPECT_NEAR(cut[0], f, SHOWN_TOL);
        EXPECT_NEAR(cut[1], b, SHOWN_TOL);
        EXPECT_NEAR(cut[2], f - b, SHOWN_TOL);
        const std::vector<double> lead = row_numbers(r.out, "lead");
        ASSERT_EQ(lead.size(), 3u);
        EXPECT_NEAR(lead[0], front["lead"].get<double>(), SHOWN_TOL);
        EXPECT_NEAR(lead[1], back["lead"].get<double>(), SHOWN_TOL);

        const std::vector<double> total = row_numbers(r.out, "cut-off imbalance");
        const std::vector<double> rod = row_numbers(r.out, "  connecting rod's angularity");
        const std::vector<double> gear = row_numbers(r.out, "  gear's departure from harmonic");
        ASSERT_TRUE(total.size() == 1 && rod.size() == 1 && gear.size() == 1) << r.out;
        EXPECT_NEAR(total[0], f - b, SHOWN_TOL);
        // The two parts are each rounded, so their sum may differ from the shown total by twice
        // the display rounding.
        EXPECT_NEAR(rod[0] + gear[0], total[0], 2 * SHOWN_TOL);
        // The table echoes the angle it was given; "25.000000" reads back as exactly 25.
        EXPECT_EQ(row_numbers(r.out, "lift-arm angle"), std::vector<double>{angle});

        // The verdict names the part the table shows larger.
        const bool rod_larger = std::fabs(rod[0]) >= std::fabs(gear[0]);
        const std::string says = rod_larger ? "The connecting rod's angularity accounts for"
                                            : "The gear's departure from harmonic motion accounts";
        // The leading newline requires the verdict to begin a line.
        EXPECT_NE(r.out.find("\n" + says), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(ReportExplain, JsonAgreesWithNotchAndStatesEveryUnit)
{
    const double angle = 20;
    const tool_run r = run_report({"explain", "--json", "--angle", "20"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    const nlohmann::json front = notch_row(angle, 0), back = notch_row(angle, 1);
    EXPECT_EQ(j["loco"], builtin_loco().name);
    EXPECT_EQ(j["angle"], angle);
    EXPECT_NEAR(j["front_cutoff_pct"].get<double>(), front["cutoff_pct"].get<double>(), SAME_TOL);
    EXPECT_NEAR(j["back_cutoff_pct"].get<double>(), back["cutoff_pct"].get<double>(), SAME_TOL);
    EXPECT_NEAR(j["imbalance"].get<double>(),
                front["cutoff_pct"].get<double>() - back["cutoff_pct"].get<double>(), SAME_TOL);
    EXPECT_NEAR(j["rod_part"].get<double>(),
                j["harmonic_front_cutoff_pct"].get<double>() -
                    j["harmonic_back_cutoff_pct"].get<double>(),
                SAME_TOL);
    EXPECT_NEAR(j["rod_part"].get<double>() + j["gear_part"].get<double>(),
                j["imbalance"].get<double>(), SAME_TOL);
    EXPECT_NEAR(j["lead_imbalance"].get<double>(),
                front["lead"].get<double>() - back["lead"].get<double>(), SAME_TOL);
    EXPECT_GT(j["amplitude"].get<double>(), 0);
    const std::string verdict = j["verdict"];
    EXPECT_TRUE(verdict == "rod" || verdict == "gear" || verdict == "balanced") << verdict;
    EXPECT_FALSE(j["sentence"].get<std::string>().empty());

    // Every number is named in a key of "units", directly or by a "*_suffix".
    const nlohmann::json& units = j["units"];
    ASSERT_TRUE(units.is_object());
    // Only top-level numeric values are checked; null, string and nested values are skipped.
    for (const auto& [name, value] : j.items()) {
        if (!value.is_number())
            continue;
        bool stated = false;
        for (const auto& [keys, words] : units.items()) {
            std::istringstream in(keys);
            // Units keys are comma-separated lists read with leading spaces skipped; an entry such
            // as "*_pct" covers every name longer than "_pct" that ends with it, such as
            // front_cutoff_pct.
            for (std::string k; std::getline(in >> std::ws, k, ',');)
                stated |= k == name || (k[0] == '*' && name.size() > k.size() - 1 &&
                                        name.compare(name.size() - (k.size() - 1),
                                                     std::string::npos, k.substr(1)) == 0);
        }
        EXPECT_TRUE(stated) << name << " has no unit";
    }
}

TEST(ReportExplain, PortThatNeverOpensGivesNullsAndSaysSo)
{
    // A lap of 40 keeps both ports shut at lift-arm angle 0, so there is no cut-off to split.
    const std::string path = big_lap_file();
    const tool_run r = run_report({"explain", "--json", "--angle", "0", "--loco", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["loco"], "Big_lap");
    for (const char* absent : {"front_cutoff_pct", "back_cutoff_pct", "imbalance", "rod_part",
                               "gear_part", "harmonic_front_cutoff_pct"})
        EXPECT_TRUE(j[absent].is_null()) << absent;
    // Lead is still reported, as a negative number, when the port never opens.
    EXPECT_LT(j["front_lead"].get<double>(), 0);
    EXPECT_TRUE(j["departure"].is_number());
    EXPECT_EQ(j["verdict"], "no_cutoff");

    const tool_run t = run_report({"explain", "--angle", "0", "--loco", path});
    ASSERT_EQ(t.status, 0) << t.err;
    // The imbalance line is still printed, but it carries no number.
    EXPECT_EQ(row_numbers(t.out, "cut-off imbalance"), std::vector<double>{}) << t.out;
    EXPECT_NE(t.out.find("cut-off imbalance"), std::string::npos);
    EXPECT_EQ(t.out.find("nan"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("never opens"), std::string::npos) << t.out;
    std::remove(path.c_str());
}

TEST(ReportExplain, BadCommandLinesAreRefusedInWordsWithStatusTwo)
{
    // A missing, NaN, overflowing or empty angle, an option explain does not take, an unreadable
    // loco, and an angle where the gear cannot be assembled are all refused with status 2, with
    // the given words in stderr and nothing on stdout.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"explain"}, "--angle is required"},
        {{"explain", "--angle", "nan"}, "--angle must be a decimal number"},
        {{"explain", "--angle", "1e999"}, "--angle must be"},
        {{"explain", "--angle", ""}, "--angle must not be empty"},
        {{"explain", "--angle", "10", "--csv"}, "--csv"},
        {{"explain", "--angle", "10", "--ro-criterion", "3"}, "--ro-criterion"},
        {{"explain", "--angle", "10", "--loco", "/nonexistent/loco"}, "cannot read"},
        {{"explain", "--angle", "-35"},
         "the gear cannot be assembled at lift-arm angle -35: set points too far apart in SEEKER "
         "at crank angle -"},
    };
    for (const auto& c : cases) {
        const tool_run r = run_report(c.args);
        EXPECT_EQ(r.status, 2) << shown(c.args);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown(c.args) << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << shown(c.args) << ": " << r.out;
    }
}

} // namespace
