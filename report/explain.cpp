// walschaerts-report explain: where the front/back cut-off imbalance at one
// lift-arm angle comes from, the connecting rod's angularity or the gear's
// departure from harmonic valve motion.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "model/loco.h"
#include "report/commands.h"
#include "report/explain.h"
#include "report/format.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/study_out.h"

// --- constants ---

static const char* const VERDICT_NAME[] = {"unsolved", "no_cutoff", "balanced",
                                           "no_split", "rod",       "gear"};

// The options of the explain subcommand, filled by CLI11 while parsing and read once by
// run_explain.
struct explain_options {
    loco_source loco;
    // The connecting-rod criterion passed to open_study; add_study_options may set it.
    int ro_criterion = 1;
    double angle = 0;
    // Given to explain_at and echoed in the JSON output as exhaust_lap.
    double exlap = 0;
    bool json = false;
};

// --- internal declarations ---

static void run_explain(const explain_options& opt);
static void print_table(const explain_result& r, const char* sentence);
static void print_json(const explain_result& r, const explain_options& opt, const char* sentence);

// --- public routines ---

// Registers the explain subcommand.
void add_explain_command(CLI::App& app)
{
    // Shared so the options outlive this function; the callback holds them by value until it runs.
    auto opt = std::make_shared<explain_options>();
    CLI::App* sub = app.add_subcommand(
        "explain", "split the front/back cut-off imbalance at one lift-arm angle into the "
                   "connecting rod's part and the gear's departure from harmonic motion");
    // The angle is required and must be finite; there is no default angle to fall back on.
    sub->add_option("--angle", opt->angle, "lift-arm angle, degrees")
        ->required()
        ->transform(finite_angle());
    add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    sub->add_flag("--json", opt->json, "one JSON object instead of the table");
    sub->callback([opt] { run_explain(*opt); });
}

// --- internal routines ---

