// Batch start-up of the report tool and its account of a fatal position.
#include "report/setup.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/gear.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "report/loco_source.h"

static locodata current; // the one current record of the tool's run
static bool solving = false;
static int at_crank = 0;
static double at_w = 0;

static void tell_position();
static std::string trim_blanks(const std::string& s);
static std::string in_words(const CLI::ParseError& e);
static std::string read_number(std::string& s, bool angle);

// Headless batch console and the current record.
void start_batch()
{
    headless_start();
    headless_batch(stderr);
    x = &current;
    set_fatal_hook(tell_position);
}

// The gear setting, with the criterion digit and the key after the swing line queued.
void set_gear(int ro_criterion)
{
    solving = false;
    if (x->ro == 0) {
        headless_push_key(ro_criterion == 2 ? '2' : '1');
        headless_push_key(' ');
    }
    backset();
    incline();
}

// Remembers the angles of the solver call about to be made.
void note_position(int crank, double w)
{
    solving = true;
    at_crank = crank;
    at_w = w;
}

// Parses and runs; every refusal of the command line ends with one status.
int run_command_line(CLI::App& app, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e); // --help: the usage on standard output, status 0
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a subcommand's own end, its message given
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "walschaerts-report: %s\nRun with --help for the options.\n",
                     in_words(e).c_str());
        return STATUS_BAD_INPUT;
    } catch (const ProgramEnded& e) {
        return e.status;
    }
    return 0;
}

// Loco options and the ro criterion, alike on every subcommand.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion)
{
    add_loco_options(sub, src);
    sub->add_option("--ro-criterion", ro_criterion,
                    "when the record has ro = 0: 1 equal total swing, 2 equal swing at half "
                    "stroke")
        ->transform(whole_number(1, 2));
}

// Gear options and --exhaust-lap, alike on every study subcommand.
void add_study_options(CLI::App* sub, loco_source& src, int& ro_criterion, double& exlap)
{
    sub->add_option("--exhaust-lap", exlap,
                    "exhaust lap of the valve (length); negative: exhaust clearance")
        ->capture_default_str()
        ->transform(finite_angle());
    add_gear_options(sub, src, ro_criterion);
}

// An angle the solver can take, written as the data file writes numbers. The
// text is replaced by the number in full precision, so that the option parser
// converts exactly what was checked.
CLI::Validator finite_angle()
{
    return CLI::Validator([](std::string& s) { return read_number(s, true); }, "ANGLE");
}

// Split here rather than by the option parser, which drops empty items
// ("1,,2" would pass as 1,2) and will not convert an item with blanks round it.
CLI::Option* add_angle_list(CLI::App* sub, const std::string& name, std::vector<double>& angles,
                            const std::string& help, bool required, const CLI::Validator& each)
{
    CLI::Validator list(
        [each](std::string& s) {
            std::string out;
            std::size_t at = 0;
            for (int n = 1;; ++n) {
                const std::size_t comma = s.find(',', at);
                std::string item = s.substr(at, comma == std::string::npos ? comma : comma - at);
                std::string why = each(item);
                if (!why.empty())
                    return why + (s.find(',') == std::string::npos
                                      ? ""
                                      : " (item " + std::to_string(n) + " of \"" + s + "\")");
                out += (out.empty() ? "" : ",") + item;
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
            s = out;
            return std::string();
        },
        "ANGLE,...");
    return sub
        ->add_option_function<std::vector<std::string>>(
            name,
            [&angles](const std::vector<std::string>& lists) {
                angles.clear();
                for (const std::string& s : lists) {
                    for (std::size_t at = 0;; ++at) {
                        angles.push_back(std::strtod(s.c_str() + at, nullptr));
                        at = s.find(',', at);
                        if (at == std::string::npos)
                            break;
                    }
                }
            },
            help)
        ->required(required)
        ->allow_extra_args(false)
        ->transform(list);
}

// Cut-offs that a gear can have: neither nothing nor the whole stroke.
CLI::Validator percent_of_stroke()
{
    return decimal_where([](double v) { return v > 0 && v < 100; }, "above 0 and below 100");
}

// The data file's reading of a number, then the range in words.
CLI::Validator decimal_where(bool (*ok)(double), const std::string& words)
{
    return CLI::Validator(
        [ok, words](std::string& s) {
            std::string why = read_number(s, false);
            if (!why.empty())
                return why;
            if (!ok(std::strtod(s.c_str(), nullptr)))
                return "must be " + words + ", not " + s;
            return std::string();
        },
        "NUMBER");
}

// Checked on the text, before the option parser converts it.
CLI::Validator whole_number(int lo, int hi)
{
    std::string range;
    if (hi == INT_MAX)
        range = std::to_string(lo) + " or more";
    else if (hi == lo + 1)
        range = std::to_string(lo) + " or " + std::to_string(hi);
    else
        range = "from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& s) {
            const std::string t = trim_blanks(s);
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(t.c_str(), &end, 10);
            if (t.empty() || *end != '\0')
                return "must be a whole number " + range + ", not \"" + s + "\"";
            if ((errno == ERANGE && v > 0) || v > hi)
                return hi == INT_MAX ? "must be at most " + std::to_string(hi) : "must be " + range;
            if (errno == ERANGE || v < lo)
                return "must be " + range;
            s = std::to_string(v);
            return std::string();
        },
        "N");
}

