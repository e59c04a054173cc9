// The equalise command's words read by CLI11, then checked by the study's rules.
#include "studio/equalise_command.h"

#include <CLI/CLI.hpp>

#include "model/record.h"
#include "study/equalise_request.h"

// --- internal declarations ---

static CLI::Validator decimal();

// --- public routines ---

// CLI11 splits and converts; the values' ranges and the names are the study's to refuse.
bool equalise_command_options(const std::vector<std::string>& words, const locodata& loco,
                              eq_options* opt, std::string* error)
{
    eq_request rq;
    std::vector<std::string> names, vary;
    CLI::App app{"equalise"};
    app.add_option("names", names, "dimensions to vary")->delimiter(',');
    CLI::Option* vary_opt = app.add_option("--vary", vary)->delimiter(',');
    app.add_option("--bounds", rq.bounds)->delimiter(',');
    app.add_option("--targets", rq.targets)->delimiter(',')->transform(decimal());
    app.add_option("--lead-weight", rq.lead_weight)->transform(decimal());
    app.add_option("--lead-spread-weight", rq.lead_spread_weight)->transform(decimal());
    CLI::Option* hold = app.add_flag("--hold-lead", rq.hold_lead);
    app.add_option("--lead-tolerance", rq.lead_tolerance)->transform(decimal())->needs(hold);
    app.add_option("--max-arm", rq.max_arm)->transform(decimal());
    app.add_option("--max-evals", rq.max_evals);
    app.add_option("--exhaust-lap", rq.exlap)->transform(decimal());
    app.add_option("--ro-criterion", rq.criterion);
    app.allow_extras(false);
    std::vector<std::string> args(words.rbegin(), words.rend()); // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        *error = e.what();
        return false;
    }
    if (!names.empty() && vary_opt->count() > 0) {
        *error = "name the dimensions either before the options or with --vary, not both";
        return false;
    }
    if (!names.empty())
        rq.vary = names;
    else if (vary_opt->count() > 0)
        rq.vary = vary;
    return eq_request_options(rq, loco, opt, error);
}

// --- internal routines ---

// A number in the data file's notation, as the report reads its options.
static CLI::Validator decimal()
{
    return CLI::Validator(
        [](std::string& s) {
            double v;
            if (const char* bad = read_decimal(s, v))
                return "must be a decimal number: \"" + s + "\" " + bad;
            return std::string();
        },
        "NUMBER");
}
