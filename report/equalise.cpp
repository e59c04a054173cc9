// walschaerts-report equalise: chosen dimensions adjusted within bounds so
// that both cylinder ends cut off and lead alike over the working range.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/datafile_store.h"
#include "model/loco.h"
#include "model/record.h"
#include "report/commands.h"
#include "report/format.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"
#include "report/study_out.h"
#include "study/equalise.h"
#include "study/equalise_request.h"

// --- constants ---

static constexpr int PROGRESS_EVERY = 25; // evaluations between plain progress lines

// The same wording serves as the subcommand's help text and as the heading of the table, so what
// the help promises and what the table reports cannot drift apart.
static const char* const OBJECTIVE_TEXT =
    "the sum, over the target cut-offs forward and backward, of the squared cut-off imbalance "
    "(front - back, percentage points) plus --lead-weight times the squared lead imbalance "
    "(front - back, length unit), plus --lead-spread-weight times the squared spread of lead "
    "(largest less smallest, both ends, every target; per mille of the stroke), each target at the "
    "lift-arm angle where "
    "the mean cut-off equals it";
// The study's values with their defaults (study/equalise_request.h), and the report's own.
struct equalise_options {
    // Filled by add_study_options and read by load_loco; its valve_offset is copied into the
    // study's adjust settings, because the request itself does not carry it.
    loco_source loco;
    // Filled directly by the options below; run_equalise turns it into eq_options through
    // eq_request_options, which may refuse it with a reason.
    eq_request rq;
    bool json = false;
    // An empty save_title keeps the name the study gave the new record; with --save the title is
    // required, since each of the two options needs the other.
    std::string save, save_title;
    bool replace = false;
    // Set in the callback from the option's count, not from save being non-empty, so an empty file
    // name that was given still counts as given.
    bool save_given = false;
};

// Progress on standard error: one line rewritten on a terminal, plain lines otherwise.
struct progress_line {
    // Decided once per run by isatty on standard error: true rewrites one line with a carriage
    // return, false prints a whole line every PROGRESS_EVERY evaluations.
    bool tty;
    // Becomes true at the first line printed; run_equalise uses it, together with tty, to end an
    // unfinished terminal line before its own messages.
    bool shown;
};

// --- internal declarations ---

static void run_equalise(const equalise_options& opt);
// Never returns: it throws CLI::RuntimeError, so callers need no else branch after it.
static void bad_input(const std::string& what);
static void progress(void* ctx, int evals, double f, double best);
static locodata titled(const locodata& rec, const equalise_options& opt);
static void check_save(const equalise_options& opt, long* same_title);
static void save_record(const equalise_options& opt, const locodata& rec, long same_title);
static const char* bound_name(int at);
static bool lead_range(const std::vector<cut_point>& rows, double* lo, double* hi);
static void print_table(const eq_result& r, const eq_options& eo, const locodata& rec);
static nlohmann::json json_doc(const eq_result& r, const eq_options& eo, const locodata& rec);

// --- public routines ---

