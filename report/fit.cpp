// walschaerts-report fit: the engine as built, from the events measured on it.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "model/loco.h"
#include "report/commands.h"
#include "report/fit_out.h"
#include "report/format.h"
#include "report/option_checks.h"
#include "study/notch_row.h"

// --- internal declarations ---

static void run_fit_command(const fit_options& opt);
static std::string verdict_of(const fit_run& run, const length_style& ls);
static void print_table(const fit_run& run, const fit_options& opt);
static void print_json(const fit_run& run);

// --- public routines ---

// Registers the fit subcommand.
void add_fit_command(CLI::App& app)
{
    // The options live behind a shared pointer because CLI11 writes parsed values into them and
    // the callback runs only after this function has returned; the lambda's copy of the pointer
    // keeps them alive until then.
    auto opt = std::make_shared<fit_options>();
    CLI::App* sub = app.add_subcommand(
        "fit", "the dimensions the built engine really has, from events measured on it "
               "(weighted least squares from the design)");
    // The names are only collected here; adjustables_of turns them into indexes when the callback
    // runs, so an unknown or repeated name is refused after parsing, before any file is read.
    add_word_list(sub, "--adjust", opt->adjust,
                  "what the fit may change: dimensions by name, valve_offset (length, towards "
                  "the front), b_offset (degrees on the return crank's angle)")
        ->required();
    add_fit_options(sub, *opt);
    sub->callback([opt] { run_fit_command(*opt); });
}

// --- internal routines ---

static void run_fit_command(const fit_options& opt)
{
    // Converting the names first means a bad --adjust ends the run before run_fit loads the loco
    // or reads the measurement file.
    const std::vector<int> adjust = adjustables_of(opt.adjust);
    auto run = std::make_unique<fit_run>();
    // run_fit either fills the whole run or ends the run by throwing, so the printers below never
    // see a half-done fit.
    run_fit(opt, adjust, *run);
    if (opt.json)
        print_json(*run);
    else
        print_table(*run, opt);
}

// Which change alone takes away most of the misfit the design leaves.
static std::string verdict_of(const fit_run& run, const length_style& ls)
{
    const fit_result& r = run.result;
    const std::size_t n = run.set.rows.size();
    // snprintf cuts the sentence off at 399 characters rather than overrunning the buffer.
    char text[400];
    // A chi-squared no larger than the number of measurements counts as agreement, so no
    // adjustment is named; for example 12 measurements with a design chi-squared of 9.8 give the
    // first sentence.
    if (r.chi2_design <= static_cast<double>(n)) {
        std::snprintf(text, sizeof text,
                      "The measurements agree with the design within their uncertainties "
                      "(chi-squared %.3g for %zu measurements).",
                      r.chi2_design, n);
        return text;
    }
    // A negative verdict index means no adjustment was picked out on its own.
    if (r.verdict < 0)
        return "No single adjustment explains the departure from the design; only the "
               "adjustments together do.";
    // The verdict is an index into r.params, so it names the adjusted quantity in the order
    // --adjust gave it.
    const fit_param& p = r.params[r.verdict];
    // The share compares what this adjustment alone removes with what all of them remove together:
    // design 50, alone 20, all 10 gives (50 - 20) / (50 - 10) = 0.75, printed as 75 %; fmin caps
    // it at 100 % should the single adjustment reach below the full fit.
    const double share = (r.chi2_design - r.chi2_alone) / (r.chi2_design - r.chi2_fit);
    std::snprintf(text, sizeof text,
                  "%s explains most of the departure from the design: its change of %s alone "
                  "takes away %.0f %% of the misfit (chi-squared %.3g to %.3g; %.3g with every "
                  "adjustment).",
                  adjustable_name(p.adjustable),
                  adjustable_text(p.adjustable, ls, true, p.change, 0).c_str(),
                  100 * std::fmin(1.0, share), r.chi2_design, r.chi2_alone, r.chi2_fit);
    return text;
}

