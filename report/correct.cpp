// walschaerts-report correct: the changes that bring the engine as built (as
// fit finds it) to the design's events or to equal events, in a builder's words.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "model/loco.h"
#include "report/commands.h"
#include "report/fit_out.h"
#include "report/format.h"
#include "report/option_checks.h"
#include "study/notch_row.h"

// --- constants ---

// The events the table shows before and after, as notch names its columns.
static const int SHOWN[] = {NC_LEAD, NC_PORT, NC_CUTOFF_PCT, NC_RELEASE_PCT, NC_COMPRESSION_PCT};

// These hold the values that CLI11 fills from the command line.
struct correct_options {
    fit_options fit;
    std::vector<std::string> change{"valve_offset", "ro"}; // --adjust
    std::vector<std::string> also;                         // --fit: fitted but not changed
    // The value is "design" or "equal", enforced by IsMember in add_correct_command.
    std::string to = "design";
};

// --- internal declarations ---

static void run_correct(const correct_options& opt);
static void print_table(const fit_run& run, const correct_result& c, const correct_options& opt);
static void print_json(const fit_run& run, const correct_result& c, const correct_options& opt);
static nlohmann::ordered_json events_json(const fit_run& run, const std::vector<notch_result>& rows,
                                          double pw);

// --- public routines ---

// Registers the correct subcommand.
void add_correct_command(CLI::App& app)
{
    // A shared_ptr keeps the options alive in the callback after this function returns; CLI11
    // writes the parsed values into them before the callback runs.
    auto opt = std::make_shared<correct_options>();
    CLI::App* sub = app.add_subcommand(
        "correct", "the changes to make to the engine as built (fitted to the measurements) "
                   "to bring it to the design's events or to equal events");
    add_word_list(sub, "--adjust", opt->change,
                  "what the builder will change (and the fit varies): dimensions by name, "
                  "valve_offset, b_offset; default valve_offset,ro");
    add_word_list(sub, "--fit", opt->also,
                  "more quantities the fit varies that are not to be changed");
    sub->add_option("--to", opt->to,
                    "design: the design's events at the measured settings; equal: the front "
                    "and back events measured there made equal")
        ->capture_default_str()
        ->check(CLI::IsMember({"design", "equal"}));
    add_fit_options(sub, opt->fit);
    sub->callback([opt] { run_correct(*opt); });
}

// --- internal routines ---

// The fit, then the correction from the engine it found.
static void run_correct(const correct_options& opt)
{
    // change holds only the quantities to be changed, while fitted adds the --fit extras, so the
    // fit varies everything in change and more.
    const std::vector<int> change = adjustables_of(opt.change);
    std::vector<std::string> all = opt.change;
    all.insert(all.end(), opt.also.begin(), opt.also.end());
    const std::vector<int> fitted = adjustables_of(all);
    auto run = std::make_unique<fit_run>();
    run_fit(opt.fit, fitted, *run);
    auto c = std::make_unique<correct_result>();
    // The correction starts from the engine the fit found, and only the quantities in change are
    // moved.
    correct_engine(run->set, run->problem, run->result, change,
                   opt.to == "equal" ? correct_aim::equal : correct_aim::design, *c);
    if (!c->ok) {
        std::fprintf(stderr, "walschaerts-report: %s\n", c->why.c_str());
        // CLI::RuntimeError(1) ends the tool with exit code 1 after the message.
        throw CLI::RuntimeError(1);
    }
    if (opt.fit.json)
        print_json(*run, *c, opt);
    else
        print_table(*run, *c, opt);
}

