// The valve offset, the measurement file, the fit of a built engine and the
// correction of its valve setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/fit.h"
#include "study/measured.h"

namespace
{

constexpr double EXACT = 1e-9;      // length: what subtracting an offset may lose
constexpr double ROUND_TRIP = 1e-6; // length or degrees: a fit of noiseless measurements

locodata piston_loco()
{
    std::string text;
    EXPECT_TRUE(read_file_text(REFERENCE_DIR "/piston.loco", text));
    locodata r{};
    std::size_t pos = 0;
    EXPECT_EQ(read_record(text, pos, r), record_status::ok);
    return r;
}

notch_result notch_of(const locodata& loco, const study_adjust& adj, double w)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    notch_result r{};
    EXPECT_TRUE(study_open(*sg, loco, 1, adj));
    notch_at(*sg, w, 0, *rev, r);
    EXPECT_TRUE(r.solved) << r.status;
    return r;
}

// Moving the valve towards the front narrows the front port's lead with slide
// valves (steam outside, the front port opened by the valve moving back) and
// widens it with piston valves (steam inside); the back end the other way.
TEST(StudyValveOffset, MovesTheLeadsAsTheValveKindSays)
{
    const double d = 0.7; // towards the front (mm)
    const struct {
        const char* name;
        locodata loco;
        double front_gain; // lead gained per unit of offset at the front
    } cases[] = {{"slide valves", builtin_loco(), -1}, {"piston valves", piston_loco(), 1}};
    for (const auto& c : cases)
        for (double w : {0.0, 15.0, -12.0}) {
            const notch_result a = notch_of(c.loco, {}, w), b = notch_of(c.loco, {d}, w);
            EXPECT_NEAR(b.end[0].lead - a.end[0].lead, c.front_gain * d, EXACT) << c.name << w;
            EXPECT_NEAR(b.end[1].lead - a.end[1].lead, -c.front_gain * d, EXACT) << c.name << w;
        }
}

// The ports stay where the design's valve is centred: a gear built to the
// design's setting with another eccentric rod is off-centre against them (the
// link no longer stands in its middle at the dead centres, so away from mid
// gear the leads part), and only a valve offset evens them again.
TEST(StudyValveOffset, DesignCentredPortsLeaveALongerRodOffCentre)
{
    const locodata design = builtin_loco();
    auto sg = std::make_unique<study_gear>();
    ASSERT_TRUE(study_open(*sg, design, 1));
    study_adjust ports = built_to(*sg);
    locodata longer = design;
    longer.ro += 5;
    study_adjust own = ports;
    own.mean_valve = NAN;
    ASSERT_TRUE(study_open(*sg, longer, 1, own));
    const double own_mean = sg->mean_valve;

    // At mid gear the die stands at the link's trunnion and no rod counts.
    EXPECT_NEAR(own_mean, ports.mean_valve, 1e-3);
    const double w = 20;
    const notch_result as_designed = notch_of(design, ports, w);
    const notch_result off = notch_of(longer, ports, w);
    const double was = as_designed.end[0].lead - as_designed.end[1].lead;
    const double is = off.end[0].lead - off.end[1].lead;
    EXPECT_GT(std::fabs(is - was), 0.5) << was << " " << is;
    // Slide valves: the front lead falls by the offset, the back lead rises.
    ports.valve_offset = is / 2;
    const notch_result evened = notch_of(longer, ports, w);
    EXPECT_NEAR(evened.end[0].lead, evened.end[1].lead, EXACT);
}

