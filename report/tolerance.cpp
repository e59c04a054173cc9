// walschaerts-report tolerance: how far each valve event strays when the gear
// is made within tolerances and its pins have clearance, worst case and
// Monte Carlo, with each dimension's and pin's part in the cut-off imbalance;
// and plot tolerance, the same drawn.
#include "report/tolerance.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "plot/tolerance_plot.h"
#include "report/commands.h"
#include "report/format.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"
#include "report/study_out.h"
#include "study/tolerance.h"

// --- constants ---

static const char* const CSV_HEADER =
    "setting,angle,event,nominal,linear_low,linear_high,worst_low,"
    "worst_high,p05,p50,p95,fails_share";
// One row per source of each setting's cut-off imbalance variance, written by print_shares when
// --contributions is given.
static const char* const SHARES_HEADER = "setting,name,share_pct";
// Limit passed to add_angle_list for both --percent and --angles, so neither list can hold more
// settings than this.
static constexpr int MAX_SETTINGS = 20;
// Upper bound of --samples through whole_number(0, MAX_SAMPLES); the product check in study bounds
// it further by the number of settings.
static constexpr int MAX_SAMPLES = 100000;
// The percentiles keep one double per design, event and setting: this many
// designs x settings at most keeps them within 12 MB.
static constexpr long MAX_SAMPLE_SETTINGS = 120000;
// Caps both the default thread count taken from the hardware and the --threads option.
static constexpr int MAX_THREADS = 64;
// read_pairs refuses a file larger than this, 1 << 20 = 1048576 bytes, before reading it.
static constexpr long MAX_LIST_FILE = 1 << 20;   // bytes of a --tol or clearance file
static constexpr int SHARES_SHOWN = 8;           // sources named in the table
static constexpr int VERDICT_PINS = 3;           // pins named in a verdict
// opt.seed starts from it, cast to int because --seed is validated in 0 to INT_MAX; study casts it
// back to std::uint64_t.
static constexpr std::uint64_t DEFAULT_SEED = 1; // --seed unless given
// Three forward and three backward cut-offs, copied into tolerance_options::percent as its
// starting value.
static const double DEFAULT_PERCENT[] = {25, 50, 75, -25, -50, -75};

// Options of both the table subcommand and the plot subcommand; each registration makes its own
// instance behind a shared_ptr that its callback captures, so the parsed values outlive
// registration.
struct tolerance_options {
    loco_source loco;
    int ro_criterion = 1;
    double exlap = 0;
    std::vector<std::string> tol, pin;
    std::vector<double> percent{std::begin(DEFAULT_PERCENT), std::end(DEFAULT_PERCENT)};
    std::vector<double> angles;
    // Set by the --angles each callback; study, the printers and run_plot read it to pick angles
    // or percentages and to name the settings.
    bool by_angle = false;
    int samples = 10000;
    std::string dist = "uniform";
    int seed = static_cast<int>(DEFAULT_SEED);
    int threads = 1;
    out_format fmt = out_format::table;
    bool contributions = false;
    std::string measured;
    // out, width and height are read only by run_plot.
    std::string out; // plot tolerance
    int width = 1200, height = 850;
};

// The study asked for and what it gave.
struct tolerance_run {
    // Filled by study and handed to tolerance_study; the printers read the tolerances, clearances,
    // sample count and seed back from it.
    tol_options so;
    // The clearances after --pin-clearance, before --measured-clearance overwrites some of them;
    // verdict re-bushes a worn pin to the smaller of this and its measured value.
    double design[TOL_PINS] = {}; // clearances before the measured ones
    // True for a pin whose clearance came from the --measured-clearance file; such pins are marked
    // "(measured)" and are the only ones verdict weighs.
    bool measured[TOL_PINS] = {};
    // as_given text of each angle or percentage, index for index with res, used as the setting
    // column in every output.
    std::vector<std::string> names; // each setting as given
    std::vector<tol_setting> res;
};

// Progress on standard error: one line rewritten on a terminal, a line at
// each tenth otherwise.
struct progress_line {
    // Whether standard error is a terminal, fixed once in study from isatty.
    bool tty;
    // Becomes true at the first line progress writes; study then ends a terminal's rewritten line
    // with a newline.
    bool shown;
    // Last tenth reported; study starts it at -1 so the first call on a non-terminal always
    // prints.
    int tenth;
    std::string phase;
};

// --- internal declarations ---

static void add_tolerance_options(CLI::App* sub, tolerance_options& opt);
static void run_tolerance(const tolerance_options& opt);
static void run_plot(const tolerance_options& opt);
static tolerance_run study(const tolerance_options& opt);
static void bad_input(const std::string& what);
static void parse_tolerances(const std::vector<std::string>& items, double* tol);
static void parse_clearances(const std::vector<std::string>& items, double* clearance);
static void read_pairs(const std::string& path, const char* what,
                       void (*put)(const std::string& name, double v, void* ctx,
                                   const std::string& where),
                       void* ctx);
