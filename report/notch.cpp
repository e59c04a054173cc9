// walschaerts-report notch: every valve event of both cylinder ends across the
// reverser range, on the converged solver.
#include <CLI/CLI.hpp>

#include <algorithm>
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
#include "study/notch_row.h"

// --- constants ---

constexpr int MAX_ANGLES = 1000000; // a range this long is a mistake, not a study
// The narrowest the angle column gets; run_notch widens it to the widest angle as printed, so the
// header and every row keep one width.
constexpr int ANGLE_WIDTH = 7;      // the angle column at its narrowest
// The bounds handed to distinct_decimals when it picks how many decimals the angle column prints.
constexpr int LEAST_ANGLE_DECIMALS = 2, MOST_ANGLE_DECIMALS = 9;

// Filled by the options that add_notch_command binds to its fields. With the defaults, -30 to 30
// by 1 gives 61 angles.
struct notch_options {
    loco_source loco;
    // Only used when compare_given finds one of its options; then each printed number is this
    // loco's less the first's.
    loco_source compare; // a second loco: its events less the first's
    int ro_criterion = 1;
    double from = -30, to = 30, step = 1;
    // When not empty it replaces from, to and step, and the options refuse to be given together.
    std::vector<double> angles;
    // Filled by add_study_options and passed unchanged to each notch_at call.
    double exlap = 0;
    out_format fmt = out_format::table;
};

// How the rows of one run are printed.
struct notch_print {
    out_format fmt;
    length_style lengths;
    // Zero in the brace initialiser; run_notch sets both before the header is printed.
    int angle_decimals, angle_width;
    // The second slot stays 0 without a loco to compare, and print_rows reads it only when there
    // is one.
    double pw[2];      // port width of the first and the second loco
    bool compare;      // rows are the second loco less the first
    // In JSON every row but the first is preceded by a comma; print_rows clears this after the
    // first row.
    bool first = true; // no JSON row printed yet
};

// --- internal declarations ---

static void run_notch(const notch_options& opt);
static std::vector<double> angle_list(const notch_options& opt);
static void print_head(const notch_options& opt, const notch_print& pr, const char* title,
                       const char* compared);
static void print_rows(notch_print& pr, const notch_result& res, const notch_result* other);
static std::string table_row(const notch_print& pr, double w, int end, const notch_row& row,
                             const std::string& status);
static std::string status_of(const notch_result& res, const notch_result* other);

// --- public routines ---

// Registers the notch subcommand.
void add_notch_command(CLI::App& app)
{
    // Shared, because the options keep references into it and the callback holds a copy of the
    // pointer, so the struct lives on after this function returns.
    auto opt = std::make_shared<notch_options>();
    CLI::App* sub = app.add_subcommand(
        "notch", "every valve event of both cylinder ends at each lift-arm angle, converged");
    // finite_angle rewrites the text to the number in full, so CLI11 converts exactly the value it
    // checked.
    auto* from = sub->add_option("--from", opt->from, "first lift-arm angle, degrees")
                     ->capture_default_str()
                     ->transform(finite_angle());
    auto* to = sub->add_option("--to", opt->to, "last lift-arm angle, degrees")
                   ->capture_default_str()
                   ->transform(finite_angle());
    // The step must be above 0: angle_range divides by it.
    auto* step =
        sub->add_option("--step", opt->step, "degrees between angles")
            ->capture_default_str()
            ->transform(decimal_where([](double v) { return v > 0; }, "more than 0", "DEGREES"));
    auto* angles = add_angle_list(sub, "--angles", opt->angles,
                                  "comma-separated lift-arm angles instead of a range", false);
    // A list together with any part of a range is a command-line error.
    angles->excludes(from)->excludes(to)->excludes(step);
    add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    add_compare_options(sub, opt->compare,
                        "print each number of this loco less the same of the first instead");
    add_format_options(sub, opt->fmt);
    sub->callback([opt] { run_notch(*opt); });
}

// --- internal routines ---

