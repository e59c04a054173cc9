// walschaerts-report sensitivity: the change of each valve event per unit change
// of each dimension of the record, at chosen lift-arm angles or cut-offs.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "report/commands.h"
#include "report/format.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"
#include "report/study_out.h"
#include "study/sensitivity.h"

// --- constants ---

static const char* const CSV_HEADER = "angle,dimension,event,per_unit,reliable";
static const char* const EVENT_NAME[SENS_EVENTS] = {"front_cut",     "back_cut",      "front_lead",
                                                    "back_lead",     "front_port",    "back_port",
                                                    "cut_imbalance", "port_imbalance"};
static const char* const STATE_NAME[4] = {"yes", "no", "fails", "unstudied"};
static constexpr int RANK_SHOWN = 10; // dimensions listed in the table's ranking
// Each angle holds a derivative of every event by every dimension until the
// whole document is written: a hundred angles are a study, more a mistake.
static constexpr int MAX_SENS_ANGLES = 100;

struct sensitivity_options {
    loco_source loco;
    int ro_criterion = 1;
    std::vector<double> angles;
    std::vector<double> percent;
    double exlap = 0;
    out_format fmt = out_format::table;
};

// --- internal declarations ---

static void run_sensitivity(const sensitivity_options& opt);
static std::vector<double> angles_of(const sensitivity_options& opt);
static std::string cell(const sens_entry& e);
static void print_table(const std::vector<sens_angle>& res, const sensitivity_options& opt);
static void print_csv(const std::vector<sens_angle>& res);
static void print_json(const std::vector<sens_angle>& res, const sensitivity_options& opt);

// --- public routines ---

// Registers the sensitivity subcommand.
void add_sensitivity_command(CLI::App& app)
{
    auto opt = std::make_shared<sensitivity_options>();
    CLI::App* sub = app.add_subcommand(
        "sensitivity", "change of each valve event per unit change of each dimension, by "
                       "central differences at lift-arm angles or at wanted cut-offs");
    auto* angles = add_angle_list(sub, "--angles", opt->angles,
                                  "comma-separated lift-arm angles, degrees (default 15,-15)",
                                  false, finite_angle(), MAX_SENS_ANGLES);
    auto* percent = add_angle_list(
        sub, "--percent", opt->percent,
        "comma-separated wanted cut-offs instead: the angles cutoff finds; positive forward, "
        "negative backward",
        false,
        decimal_where([](double v) { return v != 0 && v > -100 && v < 100; },
                      "between -100 and 100 other than 0", "PERCENT"),
        MAX_SENS_ANGLES);
    angles->excludes(percent);
    add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    add_format_options(sub, opt->fmt);
    sub->callback([opt] { run_sensitivity(*opt); });
}

// --- internal routines ---

// The angles, the study, then the chosen format.
static void run_sensitivity(const sensitivity_options& opt)
{
    load_loco(opt.loco);
    const std::vector<double> angles = angles_of(opt);
    std::vector<sens_angle> res;
    gear_fault fault;
    if (!sensitivity_study(*x, opt.ro_criterion, angles, opt.exlap, res, &fault,
                           study_adjust{opt.loco.valve_offset})) {
        char why[STATUS_LEN];
        study_fault_text(fault, why, sizeof why);
        std::fprintf(stderr, "walschaerts-report: the gear cannot be set: %s\n", why);
        throw CLI::RuntimeError(1);
    }
    // An angle where the gear as it stands fails is said once, with where: in
    // the table's and the JSON's status, and on standard error for the CSV,
    // which has no place for it.
    int solved = 0;
    for (const sens_angle& s : res) {
        solved += s.solved;
        if (!s.solved && opt.fmt == out_format::csv)
            std::fprintf(stderr, "walschaerts-report: lift-arm angle %g not studied: %s\n", s.w,
                         s.status);
    }
    switch (opt.fmt) {
    case out_format::table:
        print_table(res, opt);
        break;
    case out_format::csv:
        print_csv(res);
        break;
    case out_format::json:
        print_json(res, opt);
        break;
    }
    if (solved == 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "walschaerts-report: no lift-arm angle could be studied\n");
        throw CLI::RuntimeError(1);
    }
}

// The angles given, or those cutoff finds for the percentages; a percentage
// without an angle ends the run, as the study would be of something else.
static std::vector<double> angles_of(const sensitivity_options& opt)
{
    if (opt.percent.empty())
        return opt.angles.empty() ? std::vector<double>{15, -15} : opt.angles;
    auto sg = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    std::vector<double> out;
    cut_point missing;
    if (!cutoff_angles(*sg, opt.percent, opt.exlap, out, &missing)) {
        std::fprintf(stderr, "walschaerts-report: no lift-arm angle for %g %% cut-off %s: %s\n",
                     missing.percent, direction_name(missing.dir), missing.text);
        throw CLI::RuntimeError(1);
    }
    return out;
}

// One derivative in the table: the number, or why there is none.
static std::string cell(const sens_entry& e)
{
    char buf[32];
    switch (e.state) {
    case sens_state::reliable:
        std::snprintf(buf, sizeof buf, "%12.5g", e.per_unit);
        break;
    case sens_state::unreliable:
        std::snprintf(buf, sizeof buf, "%12s", "unreliable");
        break;
    case sens_state::fails:
        std::snprintf(buf, sizeof buf, "%12s", "fails");
        break;
    case sens_state::unstudied:
        std::snprintf(buf, sizeof buf, "%12s", "-");
        break;
    }
    return buf;
}