static double value_of(const std::string& text, const std::string& where);
static bool is_file(const std::string& path);
static void progress(void* ctx, const char* phase, long done, long total);
static void print_table(const tolerance_run& run, const tolerance_options& opt);
static void print_csv(const tolerance_run& run);
static void print_shares(const tolerance_run& run);
static void print_json(const tolerance_run& run, const tolerance_options& opt);
static std::string verdict(const tolerance_run& run, std::size_t a);
static std::string pin_list();
static std::string as_given(double v);

// --- public routines ---

// Registers the tolerance subcommand.
void add_tolerance_command(CLI::App& app)
{
    // Held by shared_ptr because the callback runs after this function returns.
    auto opt = std::make_shared<tolerance_options>();
    CLI::App* sub = app.add_subcommand(
        "tolerance", "how far each valve event strays over the tolerances of the dimensions and "
                     "the clearances of the pins: linear estimate, worst case and Monte Carlo");
    // add_format_options must run before the --contributions flag below, since get_option looks up
    // the --json option it registers.
    add_tolerance_options(sub, *opt);
    add_format_options(sub, opt->fmt);
    // Only --json is excluded; with --csv the shares are still printed, as run_tolerance checks
    // contributions before the format.
    sub->add_flag("--contributions", opt->contributions,
                  "instead: each dimension's and pin's share of the variance of the cut-off "
                  "imbalance, CSV setting,name,share_pct")
        ->excludes(sub->get_option("--json"));
    sub->callback([opt] { run_tolerance(*opt); });
}

// The same study drawn.
void add_tolerance_plot(CLI::App* plot)
{
    // A fresh options object, independent of the table subcommand's.
    auto opt = std::make_shared<tolerance_options>();
    CLI::App* sub = plot->add_subcommand(
        "tolerance", "the spread of each event per setting (worst case and 5th to 95th "
                     "percentile) and the shares of the cut-off imbalance's variance");
    // file_name() checks the name here; the extension itself is checked in run_plot before any
    // study is run.
    sub->add_option("--out", opt->out, "the file to write: NAME.svg, NAME.pdf or NAME.png")
        ->required()
        ->transform(file_name());
    sub->add_option("--width", opt->width, "width in pixels (PNG and SVG)")
        ->capture_default_str()
        ->transform(whole_number(100, 4000));
    sub->add_option("--height", opt->height, "height in pixels (PNG and SVG)")
        ->capture_default_str()
        ->transform(whole_number(100, 4000));
    // The plot takes no format options and no --contributions flag.
    add_tolerance_options(sub, *opt);
    sub->callback([opt] { run_plot(*opt); });
}

// --- internal routines ---

// The options the table and the plot share.
static void add_tolerance_options(CLI::App* sub, tolerance_options& opt)
{
    // Default set at registration so that --threads, parsed later, replaces it.
    // hardware_concurrency may return 0 when unknown; the clamp gives 1 then, and a 128-core
    // machine gets 64.
    opt.threads = static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(MAX_THREADS)));
    // allow_extra_args(false) makes each occurrence take one value; parse_tolerances applies them
    // in the order given.
    sub->add_option("--tol", opt.tol,
                    "± tolerance (length): VALUE for every dimension, NAME=VALUE for one, or a "
                    "FILE of name,tolerance lines; given again, later ones win")
        ->allow_extra_args(false)
        ->type_name("VALUE|NAME=VALUE|FILE");
    sub->add_option("--pin-clearance", opt.pin,
                    "diametral clearance (length): VALUE for every pin, PIN=VALUE for one (pins " +
                        pin_list() + ")")
        ->allow_extra_args(false)
        ->type_name("VALUE|PIN=VALUE");
    // Each value must be non-zero and strictly between -100 and 100, at most MAX_SETTINGS of them.
    auto* percent = add_angle_list(
        sub, "--percent", opt.percent,
        "wanted cut-offs: the lift-arm angles cutoff finds for the nominal design, held fixed; "
        "negative backward (default 25,50,75,-25,-50,-75)",
        false,
        decimal_where([](double v) { return v != 0 && v > -100 && v < 100; },
                      "between -100 and 100 other than 0", "PERCENT"),
        MAX_SETTINGS);
    auto* angles = add_angle_list(sub, "--angles", opt.angles, "lift-arm angles instead, degrees",
                                  false, finite_angle(), MAX_SETTINGS);
    angles->excludes(percent);
    // Captures opt by reference, which stays valid because the options object lives in the
    // shared_ptr the subcommand's callback keeps.
    angles->each([&opt](const std::string&) { opt.by_angle = true; });
    // With 0 no designs are drawn, and every percentile and fails_share is printed empty or null.
    sub->add_option("--samples", opt.samples, "Monte Carlo designs (0: none)")
        ->capture_default_str()
        ->transform(whole_number(0, MAX_SAMPLES));
    sub->add_option("--distribution", opt.dist,
                    "uniform within ± the tolerance, or normal with the tolerance as 3 sigma "
                    "(cut off there)")
        ->capture_default_str()
        ->check(CLI::IsMember({"uniform", "normal"}));
    sub->add_option("--seed", opt.seed, "the random numbers' seed: the same seed, the same output")
        ->capture_default_str()
        ->transform(whole_number(0, INT_MAX));
    // tolerance_study receives this as so.threads.
    sub->add_option("--threads", opt.threads,
                    "threads of the worst case and the Monte Carlo (default: the cores); the "
                    "output is the same for any number")
        ->transform(whole_number(1, MAX_THREADS));
    sub->add_option("--measured-clearance", opt.measured,
                    "a FILE of pin,clearance lines measured on a worn gear: studied with those "
                    "clearances, with a verdict per setting on re-bushing each pin")
        ->transform(file_name());
    add_study_options(sub, opt.loco, opt.ro_criterion, opt.exlap);
}