// Adjusted quantities, angles, every measurement, the pairs not told apart, the verdict.
static void print_table(const fit_run& run, const fit_options& opt)
{
    const fit_result& r = run.result;
    const measured_set& m = run.set;
    // Every length in the table uses the decimals taken from the stroke of the loaded record, so
    // design, fitted, change and error columns line up alike.
    const length_style ls = length_style_of(*x);
    std::printf("%s: %zu measurements from %s, chi-squared %.4g (design %.4g), %d degrees of "
                "freedom\n\n",
                x->name, m.rows.size(), opt.measured.c_str(), r.chi2_fit, r.chi2_design, r.dof);
    std::printf("%-14s %12s %12s %12s %12s\n", "adjusted", "design", "fitted", "change",
                "std error");
    for (const fit_param& p : r.params) {
        // For a quantity that is not identifiable, the design value is still shown but fitted,
        // change and error print as "-"; "at its bound" is only reported for an identifiable one.
        const bool v = p.identifiable;
        std::printf(
            "%-14s %s %s %s %s%s%s\n", adjustable_name(p.adjustable),
            adjustable_text(p.adjustable, ls, true, p.design, 12).c_str(),
            adjustable_text(p.adjustable, ls, v, p.fitted, 12).c_str(),
            adjustable_text(p.adjustable, ls, v, p.change, 12).c_str(),
            adjustable_text(p.adjustable, ls, v && std::isfinite(p.std_error), p.std_error, 12)
                .c_str(),
            p.at_bound && v ? "  at its bound" : "", v ? "" : "  not identifiable");
    }
    std::printf("(b_offset in degrees, the rest in the record's length unit)\n\n");
    std::printf("%-14s %10s %12s %10s\n", "setting", "angle", "fitted angle", "std error");
    for (std::size_t s = 0; s < m.settings.size(); s++) {
        // A NaN angle marks a setting whose angle the file leaves out; then the given column shows
        // "-" and the fitted angle is shown instead, so exactly one of the two columns holds a
        // number.
        const bool given = !std::isnan(m.settings[s].angle);
        std::printf(
            "%-14s %s %s %s\n", m.settings[s].name.c_str(),
            table_number(given, m.settings[s].angle, 10, 3).c_str(),
            table_number(!given, r.angle[s], 12, 3).c_str(),
            table_number(std::isfinite(r.angle_std_error[s]), r.angle_std_error[s], 10, 3).c_str());
    }
    std::printf("\n%5s %-14s %-5s %-18s %10s %10s %10s %9s\n", "line", "setting", "end", "quantity",
                "measured", "design", "fitted", "residual");
    int flagged = 0;
    // m.rows and r.rows run in step by index, each fit_row belonging to the measurement at the
    // same position.
    for (std::size_t j = 0; j < m.rows.size(); j++) {
        const measurement& row = m.rows[j];
        const fit_row& fr = r.rows[j];
        // A row with no fitted value is flagged as well as one whose residual passes FIT_FLAG in
        // size, whatever its sign.
        const bool flag = !fr.has_fitted || std::fabs(fr.residual) > FIT_FLAG;
        // The bool adds 0 or 1 to the count.
        flagged += flag;
        std::printf(
            "%5d %-14s %-5s %-18s %s %s %s %s%s\n", row.line, m.settings[row.setting].name.c_str(),
            row.end < 0 ? "-" : end_name(row.end), MEASURED_QUANTITY[row.quantity].name,
            table_number(true, row.value, 10, 3).c_str(),
            table_number(fr.has_design, fr.design, 10, 3).c_str(),
            table_number(fr.has_fitted, fr.fitted, 10, 3).c_str(),
            table_number(fr.has_fitted, fr.residual, 9, 2).c_str(), flag ? "  <- beyond 3" : "");
    }
    std::printf("(residual: fitted less measured, in uncertainties; lead, port, travel and "
                "_travel in length, _deg in crank degrees, _pct in percent of the stroke)\n");
    // One flagged row reads "1 measurement lies", two read "2 measurements lie".
    if (flagged)
        std::printf("%d measurement%s lie%s beyond 3 uncertainties of the fit\n", flagged,
                    flagged == 1 ? "" : "s", flagged == 1 ? "s" : "");
    // A pair of equal indexes is one unknown that moves no measurement; two different indexes are
    // unknowns whose combination alone is fitted.
    for (const auto& [i, j] : r.unidentifiable) {
        if (i == j)
            std::printf("%s moves no measurement: it cannot be fitted\n",
                        fit_unknown_name(r, m, i).c_str());
        else
            std::printf("%s and %s cannot be told apart by these measurements: only their "
                        "combination is fitted\n",
                        fit_unknown_name(r, m, i).c_str(), fit_unknown_name(r, m, j).c_str());
    }
    std::printf("\n%s\n", verdict_of(run, ls).c_str());
}