// Registers the equalise subcommand.
void add_equalise_command(CLI::App& app)
{
    // The options live in a shared_ptr because CLI11 writes into their fields during parsing, long
    // after this function has returned; the callback keeps them alive by capturing the pointer by
    // value.
    auto opt = std::make_shared<equalise_options>();
    CLI::App* sub = app.add_subcommand(
        "equalise", std::string("adjust chosen dimensions within bounds to minimise the "
                                "front/back imbalance; objective: ") +
                        OBJECTIVE_TEXT);
    eq_request& rq = opt->rq;
    add_word_list(sub, "--vary", rq.vary,
                  "comma-separated dimensions to adjust (record names; default es,cs,d1c,tm)",
                  DIMENSIONS);
    add_word_list(sub, "--bounds", rq.bounds,
                  "NAME=LOW:HIGH, comma-separated; default ±5 % of each value", DIMENSIONS);
    add_angle_list(sub, "--targets", rq.targets,
                   "comma-separated target cut-offs, percent of the stroke, used forward and "
                   "backward (default 15,25,40,60,75)",
                   false, percent_of_stroke(), EQ_TARGETS_MOST);
    // decimal_where refuses negative weights at parse time, so 0 turns the lead term off and
    // nothing below 0 reaches the study.
    sub->add_option("--lead-weight", rq.lead_weight,
                    "weight of the squared lead imbalance (percentage points per length unit, "
                    "squared)")
        ->capture_default_str()
        ->transform(decimal_where([](double v) { return v >= 0; }, "0 or more"));
    sub->add_option("--lead-spread-weight", rq.lead_spread_weight,
                    "weight of the squared spread of lead over the targets, both ends "
                    "(percentage points per per mille of the stroke, squared; 0: lead may "
                    "drift)")
        ->capture_default_str()
        ->transform(decimal_where([](double v) { return v >= 0; }, "0 or more"));
    // The flag's option pointer is kept so that --lead-tolerance can be made to need it.
    auto* hold = sub->add_flag("--hold-lead", rq.hold_lead,
                               "keep the lead of each end at each target within "
                               "--lead-tolerance of the start's (a constraint)");
    // needs(hold) makes CLI11 refuse --lead-tolerance given without --hold-lead; no default is
    // captured here, since the help text derives the default from the stroke.
    sub->add_option("--lead-tolerance", rq.lead_tolerance,
                    "with --hold-lead: how far a lead may move (length; default 0.1 % of the "
                    "stroke 2 ab)")
        ->transform(decimal_where([](double v) { return v >= 0; }, "0 or more"))
        ->needs(hold);
    // The bound is strictly positive, unlike the weights: 0 is refused.
    sub->add_option("--max-arm", rq.max_arm,
                    "the lift-arm angles of the targets stay within ± this (degrees)")
        ->transform(decimal_where([](double v) { return v > 0; }, "more than 0"));
    sub->add_option("--max-evals", rq.max_evals, "objective evaluations at most")
        ->capture_default_str()
        ->transform(whole_number(EQ_EVALS_LEAST, EQ_EVALS_MOST));
    sub->add_flag("--json", opt->json, "one JSON object instead of the tables");
    // Empty names are given names: refused, never taken as "no save".
    auto* save = sub->add_option("--save", opt->save,
                                 "append the new record to this data file in the current "
                                 "directory (as the editor saves); checked before the run")
                     ->check(file_name());
    // A CLI11 Validator returns an empty string for a valid value and the message otherwise. Only
    // emptiness is tested here; length and word form are checked in check_save, against the record
    // format itself.
    auto* title = sub->add_option("--save-title", opt->save_title,
                                  "with --save: title of the saved record, one word of at most "
                                  "19 characters that the file does not hold yet")
                      ->check(CLI::Validator(
                          [](std::string& t) {
                              return t.empty() ? std::string("must be a title") : std::string();
                          },
                          "TITLE"));
    auto* replace = sub->add_flag("--replace", opt->replace,
                                  "with --save: a record of the file with the same title is "
                                  "replaced (the file rewritten atomically)");
    // These three needs links tie --save and --save-title together in both directions and allow
    // --replace only with --save.
    save->needs(title);
    title->needs(save);
    replace->needs(save);
    add_study_options(sub, opt->loco, rq.criterion, rq.exlap);
    // The save option pointer is captured so its count can be read once parsing has finished.
    sub->callback([opt, save] {
        opt->save_given = save->count() > 0;
        run_equalise(*opt);
    });
}

// --- internal routines ---