// The changes in words, then each setting's events before and after.
static void print_table(const fit_run& run, const correct_result& c, const correct_options& opt)
{
    const length_style ls = length_style_of(*x);
    const measured_set& m = run.set;
    std::printf("%s: to %s events at the %zu measured settings (fit chi-squared %.4g)\n", x->name,
                opt.to == "equal" ? "equal front and back" : "the design's", m.settings.size(),
                run.result.chi2_fit);
    // c.adjust, c.change and c.at_bound are parallel, indexed by i.
    for (std::size_t i = 0; i < c.adjust.size(); i++)
        std::printf("  %s%s\n", change_words(c.adjust[i], c.change[i], ls).c_str(),
                    c.at_bound[i] ? " (at its bound)" : "");
    for (const auto& [a, b] : run.result.unidentifiable)
        std::printf("  (the fit cannot tell %s from %s: the changes rest on their combination)\n",
                    fit_unknown_name(run.result, m, a).c_str(),
                    fit_unknown_name(run.result, m, b).c_str());
    // Each event heading is 21 wide, so that with its leading space it spans the two 10-wide
    // before and after fields and the space between them: 22 = 1 + 10 + 1 + 10.
    std::printf("\n%-14s %8s %-5s", "setting", "angle", "end");
    for (int col : SHOWN)
        std::printf(" %21s", NOTCH_COLUMN[col].name);
    std::printf("\n%-14s %8s %-5s", "", "", "");
    for (std::size_t k = 0; k < std::size(SHOWN); k++)
        std::printf(" %10s %10s", "before", "after");
    std::printf("\n");
    // There are two rows per setting, front then back; before_rows and after_rows are indexed by
    // setting, so each needs an entry for every measured setting.
    for (std::size_t s = 0; s < m.settings.size(); s++)
        for (int end = 0; end < 2; end++) {
            // Each row takes the piston stroke term pw of its own engine, before or after.
            const notch_row before = notch_row_of(c.before_rows[s], end, c.before.loco.pw);
            const notch_row after = notch_row_of(c.after_rows[s], end, c.after.loco.pw);
            std::printf("%-14s %8.3f %-5s", m.settings[s].name.c_str(), run.result.angle[s],
                        end_name(end));
            for (int col : SHOWN) {
                // Length columns go through the record's length style; the others are numbers with
                // 3 decimals.
                const bool length = NOTCH_COLUMN[col].unit == column_unit::length;
                for (const notch_row* row : {&before, &after}) {
                    const notch_value& v = row->at[col];
                    std::printf(" %s", length ? table_length(ls, v.present, v.v, 10).c_str()
                                              : table_number(v.present, v.v, 10, 3).c_str());
                }
            }
            std::printf("\n");
        }
    std::printf("(lead and port in the record's length unit, the rest in percent of the "
                "stroke; angles as the fit found them)\n");
}

// changes by name; before and after per setting and end, as notch's rows.
static void print_json(const fit_run& run, const correct_result& c, const correct_options& opt)
{
    nlohmann::ordered_json j;
    j["loco"] = x->name;
    j["to"] = opt.to;
    j["units"] = {{"changes", "length unit of the loco record (valve_offset positive towards "
                              "the front); b_offset in degrees"},
                  {"before, after", "as notch --json gives each row"}};
    // An explicit object prints {} rather than null when there are no changes.
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    const length_style ls = length_style_of(*x);
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < c.adjust.size(); i++) {
        // Changes are keyed by name, so a repeated name keeps only its last value, while words
        // keeps one entry per change.
        changes[adjustable_name(c.adjust[i])] = c.change[i];
        words.push_back(change_words(c.adjust[i], c.change[i], ls));
    }
    j["changes"] = changes;
    j["words"] = words;
    j["before"] = events_json(run, c.before_rows, c.before.loco.pw);
    j["after"] = events_json(run, c.after_rows, c.after.loco.pw);
    std::printf("%s\n", json_text(j).c_str());
}

// {setting: {front: row, back: row}} with the rows as notch --json has them.
static nlohmann::ordered_json events_json(const fit_run& run, const std::vector<notch_result>& rows,
                                          double pw)
{
    // The result is keyed by setting name, so two settings with the same name leave only the later
    // one.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (std::size_t s = 0; s < run.set.settings.size(); s++) {
        nlohmann::ordered_json ends = nlohmann::ordered_json::object();
        for (int end = 0; end < 2; end++)
            ends[end_name(end)] =
                notch_row_json(rows[s].w, end, notch_row_of(rows[s], end, pw), rows[s].status);
        out[run.set.settings[s].name] = ends;
    }
    return out;
}
