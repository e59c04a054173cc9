// The fit's options, the measurement file read or refused, and the words for
// the changes a builder makes.
#include "report/fit_out.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/glossary.h"
#include "model/loco.h"
#include "model/record.h"
#include "report/option_checks.h"

// --- internal declarations ---

static void apply_bound(const std::string& text, const locodata& design, fit_problem& p);
// Every refusal ends the run through here, so callers may go on as if the check had passed.
[[noreturn]] static void refuse(const std::string& why);

// --- public routines ---

void add_fit_options(CLI::App* sub, fit_options& opt)
{
    // The file is only checked for its name here; run_fit reads and parses it after the loco is
    // loaded.
    sub->add_option("--measured", opt.measured,
                    "the measurement file: CSV with the header "
                    "setting,angle,end,quantity,value,uncertainty")
        ->required()
        ->check(file_name());
    add_word_list(sub, "--bound", opt.bounds,
                  "NAME=LO:HI: the bounds of an adjusted quantity, replacing the default "
                  "(a dimension 5 % of its value either side, at least 1 % of the stroke; "
                  "valve_offset 5 % of the stroke; b_offset 10 degrees)");
    // Zero or negative is refused, since residuals are given as (fitted - measured) / uncertainty.
    sub->add_option("--default-uncertainty", opt.default_sigma,
                    "one standard deviation of a measurement whose line gives none, in its "
                    "quantity's own unit")
        ->capture_default_str()
        ->transform(decimal_where([](double v) { return v > 0; }, "above 0"));
    sub->add_option("--max-evals", opt.max_evals, "gear evaluations at most, per search")
        ->capture_default_str()
        ->transform(whole_number(10, 1000000));
    sub->add_option("--exhaust-lap", opt.exlap,
                    "exhaust lap of the valve (length); negative: exhaust clearance")
        ->capture_default_str()
        ->transform(finite_length());
    add_gear_options(sub, opt.loco, opt.ro_criterion);
    sub->add_flag("--json", opt.json, "one JSON object instead of the table");
}

std::vector<int> adjustables_of(const std::vector<std::string>& names)
{
    std::vector<int> out;
    for (const std::string& n : names) {
        const int a = adjustable_index(n);
        // An unknown name is refused before duplicates are looked at; the position of each name in
        // the result is the index apply_bound later uses for its bounds.
        if (a < 0)
            refuse("--adjust: unknown quantity \"" + n +
                   "\" (a dimension's name, valve_offset or b_offset)");
        for (int b : out)
            if (b == a)
                refuse("--adjust: " + n + " is named twice");
        out.push_back(a);
    }
    return out;
}