// Checks (the save's target first), the run with its progress, the output, then the save.
static void run_equalise(const equalise_options& opt)
{
    // The loco is loaded before the save check and the option conversion, because both of them
    // read it.
    load_loco(opt.loco);
    // Stays 0 unless check_save finds a record already titled alike; it then holds that record's
    // 1-based number for save_record.
    long same_title = 0;
    // The save target is checked before the optimisation, so a save that cannot succeed ends the
    // run before any evaluations are spent.
    if (opt.save_given)
        check_save(opt, &same_title);
    eq_options eo;
    std::string why;
    // The request and the loaded design together become the study's options; a refusal carries its
    // reason in why and ends with status 2.
    if (!eq_request_options(opt.rq, *x, &eo, &why))
        bad_input(why);
    eo.adjust.valve_offset = opt.loco.valve_offset;
    // The progress state lives on this stack frame; eo.progress_ctx points at it and is only used
    // during the equalise call below.
    progress_line line{isatty(fileno(stderr)) != 0, false};
    eo.progress = progress;
    eo.progress_ctx = &line;

    auto r = std::make_unique<eq_result>();
    equalise(*x, eo, *r);
    // A terminal progress line has no newline of its own, so one is written here to give the
    // results or messages that follow a line of their own.
    if (line.shown && line.tty)
        std::fprintf(stderr, "\n");
    // An infeasible start ends with status 1, not the bad-input status: nothing is printed to
    // standard output and nothing is saved.
    if (!r->feasible) {
        std::fprintf(stderr, "walschaerts-report: the starting design is infeasible: %s\n", r->why);
        throw CLI::RuntimeError(1);
    }
    // The printed record and the saved record are this one copy, so the output shows exactly what
    // goes into the file.
    const locodata rec = titled(r->after, opt);
    if (opt.json)
        std::printf("%s\n", json_text(json_doc(*r, eo, rec)).c_str());
    else
        print_table(*r, eo, rec);
    // Output is flushed before the save, so a save that fails with status 1 still leaves the
    // results already written.
    flush_output();
    if (opt.save_given)
        save_record(opt, rec, same_title);
}

// A save that cannot succeed is found out before the run: a name or title the
// file cannot take (status 2), a place that cannot be written (status 1, as
// the save itself would end). *same_title: the number of the first record
// titled alike, 0 when none.
static void check_save(const equalise_options& opt, long* same_title)
{
    // datafile_path builds the full path from the bare name, so any '/' is refused with status 2.
    if (opt.save.find('/') != std::string::npos)
        bad_input("--save names a file in the current directory, without a '/'");
    // The title must read back from the file as the one word it is.
    locodata probe{};
    // probe starts zeroed; snprintf copies at most NAME_LEN-1 characters and always terminates the
    // name.
    std::snprintf(probe.name, NAME_LEN, "%s", opt.save_title.c_str());
    const std::string text = format_record(probe);
    std::size_t pos = 0;
    // The title is formatted as a record and read back: a title longer than NAME_LEN-1, which
    // snprintf would have cut short, or one that read_record does not return unchanged, fails the
    // comparison and is refused with status 2.
    if (opt.save_title.empty() || opt.save_title.size() > NAME_LEN - 1 ||
        read_record(text, pos, probe) != record_status::ok || opt.save_title != probe.name ||
        title_fault(probe.name))
        bad_input("--save-title takes one word of 1 to 19 characters");
    const std::string path = datafile_path(opt.save.c_str());
    // false asks whether an append is possible; a replace is checked separately below, once a
    // matching record is known to exist.
    store_status can = datafile_check_save(opt.save.c_str(), false);
    *same_title = 0;
    // A file that does not exist yet is not read, so no record can share the title and same_title
    // stays 0.
    if (can.ok() && access(path.c_str(), F_OK) == 0) {
        long number = 0;
        // number counts records from 1. Returning false stops the reading at the first match, so
        // for a file whose third and fifth records carry the title, same_title is 3.
        can = datafile_read(path, [&](const locodata& r) {
            number++;
            if (opt.save_title == r.name) {
                *same_title = number;
                return false;
            }
            return true;
        });
    }
    // Only a replace that has a record to replace needs the check for an atomic rewrite (true).
    if (can.ok() && *same_title > 0 && opt.replace)
        can = datafile_check_save(opt.save.c_str(), true);
    // Any store failure, from either check or from the reading, ends the run with status 1, the
    // same status the save itself would end with.
    if (!can.ok()) {
        std::fprintf(stderr, "walschaerts-report: not saved to %s: %s\n", opt.save.c_str(),
                     can.why.c_str());
        throw CLI::RuntimeError(1);
    }
    // A duplicate title without --replace is a command-line matter, status 2, and the message
    // names the record number it found.
    if (*same_title > 0 && !opt.replace)
        bad_input(opt.save + " already holds a record titled " + opt.save_title + " (record " +
                  std::to_string(*same_title) +
                  "); choose another --save-title, or give --replace to replace it");
}

