// The studio's model alone, with no widget: its events are the notch study's,
// a worker's result older than the newest request is dropped, an angle that
// cannot be assembled gives the gear's reason instead of numbers, a design
// shown again gives the very same results, a design whose gear cannot be set
// keeps the last good one's on show, and the command line's words.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "studio/command.h"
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
constexpr double UNSET_CS = 100;      // a union link the built-in loco's gear cannot be set with

// Results posted by the workers wait here until the test hands them over, in
// the order it chooses.
struct held_posts {
    std::mutex mu;
    std::vector<std::function<void()>> held;
    // Every result posted so far handed over in order, the model's workers
    // finished first (a bars result may start the next bars request).
    void settle(studio_model& m)
    {
        for (std::size_t done = 0;;) {
            m.wait_workers();
            std::vector<std::function<void()>> now;
            {
                std::lock_guard<std::mutex> lock(mu);
                now.assign(held.begin() + static_cast<long>(done), held.end());
                done = held.size();
            }
            if (now.empty())
                return;
            for (auto& f : now)
                f();
        }
    }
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

// Everything the model shows of a design, as exact text: the state, every
// row of the range, the notches and the bars (17 digits: bit for bit).
std::string shown_text(const studio_model& m)
{
    nlohmann::ordered_json j = studio_state(m);
    for (const notch_result& r : m.range().rows)
        for (int end = 0; end < 2; end++)
            j["range"].push_back(events_json(r, end, m.shown_loco().pw));
    for (const quadrant_notch& n : m.range().notches)
        j["notches"].push_back({n.percent, n.dir, n.angle});
    for (const sens_entry& e : m.bars().d)
        j["bars"].push_back({static_cast<int>(e.state), e.per_unit});
    j["bars_w"] = m.bars().w;
    return j.dump();
}

// An edit, its undo and its redo are set_loco of the designs in turn: the
// design shown again gives the same results to the last bit, the worker's too.
TEST(StudioModel, EditUndoAndRedoGiveBitIdenticalResults)
{
    held_posts posts;
    studio_model m(posts.post());
    m.enable_bars();
    const locodata first = builtin_loco();
    locodata edited = first;
    edited.es = 780;
    m.set_loco(first);
    m.set_angle(12.5);
    posts.settle(m);
    const std::string before = shown_text(m);
    m.set_loco(edited); // the edit
    posts.settle(m);
    const std::string after = shown_text(m);
    ASSERT_NE(after, before);
    EXPECT_EQ(m.loco().es, 780);
    m.set_loco(first); // undo
    posts.settle(m);
    EXPECT_EQ(shown_text(m), before);
    m.set_loco(edited); // redo
    posts.settle(m);
    EXPECT_EQ(shown_text(m), after);
    EXPECT_FALSE(m.stale());
    EXPECT_FALSE(m.bars_stale());
}

// The last good results stay on show, marked stale, with the gear's reason
// and crank angle; angle changes go on with the last good gear; the good
// design shown again is current at once.
TEST(StudioModel, AnEditWhoseGearCannotBeSetKeepsTheLastGoodResults)
{
    held_posts posts;
    studio_model m(posts.post());
    m.enable_bars();
    const locodata good = builtin_loco();
    m.set_loco(good);
    m.set_angle(10);
    posts.settle(m);
    const std::string last_good = shown_text(m);
    const nlohmann::ordered_json good_events = studio_state(m)["events"];
    locodata bad = good;
    bad.cs = UNSET_CS;
    m.set_loco(bad);
    posts.settle(m);
    EXPECT_FALSE(m.design_ok());
    EXPECT_TRUE(m.results_stale());
    EXPECT_TRUE(m.stale());
    const studio_fault& f = m.design_fault();
    EXPECT_FALSE(f.reason.empty());
    EXPECT_TRUE(f.at_crank);
    EXPECT_NE(f.text.find("at crank angle"), std::string::npos) << f.text;
    EXPECT_EQ(m.loco().cs, UNSET_CS);      // the design as edited
    EXPECT_EQ(m.shown_loco().cs, good.cs); // the results of the last good one
    const nlohmann::ordered_json state = studio_state(m);
    EXPECT_EQ(state["events"], good_events);
    EXPECT_EQ(state["design_fault"], f.text);
    EXPECT_EQ(state["loco"]["cs"], UNSET_CS);
    EXPECT_TRUE(state["stale"]);
    // the reverser still moves over the last good design
    m.set_angle(12.5);
    posts.settle(m);
    EXPECT_TRUE(m.events().solved);
    expect_rows_equal(m.events(), notch_alone(good, 12.5));
    // one step back: the good design, current again
    m.set_loco(good);
    m.set_angle(10);
    posts.settle(m);
    EXPECT_TRUE(m.design_ok());
    EXPECT_TRUE(studio_state(m)["design_fault"].is_null());
    EXPECT_EQ(shown_text(m), last_good);
}

// An edit that cannot be set while the last good design's curves are still
// being computed: they are not thrown away, they are what stays on show.
TEST(StudioModel, TheLastGoodDesignsCurvesStillArriveAfterAFailingEdit)
{
    held_posts posts;
    studio_model m(posts.post());
    const locodata good = builtin_loco();
    m.set_loco(good);
    locodata bad = good;
    bad.cs = UNSET_CS;
    m.set_loco(bad); // before the good design's range has come
    ASSERT_FALSE(m.design_ok());
    EXPECT_TRUE(m.range_pending());
    posts.settle(m);
    EXPECT_FALSE(m.range_pending());
    EXPECT_TRUE(m.stale()); // they are the last good design's
    ASSERT_EQ(m.range().rows.size(), static_cast<std::size_t>(2 * QUADRANT_LIMIT / CURVE_STEP + 1));
    expect_rows_equal(m.range().rows[static_cast<std::size_t>(QUADRANT_LIMIT + 10)],
                      notch_alone(good, 10));
}

// The bars are the sensitivity study's cut-off imbalance row at the angle,
// and an angle the gear fails at has no bars, in words, never a number.
TEST(StudioModel, TheBarsAreTheSensitivityStudys)
{
    held_posts posts;
    studio_model m(posts.post());
    m.enable_bars();
    m.set_loco(builtin_loco());
    m.set_angle(15);
    posts.settle(m);
    std::vector<sens_angle> study;
    gear_fault fault;
    ASSERT_TRUE(sensitivity_study(builtin_loco(), 1, {15}, 0, study, &fault));
    const sensitivity_bars& b = m.bars();
    EXPECT_EQ(b.w, 15);
    EXPECT_TRUE(b.studied);
    int reliable = 0;
    for (int i = 0; i < DIMENSIONS; i++) {
        const sens_entry& want = study[0].d[i][SE_CUT_IMBALANCE];
        EXPECT_EQ(b.d[i].state, want.state) << i;
        if (want.state == sens_state::reliable) {
            EXPECT_EQ(b.d[i].per_unit, want.per_unit) << i;
            reliable++;
        }
    }
    EXPECT_GT(reliable, 0);
    m.set_angle(UNASSEMBLED_W);
    posts.settle(m);
    EXPECT_FALSE(m.bars().studied);
    EXPECT_FALSE(m.bars().status.empty());
    for (const sens_entry& e : m.bars().d)
        EXPECT_NE(e.state, sens_state::reliable);
}

// Angle requests while the bars worker runs: only the newest is computed
// after it, and the result on show is the newest angle's.
TEST(StudioModel, BarsRequestedMeanwhileRunOnlyTheNewest)
{
    held_posts posts;
    studio_model m(posts.post());
    m.enable_bars();
    m.set_loco(builtin_loco());
    for (double w : {5.0, 6.0, 7.0, 8.0})
        m.set_angle(w);
    posts.settle(m);
    EXPECT_EQ(m.bars().w, 8);
    EXPECT_FALSE(m.bars_stale());
    std::size_t bars_posts = posts.held.size() - 1; // one is the range's
    EXPECT_EQ(bars_posts, 2u); // the one running when the angles came, then the newest
}

struct command_case {
    const char* line;
    bool ok;
    command_word word;
    const char* why_has; // a word of the refusal
};

// What the command line takes and refuses, in words.
TEST(StudioCommand, ParsesCommandsAndRefusesBadOnesInWords)
{
    const command_case cases[] = {
        {"es 780", true, command_word::dimension, ""},
        {"  lap   27.5 ", true, command_word::dimension, ""},
        {"kind piston", true, command_word::kind, ""},
        {"angle -12.5", true, command_word::angle, ""},
        {"crank 90", true, command_word::crank, ""},
        {"undo", true, command_word::undo, ""},
        {"redo", true, command_word::redo, ""},
        {"save My_Gear", true, command_word::save, ""},
        {"export notch n.svg", true, command_word::export_file, ""},
        {"export table t.CSV", true, command_word::export_file, ""},
        {"equalise es lap --targets 20,40", true, command_word::equalise, ""},
        {"", false, command_word::undo, "no command"},
        {"frobnicate 3", false, command_word::undo, "unknown command frobnicate"},
        {"es", false, command_word::undo, "VALUE"},
        {"es 780 790", false, command_word::undo, "one argument"},
        {"es abc", false, command_word::undo, "not a number"},
        {"es nan", false, command_word::undo, "not a number"},
        {"es 1e999", false, command_word::undo, "out of range"},
        {"kind rotary", false, command_word::undo, "piston or slide"},
        {"angle", false, command_word::undo, "DEGREES"},
        {"save", false, command_word::undo, "TITLE"},
        {"save AVeryLongTitleOfTwentyFive", false, command_word::undo, "19"},
        {"undo 2", false, command_word::undo, "no argument"},
        {"export notch n.txt", false, command_word::undo, ".svg"},
        {"export table t.svg", false, command_word::undo, ".csv"},
        {"export sketch s.svg", false, command_word::undo, "ovals, notch"},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.line);
        studio_command cmd;
        std::string why;
        ASSERT_EQ(parse_command(c.line, &cmd, &why), c.ok) << why;
        if (c.ok)
            EXPECT_EQ(cmd.word, c.word);
        else
            EXPECT_NE(why.find(c.why_has), std::string::npos) << why;
    }
    studio_command cmd;
    std::string why;
    ASSERT_TRUE(parse_command("lap 27.5", &cmd, &why));
    EXPECT_EQ(cmd.dim, dimension_index("lap"));
    EXPECT_EQ(cmd.value, 27.5);
    ASSERT_TRUE(parse_command("equalise es lap --targets 20,40", &cmd, &why));
    EXPECT_EQ(cmd.text, "es lap --targets 20,40");
    ASSERT_TRUE(parse_command("kind slide", &cmd, &why));
    EXPECT_EQ(cmd.piston, -1);
}

// An edit the study core could not take is refused, naming the field.
TEST(StudioCommand, AnEditTheRecordCannotTakeIsRefused)
{
    studio_command c;
    std::string why;
    ASSERT_TRUE(parse_command("ab -5", &c, &why));
    locodata out = builtin_loco();
    EXPECT_FALSE(edited_design(builtin_loco(), c, &out, &why));
    EXPECT_NE(why.find("ab"), std::string::npos) << why;
    EXPECT_EQ(out.ab, builtin_loco().ab);
    ASSERT_TRUE(parse_command("es 780", &c, &why));
    ASSERT_TRUE(edited_design(builtin_loco(), c, &out, &why));
    EXPECT_EQ(out.es, 780);
}

} // namespace
