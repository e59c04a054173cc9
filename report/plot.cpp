// walschaerts-report plot: the oval diagrams, the notch curves, the valve's
// motion and the gear to scale, written as SVG, PDF or PNG for printing.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "plot/plots.h"
#include "report/commands.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/study_out.h"
#include "report/tolerance.h"

// --- constants ---

// A plot is at most 4000 pixels wide: 10000 angles give two and a half to a
// pixel, and the curves of all of them keep the tool near 11 MB.
constexpr int MAX_ANGLES = 10000;
// The bounds that whole_number enforces on --width and --height.
constexpr int MIN_PIXELS = 100, MAX_PIXELS = 4000;
// Crank positions of the gear plot: one a degree is more than the eye can part.
constexpr int MAX_CRANKS = 360;

// Set on each kind's own options by add_kind, and used by run_plot to pick the plot.
enum class plot_kind { ovals, notch, valve, gear };

// One of these per kind, so a field that a kind registers no option for keeps its default.
struct plot_options {
    plot_kind kind = plot_kind::ovals;
    loco_source loco;
    // Only ovals and notch register the compare options.
    loco_source compare; // ovals, notch: a second loco drawn dashed
    int ro_criterion = 1;
    // Only notch and valve take an exhaust lap; for the others it stays 0.
    double exlap = 0;
    std::string out;
    int width = 1200, height = 850;
    std::vector<double> angles;           // ovals
    double from = -30, to = 30, step = 1; // notch
    // Required on valve and gear.
    double angle = 0;                     // valve, gear
    // Left empty, run_plot draws a single crank position, 0.
    std::vector<double> cranks;           // gear
};

// --- internal declarations ---

static CLI::App* add_kind(CLI::App* plot, const char* name, const char* help, plot_kind kind,
                          std::shared_ptr<plot_options> opt, bool exhaust_lap);
static void run_plot(const plot_options& opt);
static std::vector<double> range_of(const plot_options& opt);

// --- public routines ---

// Registers plot and its four kinds, each with its own options.
void add_plot_command(CLI::App& app)
{
    // plot has no callback of its own: one of its kinds must be named.
    CLI::App* plot = app.add_subcommand(
        "plot", "plots to print: SVG, PDF (A4 landscape) or PNG, as the extension of --out says");
    plot->require_subcommand(1);

    auto ovals = std::make_shared<plot_options>();
    CLI::App* sub = add_kind(plot, "ovals",
                             "valve displacement against piston position for each lift-arm angle",
                             plot_kind::ovals, ovals, false);
    // add_angle_list refuses more than OVALS_MAX angles; the help also gives the smaller cap that
    // applies when comparing.
    add_angle_list(sub, "--angles", ovals->angles,
                   "comma-separated lift-arm angles, degrees, each curve in its own line (at "
                   "most " +
                       std::to_string(OVALS_COMPARED_MAX) + " with a loco to compare)",
                   true, finite_angle(), OVALS_MAX);
    add_compare_options(sub, ovals->compare, "its ovals are drawn dashed beside the first's");

    auto notch = std::make_shared<plot_options>();
    sub = add_kind(plot, "notch",
                   "cut-off, lead and valve travel past the lap of both ends against the "
                   "lift-arm angle",
                   plot_kind::notch, notch, true);
    // The same range options as the notch command, but range_of also refuses a range with to equal
    // to from.
    sub->add_option("--from", notch->from, "first lift-arm angle, degrees")
        ->capture_default_str()
        ->transform(finite_angle());
    sub->add_option("--to", notch->to, "last lift-arm angle, degrees")
        ->capture_default_str()
        ->transform(finite_angle());
    sub->add_option("--step", notch->step, "degrees between angles")
        ->capture_default_str()
        ->transform(decimal_where([](double v) { return v > 0; }, "more than 0", "DEGREES"));
    add_compare_options(sub, notch->compare, "its curves are drawn dashed beside the first's");

    auto valve = std::make_shared<plot_options>();
    sub = add_kind(plot, "valve",
                   "valve displacement over one revolution, its simple-harmonic equivalent and "
                   "the valve events",
                   plot_kind::valve, valve, true);
    sub->add_option("--angle", valve->angle, "lift-arm angle, degrees")
        ->required()
        ->transform(finite_angle());

    auto gear = std::make_shared<plot_options>();
    sub = add_kind(plot, "gear", "the gear to scale with its pins lettered", plot_kind::gear, gear,
                   false);
    sub->add_option("--angle", gear->angle, "lift-arm angle, degrees")
        ->required()
        ->transform(finite_angle());
    // Repeatable, one value each time. The count is checked in run_plot: more than 360 positions
    // are refused with status 2.
    sub->add_option("--crank", gear->cranks,
                    "crank angle as the crank stands, degrees (default 0); given again, the "
                    "further positions are drawn faintly; at most " +
                        std::to_string(MAX_CRANKS))
        ->allow_extra_args(false)
        ->transform(finite_angle());

    add_tolerance_plot(plot);
}

// --- internal routines ---