// The study, then the chosen output.
static void run_tolerance(const tolerance_options& opt)
{
    // study may end the run with status 1 or STATUS_BAD_INPUT before anything reaches standard
    // output.
    const tolerance_run run = study(opt);
    // --contributions takes precedence over the chosen format.
    if (opt.contributions)
        print_shares(run);
    else if (opt.fmt == out_format::csv)
        print_csv(run);
    else if (opt.fmt == out_format::json)
        print_json(run, opt);
    else
        print_table(run, opt);
    // Counted after printing: the table shows an unstudied setting's status inline, the other
    // outputs name it on standard error.
    int solved = 0;
    for (const tol_setting& s : run.res) {
        solved += s.solved;
        if (!s.solved && opt.fmt != out_format::table)
            std::fprintf(stderr, "walschaerts-report: lift-arm angle %g not studied: %s\n", s.w,
                         s.status);
    }
    // Standard output is flushed first so that everything printed comes before the final message
    // when both share a terminal.
    if (solved == 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "walschaerts-report: no setting could be studied\n");
        throw CLI::RuntimeError(1);
    }
}

// The format first, then the study and the plot.
static void run_plot(const tolerance_options& opt)
{
    // plot_format::png is only a starting value; plot_format_of sets the real one from the
    // extension.
    plot_target t{opt.out, plot_format::png, opt.width, opt.height};
    // Checked before the study so that a bad file name costs no computation.
    if (!plot_format_of(opt.out, &t.fmt))
        bad_input("--out " + opt.out + ": unknown extension; known are " + PLOT_EXTENSIONS);
    const tolerance_run run = study(opt);
    // A copy, so run.names stays bare; by percentage "25" becomes "25 %" and "-50" becomes "-50 %"
    // in the plot's labels.
    std::vector<std::string> names = run.names;
    for (std::string& n : names)
        n += opt.by_angle ? "" : " %";
    const plot_result res = plot_tolerance(*x, run.res, names, t);
    switch (res.fault) {
    case plot_fault::none:
        return;
    // Nothing drawable ends with status 1; any other plot fault is treated as bad input.
    case plot_fault::nothing_solved:
        std::fprintf(stderr, "walschaerts-report: %s; no file written\n", res.message.c_str());
        throw CLI::RuntimeError(1);
    default:
        std::fprintf(stderr, "walschaerts-report: %s\n", res.message.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
}

// The options read, the settings found on the nominal design, the study.
static tolerance_run study(const tolerance_options& opt)
{
    tolerance_run run;
    tol_options& so = run.so;
    // Tolerances and clearances are read before the record is loaded, so a bad option is refused
    // without touching the gear.
    parse_tolerances(opt.tol, so.tol);
    parse_clearances(opt.pin, so.clearance);
    // Snapshot taken before the measured file overwrites clearances; verdict and the JSON's
    // "design" field rely on it.
    std::copy(std::begin(so.clearance), std::end(so.clearance), run.design);
    if (!opt.measured.empty()) {
        // The lambda cannot capture, so that it converts to read_pairs' function pointer; the run
        // reaches it through this context as void*.
        struct put_ctx {
            tolerance_run* run;
        } ctx{&run};
        read_pairs(
            opt.measured, "pin",
            [](const std::string& name, double v, void* c, const std::string& where) {
                // An unknown pin name ends the run with the file and line given in where.
                const int p = tol_pin_index(name);
                if (p < 0)
                    bad_input(where + "unknown pin \"" + name + "\"; pins are " + pin_list());
                tolerance_run& r = *static_cast<put_ctx*>(c)->run;
                r.so.clearance[p] = v;
                r.measured[p] = true;
            },
            &ctx);
    }
    const std::size_t settings = opt.by_angle ? opt.angles.size() : opt.percent.size();
    // Multiplied as long; the default 10000 samples at 6 settings gives 60000 and passes, 10000 at
    // 20 settings gives 200000 and is refused.
    if (static_cast<long>(opt.samples) * static_cast<long>(settings) > MAX_SAMPLE_SETTINGS)
        bad_input("--samples " + std::to_string(opt.samples) + " at " + std::to_string(settings) +
                  " settings keeps more than " + std::to_string(MAX_SAMPLE_SETTINGS) +
                  " designs x settings for the percentiles; give fewer");
    // Loaded only after every option check, since those need no record.
    load_loco(opt.loco);
    so.exlap = opt.exlap;
    so.criterion = opt.ro_criterion;
    so.adjust.valve_offset = opt.loco.valve_offset;
    so.samples = opt.samples;
    so.dist = opt.dist == "normal" ? tol_distribution::normal : tol_distribution::uniform;
    so.seed = static_cast<std::uint64_t>(opt.seed);
    so.threads = opt.threads;
    // Angles are studied exactly as given; percentages are first turned into angles on the nominal
    // design.
    if (opt.by_angle) {
        so.angles = opt.angles;
        for (double w : opt.angles) {
            run.names.push_back(as_given(w));
        }
    } else {
        auto sg = open_study(opt.ro_criterion, so.adjust);
        cut_point missing;
        // A percentage with no lift-arm angle ends the run with status 1, naming the first one
        // missing.
        if (!cutoff_angles(*sg, opt.percent, opt.exlap, so.angles, &missing)) {
            std::fprintf(stderr, "walschaerts-report: no lift-arm angle for %g %% cut-off %s: %s\n",
                         missing.percent, direction_name(missing.dir), missing.text);
            throw CLI::RuntimeError(1);
        }
        for (double p : opt.percent) {
            run.names.push_back(as_given(p));
        }
    }
    // Lives on this stack frame, which outlasts tolerance_study, the only user of the pointer set
    // below.
    progress_line line{isatty(fileno(stderr)) != 0, false, -1, ""};
    so.progress = progress;
    so.progress_ctx = &line;
    gear_fault fault;
    const bool ok = tolerance_study(*x, so, run.res, &fault);
    // A terminal's progress line ends in spaces with no newline, so later messages would otherwise
    // follow it on the same line.
    if (line.shown && line.tty)
        std::fprintf(stderr, "\n");
    if (!ok) {
        char why[STATUS_LEN];
        study_fault_text(fault, why, sizeof why);
        std::fprintf(stderr, "walschaerts-report: the gear cannot be set: %s\n", why);
        throw CLI::RuntimeError(1);
    }
    return run;
}

// One line on standard error, status 2.
static void bad_input(const std::string& what)
{
    std::fprintf(stderr, "walschaerts-report: %s\n", what.c_str());
    // run_parsed returns this exception's exit code as the run's status.
    throw CLI::RuntimeError(STATUS_BAD_INPUT);
}

// Each --tol in order: a number for every dimension, a file of pairs, or
// NAME=VALUE. A number is tried first, then a file that exists, so that a
// file is never mistaken for a dimension however it is named.
static void parse_tolerances(const std::vector<std::string>& items, double* tol)
{
    // Each item overrides what earlier ones set: "--tol 0.1 --tol NAME=0.05" leaves 0.05 on NAME,
    // the reverse order leaves 0.1 everywhere.
    for (const std::string& item : items) {
        double v = 0;
        // read_decimal returns nullptr when the whole text is a number; value_of then reads it
        // again to refuse a negative value.
        if (read_decimal(item, v) == nullptr) {
            v = value_of(item, "--tol: ");
            std::fill(tol, tol + DIMENSIONS, v);
            continue;
        }
        // is_file only asks that the path exist and not be a directory; read_pairs then demands a
        // regular file within the size limit.
        if (is_file(item)) {
            read_pairs(
                item, "dimension",
                [](const std::string& name, double val, void* ctx, const std::string& where) {
                    const int d = dimension_index(name);
                    if (d < 0)
                        bad_input(where + "unknown dimension \"" + name +
                                  "\"; `walschaerts-report dimensions` lists them");
                    // Here ctx is the tol array itself, indexed by dimension.
                    static_cast<double*>(ctx)[d] = val;
                },
                tol);
            continue;
        }
        // Split at the first '=': the left part must name a dimension, the right is read by
        // value_of.
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            bad_input("--tol " + item +
                      ": neither a number, NAME=VALUE nor a file that can be read");
        const int d = dimension_index(item.substr(0, eq));
        if (d < 0)
            bad_input("--tol " + item + ": unknown dimension \"" + item.substr(0, eq) +
                      "\"; `walschaerts-report dimensions` lists them");
        tol[d] = value_of(item.substr(eq + 1), "--tol " + item + ": ");
    }
}

// Each --pin-clearance in order: a number for every pin or PIN=VALUE.
static void parse_clearances(const std::vector<std::string>& items, double* clearance)
{
    for (const std::string& item : items) {
        double v = 0;
        // Same order rule as --tol, but without a file form.
        if (read_decimal(item, v) == nullptr) {
            v = value_of(item, "--pin-clearance: ");
            std::fill(clearance, clearance + TOL_PINS, v);
            continue;
        }
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            bad_input("--pin-clearance " + item + ": neither a number nor PIN=VALUE");
        const int p = tol_pin_index(item.substr(0, eq));
        if (p < 0)
            bad_input("--pin-clearance " + item + ": unknown pin \"" + item.substr(0, eq) +
                      "\"; pins are " + pin_list());
        clearance[p] = value_of(item.substr(eq + 1), "--pin-clearance " + item + ": ");
    }
}

// Lines of "name,value"; blank lines, lines from "#" and a first line
// "name,..." (a header) are skipped. Each pair goes to put; a line that is
// none is refused with its file and line number.
static void read_pairs(const std::string& path, const char* what,
                       void (*put)(const std::string& name, double v, void* ctx,
                                   const std::string& where),
                       void* ctx)
{
    struct stat st;
    // stat is checked before reading so that a device, pipe or oversized file is refused without
    // reading it.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MAX_LIST_FILE)
        bad_input(path + ": not a regular file of at most " + std::to_string(MAX_LIST_FILE) +
                  " bytes");
    std::string text;
    if (!read_file_text(path.c_str(), text))
        bad_input(path + ": cannot be read");
    int n = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack a newline; end then falls at the text's end and the loop stops
        // after it.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Every line is counted, blank and comment ones included, so the number in where matches
        // the file.
        n++;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // A line of only spaces, tabs or carriage returns becomes empty: erase(0, npos) clears it,
        // and on the empty string find_last_not_of gives npos, whose +1 wraps to 0. The carriage
        // return lets lines ending in CRLF be read.
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty())
            continue;
        const std::string where = path + ":" + std::to_string(n) + ": ";
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            bad_input(where + "want " + what + ",value, not \"" + line + "\"");
        std::string name = line.substr(0, comma);
        name.erase(name.find_last_not_of(" \t") + 1);
        // Any line whose name is "name" or equals what ("pin" or "dimension") is skipped as a
        // header row.
        if (name == "name" || name == what)
            continue; // a header row
        // The value part is trimmed and checked by value_of, which gives its own message after the
        // file and line.
        put(name, value_of(line.substr(comma + 1), where), ctx, where);
    }
}