// Sets the gear (both gears when comparing) once, then one revolution and two
// rows per angle, printed as they come.
static void run_notch(const notch_options& opt)
{
    // angle_list can end the run with status 2 before any loco is loaded.
    const std::vector<double> angles = angle_list(opt);
    const bool compare = compare_given(opt.compare);
    std::unique_ptr<study_gear> other;
    // The loco to compare is loaded and opened first, so that afterwards the current record x
    // holds the first loco. The header, the length style and pw[0] all read x, while the second
    // loco's name and port width come from its own study.
    if (compare) {
        load_loco(opt.compare);
        other = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    }
    load_loco(opt.loco);
    auto sg = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    notch_print pr{opt.fmt, length_style_of(*x), 0, 0, {x->pw, other ? other->g.loco.pw : 0},
                   compare};
    // The angle decimals are chosen from the angles themselves, within the 2 to 9 bounds.
    pr.angle_decimals = distinct_decimals(angles, LEAST_ANGLE_DECIMALS, MOST_ANGLE_DECIMALS);
    pr.angle_width = ANGLE_WIDTH;
    for (double w : angles) {
        char buf[400];
        // snprintf returns the printed length. With 2 decimals, -30 gives "-30.00", 6 characters,
        // so the width stays 7; 1234.5678 with 4 decimals gives 9 characters and widens the column
        // to 9.
        pr.angle_width =
            std::max(pr.angle_width, std::snprintf(buf, sizeof buf, "%.*f", pr.angle_decimals, w));
    }
    // One revolution, reused by every notch_at call for both locos.
    auto rev = std::make_unique<revolution>();
    print_head(opt, pr, x->name, other ? other->g.loco.name : nullptr);
    int solved = 0;
    for (double w : angles) {
        notch_result res, res2;
        notch_at(*sg, w, opt.exlap, *rev, res);
        if (other)
            notch_at(*other, w, opt.exlap, *rev, res2);
        // Counts angles, not rows: an angle counts only when every loco studied solved it.
        solved += res.solved && (!other || res2.solved);
        // A failed angle still prints its two rows, with the reason in the status.
        print_rows(pr, res, other ? &res2 : nullptr);
        stop_on_output_failure();
    }
    // Closes the rows array and the object that print_head opened. It is printed before the
    // no-solution check, so the JSON stays whole even when the run then fails.
    if (opt.fmt == out_format::json)
        std::printf("\n]}\n");
    // No angle solved ends with status 1, not STATUS_BAD_INPUT. The printed rows are flushed
    // before the message.
    if (solved == 0) {
        flush_output();
        std::fprintf(stderr, "walschaerts-report: no lift-arm angle could be solved%s\n",
                     compare ? " for both locos" : "");
        throw CLI::RuntimeError(1);
    }
}

// The angles asked for: the list, or from..to by step without drift.
static std::vector<double> angle_list(const notch_options& opt)
{
    // The list is kept as given: in its own order, unsorted, with duplicates.
    if (!opt.angles.empty())
        return opt.angles;
    // A range that runs backwards, or holds MAX_ANGLES angles or more, ends the run with status 2;
    // from equal to to gives one angle.
    return angle_range(opt.from, opt.to, opt.step, MAX_ANGLES);
}