// Appends the record, or with --replace puts it in the place of the first
// record of its title by an atomic rewrite.
static void save_record(const equalise_options& opt, const locodata& rec, long same_title)
{
    const std::string path = datafile_path(opt.save.c_str());
    store_status saved;
    // Receives the reported record number: computed here for a replace, filled by append_record
    // for an append.
    save_place at;
    bool replaced = false;
    // A replace is only attempted when check_save found a match. If no record with the title is
    // found now, replaced stays false and the record is appended instead.
    if (opt.replace && same_title > 0) {
        // The readable records as they are now; the rewrite refuses if they
        // change before it holds the lock.
        std::vector<locodata> offered, kept;
        // number counts from 0 as records are read; at.number adds 1 so that it matches the
        // 1-based count of check_save.
        long number = 0;
        saved = datafile_read(path, [&](const locodata& r) {
            // offered is the file as read now, and kept is the same list with one record swapped;
            // delete_records compares offered with the file to detect a change.
            offered.push_back(r);
            kept.push_back(r);
            // The !replaced test swaps only the first record with the title; any later duplicates
            // are kept as they are.
            if (!replaced && opt.save_title == r.name) {
                kept.back() = rec;
                replaced = true;
                at.number = number + 1;
            }
            number++;
            return true;
        });
        if (saved.ok() && replaced)
            saved = delete_records(path, offered, kept);
    }
    // Appends both when --replace was not asked for and when no record to replace was found.
    if (saved.ok() && !replaced)
        saved = append_record(opt.save.c_str(), rec, &at);
    if (!saved.ok()) {
        std::fprintf(stderr, "walschaerts-report: not saved to %s: %s\n", opt.save.c_str(),
                     saved.why.c_str());
        throw CLI::RuntimeError(1);
    }
    // Reports to standard error, so standard output holds only the results. The warning about nine
    // records appears from record 10 on.
    std::fprintf(stderr, "%s %s to %s, record %ld%s%s\n", replaced ? "replaced" : "saved as",
                 rec.name, opt.save.c_str(), at.number,
                 at.ahead_of_unread ? ", ahead of a part that cannot be read" : "",
                 at.number > 9 ? "; walschaerts offers only the first nine records" : "");
}

// A command line that cannot be used: the reason, status 2.
static void bad_input(const std::string& what)
{
    std::fprintf(stderr, "walschaerts-report: %s\n", what.c_str());
    // STATUS_BAD_INPUT is the status 2 that the other comments refer to.
    throw CLI::RuntimeError(STATUS_BAD_INPUT);
}

// The evaluation count, its objective and the best so far.
static void progress(void* ctx, int evals, double f, double best)
{
    // ctx is always the progress_line that run_equalise passes through eo.progress_ctx.
    progress_line& p = *static_cast<progress_line*>(ctx);
    // On a terminal every evaluation rewrites the same line; the fixed-width fields %5d and
    // %-14.8g overwrite longer leftovers. Otherwise only evaluations 25, 50, 75 and so on print,
    // and the rest return without flushing or setting shown.
    if (p.tty)
        std::fprintf(stderr, "\requalise: evaluation %5d  objective %-14.8g best %-14.8g", evals, f,
                     best);
    else if (evals % PROGRESS_EVERY == 0)
        std::fprintf(stderr, "equalise: evaluation %d, objective %.8g, best %.8g\n", evals, f,
                     best);
    else
        return;
    // Standard error is flushed so that the rewritten line, which has no newline, appears at once.
    std::fflush(stderr);
    p.shown = true;
}

// The record under the --save-title when one is given.
static locodata titled(const locodata& rec, const equalise_options& opt)
{
    // A copy is made so the study's result stays unchanged; snprintf cuts the title to NAME_LEN-1
    // characters and terminates it.
    locodata out = rec;
    if (!opt.save_title.empty())
        std::snprintf(out.name, NAME_LEN, "%s", opt.save_title.c_str());
    return out;
}