// A length at least 0, read as the data file reads numbers.
static double value_of(const std::string& text, const std::string& where)
{
    std::string t = text;
    t.erase(0, t.find_first_not_of(" \t"));
    t.erase(t.find_last_not_of(" \t") + 1);
    double v = 0;
    // read_decimal returns nullptr on success, otherwise text saying what is wrong, printed after
    // the quoted value.
    if (const char* bad = read_decimal(t, v))
        bad_input(where + "\"" + t + "\" " + bad);
    // Zero is allowed: no tolerance or no clearance for that item.
    if (v < 0)
        bad_input(where + "must be 0 or more, not " + t);
    return v;
}

// True for anything that exists and is not a directory.
static bool is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The phase and how far it is.
static void progress(void* ctx, const char* phase, long done, long total)
{
    progress_line& p = *static_cast<progress_line*>(ctx);
    // Integer tenths: 2500 done of 10000 gives 2, 9999 of 10000 gives 9.
    const int tenth = static_cast<int>(done * 10 / total);
    if (p.tty) {
        // On a terminal every call rewrites the one line with '\r'; the trailing spaces cover what
        // a longer previous line left.
        std::fprintf(stderr, "\rtolerance: %s %ld of %ld   ", phase, done, total);
    } else if (phase != p.phase || tenth != p.tenth) {
        std::fprintf(stderr, "tolerance: %s %ld of %ld\n", phase, done, total);
    } else {
        return;
    }
    // The phase and tenth are recorded only for a call that printed; a skipped call returns above.
    p.phase = phase;
    p.tenth = tenth;
    std::fflush(stderr);
    p.shown = true;
}