// One kind with the options every kind has.
static CLI::App* add_kind(CLI::App* plot, const char* name, const char* help, plot_kind kind,
                          std::shared_ptr<plot_options> opt, bool exhaust_lap)
{
    // Set before the callback is attached, so run_plot sees which kind it draws.
    opt->kind = kind;
    CLI::App* sub = plot->add_subcommand(name, help);
    // file_name refuses an empty name, and run_plot refuses an unknown extension.
    sub->add_option("--out", opt->out, "the file to write: NAME.svg, NAME.pdf or NAME.png")
        ->required()
        ->transform(file_name());
    sub->add_option("--width", opt->width, "width in pixels (PNG and SVG)")
        ->capture_default_str()
        ->transform(whole_number(MIN_PIXELS, MAX_PIXELS));
    sub->add_option("--height", opt->height, "height in pixels (PNG and SVG)")
        ->capture_default_str()
        ->transform(whole_number(MIN_PIXELS, MAX_PIXELS));
    // Study options are the gear options plus the exhaust lap and the valve offset; gear and ovals
    // take only the gear options.
    if (exhaust_lap)
        add_study_options(sub, opt->loco, opt->ro_criterion, opt->exlap);
    else
        add_gear_options(sub, opt->loco, opt->ro_criterion);
    sub->callback([opt] { run_plot(*opt); });
    return sub;
}

// The format first (no use solving a gear for a file that cannot be named),
// then the loco, the study and the plot; a failure ends in words.
static void run_plot(const plot_options& opt)
{
    // PNG is only a starting value: plot_format_of below sets the format from the extension, or
    // the run ends.
    plot_target t{opt.out, plot_format::png, opt.width, opt.height};
    // The count is refused with status 2 before anything is loaded or solved.
    if (opt.kind == plot_kind::ovals && opt.angles.size() > static_cast<std::size_t>(OVALS_MAX)) {
        std::fprintf(stderr,
                     "walschaerts-report: --angles gives %zu lift-arm angles; an oval plot takes "
                     "at most %d, so that each curve keeps its own colour and line style\n",
                     opt.angles.size(), OVALS_MAX);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    if (opt.cranks.size() > static_cast<std::size_t>(MAX_CRANKS)) {
        std::fprintf(stderr,
                     "walschaerts-report: --crank is given %zu times; a gear plot takes at most "
                     "%d crank positions\n",
                     opt.cranks.size(), MAX_CRANKS);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    // Checked before any loco is loaded, so a bad name fails without solving anything.
    if (!plot_format_of(opt.out, &t.fmt)) {
        std::fprintf(stderr, "walschaerts-report: --out %s: unknown extension; known are %s\n",
                     opt.out.c_str(), PLOT_EXTENSIONS);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    // Only notch needs a range. range_of can end the run here, still before a loco is loaded.
    const std::vector<double> range =
        opt.kind == plot_kind::notch ? range_of(opt) : std::vector<double>();
    std::unique_ptr<study_gear> other;
    // As in notch: the second loco is loaded first, so that the current record ends on the first.
    if (compare_given(opt.compare)) {
        load_loco(opt.compare);
        other = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    }
    load_loco(opt.loco);
    auto sg = open_study(opt.ro_criterion, study_adjust{opt.loco.valve_offset});
    plot_result res;
    switch (opt.kind) {
    case plot_kind::ovals:
        // other.get() is null when there is no loco to compare.
        res = plot_ovals(*sg, opt.angles, t, other.get());
        break;
    case plot_kind::notch:
        res = plot_notch(*sg, range, opt.exlap, t, other.get());
        break;
    case plot_kind::valve:
        res = plot_valve(*sg, opt.angle, opt.exlap, t);
        break;
    case plot_kind::gear:
        res =
            plot_gear(*sg, opt.angle, opt.cranks.empty() ? std::vector<double>{0} : opt.cranks, t);
        break;
    }
    // Notes are printed even when the plot succeeds, and before any fault is reported.
    for (const std::string& note : res.notes)
        std::fprintf(stderr, "walschaerts-report: %s\n", note.c_str());
    // Every fault here ends with STATUS_BAD_INPUT except nothing_solved, which ends with 1, as
    // notch does when no angle solves.
    switch (res.fault) {
    case plot_fault::none:
        return;
    case plot_fault::too_many:
        std::fprintf(stderr, "walschaerts-report: %s\n", res.message.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    case plot_fault::unassembled:
        std::fprintf(stderr, "walschaerts-report: the gear cannot be assembled %s\n",
                     res.message.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    case plot_fault::nothing_solved:
        std::fprintf(stderr, "walschaerts-report: %s; no file written\n", res.message.c_str());
        throw CLI::RuntimeError(1);
    case plot_fault::cannot_write:
        std::fprintf(stderr, "walschaerts-report: %s\n", res.message.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
}

// from..to by step without drift, rising.
static std::vector<double> range_of(const plot_options& opt)
{
    // The range must rise. For example, from 10 to 10 is refused here, though angle_range would
    // give one angle.
    if (!(opt.to > opt.from)) {
        std::fprintf(stderr, "walschaerts-report: --to must be more than --from\n");
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    // The defaults give 61 angles. At most 10000 pass: angle_range requires the count of steps to
    // be below MAX_ANGLES.
    return angle_range(opt.from, opt.to, opt.step, MAX_ANGLES);
}
