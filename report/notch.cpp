// walschaerts-report notch: every valve event of both cylinder ends across the
// reverser range, on the converged solver.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "report/commands.h"
#include "report/format.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"
#include "report/study_out.h"
#include "study/notch.h"

// --- constants ---

constexpr int MAX_ANGLES = 1000000; // a range this long is a mistake, not a study
static const char* const CSV_HEADER =
    "angle,end,lead,admission_deg,admission_pct,port,cutoff_deg,cutoff_pct,release_deg,"
    "release_pct,compression_deg,compression_pct,maxdie,die_slip,status";
static const char* const END_NAME[2] = {"front", "back"};

struct notch_options {
    loco_source loco;
    int ro_criterion = 1;
    double from = -30, to = 30, step = 1;
    std::vector<double> angles;
    double exlap = 0;
    out_format fmt = out_format::table;
};

// --- internal declarations ---

static void run_notch(const notch_options& opt);
static std::vector<double> angle_list(const notch_options& opt);
static void print_head(const notch_options& opt, const char* title);
static void print_rows(const notch_options& opt, const notch_result& res, bool& first);
static std::string table_row(const notch_result& res, int end);
static std::string csv_row(const notch_result& res, int end);
static nlohmann::ordered_json json_row(const notch_result& res, int end);

// --- public routines ---

// Registers the notch subcommand.
void add_notch_command(CLI::App& app)
{
    auto opt = std::make_shared<notch_options>();
    CLI::App* sub = app.add_subcommand(
        "notch", "every valve event of both cylinder ends at each lift-arm angle, converged");
    auto* from = sub->add_option("--from", opt->from, "first lift-arm angle, degrees")
                     ->capture_default_str()
                     ->transform(finite_angle());
    auto* to = sub->add_option("--to", opt->to, "last lift-arm angle, degrees")
                   ->capture_default_str()
                   ->transform(finite_angle());
    auto* step = sub->add_option("--step", opt->step, "degrees between angles")
                     ->capture_default_str()
                     ->transform(decimal_where([](double v) { return v > 0; }, "more than 0"));
    auto* angles = add_angle_list(sub, "--angles", opt->angles,
                                  "comma-separated lift-arm angles instead of a range", false);
    angles->excludes(from)->excludes(to)->excludes(step);
    add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    add_format_options(sub, opt->fmt);
    sub->callback([opt] { run_notch(*opt); });
}

// --- internal routines ---

// Sets the gear once, then one revolution and two rows per angle, printed as they come.
static void run_notch(const notch_options& opt)
{
    const std::vector<double> angles = angle_list(opt);
    load_loco(opt.loco);
    auto sg = open_study(opt.ro_criterion);
    auto rev = std::make_unique<revolution>();
    print_head(opt, x->name);
    int solved = 0;
    bool first = true;
    for (double w : angles) {
        notch_result res;
        notch_at(*sg, w, opt.exlap, *rev, res);
        solved += res.solved;
        print_rows(opt, res, first);
        stop_on_output_failure();
    }
    if (opt.fmt == out_format::json)
        std::printf("\n]}\n");
    if (solved == 0) {
        flush_output();
        std::fprintf(stderr, "walschaerts-report: no lift-arm angle could be solved\n");
        throw CLI::RuntimeError(1);
    }
}

// The angles asked for: the list, or from..to by step without drift.
static std::vector<double> angle_list(const notch_options& opt)
{
    if (!opt.angles.empty())
        return opt.angles;
    return angle_range(opt.from, opt.to, opt.step, MAX_ANGLES);
}

// The header of the chosen format.
static void print_head(const notch_options& opt, const char* title)
{
    switch (opt.fmt) {
    case out_format::csv:
        std::printf("%s\n", CSV_HEADER);
        break;
    case out_format::json: {
        nlohmann::ordered_json head = {
            {"loco", title},
            {"exhaust_lap", opt.exlap},
            {"units",
             {{"angle", "degree of lift-arm angle from mid gear, positive forwards"},
              {"lead, port, maxdie, die_slip, exhaust_lap", "length unit of the loco record"},
              {"*_deg", "degree of crank angle from the end's dead centre, in the direction of "
                        "running"},
              {"*_pct", "percent of the stroke: the piston's distance from that end"}}}};
        std::string text = json_text(head);
        text.pop_back(); // the rows follow inside the same object
        std::printf("%s,\"rows\":[", text.c_str());
        break;
    }
    case out_format::table:
        std::printf("%7s %-5s %8s %16s %8s %16s %16s %16s %8s %8s  %s\n", "angle", "end", "lead",
                    "admission", "port", "cut-off", "release", "compression", "maxdie", "dieslip",
                    "status");
        std::printf("%7s %-5s %8s %9s %6s %8s %9s %6s %9s %6s %9s %6s %8s %8s\n", "deg", "", "",
                    "deg", "%", "", "deg", "%", "deg", "%", "deg", "%", "", "");
        break;
    }
}