// Per setting: every event's spreads, the flags, the failures, the shares and
// the verdict on worn pins.
static void print_table(const tolerance_run& run, const tolerance_options& opt)
{
    // Lead and port use the record's decimals; events in percent of the stroke use 4.
    const length_style ls = length_style_of(*x);
    const tol_options& so = run.so;
    std::printf("%s: valve events over the tolerances (cut-off, release and compression in %% of "
                "the stroke, lead and port in the record's length unit)\n",
                x->name);
    std::printf("tolerances (±):");
    bool any = false;
    // Only dimensions with a positive tolerance are listed, " none" when there is none; the pins
    // below follow the same rule.
    for (int d = 0; d < DIMENSIONS; d++)
        if (so.tol[d] > 0) {
            std::printf(" %s %g", dimension_at(d).name, so.tol[d]);
            any = true;
        }
    std::printf("%s\npin clearances:", any ? "" : " none");
    any = false;
    for (int p = 0; p < TOL_PINS; p++)
        if (so.clearance[p] > 0) {
            std::printf(" %s %g%s", tol_pin_at(p).name, so.clearance[p],
                        run.measured[p] ? " (measured)" : "");
            any = true;
        }
    std::printf("%s\n", any ? "" : " none");
    if (so.samples > 0)
        std::printf("Monte Carlo: %ld designs, %s, seed %llu\n", so.samples,
                    so.dist == tol_distribution::normal ? "normal (tolerance = 3 sigma, cut off)"
                                                        : "uniform",
                    static_cast<unsigned long long>(so.seed));
    for (std::size_t a = 0; a < run.res.size(); a++) {
        const tol_setting& s = run.res[a];
        // For a percentage a leading '-' is skipped and the direction named instead: "-25" prints
        // as "25 % cut-off backward".
        if (opt.by_angle)
            std::printf("\nlift-arm angle %.6f", s.w);
        else
            std::printf("\n%s %% cut-off %s: lift-arm angle %.6f",
                        run.names[a].c_str() + (run.names[a][0] == '-'),
                        direction_name(opt.percent[a] > 0 ? 1 : -1), s.w);
        // An unstudied setting shows its status and no table.
        if (!s.solved) {
            std::printf(": %s\n", s.status);
            continue;
        }
        std::printf("\n%-18s %10s %10s %10s %10s %10s %10s %10s %10s\n", "event", "nominal",
                    "lin low", "lin high", "worst low", "worst high", "p05", "p50", "p95");
        bool flagged = false;
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread& p = s.ev[e];
            const int dec = tol_event_is_length(e) ? ls.decimals : 4;
            auto num = [dec](bool has, double v) { return table_number(has, v, 10, dec); };
            // Percentiles are shown only when Monte Carlo ran and this event has them; otherwise
            // the cells are blank.
            const bool mc = so.samples > 0 && p.has_percentiles;
            const bool differs = tol_worst_differs(p);
            flagged = flagged || differs;
            std::printf(
                "%-18s %s %s %s %s %s %s %s %s%s\n", TOL_EVENT_NAME[e],
                num(p.has_nominal, p.nominal).c_str(), num(p.has_linear, p.linear_lo).c_str(),
                num(p.has_linear, p.linear_hi).c_str(), num(p.has_worst, p.worst_lo).c_str(),
                num(p.has_worst, p.worst_hi).c_str(), num(mc, p.p05).c_str(),
                num(mc, p.p50).c_str(), num(mc, p.p95).c_str(), differs ? "  *" : "");
        }
        // One footnote per setting, under any row marked "*".
        if (flagged)
            std::printf("* worst case and linear estimate differ by more than %g %%\n",
                        100 * WC_DIFFERS);
        // fails_share is a fraction: 0.0123 prints as 1.23 %.
        if (so.samples > 0)
            std::printf("designs that cannot be assembled: %.2f %%\n", 100 * s.fails_share);
        // At most SHARES_SHOWN sources; ", ..." when there are more, "-" for a share without a
        // value.
        if (!s.shares.empty()) {
            std::printf("variance of the cut-off imbalance from:");
            for (std::size_t k = 0; k < s.shares.size() && k < SHARES_SHOWN; k++) {
                const tol_share& sh = s.shares[k];
                std::printf("%s %s ", k ? "," : "", tol_source_name(sh.source).c_str());
                if (sh.has)
                    std::printf("%.1f %%", sh.pct);
                else
                    std::printf("-");
            }
            std::printf("%s\n", s.shares.size() > SHARES_SHOWN ? ", ..." : "");
        }
        // The verdict appears only with --measured-clearance.
        if (!opt.measured.empty())
            std::printf("%s\n", verdict(run, a).c_str());
    }
}