// The object scripts read: adjusted, settings, measurements,
// unidentifiable, verdict.
static void print_json(const fit_run& run)
{
    const fit_result& r = run.result;
    const measured_set& m = run.set;
    // ordered_json keeps keys in insertion order, so scripts see loco, units, adjusted, settings,
    // measurements, unidentifiable, verdict in that order.
    nlohmann::ordered_json j;
    j["loco"] = x->name;
    j["units"] = {{"adjusted", "length unit of the loco record; b_offset in degrees"},
                  {"angle, fitted_angle", "degree of lift-arm angle from mid gear, positive "
                                          "forwards"},
                  {"measured, design, fitted", "as the quantity: lead, port, travel, *_travel "
                                               "length; *_deg crank degrees; *_pct percent of "
                                               "the stroke"},
                  {"residual_sigma", "(fitted - measured) / uncertainty"}};
    // Starting from object() makes an empty list of adjusted quantities print as {} rather than
    // null; the same holds for the array() starts below.
    nlohmann::ordered_json adjusted = nlohmann::ordered_json::object();
    for (const fit_param& p : r.params) {
        const bool v = p.identifiable;
        adjusted[adjustable_name(p.adjustable)] = {
            {"design", p.design},
            {"fitted", json_number(v, p.fitted)},
            {"change", json_number(v, p.change)},
            {"stderr", json_number(v && std::isfinite(p.std_error), p.std_error)}};
    }
    j["adjusted"] = adjusted;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (std::size_t s = 0; s < m.settings.size(); s++) {
        const bool given = !std::isnan(m.settings[s].angle);
        // Unlike the table, fitted_angle is written for every setting, given or not; angle is null
        // when the file gives none.
        settings[m.settings[s].name] = {{"angle", json_number(given, m.settings[s].angle)},
                                        {"fitted_angle", r.angle[s]}};
    }
    j["settings"] = settings;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < m.rows.size(); k++) {
        const measurement& row = m.rows[k];
        const fit_row& fr = r.rows[k];
        rows.push_back({{"setting", m.settings[row.setting].name},
                        {"end", row.end < 0 ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(end_name(row.end))},
                        {"quantity", MEASURED_QUANTITY[row.quantity].name},
                        {"measured", row.value},
                        {"design", json_number(fr.has_design, fr.design)},
                        {"fitted", json_number(fr.has_fitted, fr.fitted)},
                        {"residual_sigma", json_number(fr.has_fitted, fr.residual)}});
    }
    j["measurements"] = rows;
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    // An unknown that moves no measurement comes out as a pair naming it twice, since JSON keeps
    // the same shape for both cases.
    for (const auto& [a, b] : r.unidentifiable)
        pairs.push_back({fit_unknown_name(r, m, a), fit_unknown_name(r, m, b)});
    j["unidentifiable"] = pairs;
    // The verdict uses the same length style as the table would, so its amounts match in decimals.
    j["verdict"] = verdict_of(run, length_style_of(*x));
    std::printf("%s\n", json_text(j).c_str());
}
