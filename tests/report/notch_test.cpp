// walschaerts-report notch as a user runs it: formats, absent values, failure
// rows, exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"
#include "tests/support/tool_run.h"

namespace
{

const char* const CSV_HEADER =
    "angle,end,lead,admission_deg,admission_pct,port,cutoff_deg,cutoff_pct,release_deg,"
    "release_pct,compression_deg,compression_pct,maxdie,die_slip,status,overtravel";

TEST(ReportNotch, FailureRowsThenFullRowsAcrossTheBackwardLimit)
{
    const tool_run r =
        run_report({"notch", "--from", "-33", "--to", "-30", "--step", "0.5", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = split_lines(r.out);
    ASSERT_EQ(out.size(), 1u + 7 * 2);
    EXPECT_EQ(out[0], CSV_HEADER);
    for (std::size_t i = 1; i < out.size(); i++) {
        const std::vector<std::string> f = csv_fields(out[i]);
        ASSERT_EQ(f.size(), 16u) << out[i];
        const double angle = std::stod(f[0]);
        EXPECT_EQ(f[1], i % 2 ? "front" : "back");
        if (angle <= -31.5) {
            EXPECT_EQ(f[14].rfind("set points too far apart in SEEKER at crank angle -", 0), 0u)
                << out[i];
            for (int k = 2; k < 14; k++)
                EXPECT_EQ(f[k], "") << out[i];
            EXPECT_EQ(f[15], "") << out[i];
        } else {
            EXPECT_EQ(f[14], "ok");
            for (int k = 2; k < 14; k++)
                EXPECT_NE(f[k], "") << out[i];
            EXPECT_NE(f[15], "") << out[i];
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

// The whitespace-separated words of a table line.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> v;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        v.push_back(w);
    return v;
}

// The table's rows (after its two heading lines).
std::vector<std::vector<std::string>> table_rows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = split_lines(out);
    for (std::size_t i = 2; i < lines.size(); i++)
        rows.push_back(words(lines[i]));
    return rows;
}

// Angles that differ get labels that differ, and each label is the angle
// itself to the label's last decimal; a coarse range keeps short labels.
TEST(ReportNotch, TableLabelsEveryAngleApartAndTruly)
{
    const struct {
        std::vector<std::string> range;
        std::size_t most_decimals;
    } cases[] = {
        {{"--from", "0", "--to", "0.004", "--step", "0.001"}, 3},
        {{"--angles", "-0.001,0.001,0"}, 3},
        {{"--angles", "10,10.00005,10.0001"}, 5},
        {{"--from", "-3", "--to", "3", "--step", "1.5"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"notch"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const tool_run table = run_report(args);
        args.push_back("--csv");
        const tool_run csv = run_report(args);
        ASSERT_EQ(table.status, 0) << shown(args) << table.err;
        ASSERT_EQ(csv.status, 0) << shown(args) << csv.err;
        const auto rows = table_rows(table.out);
        const std::vector<std::string> csv_lines = split_lines(csv.out);
        ASSERT_EQ(rows.size() + 1, csv_lines.size()) << shown(args);
        std::set<double> shown_angles, true_angles;
        for (std::size_t i = 0; i < rows.size(); i++) {
            const std::string& label = rows[i][0];
            const double angle = std::stod(csv_fields(csv_lines[i + 1])[0]);
            const std::size_t point = label.find('.');
            ASSERT_NE(point, std::string::npos) << label;
            const std::size_t decimals = label.size() - point - 1;
            EXPECT_LE(decimals, c.most_decimals) << shown(args) << ": " << label;
            EXPECT_LE(std::fabs(std::stod(label) - angle), 0.5 * std::pow(10.0, -double(decimals)))
                << shown(args) << ": " << label << " for " << angle;
            shown_angles.insert(std::stod(label));
            true_angles.insert(angle);
        }
        EXPECT_EQ(shown_angles.size(), true_angles.size()) << shown(args) << "\n" << table.out;
    }
}

// Overtravel is the valve's travel past the port's far edge: the port
// opening less the port width where the travel exceeds it, else 0. It comes
// last in CSV and JSON, so that the columns before it keep their places.
TEST(ReportNotch, OvertravelIsTheTravelBeyondThePortWidthInTheLastColumn)
{
    const double pw = builtin_loco().pw;
    const tool_run csv = run_report({"notch", "--angles", "-30,0,25", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = split_lines(csv.out);
    ASSERT_EQ(lines.size(), 7u);
    const std::vector<std::string> head = csv_fields(lines[0]);
    EXPECT_EQ(head[14], "status");
    EXPECT_EQ(head.back(), "overtravel");
    int beyond = 0;
    for (std::size_t i = 1; i < lines.size(); i++) {
        const std::vector<std::string> f = csv_fields(lines[i]);
        const double port = std::stod(f[5]), over = std::stod(f.back());
        EXPECT_NEAR(over, port > pw ? port - pw : 0, 1e-6 * pw) << lines[i];
        beyond += over > 0;
    }
    EXPECT_GT(beyond, 0) << "the valve overtravels at -30 and 25";
    EXPECT_LT(beyond, 6) << "but not in mid gear";

    const tool_run json = run_report({"notch", "--angles", "-30", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(json.out);
    for (const auto& row : j["rows"]) {
        EXPECT_EQ(std::prev(row.end()).key(), "overtravel");
        EXPECT_NEAR(row["overtravel"].get<double>(), std::max(0.0, row["port"].get<double>() - pw),
                    1e-9 * pw);
    }
}

// A loco unlike the built-in one in the ways that move every event: a
// narrower port, a shorter lever, a longer lifting arm.
locodata changed_loco()
{
    locodata rec = loco_named("Other");
    rec.pw = 50;
    rec.es = 760;
    rec.qt = 410;
    return rec;
}

// --compare gives, in every column, the second loco's number less the first's,
// whichever way the second loco is named; a loco compared with itself gives
// nothing but zeros.
TEST(ReportNotch, CompareGivesEveryNumberOfTheSecondLessTheFirst)
{
    const std::string other = write_loco_file("other", changed_loco());
    const std::string both = write_loco_file("both", loco_named("Unused"));
    {
        std::FILE* f = std::fopen(both.c_str(), "ab");
        const std::string rec = format_record(changed_loco());
        std::fwrite(rec.data(), 1, rec.size(), f);
        std::fclose(f);
    }
    const std::vector<std::string> range = {"--angles", "-30,-12.5,0,10,25", "--csv"};
    auto run = [&range](std::vector<std::string> args) {
        args.insert(args.begin(), "notch");
        args.insert(args.end(), range.begin(), range.end());
        const tool_run r = run_report(args);
        EXPECT_EQ(r.status, 0) << shown(args) << r.err;
        return split_lines(r.out);
    };
    const std::vector<std::string> first = run({});
    const std::vector<std::string> second = run({"--loco", other});
    const std::vector<std::vector<std::string>> compared = {
        run({"--compare-loco", other}),
        run({"--compare-file", both, "--compare-title", "Other"}),
        run({"--compare-file", both, "--compare-record", "2"}),
    };
    const std::vector<std::string> itself = run({"--compare-loco", both});
    std::remove(other.c_str());
    std::remove(both.c_str());
    ASSERT_EQ(first.size(), 11u);
    ASSERT_EQ(second.size(), first.size());
    for (const auto& diff : compared) {
        ASSERT_EQ(diff.size(), first.size());
        EXPECT_EQ(diff[0], first[0]);
        for (std::size_t i = 1; i < diff.size(); i++) {
            const auto a = csv_fields(first[i]), b = csv_fields(second[i]), d = csv_fields(diff[i]);
            ASSERT_EQ(d.size(), a.size());
            EXPECT_EQ(d[0], a[0]);
            EXPECT_EQ(d[1], a[1]);
            for (std::size_t k = 2; k < d.size(); k++) {
                if (k == 14) {
                    EXPECT_EQ(d[k], "ok");
                    continue;
                }
                ASSERT_EQ(d[k].empty(), a[k].empty() || b[k].empty()) << diff[i];
                if (d[k].empty())
                    continue;
                const double want = std::stod(b[k]) - std::stod(a[k]);
                EXPECT_NEAR(std::stod(d[k]), want, 1e-7 * (1 + std::fabs(std::stod(a[k]))))
                    << "column " << csv_fields(first[0])[k] << " at " << diff[i];
            }
        }
    }
    ASSERT_EQ(itself.size(), first.size());
    for (std::size_t i = 1; i < itself.size(); i++) {
        const auto d = csv_fields(itself[i]);
        for (std::size_t k = 2; k < d.size(); k++) {
            if (k != 14 && !d[k].empty()) {
                EXPECT_EQ(std::stod(d[k]), 0) << itself[i];
            }
        }
    }
}

// Both titles are named, and a failure says which loco could not be solved.
TEST(ReportNotch, CompareNamesBothLocosAndWhichOneFailed)
{
    locodata wide = changed_loco();
    std::snprintf(wide.name, NAME_LEN, "Wide");
    const std::string other = write_loco_file("wide", wide);
    const tool_run json =
        run_report({"notch", "--angles", "0,-40", "--json", "--compare-loco", other});
    const tool_run table = run_report({"notch", "--angles", "0", "--compare-loco", other});
    std::remove(other.c_str());
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["loco"], builtin_loco().name);
    EXPECT_EQ(j["compared"], "Wide");
    EXPECT_EQ(j["rows"][0]["status"], "ok");
    const std::string failed = j["rows"][2]["status"];
    EXPECT_EQ(failed.rfind("first: ", 0), 0u) << failed;
    EXPECT_NE(failed.find("second: "), std::string::npos) << failed;
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(split_lines(table.out)[0].find("Wide less " + std::string(builtin_loco().name)),
              std::string::npos)
        << table.out;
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
        {{"notch", "--compare-record", "2"}, "--compare-record requires --compare-file"},
        {{"notch", "--compare-loco", "a", "--compare-file", "b"},
         "--compare-loco excludes --compare-file"},
        {{"notch", "--compare-loco", "/nonexistent/x.loco"}, "/nonexistent/x.loco"},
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