// The two rows of one angle.
static void print_rows(const notch_options& opt, const notch_result& res, bool& first)
{
    for (int end = 0; end < 2; end++)
        switch (opt.fmt) {
        case out_format::csv:
            std::printf("%s\n", csv_row(res, end).c_str());
            break;
        case out_format::json:
            std::printf("%s\n%s", first ? "" : ",", json_text(json_row(res, end)).c_str());
            first = false;
            break;
        case out_format::table:
            std::printf("%s\n", table_row(res, end).c_str());
            break;
        }
}

// One aligned row; a failed angle shows dashes and its status.
static std::string table_row(const notch_result& res, int end)
{
    const bool ok = res.solved;
    const end_events& e = res.end[end];
    char angle[64], name[16];
    std::snprintf(angle, sizeof angle, "%7.2f", res.w);
    std::snprintf(name, sizeof name, "%-5s", END_NAME[end]);
    std::string row = std::string(angle) + " " + name;
    row += " " + table_number(ok, e.lead, 8, 3);
    row += " " + table_number(ok && e.admission.found, e.admission.deg, 9, 2);
    row += " " + table_number(ok && e.admission.found, e.admission.pct, 6, 2);
    row += " " + table_number(ok, e.port, 8, 3);
    for (const valve_event* ev : {&e.cutoff, &e.release, &e.compression}) {
        row += " " + table_number(ok && ev->found, ev->deg, 9, 2);
        row += " " + table_number(ok && ev->found, ev->pct, 6, 2);
    }
    row += " " + table_number(ok, res.maxdie, 8, 3);
    row += " " + table_number(ok, res.die_slip, 8, 3);
    return row + "  " + res.status;
}

// One CSV record in the header's order.
static std::string csv_row(const notch_result& res, int end)
{
    const bool ok = res.solved;
    const end_events& e = res.end[end];
    std::string row = csv_number(true, res.w) + "," + END_NAME[end];
    row += "," + csv_number(ok, e.lead);
    row += "," + csv_number(ok && e.admission.found, e.admission.deg);
    row += "," + csv_number(ok && e.admission.found, e.admission.pct);
    row += "," + csv_number(ok, e.port);
    for (const valve_event* ev : {&e.cutoff, &e.release, &e.compression}) {
        row += "," + csv_number(ok && ev->found, ev->deg);
        row += "," + csv_number(ok && ev->found, ev->pct);
    }
    row += "," + csv_number(ok, res.maxdie);
    row += "," + csv_number(ok, res.die_slip);
    return row + "," + csv_text(res.status);
}

// One row as a JSON object with the CSV's names.
static nlohmann::ordered_json json_row(const notch_result& res, int end)
{
    const bool ok = res.solved;
    const end_events& e = res.end[end];
    nlohmann::ordered_json j;
    j["angle"] = res.w;
    j["end"] = END_NAME[end];
    j["lead"] = json_number(ok, e.lead);
    j["admission_deg"] = json_number(ok && e.admission.found, e.admission.deg);
    j["admission_pct"] = json_number(ok && e.admission.found, e.admission.pct);
    j["port"] = json_number(ok, e.port);
    const char* names[3] = {"cutoff", "release", "compression"};
    const valve_event* evs[3] = {&e.cutoff, &e.release, &e.compression};
    for (int k = 0; k < 3; k++) {
        j[std::string(names[k]) + "_deg"] = json_number(ok && evs[k]->found, evs[k]->deg);
        j[std::string(names[k]) + "_pct"] = json_number(ok && evs[k]->found, evs[k]->pct);
    }
    j["maxdie"] = json_number(ok, res.maxdie);
    j["die_slip"] = json_number(ok, res.die_slip);
    j["status"] = res.status;
    return j;
}
