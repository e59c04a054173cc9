// walschaerts-report dimensions: every dimension of the record with its pins
// and meaning, in each format, and the README's table agreeing with it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "model/glossary.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

// The CSV's records, its header first; the meaning is quoted when it holds a comma.
std::vector<std::vector<std::string>> csv_records(const std::string& text)
{
    // A doubled quote inside a quoted field gives one literal quote, a quote otherwise toggles
    // quoting, and a comma outside quotes starts a new field: a,"b, c" gives {"a", "b, c"}, and an
    // empty line gives {""}.
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : split_lines(text)) {
        std::vector<std::string> f(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); i++) {
            const char c = line[i];
            // The doubled-quote test must come before the toggle, or the pair would close and
            // reopen the field and drop the quote.
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
                f.back() += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                f.emplace_back();
            else
                f.back() += c;
        }
        out.push_back(f);
    }
    return out;
}

TEST(ReportDimensions, ListsEveryDimensionOfTheRecordWithItsPinsAndMeaning)
{
    const tool_run csv = run_report({"dimensions", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto recs = csv_records(csv.out);
    // One header record plus one record per dimension.
    ASSERT_EQ(recs.size(), 1u + DIMENSIONS);
    EXPECT_EQ(recs[0], (std::vector<std::string>{"name", "pins", "meaning"}));
    const tool_run json = run_report({"dimensions", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out)["dimensions"];
    ASSERT_EQ(j.size(), static_cast<std::size_t>(DIMENSIONS));
    const tool_run table = run_report({"dimensions"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = split_lines(table.out);
    ASSERT_GE(lines.size(), 1u + DIMENSIONS);
    const std::string readme = slurp(README_PATH);
    // Index i must agree everywhere: CSV record i+1, JSON entry i, table line i+1 and GLOSSARY[i]
    // all describe dimension_at(i), in the same order.
    for (int i = 0; i < DIMENSIONS; i++) {
        const std::string name = dimension_at(i).name;
        const std::vector<std::string>& r = recs[i + 1];
        ASSERT_EQ(r.size(), 3u) << csv.out;
        EXPECT_EQ(r[0], name);
        EXPECT_EQ(r[1], GLOSSARY[i].pins);
        EXPECT_EQ(r[2], GLOSSARY[i].meaning);
        EXPECT_EQ(j[i]["name"], name);
        // Empty pins appear as null in the JSON and as an empty field in the CSV.
        EXPECT_EQ(j[i]["pins"].is_null(), r[1].empty());
        // rfind with start 0 succeeds only when the line begins with the name followed by a space.
        EXPECT_EQ(lines[i + 1].rfind(name + " ", 0), 0u) << lines[i + 1];
        EXPECT_NE(lines[i + 1].find(r[2]), std::string::npos) << lines[i + 1];
        // The README writes empty pins as "-", so a dimension es without pins must appear as "|
        // `es` | - | meaning |".
        const std::string row =
            "| `" + name + "` | " + (r[1].empty() ? "-" : r[1]) + " | " + r[2] + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "README lacks " << row;
    }
}

} // namespace
