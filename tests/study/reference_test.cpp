// The built-in loco's stored events run (every row of default.events.txt), as
// the program computed it before the study core was carved out of it. The
// program's solver must give it to the last digit; the converged study, to the
// program's own accuracy, from the same gear setting as the program's.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/headless.h"
#include "study/notch.h"
#include "study/valve_events.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"

namespace
{

constexpr double STUDY_TOL = 1e-5; // length units: converged against the 0.001 secant
constexpr double CUT_TOL = 0.01;   // percent: the row interpolates between whole degrees

struct reference_row {
    double angle;
    double lead[2], port[2], cut[2]; // front, back
    double maxdie;
};

// The rows of a stored events run, each column found by its header name so
// that a column moved or renamed in the file fails here rather than being
// read as another.
std::vector<reference_row> stored_rows(const std::string& path)
{
    std::istringstream in(slurp(path.c_str()));
    std::string header;
    std::getline(in, header);
    std::map<std::string, std::size_t> column;
    std::istringstream names(header);
    for (std::string n; names >> n;)
        column.emplace(n, column.size());
    const char* const wanted[] = {"angle",     "front_lead", "front_port", "front_cut",
                                  "back_lead", "back_port",  "back_cut",   "maxdie"};
    bool complete = column.size() == std::size(wanted);
    for (const char* n : wanted)
        complete &= column.count(n) == 1;
    EXPECT_TRUE(complete) << "unexpected columns in " << path << ": " << header;
    std::vector<reference_row> rows;
    if (!complete)
        return rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> v;
        for (double d; fields >> d;)
            v.push_back(d);
        EXPECT_TRUE(fields.eof() && v.size() == column.size()) << "not a row: " << line;
        if (v.size() != column.size())
            continue;
        auto at = [&](const char* n) { return v[column.at(n)]; };
        rows.push_back({at("angle"),
                        {at("front_lead"), at("back_lead")},
                        {at("front_port"), at("back_port")},
                        {at("front_cut"), at("back_cut")},
                        at("maxdie")});
    }
    return rows;
}

TEST(StudyReference, BuiltInLocoEventsEqualTheStoredRun)
{
    const std::vector<reference_row> rows = stored_rows(REFERENCE_DIR "/default.events.txt");
    // Mid gear and both directions at least: a short file is a lost reference.
    ASSERT_GE(rows.size(), 3u);

    headless_start();
    locodata& rec = use_default_loco();
    backset();
    incline();

    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    ASSERT_TRUE(study_open(*sg, rec, 1));
    EXPECT_EQ(sg->g.b, b);
    EXPECT_EQ(sg->g.zr, zr);
    EXPECT_EQ(sg->g.incl, incl);
    EXPECT_EQ(sg->g.wmid, wmid);

    double maxdie = 0;
    const double mean = mean_valve_position(&maxdie);
    int run = 1;
    for (const reference_row& row : rows) {
        SCOPED_TRACE("angle " + std::to_string(row.angle));
        sweep(run++, row.angle, mean, &maxdie);
        const valve_events ev = find_events(posn_d, valtrav, maxdie, rec.ab, rec.lap);
        notch_result res;
        notch_at(*sg, row.angle, 0, *rev, res);
        ASSERT_TRUE(res.solved);
        EXPECT_EQ(ev.maxdie, row.maxdie);
        EXPECT_NEAR(res.maxdie, row.maxdie, STUDY_TOL);
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(ev.lead[k], row.lead[k]);
            EXPECT_EQ(ev.port[k], row.port[k]);
            EXPECT_EQ(ev.cut[k], row.cut[k]);
            EXPECT_NEAR(res.end[k].lead, row.lead[k], STUDY_TOL);
            EXPECT_NEAR(res.end[k].cutoff.pct, row.cut[k], CUT_TOL);
        }
    }
}

} // namespace