// Before/after rows, the objective, the changed dimensions and the new record.
static void print_table(const eq_result& r, const eq_options& eo, const locodata& rec)
{
    std::printf("%s: objective = %s\n\n", r.before.name, OBJECTIVE_TEXT);
    std::printf("%7s %-9s %-6s %11s %9s %9s %8s %8s %8s %8s\n", "target", "direction", "design",
                "angle", "front", "back", "front", "back", "front", "back");
    std::printf("%7s %-9s %-6s %11s %9s %9s %8s %8s %8s %8s\n", "%", "", "", "deg", "cut %",
                "cut %", "lead", "lead", "port", "port");
    // Each target prints two rows, before and then after, both taken from index i of the two row
    // lists.
    for (std::size_t i = 0; i < r.rows_before.size(); i++)
        for (int after = 0; after < 2; after++) {
            const cut_point& p = after ? r.rows_after[i] : r.rows_before[i];
            // When v.ok is false, table_number and table_length print their own form for a missing
            // value in place of the numbers.
            const cut_values v = cut_values_of(p);
            // Every length is styled after the starting record, so the before and after rows share
            // the same form.
            std::printf("%7.2f %-9s %-6s %s %s %s %s %s %s %s\n", p.percent, direction_name(p.dir),
                        after ? "after" : "before", table_number(v.ok, v.angle, 11, 5).c_str(),
                        table_number(v.ok, v.cut[0], 9, 4).c_str(),
                        table_number(v.ok, v.cut[1], 9, 4).c_str(),
                        table_length(length_style_of(r.before), v.ok, v.lead[0], 8).c_str(),
                        table_length(length_style_of(r.before), v.ok, v.lead[1], 8).c_str(),
                        table_length(length_style_of(r.before), v.ok, v.port[0], 8).c_str(),
                        table_length(length_style_of(r.before), v.ok, v.port[1], 8).c_str());
        }
    // Both labels are seven characters wide, so the two lines align, and the leading newline of
    // "before:" sets them off from the table; a list with a point lacking lead prints no line.
    for (int after = 0; after < 2; after++) {
        double lo, hi;
        if (lead_range(after ? r.rows_after : r.rows_before, &lo, &hi))
            std::printf("%s lead over the targets, both ends: %s to %s\n",
                        after ? "after: " : "\nbefore:", table_number(true, lo, 0, 3).c_str(),
                        table_number(true, hi, 0, 3).c_str());
    }
    if (eo.hold_lead)
        std::printf("lead held at every target within %s of the start's\n",
                    table_number(true, eo.lead_tolerance, 0, 4).c_str());
    std::printf("\nobjective before %.8g, after %.8g (%d evaluations, %d infeasible)\n\n",
                r.f_before, r.f_after, r.evals, r.infeasible);
    std::printf("%-9s %14s %14s %14s %14s  %s\n", "varied", "old", "new", "lower", "upper",
                "ended");
    // Counts exact changes of value: a dimension the search moved and then returned to its start
    // does not count.
    int changed = 0;
    for (std::size_t k = 0; k < eo.vary.size(); k++) {
        // A pointer to a member of locodata lets one descriptor read the same dimension from both
        // the before and the after record.
        const double locodata::*m = dimension_at(eo.vary[k]).member;
        changed += r.after.*m != r.before.*m;
        // An unchanged dimension gets the prefix "unchanged, " before its bound state, e.g.
        // "unchanged, at the lower bound".
        std::printf("%-9s %14.6f %14.6f %14.6f %14.6f  %s%s\n", dimension_at(eo.vary[k]).name,
                    r.before.*m, r.after.*m, eo.lower[k], eo.upper[k],
                    r.after.*m == r.before.*m ? "unchanged, " : "", bound_name(r.at_bound[k]));
    }
    if (changed == 0)
        std::printf("no dimension changed: the start is the best design found\n");
    std::printf("\nnew record (data-file form):\n%s", format_record(rec).c_str());
}

// Where a varied dimension ended.
static const char* bound_name(int at)
{
    // Only the sign of at matters: for example -1 gives "at the lower bound", 2 gives "at the
    // upper bound" and 0 gives "within the bounds".
    return at < 0 ? "at the lower bound" : at > 0 ? "at the upper bound" : "within the bounds";
}

