// Lengths in the report's tables follow the record's scale: the same gear
// drawn in millimetres, centimetres, metres or inches shows its lengths to the
// same number of significant digits in every table that prints them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The built-in loco with every dimension scaled: the same gear in another unit.
locodata scaled_loco(double scale)
{
    locodata rec = builtin_loco();
    for (int i = 0; i < DIMENSIONS; i++)
        rec.*dimension_at(i).member *= scale;
    return rec;
}

// The significant digits a printed number shows: its digits after any leading zeros.
int significant_digits(const std::string& number)
{
    int n = 0;
    bool started = false;
    for (char c : number) {
        if (c < '0' || c > '9')
            continue;
        started = started || c != '0';
        n += started;
    }
    return n;
}

// The word at `index` of the first line that starts with `start` (after blanks).
std::string word_of_line(const std::string& out, const std::string& start, std::size_t index)
{
    for (const std::string& line : split_lines(out)) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string s; in >> s;)
            w.push_back(s);
        if (!w.empty() && line.find(start) != std::string::npos &&
            line.find_first_not_of(' ') == line.find(start) && index < w.size())
            return w[index];
    }
    return "";
}

struct length_cell {
    const char* what;
    std::vector<std::string> command; // subcommand and options, without the loco
    const char* line_start;           // the row's first words
    std::size_t index;                // the word that is a length
};

const length_cell cells[] = {
    {"notch lead", {"notch", "--angles", "20"}, "20.00 front", 2},
    {"notch port", {"notch", "--angles", "20"}, "20.00 front", 5},
    {"cutoff lead", {"cutoff", "--percent", "25"}, "25.00 forward", 5},
    {"cutoff port imbalance", {"cutoff", "--percent", "25"}, "25.00 forward", 10},
    {"explain lead", {"explain", "--angle", "20"}, "lead", 1},
    {"explain half-travel", {"explain", "--angle", "20"}, "equivalent eccentric: half", 3},
};

// A tenth of the scale must not cost a digit; an inch record keeps as many as a
// millimetre one, give or take the digit that a change of decade moves.
TEST(ReportLengths, ShowTheSameDigitsWhateverTheRecordsUnit)
{
    const struct {
        const char* unit;
        double scale;
        int slack; // digits the scale may move by
    } units[] = {{"cm", 0.1, 0}, {"m", 0.001, 0}, {"in", 1 / 25.4, 1}, {"tenths", 10, 0}};
    for (const length_cell& c : cells) {
        const tool_run mm = run_report(c.command);
        ASSERT_EQ(mm.status, 0) << c.what << ": " << mm.err;
        const std::string in_mm = word_of_line(mm.out, c.line_start, c.index);
        ASSERT_FALSE(in_mm.empty()) << c.what << "\n" << mm.out;
        for (const auto& u : units) {
            const std::string path = write_loco_file(u.unit, scaled_loco(u.scale));
            std::vector<std::string> args = c.command;
            args.insert(args.end(), {"--loco", path});
            const tool_run r = run_report(args);
            std::remove(path.c_str());
            ASSERT_EQ(r.status, 0) << shown(args) << r.err;
            const std::string there = word_of_line(r.out, c.line_start, c.index);
            SCOPED_TRACE(std::string(c.what) + " in " + u.unit + ": " + there + "\n" + r.out);
            ASSERT_FALSE(there.empty());
            EXPECT_NEAR(significant_digits(there), significant_digits(in_mm), u.slack)
                << c.what << " in " << u.unit << ": " << there << " against " << in_mm;
            EXPECT_NEAR(std::stod(there), std::stod(in_mm) * u.scale,
                        std::fabs(std::stod(in_mm) * u.scale) * 1e-3 + 1e-12)
                << c.what << " in " << u.unit;
        }
    }
}

} // namespace