TEST(StudyMeasured, RefusesEachBadLineWithItsReason)
{
    const std::string head = "setting,angle,end,quantity,value,uncertainty\n";
    const struct {
        const char* text;
        int line;
        const char* why; // the start of the reason
    } cases[] = {
        {"setting,angle,end,quantity,value\nfull,,front,lead,1,\n", 1, "the first line must"},
        {"full,,front,lead,1\n", 2, "has 5 fields"},
        {",,front,lead,1,\n", 2, "the setting has no name"},
        {"full,abc,front,lead,1,\n", 2, "the angle \"abc\" is not a number"},
        {"full,95,front,lead,1,\n", 2, "the angle 95 is beyond"},
        {"full,,front,leed,1,\n", 2, "unknown quantity \"leed\""},
        {"full,,middle,lead,1,\n", 2, "the end must be front or back"},
        {"full,,front,travel,1,\n", 2, "travel belongs to no end"},
        {"full,,front,lead,,\n", 2, "the value is missing"},
        {"full,,front,lead,1x,\n", 2, "the value \"1x\" is not a number"},
        {"full,,front,cutoff_pct,140,\n", 2, "a percentage of the stroke"},
        {"full,,front,lead,1,0\n", 2, "the uncertainty must be above 0"},
        {"full,,front,lead,1,-2\n", 2, "the uncertainty must be above 0"},
        {"full,,front,lead,1,nan\n", 2, "the uncertainty \"nan\" is not a number"},
        {"full,10,front,lead,1,\n# a note\nfull,12,back,lead,1,\n", 4, "setting full has another"},
        {"full,10,front,lead,1,\nfull,,back,lead,1,\n", 3, "setting full has another"},
        {"# nothing but a comment\n", 2, "the file holds no measurement"},
    };
    for (const auto& c : cases) {
        const std::string text = c.line == 1 ? std::string(c.text) : head + c.text;
        measured_set set;
        std::vector<measured_error> errors;
        EXPECT_FALSE(measured_read(text, 0.1, set, errors)) << c.text;
        ASSERT_EQ(errors.size(), 1u) << c.text;
        const int line = std::string(c.why) == "the file holds no measurement" ? 0 : c.line;
        EXPECT_EQ(errors[0].line, line) << c.text;
        EXPECT_EQ(errors[0].why.rfind(c.why, 0), 0u) << c.text << " gave: " << errors[0].why;
    }
}

TEST(StudyMeasured, ReadsCommentsBlanksDefaultsAndEverySetting)
{
    const std::string text = "# bench, 3 May\n"
                             "setting,angle,end,quantity,value,uncertainty\r\n"
                             "\n"
                             "full-fwd,,front,lead,0.9,0.05  # feeler\n"
                             " full-fwd , , back , cutoff_travel , 231.0 , \n"
                             "mid,0,,travel,60,\n"
                             "mid,0,back,release_deg,170,2\n";
    measured_set set;
    std::vector<measured_error> errors;
    ASSERT_TRUE(measured_read(text, 0.25, set, errors)) << errors[0].why;
    ASSERT_EQ(set.settings.size(), 2u);
    EXPECT_EQ(set.settings[0].name, "full-fwd");
    EXPECT_TRUE(std::isnan(set.settings[0].angle));
    EXPECT_EQ(set.settings[1].angle, 0);
    ASSERT_EQ(set.rows.size(), 4u);
    EXPECT_EQ(set.rows[0].line, 4);
    EXPECT_EQ(set.rows[1].sigma, 0.25);
    EXPECT_EQ(set.rows[1].end, 1);
    EXPECT_EQ(set.rows[2].end, -1);
    EXPECT_EQ(set.rows[3].sigma, 2);
    EXPECT_EQ(std::string(MEASURED_QUANTITY[set.rows[1].quantity].name), "cutoff_travel");
}

// A measurement set of four settings (two with their angle, two without), as
// the engine `truth` gives it, each value with noise of `sigma` times its
// uncertainty from `seed` (none for sigma 0).
struct bench_plan {
    const char* name;
    double angle; // NaN: left for the fit
};
const bench_plan PLAN[] = {{"full-fwd", NAN}, {"notch2", 12}, {"mid", 0}, {"back", NAN}};
const double TRUE_ANGLE[] = {26, 12, 0, -20};