// Long form: one record per setting and event; a setting not studied has
// empty numbers (standard error says why).
static void print_csv(const tolerance_run& run)
{
    std::printf("%s\n", CSV_HEADER);
    const bool mc = run.so.samples > 0;
    for (std::size_t a = 0; a < run.res.size(); a++) {
        const tol_setting& s = run.res[a];
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread& p = s.ev[e];
            // An unstudied setting still gets its rows, with the setting and angle filled in.
            const bool ok = s.solved;
            std::printf("%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\n", csv_text(run.names[a]).c_str(),
                        csv_number(true, s.w).c_str(), TOL_EVENT_NAME[e],
                        csv_number(ok && p.has_nominal, p.nominal).c_str(),
                        csv_number(ok && p.has_linear, p.linear_lo).c_str(),
                        csv_number(ok && p.has_linear, p.linear_hi).c_str(),
                        csv_number(ok && p.has_worst, p.worst_lo).c_str(),
                        csv_number(ok && p.has_worst, p.worst_hi).c_str(),
                        csv_number(mc && p.has_percentiles, p.p05).c_str(),
                        csv_number(mc && p.has_percentiles, p.p50).c_str(),
                        csv_number(mc && p.has_percentiles, p.p95).c_str(),
                        csv_number(mc, s.fails_share).c_str());
            // Stops after the first failed write rather than computing rows that cannot be kept.
            stop_on_output_failure();
        }
    }
}