// The smallest and largest lead of both ends over the target points; false
// when a point has none.
static bool lead_range(const std::vector<cut_point>& rows, double* lo, double* hi)
{
    *lo = INFINITY;
    *hi = -INFINITY;
    for (const cut_point& p : rows) {
        const cut_values v = cut_values_of(p);
        // A single point without values makes the whole range unavailable, rather than a range
        // taken over only the points that have values.
        if (!v.ok)
            return false;
        // Index 0 and index 1 are the two ends, front and back, as in the table's lead columns.
        for (int k = 0; k < 2; k++) {
            *lo = std::fmin(*lo, v.lead[k]);
            *hi = std::fmax(*hi, v.lead[k]);
        }
    }
    // An empty list returns false, so the infinite starting values are never shown.
    return !rows.empty();
}

// The same as one object.
static nlohmann::json json_doc(const eq_result& r, const eq_options& eo, const locodata& rec)
{
    // changed starts as an object, so when nothing changed it is written as {} rather than null;
    // record becomes an object at its first key.
    nlohmann::json changed = nlohmann::json::object(), record, before = nlohmann::json::array(),
                   after = nlohmann::json::array(), bounds = nlohmann::json::object();
    for (std::size_t k = 0; k < eo.vary.size(); k++) {
        const double locodata::*m = dimension_at(eo.vary[k]).member;
        // Every varied dimension is listed under bounds, but only those whose value differs from
        // the start also appear under changed.
        bounds[dimension_at(eo.vary[k]).name] = {{"lower", eo.lower[k]},
                                                 {"upper", eo.upper[k]},
                                                 {"ended", r.at_bound[k] < 0   ? "lower"
                                                           : r.at_bound[k] > 0 ? "upper"
                                                                               : "within"}};
        if (r.after.*m != r.before.*m)
            changed[dimension_at(eo.vary[k]).name] = {{"old", r.before.*m},
                                                      {"new", r.after.*m},
                                                      {"lower", eo.lower[k]},
                                                      {"upper", eo.upper[k]}};
    }
    // strnlen bounds the title by the name buffer, so a name that fills it without a terminator is
    // still read only within it.
    record["title"] = std::string(rec.name, strnlen(rec.name, NAME_LEN - 1));
    record["piston"] = rec.piston;
    // The record lists every dimension, not only the varied ones, so it can be read back as the
    // complete new design.
    for (int i = 0; i < DIMENSIONS; i++)
        record[dimension_at(i).name] = rec.*dimension_at(i).member;
    for (const cut_point& p : r.rows_before)
        before.push_back(cut_json(p));
    for (const cut_point& p : r.rows_after)
        after.push_back(cut_json(p));
    nlohmann::json lead = nlohmann::json::object();
    for (int k = 0; k < 2; k++) {
        double lo, hi;
        const bool has = lead_range(k ? r.rows_after : r.rows_before, &lo, &hi);
        // json_number writes null for both values when lead_range found no range.
        lead[k ? "after" : "before"] = {{"smallest", json_number(has, lo)},
                                        {"largest", json_number(has, hi)}};
    }
    // lead_tolerance is null unless --hold-lead was given, because the tolerance only acts as a
    // constraint.
    return {{"loco", std::string(r.before.name, strnlen(r.before.name, NAME_LEN - 1))},
            {"exhaust_lap", eo.exlap},
            {"units",
             {{"percent, front_cut, back_cut, targets", "percent of the stroke"},
              {"angle", "degree of lift-arm angle from mid gear, positive forwards"},
              {"front_lead, back_lead, front_port, back_port, lead_tolerance, exhaust_lap",
               "length unit of the loco record"},
              {"bounds, changed, record", "the record's own unit of each dimension"},
              {"objective", "percentage points squared"}}},
            {"targets", eo.targets},
            {"bounds", bounds},
            {"lead_weight", eo.lead_weight},
            {"lead_spread_weight", eo.lead_spread_weight},
            {"hold_lead", eo.hold_lead},
            {"lead_tolerance", json_number(eo.hold_lead, eo.lead_tolerance)},
            {"lead_over_targets", lead},
            {"objective_before", r.f_before},
            {"objective_after", r.f_after},
            {"evaluations", r.evals},
            {"infeasible_evaluations", r.infeasible},
            {"changed", changed},
            {"record", record},
            {"before", before},
            {"after", after}};
}