// An empty name would otherwise quietly mean the built-in loco or ./vorndata.
CLI::Validator file_name()
{
    return CLI::Validator(
        [](std::string& s) { return s.empty() ? std::string("must name a file") : std::string(); },
        "FILE");
}

std::vector<double> angle_range(double from, double to, double step, int most)
{
    if (to < from) {
        std::fprintf(stderr, "walschaerts-report: --to must not be less than --from\n");
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    const double n = std::floor((to - from) / step + 1e-9);
    if (!(n < most)) {
        std::fprintf(
            stderr, "walschaerts-report: --from, --to and --step give more than %d angles\n", most);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    std::vector<double> out;
    for (int i = 0; i <= static_cast<int>(n); i++)
        out.push_back(from + i * step);
    return out;
}

// Fatal hook: where in the analysis the linkage failed.
static void tell_position()
{
    if (solving)
        std::fprintf(stderr, "at crank angle %d, lift-arm angle %g\n", at_crank, at_w);
    else
        std::fprintf(stderr, "while setting the gear\n");
    std::fflush(stderr);
}

// The blanks the data file's reader skips, gone from both ends.
static std::string trim_blanks(const std::string& s)
{
    const char* blanks = " \t\n\r\v\f";
    const std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// The option parser's complaint as a sentence: a value refused by our checks
// reads "--record must be 1 or more", not "--record: must be ...".
static std::string in_words(const CLI::ParseError& e)
{
    std::string msg = e.what();
    const std::size_t colon = msg.find(": ");
    if (colon == std::string::npos)
        return msg;
    if (e.get_name() == "ValidationError" && msg.compare(colon + 2, 5, "must ") == 0)
        msg.erase(colon, 1);
    else if (e.get_name() == "ArgumentMismatch" && msg.ends_with(" missing"))
        msg = msg.substr(0, colon) + " needs a value";
    return msg;
}

// The text of a number in the data file's notation, rewritten in full; the
// reason in words when it is not one. `angle` names degrees in the reason.
static std::string read_number(std::string& s, bool angle)
{
    const std::string t = trim_blanks(s);
    if (t.empty())
        return angle ? "must not be empty: give an angle in degrees"
                     : "must not be empty: give a number";
    double v = 0;
    if (const char* bad = read_decimal(t, v))
        return std::string(angle ? "must be a decimal number of degrees"
                                 : "must be a decimal number") +
               ": \"" + t + "\" " + bad;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    s = buf;
    return std::string();
}