// Each source of each setting, largest first.
static void print_shares(const tolerance_run& run)
{
    // The header is written even when no setting has shares.
    std::printf("%s\n", SHARES_HEADER);
    for (std::size_t a = 0; a < run.res.size(); a++)
        for (const tol_share& sh : run.res[a].shares) {
            std::printf("%s,%s,%s\n", csv_text(run.names[a]).c_str(),
                        csv_text(tol_source_name(sh.source)).c_str(),
                        csv_number(sh.has, sh.pct).c_str());
            stop_on_output_failure();
        }
}

// One object: the inputs, the units, then per setting every event, the
// shares and (with measured clearances) the verdict.
static void print_json(const tolerance_run& run, const tolerance_options& opt)
{
    const tol_options& so = run.so;
    const bool mc = so.samples > 0;
    // ordered_json keeps keys in the order written, so the inputs come before the settings.
    nlohmann::ordered_json doc;
    doc["loco"] = x->name;
    // Made as objects so that no dimensions or pins would print as {} rather than null.
    nlohmann::ordered_json tol = nlohmann::ordered_json::object(),
                           pins = nlohmann::ordered_json::object();
    for (int d = 0; d < DIMENSIONS; d++)
        tol[dimension_at(d).name] = so.tol[d];
    for (int p = 0; p < TOL_PINS; p++)
        pins[tol_pin_at(p).name] = {{"clearance", so.clearance[p]},
                                    {"measured", run.measured[p]},
                                    {"design", run.design[p]}};
    doc["tolerances"] = tol;
    doc["pin_clearances"] = pins;
    doc["samples"] = so.samples;
    doc["distribution"] = opt.dist;
    doc["seed"] = so.seed;
    doc["exhaust_lap"] = so.exlap;
    doc["units"] = {
        {"tolerances", "± half-range, length unit of the loco record"},
        {"pin_clearances", "diametral clearance, length unit of the loco record"},
        {"setting", opt.by_angle ? "lift-arm angle as given"
                                 : "wanted cut-off as given, percent; negative: backward"},
        {"angle", "degree of lift-arm angle from mid gear, positive forwards"},
        {"cut, release, compression", "percent of the stroke"},
        {"lead, port", "length unit of the loco record"},
        {"imbalance", "front minus back"},
        {"fails_share, missing_share", "fraction of the designs drawn"},
        {"share_pct", "percent of the variance of the cut-off imbalance, to first order"}};
    // An array from the start, so no settings prints as [].
    nlohmann::ordered_json settings = nlohmann::ordered_json::array();
    for (std::size_t a = 0; a < run.res.size(); a++) {
        const tol_setting& s = run.res[a];
        nlohmann::ordered_json j;
        j["setting"] = run.names[a];
        j["angle"] = s.w;
        j["status"] = s.status;
        j["fails_share"] = json_number(mc, s.fails_share);
        nlohmann::ordered_json ev = nlohmann::ordered_json::object();
        for (int e = 0; e < TOL_EVENTS; e++) {
            const tol_spread& p = s.ev[e];
            const bool ok = s.solved;
            const bool pc = mc && p.has_percentiles;
            ev[TOL_EVENT_NAME[e]] = {{"nominal", json_number(ok && p.has_nominal, p.nominal)},
                                     {"linear_low", json_number(ok && p.has_linear, p.linear_lo)},
                                     {"linear_high", json_number(ok && p.has_linear, p.linear_hi)},
                                     {"worst_low", json_number(ok && p.has_worst, p.worst_lo)},
                                     {"worst_high", json_number(ok && p.has_worst, p.worst_hi)},
                                     {"worst_differs", ok && tol_worst_differs(p)},
                                     {"p05", json_number(pc, p.p05)},
                                     {"p50", json_number(pc, p.p50)},
                                     {"p95", json_number(pc, p.p95)},
                                     {"missing_share", json_number(mc, p.missing_share)}};
        }
        j["events"] = ev;
        nlohmann::ordered_json shares = nlohmann::ordered_json::array();
        for (const tol_share& sh : s.shares)
            shares.push_back(
                {{"name", tol_source_name(sh.source)}, {"share_pct", json_number(sh.has, sh.pct)}});
        j["contributions"] = shares;
        if (!opt.measured.empty())
            j["verdict"] = verdict(run, a);
        settings.push_back(j);
    }
    doc["settings"] = settings;
    // The whole document is built before one write, unlike the sensitivity JSON.
    std::printf("%s\n", json_text(doc).c_str());
}

