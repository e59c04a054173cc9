// walschaerts-report cutoff: the lift-arm angle for each wanted cut-off, forward
// and backward, with the events at that angle.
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
#include "report/study_out.h"
#include "study/cutoff.h"

// --- constants ---

static const char* const CSV_HEADER =
    "percent,direction,angle,front_cut,back_cut,front_lead,back_lead,front_port,back_port,"
    "cut_imbalance,port_imbalance,status";

// This is passed to add_angle_list as the limit on how many percentages --percent may list.
constexpr int MAX_PERCENTS = 200; // every half percent of the stroke

struct cutoff_options {
    loco_source loco;
    // This is passed to open_study as given.
    int ro_criterion = 1;
    std::vector<double> percent{15, 25, 50, 75};
    double exlap = 0;
    out_format fmt = out_format::table;
};

// --- internal declarations ---

static void run_cutoff(const cutoff_options& opt);
static std::string table_row(const cut_point& p);
static std::string csv_row(const cut_point& p);
static nlohmann::json json_row(const cut_point& p);

// --- public routines ---

// Registers the cutoff subcommand.
void add_cutoff_command(CLI::App& app)
{
    // A shared_ptr keeps the options alive in the callback after registration; CLI11 fills them
    // before it runs.
    auto opt = std::make_shared<cutoff_options>();
    CLI::App* sub = app.add_subcommand(
        "cutoff", "the lift-arm angle at which the mean of the front and back cut-off equals "
                  "each wanted percentage, forward and backward");
    add_angle_list(sub, "--percent", opt->percent,
                   "comma-separated wanted cut-offs, percent of the stroke (above 0, below 100; "
                   "default 15,25,50,75)",
                   false, percent_of_stroke(), MAX_PERCENTS);
    add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    add_format_options(sub, opt->fmt);
    sub->callback([opt] { run_cutoff(*opt); });
}

// --- internal routines ---

// One search per direction, then the rows percent by percent.
static void run_cutoff(const cutoff_options& opt)
{
    load_loco(opt.loco);
    auto sg = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    auto rev = std::make_unique<revolution>();
    const int n = static_cast<int>(opt.percent.size());
    // These are sized n so that cutoff_search can fill one cut_point per wanted percentage.
    std::vector<cut_point> fwd(n), bwd(n);
    // The direction is 1 for forward and −1 for backward; both searches reuse the same revolution
    // buffer, and only their cut_points are read afterwards.
    cutoff_search(*sg, 1, opt.percent.data(), n, opt.exlap, SCAN_LIMIT, *rev, fwd.data());
    cutoff_search(*sg, -1, opt.percent.data(), n, opt.exlap, SCAN_LIMIT, *rev, bwd.data());

    nlohmann::json rows = nlohmann::json::array();
    // Headers come first; JSON prints nothing yet and collects the rows for one document at the
    // end.
    switch (opt.fmt) {
    case out_format::csv:
        std::printf("%s\n", CSV_HEADER);
        break;
    case out_format::table:
        // The widths 7, 9, 12, 9, 9, 8, 8, 8, 8, 9, 9 match those table_row writes, so the columns
        // line up.
        std::printf("%7s %-9s %12s %9s %9s %8s %8s %8s %8s %9s %9s  %s\n", "percent", "direction",
                    "angle", "front", "back", "front", "back", "front", "back", "cut", "port",
                    "status");
        std::printf("%7s %-9s %12s %9s %9s %8s %8s %8s %8s %9s %9s\n", "%", "", "deg", "cut %",
                    "cut %", "lead", "lead", "port", "port", "imbal.", "imbal.");
        break;
    case out_format::json:
        break;
    }
    // The rows interleave by percentage: 15 forward, 15 backward, 25 forward, and so on.
    for (int i = 0; i < n; i++)
        for (const cut_point* p : {&fwd[i], &bwd[i]})
            switch (opt.fmt) {
            case out_format::csv:
                std::printf("%s\n", csv_row(*p).c_str());
                break;
            case out_format::table:
                std::printf("%s\n", table_row(*p).c_str());
                break;
            case out_format::json:
                rows.push_back(json_row(*p));
                break;
            }
    if (opt.fmt == out_format::json) {
        nlohmann::json doc = {
            {"loco", x->name},
            {"exhaust_lap", opt.exlap},
            {"units",
             {{"percent, front_cut, back_cut, cut_imbalance",
               "percent of the stroke: the piston's distance from that end at cut-off"},
              {"angle", "degree of lift-arm angle from mid gear, positive forwards"},
              {"front_lead, back_lead, front_port, back_port, port_imbalance, exhaust_lap",
               "length unit of the loco record"},
              {"imbalance", "front minus back"}}},
            {"rows", rows}};
        std::printf("%s\n", json_text(doc).c_str());
    }
}

// One aligned row; a percentage without an angle shows dashes and why.
static std::string table_row(const cut_point& p)
{
    // When v.ok is false, every value field is written as not present.
    const cut_values v = cut_values_of(p);
    char head[64];
    std::snprintf(head, sizeof head, "%7.2f %-9s", p.percent, direction_name(p.dir));
    std::string row = head;
    row += " " + table_number(v.ok, v.angle, 12, 6);
    for (int k = 0; k < 2; k++)
        row += " " + table_number(v.ok, v.cut[k], 9, 4);
    for (int k = 0; k < 2; k++)
        row += " " + table_length(length_style_of(*x), v.ok, v.lead[k], 8);
    for (int k = 0; k < 2; k++)
        row += " " + table_length(length_style_of(*x), v.ok, v.port[k], 8);
    row += " " + table_number(v.ok, v.cut_imbalance, 9, 4);
    row += " " + table_length(length_style_of(*x), v.ok, v.port_imbalance, 9);
    // The status text goes last, since its length varies.
    return row + "  " + p.text;
}

// One CSV record in the header's order.
static std::string csv_row(const cut_point& p)
{
    const cut_values v = cut_values_of(p);
    // The wanted percentage is always present, even when no angle was found.
    std::string row = csv_number(true, p.percent) + "," + direction_name(p.dir);
    row += "," + csv_number(v.ok, v.angle);
    for (int k = 0; k < 2; k++)
        row += "," + csv_number(v.ok, v.cut[k]);
    for (int k = 0; k < 2; k++)
        row += "," + csv_number(v.ok, v.lead[k]);
    for (int k = 0; k < 2; k++)
        row += "," + csv_number(v.ok, v.port[k]);
    row += "," + csv_number(v.ok, v.cut_imbalance);
    row += "," + csv_number(v.ok, v.port_imbalance);
    return row + "," + csv_text(p.text);
}

// One row as a JSON object with the CSV's names.
static nlohmann::json json_row(const cut_point& p)
{
    // cut_json gives the shared fields; the imbalances and the status are added under the CSV
    // header's names.
    nlohmann::json j = cut_json(p);
    const cut_values v = cut_values_of(p);
    j["cut_imbalance"] = json_number(v.ok, v.cut_imbalance);
    j["port_imbalance"] = json_number(v.ok, v.port_imbalance);
    j["status"] = p.text;
    return j;
}
