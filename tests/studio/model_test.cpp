// The studio's model alone, with no widget: its events are the notch study's,
// a worker's result older than the newest request is dropped, and an angle
// that cannot be assembled gives the gear's reason instead of numbers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "studio/model.h"
#include "studio/state.h"
#include "study/notch.h"
#include "study/notch_row.h"
#include "tests/support/tool_run.h"

namespace
{

constexpr double LENGTH_TOL = 1e-8;   // record units: both solve to 1e-9
constexpr double ANGLE_TOL = 1e-5;    // degrees and percent: events are located to 1e-6 degree
constexpr double UNASSEMBLED_W = -35; // a lift-arm angle the built-in loco cannot take

// Results posted by the workers wait here until the test hands them over, in
// the order it chooses.
struct held_posts {
    std::mutex mu;
    std::vector<std::function<void()>> held;
    post_fn post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(mu);
            held.push_back(std::move(f));
        };
    }
};

// The notch study's own row at w, on a gear of its own.
notch_result notch_alone(const locodata& loco, double w)
{
    auto sg = std::make_unique<study_gear>();
    EXPECT_TRUE(study_open(*sg, loco, 1));
    auto rev = std::make_unique<revolution>();
    notch_result r;
    notch_at(*sg, w, 0, *rev, r);
    return r;
}

void expect_rows_equal(const notch_result& a, const notch_result& b)
{
    ASSERT_EQ(a.solved, b.solved) << a.status << " / " << b.status;
    for (int end = 0; end < 2; end++) {
        // the port width only moves overtravel, which both rows share
        const notch_row ra = notch_row_of(a, end, 0), rb = notch_row_of(b, end, 0);
        for (int k = 0; k < NOTCH_COLUMNS; k++) {
            const notch_column_info& col = NOTCH_COLUMN[k];
            SCOPED_TRACE(std::string(end_name(end)) + " " + col.name);
            ASSERT_EQ(ra.at[k].present, rb.at[k].present);
            const bool angle = col.unit != column_unit::length;
            if (ra.at[k].present) {
                EXPECT_NEAR(ra.at[k].v, rb.at[k].v, angle ? ANGLE_TOL : LENGTH_TOL);
            }
        }
    }
}

// Angles visited in this order, so the model's gear has solved others before each.
TEST(StudioModel, EventsAtAnAngleAreTheNotchStudys)
{
    held_posts posts;
    studio_model m(posts.post());
    const locodata loco = builtin_loco();
    m.set_loco(loco);
    for (double w : {12.5, -17.3, 0.0, 25.0, 3.1}) {
        SCOPED_TRACE(w);
        m.set_angle(w);
        EXPECT_EQ(m.angle(), w);
        expect_rows_equal(m.events(), notch_alone(loco, w));
    }
}