// Per angle: one row per dimension, then the ranking.
static void print_table(const std::vector<sens_angle>& res, const sensitivity_options& opt)
{
    std::printf("%s: change of each event per unit change of a dimension (cut-off in %% of the "
                "stroke, lead and port in the record's length unit)\n",
                x->name);
    for (std::size_t a = 0; a < res.size(); a++) {
        const sens_angle& s = res[a];
        std::printf("\nlift-arm angle %.6f", s.w);
        if (!opt.percent.empty())
            std::printf(" (%g %% cut-off %s)", std::fabs(opt.percent[a]),
                        direction_name(opt.percent[a] > 0 ? 1 : -1));
        if (!s.solved) {
            std::printf(": %s\n", s.status);
            continue;
        }
        std::printf("\n%-9s", "dimension");
        for (const char* name : EVENT_NAME)
            std::printf(" %12s", name);
        std::printf("\n");
        for (int i = 0; i < DIMENSIONS; i++) {
            std::printf("%-9s", dimension_at(i).name);
            for (int e = 0; e < SENS_EVENTS; e++)
                std::printf(" %s", cell(s.d[i][e]).c_str());
            std::printf("\n");
        }
        const std::vector<int> rank = imbalance_ranking(s);
        std::printf("cut-off imbalance (front - back) moved most by:");
        for (std::size_t k = 0; k < rank.size() && k < RANK_SHOWN; k++)
            std::printf(" %s %+.4g%s", dimension_at(rank[k]).name,
                        s.d[rank[k]][SE_CUT_IMBALANCE].per_unit,
                        k + 1 < rank.size() && k + 1 < RANK_SHOWN ? "," : "");
        std::printf("%s\n", rank.empty() ? " no dimension with a reliable derivative" : "");
    }
}

// Long form: one record per angle, dimension and event; an angle that was not
// studied has none (standard error says why).
static void print_csv(const std::vector<sens_angle>& res)
{
    std::printf("%s\n", CSV_HEADER);
    for (const sens_angle& s : res)
        for (int i = 0; i < DIMENSIONS && s.solved; i++)
            for (int e = 0; e < SENS_EVENTS; e++) {
                const sens_entry& d = s.d[i][e];
                std::printf("%s,%s,%s,%s,%s\n", csv_number(true, s.w).c_str(), dimension_at(i).name,
                            EVENT_NAME[e],
                            csv_number(d.state == sens_state::reliable, d.per_unit).c_str(),
                            STATE_NAME[static_cast<int>(d.state)]);
                stop_on_output_failure();
            }
}

// One object: per angle the events, every derivative and the ranking. The
// object's keys come sorted, "angles" first, so each angle is written as soon
// as it is made and the document is never held whole.
static void print_json(const std::vector<sens_angle>& res, const sensitivity_options& opt)
{
    std::printf("{\"angles\":[");
    for (std::size_t a = 0; a < res.size(); a++) {
        const sens_angle& s = res[a];
        nlohmann::json j;
        j["angle"] = s.w;
        if (!opt.percent.empty())
            j["percent"] = opt.percent[a];
        j["status"] = s.status;
        nlohmann::json base, derivs, rank = nlohmann::json::array();
        for (int e = 0; e < SENS_EVENTS; e++)
            base[EVENT_NAME[e]] = json_number(s.has[e], s.base[e]);
        for (int i = 0; i < DIMENSIONS && s.solved; i++)
            for (int e = 0; e < SENS_EVENTS; e++) {
                const sens_entry& d = s.d[i][e];
                derivs[dimension_at(i).name][EVENT_NAME[e]] = {
                    {"per_unit", json_number(d.state == sens_state::reliable, d.per_unit)},
                    {"reliable", STATE_NAME[static_cast<int>(d.state)]}};
            }
        for (int i : imbalance_ranking(s))
            rank.push_back({{"dimension", dimension_at(i).name},
                            {"per_unit", s.d[i][SE_CUT_IMBALANCE].per_unit}});
        j["events"] = base;
        j["derivatives"] = s.solved ? derivs : nlohmann::json(nullptr);
        j["cut_imbalance_ranking"] = rank;
        std::printf("%s%s", a ? "," : "", json_text(j).c_str());
        stop_on_output_failure();
    }
    const nlohmann::json rest = {
        {"loco", x->name},
        {"exhaust_lap", opt.exlap},
        {"units",
         {{"angle", "degree of lift-arm angle from mid gear, positive forwards"},
          {"percent", "wanted cut-off, percent of the stroke; negative: backward"},
          {"per_unit", "event unit per unit of the dimension, as the record holds it"},
          {"front_cut, back_cut, cut_imbalance", "percent of the stroke"},
          {"front_lead, back_lead, front_port, back_port, port_imbalance",
           "length unit of the loco record"},
          {"imbalance", "front minus back"}}}};
    std::printf("],%s\n", json_text(rest).c_str() + 1); // after its own "{"
}