measured_set measure(const built_engine& truth, double noise, unsigned seed)
{
    const struct {
        const char* quantity;
        double sigma;
    } measured[] = {{"lead", 0.05},
                    {"cutoff_pct", 0.3},
                    {"release_pct", 0.3},
                    {"compression_pct", 0.3},
                    {"admission_deg", 0.2}};
    std::vector<double> angles(std::begin(TRUE_ANGLE), std::end(TRUE_ANGLE));
    const std::vector<notch_result> rows = engine_notches(truth, 1, 0, angles);
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal(0, 1);
    std::string text = std::string(MEASURED_HEADER) + "\n";
    for (int s = 0; s < 4; s++)
        for (const auto& q : measured)
            for (int end = 0; end < 2; end++) {
                if ((s == 2) != (std::string(q.quantity) == "lead"))
                    continue; // mid gear: leads only; elsewhere the rest
                double v;
                EXPECT_TRUE(measured_value(rows[s], measured_quantity_index(q.quantity), end,
                                           truth.loco.ab, truth.loco.lap, &v))
                    << q.quantity;
                v += noise * q.sigma * normal(gen);
                char line[200];
                std::snprintf(line, sizeof line, "%s,%s,%s,%s,%.17g,%g\n", PLAN[s].name,
                              std::isnan(PLAN[s].angle) ? ""
                                                        : std::to_string(PLAN[s].angle).c_str(),
                              end == 0 ? "front" : "back", q.quantity, v, q.sigma);
                text += line;
            }
    measured_set set;
    std::vector<measured_error> errors;
    EXPECT_TRUE(measured_read(text, 0.1, set, errors));
    return set;
}

fit_problem problem(const std::vector<int>& adjust)
{
    fit_problem p{};
    p.design = builtin_loco();
    p.criterion = 1;
    p.adjust = adjust;
    p.max_evals = 3000;
    built_engine d;
    std::string why;
    EXPECT_TRUE(fit_design(p.design, 1, d, why));
    fit_default_bounds(d.loco, adjust, p.lower, p.upper);
    return p;
}

built_engine faulty(double dro, double dvalve, double db)
{
    built_engine e;
    std::string why;
    EXPECT_TRUE(fit_design(builtin_loco(), 1, e, why));
    e.loco.ro += dro;
    e.adj.valve_offset += dvalve;
    e.adj.b_offset += db;
    return e;
}

const std::vector<int> RO_VALVE_B = {DIMENSIONS - 1, ADJ_VALVE_OFFSET, ADJ_B_OFFSET};

// Room either side of the design: a share of a dimension, never less than a
// share of the stroke (the built-in loco's dd1 is 0), and of the offsets.
TEST(StudyFit, DefaultBoundsLeaveRoomAroundEveryDesignValue)
{
    const locodata d = builtin_loco(); // stroke 640 mm
    const struct {
        const char* name;
        double lower, upper;
    } cases[] = {{"ro", 1313.1828 * 0.95, 1313.1828 * 1.05},
                 {"dd1", -6.4, 6.4},
                 {"lap", 27 - 6.4, 27 + 6.4},
                 {"valve_offset", -32, 32},
                 {"b_offset", -10, 10}};
    for (const auto& c : cases) {
        std::vector<double> lo, hi;
        fit_default_bounds(d, {adjustable_index(c.name)}, lo, hi);
        EXPECT_NEAR(lo[0], c.lower, 1e-9) << c.name;
        EXPECT_NEAR(hi[0], c.upper, 1e-9) << c.name;
    }
}

TEST(StudyFit, NoiselessMeasurementsGiveTheChangesBack)
{
    ASSERT_EQ(std::string(adjustable_name(DIMENSIONS - 1)), "ro");
    const double truth[] = {4.0, -0.8, 0.6}; // ro (mm), valve (mm), b (degrees)
    const measured_set set = measure(faulty(truth[0], truth[1], truth[2]), 0, 0);
    fit_result r;
    fit_engine(set, problem(RO_VALVE_B), r);
    ASSERT_TRUE(r.ok) << r.why;
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(r.params[i].change, truth[i], ROUND_TRIP) << adjustable_name(RO_VALVE_B[i]);
    EXPECT_NEAR(r.angle[0], TRUE_ANGLE[0], ROUND_TRIP);
    EXPECT_NEAR(r.angle[3], TRUE_ANGLE[3], ROUND_TRIP);
    EXPECT_TRUE(r.unidentifiable.empty());
    EXPECT_LT(r.chi2_fit, 1e-10);
    EXPECT_GT(r.chi2_design, 100);
}