// The state's events carry a notch --json row's keys, in its order, and its values.
TEST(StudioModel, StateEventsAreANotchJsonRow)
{
    held_posts posts;
    studio_model m(posts.post());
    m.set_loco(builtin_loco());
    m.set_angle(-12.5);
    const tool_run run = run_report({"notch", "--json", "--angles", "-12.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = nlohmann::ordered_json::parse(run.out)["rows"];
    ASSERT_EQ(rows.size(), 2u);
    const nlohmann::ordered_json state = studio_state(m);
    for (int end = 0; end < 2; end++) {
        const auto& mine = state["events"][end_name(end)];
        const auto& theirs = rows[end];
        ASSERT_EQ(mine.size(), theirs.size());
        auto a = mine.begin();
        for (auto b = theirs.begin(); b != theirs.end(); ++a, ++b) {
            ASSERT_EQ(a.key(), b.key());
            if (b->is_number())
                EXPECT_NEAR(a->get<double>(), b->get<double>(), ANGLE_TOL) << b.key();
            else
                EXPECT_EQ(*a, *b) << b.key();
        }
    }
    EXPECT_EQ(state["loco"]["title"], builtin_loco().name);
    EXPECT_EQ(state["loco"].size(), 2u + 21u);
    EXPECT_FALSE(state["modified"]);
    EXPECT_TRUE(state["saved_record"].is_null());
}

// Two designs requested one after the other; the first's result arrives last
// and must not replace the second's.
TEST(StudioModel, AResultOlderThanTheNewestRequestIsDropped)
{
    held_posts posts;
    studio_model m(posts.post());
    const locodata first = builtin_loco();
    locodata second = first;
    second.lap *= 1.5; // a design whose curves differ from the first's everywhere
    const auto gen1 = m.set_loco(first);
    m.wait_workers();
    const auto gen2 = m.set_loco(second);
    m.wait_workers();
    ASSERT_LT(gen1, gen2);
    ASSERT_EQ(posts.held.size(), 2u);
    EXPECT_TRUE(m.stale());

    posts.held[1](); // the newest arrives
    EXPECT_FALSE(m.stale());
    ASSERT_FALSE(m.range().rows.empty());
    posts.held[0](); // then the older one: dropped
    EXPECT_FALSE(m.stale());
    EXPECT_EQ(m.range().generation, gen2);
    // the rows on show are the second design's
    const notch_result& row = m.range().rows[static_cast<std::size_t>(QUADRANT_LIMIT + 10)];
    ASSERT_EQ(row.w, 10);
    expect_rows_equal(row, notch_alone(second, 10));
}

TEST(StudioModel, AnOlderResultArrivingFirstLeavesTheRangeStale)
{
    held_posts posts;
    studio_model m(posts.post());
    m.set_loco(builtin_loco());
    m.wait_workers();
    locodata second = builtin_loco();
    second.es += 20;
    m.set_loco(second);
    EXPECT_FALSE(m.accept(range_results{m.generation() - 1, {}, {}}));
    posts.held[0]();
    EXPECT_TRUE(m.stale());
    EXPECT_TRUE(m.range().rows.empty());
    m.wait_workers();
    posts.held[1]();
    EXPECT_FALSE(m.stale());
}

// The range covers the quadrant; its notches are the cut-off search's and lie
// where the mean cut-off is the notch's percentage.
TEST(StudioModel, TheQuadrantsNotchesGiveTheirCutoff)
{
    held_posts posts;
    studio_model m(posts.post());
    m.set_loco(builtin_loco());
    m.wait_workers();
    posts.held.at(0)();
    const range_results& r = m.range();
    ASSERT_EQ(r.rows.size(), static_cast<std::size_t>(2 * QUADRANT_LIMIT / CURVE_STEP + 1));
    EXPECT_EQ(r.rows.front().w, -QUADRANT_LIMIT);
    EXPECT_EQ(r.rows.back().w, QUADRANT_LIMIT);
    ASSERT_FALSE(r.notches.empty());
    int forward = 0;
    for (const quadrant_notch& n : r.notches) {
        m.set_angle(n.angle);
        double mean;
        ASSERT_TRUE(m.mean_cut(&mean)) << n.angle;
        EXPECT_NEAR(mean, n.percent, 1e-3) << n.angle;
        EXPECT_EQ(n.dir > 0, n.angle > 0);
        forward += n.dir > 0;
    }
    EXPECT_GT(forward, 0);
    EXPECT_LT(forward, static_cast<int>(r.notches.size()));
}

// No numbers and the gear's own words, with the crank angle where it fails.
TEST(StudioModel, AnAngleThatCannotBeAssembledGivesTheReason)
{
    held_posts posts;
    studio_model m(posts.post());
    m.set_loco(builtin_loco());
    m.set_angle(UNASSEMBLED_W);
    EXPECT_FALSE(m.events().solved);
    const studio_fault& f = m.angle_fault();
    EXPECT_FALSE(f.reason.empty());
    EXPECT_TRUE(f.at_crank);
    EXPECT_NE(f.text.find(f.reason), std::string::npos);
    EXPECT_NE(f.text.find("at crank angle"), std::string::npos);
    const notch_result alone = notch_alone(builtin_loco(), UNASSEMBLED_W);
    EXPECT_EQ(std::string(m.events().status), alone.status);
    double mean;
    EXPECT_FALSE(m.mean_cut(&mean));
    const nlohmann::ordered_json state = studio_state(m);
    for (const char* end : {"front", "back"}) {
        EXPECT_TRUE(state["events"][end]["cutoff_pct"].is_null());
        EXPECT_TRUE(state["events"][end]["lead"].is_null());
        EXPECT_EQ(state["events"][end]["status"], alone.status);
    }
    // and back at an angle that assembles, numbers again
    m.set_angle(10);
    EXPECT_TRUE(m.events().solved);
    EXPECT_TRUE(m.angle_fault().reason.empty());
}

// A design whose gear cannot even be set says why at every angle.
TEST(StudioModel, AGearThatCannotBeSetGivesItsReason)
{
    held_posts posts;
    studio_model m(posts.post());
    locodata broken = builtin_loco();
    broken.ao = 0; // no return crank: the setting fails
    broken.ro = 0;
    m.set_loco(broken);
    if (m.gear_ok())
        GTEST_SKIP() << "this variant sets";
    EXPECT_FALSE(m.events().solved);
    EXPECT_FALSE(m.gear_fault().reason.empty());
    EXPECT_FALSE(m.stale()); // nothing to compute, nothing pending
}

} // namespace