// The header of the chosen format.
static void print_head(const notch_options& opt, const notch_print& pr, const char* title,
                       const char* compared)
{
    switch (opt.fmt) {
    case out_format::csv:
        std::printf("%s\n", notch_csv_head().c_str());
        break;
    case out_format::json: {
        // Ordered, so that "loco" comes first and the keys print in the order they are set.
        nlohmann::ordered_json head = {{"loco", title}};
        if (compared) {
            head["compared"] = compared;
            head["rows_are"] = "each number of the compared loco less the same of the loco";
        }
        head["exhaust_lap"] = opt.exlap;
        head["units"] = {
            {"angle", "degree of lift-arm angle from mid gear, positive forwards"},
            {"lead, port, maxdie, die_slip, overtravel, exhaust_lap",
             "length unit of the loco record"},
            {"overtravel", "the valve's travel past the port's far edge: port less the port width, "
                           "0 when less"},
            {"*_deg", "degree of crank angle from the end's dead centre, in the direction of "
                      "running"},
            {"*_pct", "percent of the stroke: the piston's distance from that end"}};
        std::string text = json_text(head);
        // Drops the object's closing brace so that the rows array goes inside the same object;
        // run_notch prints "]}" after the last row.
        text.pop_back(); // the rows follow inside the same object
        std::printf("%s,\"rows\":[", text.c_str());
        break;
    }
    case out_format::table:
        if (compared)
            std::printf("%s less %s: each number of the second loco less the same of the first\n",
                        compared, title);
        // Two header lines: names, then units. Each 16-wide event heading spans a 9-wide degree
        // column, a space and a 6-wide percent column, matching table_row.
        std::printf("%*s %-5s %8s %16s %8s %16s %16s %16s %8s %8s %8s  %s\n", pr.angle_width,
                    "angle", "end", "lead", "admission", "port", "cut-off", "release",
                    "compression", "maxdie", "dieslip", "overtrav", "status");
        std::printf("%*s %-5s %8s %9s %6s %8s %9s %6s %9s %6s %9s %6s %8s %8s %8s\n",
                    pr.angle_width, "deg", "", "", "deg", "%", "", "deg", "%", "deg", "%", "deg",
                    "%", "", "", "");
        break;
    }
}

// The two rows of one angle: the loco's own numbers, or the second's less the first's.
static void print_rows(notch_print& pr, const notch_result& res, const notch_result* other)
{
    // Worked out once per angle and shared by both ends' rows.
    const std::string status = status_of(res, other);
    for (int end = 0; end < 2; end++) {
        // Each loco's row uses its own port width, pw[0] or pw[1].
        notch_row row = notch_row_of(res, end, pr.pw[0]);
        if (other)
            row = notch_row_change(row, notch_row_of(*other, end, pr.pw[1]));
        switch (pr.fmt) {
        case out_format::csv:
            std::printf("%s\n", notch_csv_row(res.w, end, row, status).c_str());
            break;
        case out_format::json:
            // The separating comma and the newline go before each row but the first, so no comma
            // trails the last row.
            std::printf("%s\n%s", pr.first ? "" : ",",
                        json_text(notch_row_json(res.w, end, row, status)).c_str());
            pr.first = false;
            break;
        case out_format::table:
            std::printf("%s\n", table_row(pr, res.w, end, row, status).c_str());
            break;
        }
    }
}

// "ok", or why an angle has no numbers (and of which loco, when comparing).
static std::string status_of(const notch_result& res, const notch_result* other)
{
    if (!other)
        return res.status;
    if (res.solved && other->solved)
        return "ok";
    std::string s;
    // When both fail the result reads "first: <why>; second: <why>"; a failure of only one names
    // just that loco.
    if (!res.solved)
        s = std::string("first: ") + res.status;
    if (!other->solved)
        s += (s.empty() ? "" : "; ") + std::string("second: ") + other->status;
    return s;
}

// One aligned row; a failed angle shows dashes and its status.
static std::string table_row(const notch_print& pr, double w, int end, const notch_row& row,
                             const std::string& status)
{
    char angle[400], name[16];
    // Right-aligned to the shared angle width, with the decimals chosen for the whole run.
    std::snprintf(angle, sizeof angle, "%*.*f", pr.angle_width, pr.angle_decimals, w);
    // Padded to 5, like the "end" heading.
    std::snprintf(name, sizeof name, "%-5s", end_name(end));
    std::string line = std::string(angle) + " " + name;
    // Columns follow the NOTCH_COLUMN table in order. The widths used here (8; 9 with 2 decimals;
    // 6 with 2 decimals) are the ones print_head uses.
    for (int c = 0; c < NOTCH_COLUMNS; c++) {
        const notch_value& v = row.at[c];
        switch (NOTCH_COLUMN[c].unit) {
        case column_unit::length:
            line += " " + table_length(pr.lengths, v.present, v.v, 8);
            break;
        case column_unit::crank_degrees:
            line += " " + table_number(v.present, v.v, 9, 2);
            break;
        case column_unit::percent_of_stroke:
            line += " " + table_number(v.present, v.v, 6, 2);
            break;
        }
    }
    // Two spaces before the status, as in the header.
    return line + "  " + status;
}