TEST(StudyFit, StandardErrorsCoverTheTrueChangesUnderNoise)
{
    const double truth[] = {4.0, -0.8, 0.6};
    for (unsigned seed : {1u, 2u, 3u}) {
        const measured_set set = measure(faulty(truth[0], truth[1], truth[2]), 1, seed);
        fit_result r;
        fit_engine(set, problem(RO_VALVE_B), r);
        ASSERT_TRUE(r.ok) << r.why;
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(std::isfinite(r.params[i].std_error));
            EXPECT_GT(r.params[i].std_error, 0);
            EXPECT_LT(std::fabs(r.params[i].change - truth[i]), 3 * r.params[i].std_error)
                << adjustable_name(RO_VALVE_B[i]) << " seed " << seed;
        }
    }
}

// The lap and the valve's offset move the front lead alike and nothing else
// is measured: only their combination is known.
TEST(StudyFit, NamesAPairTheMeasurementsCannotTellApart)
{
    const std::string text = std::string(MEASURED_HEADER) + "\n"
                                                            "a,0,front,lead,4.1,0.05\n"
                                                            "b,10,front,lead,4.2,0.05\n"
                                                            "c,-10,front,lead,4.0,0.05\n";
    measured_set set;
    std::vector<measured_error> errors;
    ASSERT_TRUE(measured_read(text, 0.1, set, errors));
    const int lap = dimension_index("lap");
    fit_result r;
    fit_engine(set, problem({lap, ADJ_VALVE_OFFSET}), r);
    ASSERT_TRUE(r.ok) << r.why;
    ASSERT_EQ(r.unidentifiable.size(), 1u);
    EXPECT_EQ(r.unidentifiable[0], std::make_pair(0, 1));
    EXPECT_FALSE(r.params[0].identifiable);
    EXPECT_FALSE(r.params[1].identifiable);
    EXPECT_TRUE(std::isnan(r.params[0].std_error));
}

// A gear whose only fault is its valve's offset: equal events come back with
// the offset taken off again.
TEST(StudyCorrect, EqualEventsUndoAValveOffset)
{
    const double d = 1.3;
    const built_engine truth = faulty(0, d, 0);
    const std::vector<notch_result> rows = engine_notches(truth, 1, 0, {0});
    std::string text = std::string(MEASURED_HEADER) + "\n";
    for (int end = 0; end < 2; end++)
        text += "mid,0," + std::string(end ? "back" : "front") + ",lead," +
                std::to_string(rows[0].end[end].lead) + ",0.01\n";
    measured_set set;
    std::vector<measured_error> errors;
    ASSERT_TRUE(measured_read(text, 0.1, set, errors));
    const fit_problem p = problem({ADJ_VALVE_OFFSET});
    fit_result fit;
    fit_engine(set, p, fit);
    ASSERT_TRUE(fit.ok) << fit.why;
    EXPECT_NEAR(fit.params[0].change, d, 1e-5); // the leads were written to 6 decimals
    for (correct_aim aim : {correct_aim::equal, correct_aim::design}) {
        correct_result c;
        correct_engine(set, p, fit, {ADJ_VALVE_OFFSET}, aim, c);
        ASSERT_TRUE(c.ok) << c.why;
        EXPECT_NEAR(c.change[0], -fit.params[0].change, ROUND_TRIP);
        ASSERT_TRUE(c.after_rows[0].solved);
        EXPECT_NEAR(c.after_rows[0].end[0].lead, c.after_rows[0].end[1].lead, 2 * ROUND_TRIP);
        EXPECT_GT(std::fabs(c.before_rows[0].end[0].lead - c.before_rows[0].end[1].lead), 1);
    }
}

} // namespace