// Refusals first (file, bounds), then the search.
void run_fit(const fit_options& opt, const std::vector<int>& adjust, fit_run& out)
{
    // The loco is loaded first because the fit problem copies it as its design below.
    load_loco(opt.loco);
    std::string text;
    if (!read_file_text(opt.measured.c_str(), text))
        refuse(opt.measured + ": cannot be read: " + std::strerror(errno));
    std::vector<measured_error> errors;
    if (!measured_read(text, opt.default_sigma, out.set, errors)) {
        for (const measured_error& e : errors)
            if (e.line > 0)
                std::fprintf(stderr, "%s:%d: %s\n", opt.measured.c_str(), e.line, e.why.c_str());
            else
                std::fprintf(stderr, "%s: %s\n", opt.measured.c_str(), e.why.c_str());
        std::fprintf(stderr, "walschaerts-report: nothing fitted: %zu line%s refused\n",
                     errors.size(), errors.size() == 1 ? "" : "s");
        // Every refused line is printed before this one throw, so a user sees all faults at once.
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    fit_problem& p = out.problem;
    p.design = *x;
    p.criterion = opt.ro_criterion;
    p.exlap = opt.exlap;
    p.adjust = adjust;
    p.max_evals = opt.max_evals;
    built_engine design;
    std::string why;
    if (!fit_design(p.design, p.criterion, design, why)) {
        std::fprintf(stderr, "walschaerts-report: %s\n", why.c_str());
        // A design that cannot be built and a fit that fails end with status 1, apart from the
        // input refusals that use STATUS_BAD_INPUT.
        throw CLI::RuntimeError(1);
    }
    fit_default_bounds(design.loco, adjust, p.lower, p.upper);
    // The --bound values come after the defaults so they replace them; a name bound twice keeps
    // its last bounds.
    for (const std::string& b : opt.bounds)
        apply_bound(b, design.loco, p);
    fit_engine(out.set, p, out.result);
    if (!out.result.ok) {
        std::fprintf(stderr, "walschaerts-report: %s\n", out.result.why.c_str());
        throw CLI::RuntimeError(1);
    }
}

// The part's name from the glossary where it has one ("eccentric rod"), the
// dimension's own name otherwise.
std::string change_words(int a, double change, const length_style& ls)
{
    char amount[64];
    if (a == ADJ_B_OFFSET) {
        // Degrees always print with 3 decimals and the sign is carried by the words; a change of
        // exactly 0 takes the "ahead" wording, as lengths take "back", "shorten" or "smaller".
        std::snprintf(amount, sizeof amount, "%.3f", std::fabs(change));
        return std::string("turn the return crank ") + amount + " degrees " +
               (change > 0 ? "back (further behind the main crank in forward running)"
                           : "ahead (less far behind the main crank in forward running)") +
               " on its shaft";
    }
    std::snprintf(amount, sizeof amount, "%.*f", ls.decimals, std::fabs(change));
    if (a == ADJ_VALVE_OFFSET)
        return std::string("move the valve ") + amount + " towards the " +
               (change > 0 ? "front" : "back") + " on its spindle";
    const dimension_gloss& g = GLOSSARY[a];
    // Text before a colon in the meaning is the part's name: a meaning starting "eccentric rod:"
    // with change 0.43 at 3 decimals gives "lengthen the eccentric rod (ro) by 0.430".
    const char* colon = std::strchr(g.meaning, ':');
    if (colon)
        return std::string(change > 0 ? "lengthen the " : "shorten the ") +
               std::string(g.meaning, colon) + " (" + g.name + ") by " + amount;
    return std::string("make ") + g.name + " " + amount + (change > 0 ? " larger" : " smaller") +
           " (" + g.meaning + ")";
}

std::string adjustable_text(int a, const length_style& ls, bool present, double v, int width)
{
    if (a == ADJ_B_OFFSET)
        return table_number(present, v, width, 3);
    return table_length(ls, present, v, width);
}

// --- internal routines ---

// NAME=LO:HI for one of the adjusted quantities, around the design's value
// (ro as the criterion gives it when the record has 0).
static void apply_bound(const std::string& text, const locodata& design, fit_problem& p)
{
    // The colon is searched for only after the "=", so a name cannot be split at a colon of its
    // own.
    const std::size_t eq = text.find('='), colon = text.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || colon == std::string::npos)
        refuse("--bound " + text + ": write NAME=LO:HI");
    const std::string name = text.substr(0, eq);
    const int a = adjustable_index(name);
    int i = -1;
    for (std::size_t k = 0; k < p.adjust.size(); k++)
        if (p.adjust[k] == a)
            i = static_cast<int>(k);
    // An unknown name gives a negative index that no entry of p.adjust holds, so both cases share
    // one refusal.
    if (a < 0 || i < 0)
        refuse("--bound " + text + ": " + name + " is not adjusted");
    double lo, hi;
    // The !(lo < hi) test also refuses equal bounds and NaN.
    if (read_decimal(text.substr(eq + 1, colon - eq - 1), lo) ||
        read_decimal(text.substr(colon + 1), hi) || !(lo < hi))
        refuse("--bound " + text + ": LO and HI must be numbers with LO below HI");
    // Indexes from DIMENSIONS up start at 0; a dimension reads its design value through its
    // pointer-to-member, so ro=39:41 passes for a design ro of 40 while ro=41:42 is refused.
    const double start = a >= DIMENSIONS ? 0 : design.*dimension_at(a).member;
    if (!(lo <= start && start <= hi))
        refuse("--bound " + text + ": the design's value must lie within the bounds");
    p.lower[i] = lo;
    p.upper[i] = hi;
}

// Says why on standard error and ends the run with status 2.
static void refuse(const std::string& why)
{
    std::fprintf(stderr, "walschaerts-report: %s\n", why.c_str());
    // CLI::RuntimeError carries STATUS_BAD_INPUT as the exit status, unwinding the run instead of
    // exiting on the spot.
    throw CLI::RuntimeError(STATUS_BAD_INPUT);
}