// One angle; a gear that cannot be assembled there is a refused angle, status 2.
static void run_explain(const explain_options& opt)
{
    load_loco(opt.loco);
    // The valve offset from the loco options reaches the study through study_adjust.
    auto sg = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    // The revolution is working storage for explain_at; the outcome is written into res.
    auto rev = std::make_unique<revolution>();
    auto res = std::make_unique<explain_result>();
    explain_at(*sg, opt.angle, opt.exlap, *rev, *res);
    // A gear that cannot be assembled at this angle means the angle itself is refused, so the
    // status is 2 rather than 1; the study's status text is printed as the reason.
    if (!res->solved) {
        std::fprintf(stderr,
                     "walschaerts-report: the gear cannot be assembled at lift-arm angle "
                     "%.10g: %s\n",
                     opt.angle, res->status);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    // explain_sentence receives the buffer's size, so it cannot write beyond SENTENCE_LEN.
    char sentence[SENTENCE_LEN];
    explain_sentence(*res, sentence, sizeof sentence);
    if (opt.json)
        print_json(*res, opt, sentence);
    else
        print_table(*res, sentence);
}

// Label, value, unit: one quantity a line, the two ends side by side.
static void print_table(const explain_result& r, const char* sentence)
{
    const end_events* e = r.real;
    // When has_total or has_split is false, table_number prints its missing-value form for the
    // total or for the two parts.
    const bool cut = r.has_total, split = r.has_split;
    std::printf("%s\n", x->name);
    std::printf("%-34s %10.3f  deg\n", "lift-arm angle", r.w);
    const length_style ls = length_style_of(*x);
    std::printf("%-34s %s\n", "equivalent eccentric: half-travel",
                table_length(ls, true, r.fit.amplitude, 10).c_str());
    std::printf("%-34s %10.3f  deg\n", "equivalent eccentric: advance", r.fit.advance_deg);
    std::printf("%-34s %s\n", "mean valve offset", table_length(ls, true, r.fit.mean, 10).c_str());
    std::printf("%-34s %s  at crank angle %.3f deg\n", "largest departure from harmonic",
                table_length(ls, true, r.departure, 10).c_str(), r.departure_deg);
    std::printf("%-34s %10s %10s %12s\n", "", "front", "back", "front-back");
    std::printf("%-34s %s %s %s\n", "cut-off, % of stroke",
                table_number(e[0].cutoff.found, e[0].cutoff.pct, 10, 3).c_str(),
                table_number(e[1].cutoff.found, e[1].cutoff.pct, 10, 3).c_str(),
                table_number(cut, r.total, 12, 3).c_str());
    // The front-back column of this row is rod_part: the imbalance that remains with a harmonic
    // valve and the same rod is what the table attributes to the rod.
    std::printf("%-34s %s %s %s\n", "  harmonic valve, same rod",
                table_number(r.ideal[0].cutoff.found, r.ideal[0].cutoff.pct, 10, 3).c_str(),
                table_number(r.ideal[1].cutoff.found, r.ideal[1].cutoff.pct, 10, 3).c_str(),
                table_number(split, r.rod_part, 12, 3).c_str());
    // Leads are always printed as found (ok is true), unlike cut-offs, which may be missing.
    std::printf("%-34s %s %s %s\n", "lead", table_length(ls, true, e[0].lead, 10).c_str(),
                table_length(ls, true, e[1].lead, 10).c_str(),
                table_length(ls, true, r.lead_diff, 12).c_str());
    std::printf("%-34s %s  points\n", "cut-off imbalance",
                table_number(cut, r.total, 10, 3).c_str());
    std::printf("%-34s %s  points\n", "  connecting rod's angularity",
                table_number(split, r.rod_part, 10, 3).c_str());
    std::printf("%-34s %s  points\n", "  gear's departure from harmonic",
                table_number(split, r.gear_part, 10, 3).c_str());
    std::printf("%s\n", sentence);
    std::printf(
        "(lengths in the record's unit; points: percent of the stroke, front minus back)\n");
}

// One object; an event that does not happen is null.
static void print_json(const explain_result& r, const explain_options& opt, const char* sentence)
{
    // ordered_json keeps the keys in the order they are set below, so the output reads in the same
    // order as the table.
    nlohmann::ordered_json j;
    j["loco"] = x->name;
    j["angle"] = r.w;
    j["exhaust_lap"] = opt.exlap;
    j["units"] = {{"angle", "degree of lift-arm angle from mid gear, positive forwards"},
                  {"amplitude, mean, departure, front_lead, back_lead, lead_imbalance, exhaust_lap",
                   "length unit of the loco record"},
                  {"advance_deg, departure_deg",
                   "degree of crank angle; departure_deg from the front dead "
                   "centre in the direction of running"},
                  {"*_cutoff_pct", "percent of the stroke: the piston's distance from that end"},
                  {"imbalance, rod_part, gear_part",
                   "percentage points of the stroke, front minus back cut-off"}};
    j["amplitude"] = r.fit.amplitude;
    j["advance_deg"] = r.fit.advance_deg;
    j["mean"] = r.fit.mean;
    j["departure"] = r.departure;
    j["departure_deg"] = r.departure_deg;
    // End 0 is front and end 1 is back, which gives front_cutoff_pct, back_cutoff_pct and their
    // harmonic_ forms.
    for (int end = 0; end < 2; end++) {
        const std::string name = end ? "back" : "front";
        j[name + "_cutoff_pct"] = json_number(r.real[end].cutoff.found, r.real[end].cutoff.pct);
        j["harmonic_" + name + "_cutoff_pct"] =
            json_number(r.ideal[end].cutoff.found, r.ideal[end].cutoff.pct);
    }
    // null when the cut-offs needed for the total or the split were not found.
    j["imbalance"] = json_number(r.has_total, r.total);
    j["rod_part"] = json_number(r.has_split, r.rod_part);
    j["gear_part"] = json_number(r.has_split, r.gear_part);
    j["front_lead"] = r.real[0].lead;
    j["back_lead"] = r.real[1].lead;
    j["lead_imbalance"] = r.lead_diff;
    // The verdict enum indexes the six names of VERDICT_NAME, so the enum's order must match the
    // order of those names.
    j["verdict"] = VERDICT_NAME[static_cast<int>(r.verdict)];
    j["sentence"] = sentence;
    std::printf("%s\n", json_text(j).c_str());
}