// The measured pins that widen the cut-off imbalance most, and what each gives
// back re-bushed to its design clearance (and with no clearance at all).
static std::string verdict(const tolerance_run& run, std::size_t a)
{
    const tol_setting& s = run.res[a];
    // Starts with the setting as given, e.g. "setting -25: ".
    std::string out = "setting " + run.names[a] + ": ";
    if (!s.solved)
        return out + "not studied";
    struct gain {
        int pin;
        double to_design, to_none;
    };
    std::vector<gain> gains;
    bool unknown = false;
    // For each measured pin: the cut-off imbalance spread with its measured clearance, and with it
    // re-bushed to its design clearance, never above the measured one; design 0.5 with measured
    // 0.3 uses 0.3, so that pin gives nothing back.
    for (int p = 0; p < TOL_PINS; p++) {
        double now, design;
        if (!run.measured[p])
            continue;
        // When either spread cannot be had, the pin is left out and the text says its effect is
        // unknown if no pin remains.
        if (!tol_pin_spread(s, p, run.so.clearance[p], &now) ||
            !tol_pin_spread(s, p, std::min(run.design[p], run.so.clearance[p]), &design)) {
            unknown = true;
            continue;
        }
        // Only pins that widen the spread count; taking a pin's clearance to nothing is counted as
        // giving back the whole of now.
        if (now > 0)
            gains.push_back({p, now - design, now});
    }
    // Largest gain from re-bushing first, then largest gain from no clearance; stable_sort keeps
    // pin order on a full tie.
    std::stable_sort(gains.begin(), gains.end(), [](const gain& g, const gain& h) {
        return g.to_design > h.to_design || (g.to_design == h.to_design && g.to_none > h.to_none);
    });
    const tol_spread& ci = s.ev[TE_CUT_IMBALANCE];
    char buf[200];
    // The linear width: linear_lo -0.8 and linear_hi 1.2 print as 2 points.
    if (ci.has_linear) {
        std::snprintf(buf, sizeof buf, "cut-off imbalance spread %.4g points (linear); ",
                      ci.linear_hi - ci.linear_lo);
        out += buf;
    }
    if (gains.empty())
        return out + (unknown ? "the worn pins' effect is not known here"
                              : "the measured clearances cost no cut-off imbalance");
    out += "re-bushing gives back";
    // At most VERDICT_PINS pins are named.
    for (std::size_t k = 0; k < gains.size() && k < VERDICT_PINS; k++) {
        std::snprintf(buf, sizeof buf, "%s pin %s %.4g points (%.4g with no clearance)",
                      k ? "," : "", tol_pin_at(gains[k].pin).name, gains[k].to_design,
                      gains[k].to_none);
        out += buf;
    }
    return out;
}

// "b, d, c, ..." in the gear picture's order.
static std::string pin_list()
{
    std::string s;
    // Joined with ", " in index order of tol_pin_at.
    for (int p = 0; p < TOL_PINS; p++)
        s += std::string(p ? ", " : "") + tol_pin_at(p).name;
    return s;
}

// The shortest text that reads back as v: what the user typed, less any
// digits beyond a double's.
static std::string as_given(double v)
{
    char buf[40];
    // to_chars without a precision gives the shortest form that reads back to the same double:
    // 25.0 gives "25", -15.5 gives "-15.5".
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
