// The checks of option values and the exit status of a command line that
// cannot be used. A leaf: it knows CLI11 and the data file's number notation,
// nothing else of the report tool.
#include "report/option_checks.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/record.h"

// --- internal declarations ---

static std::string trim_blanks(const std::string& s);
static std::string read_number(std::string& s, bool angle);
static CLI::Validator each_item(const CLI::Validator& each, const std::string& desc);
static void check_count(const std::string& name, const std::vector<std::string>& lists, int most);

// --- public routines ---

// An angle the solver can take, written as the data file writes numbers. The
// text is replaced by the number in full precision, so that the option parser
// converts exactly what was checked.
CLI::Validator finite_angle()
{
    return CLI::Validator([](std::string& s) { return read_number(s, true); }, "ANGLE");
}

// The same reading as an angle's; only the words and the name differ.
CLI::Validator finite_length()
{
    return CLI::Validator([](std::string& s) { return read_number(s, false); }, "LENGTH");
}

namespace
{
// The default layout, less the C++ type in front of the kind that a check names.
class value_kinds : public CLI::Formatter
{
  public:
    std::string make_option_opts(const CLI::Option* opt) const override
    {
        std::string s = CLI::Formatter::make_option_opts(opt);
        const std::string type = opt->get_type_name();
        const std::size_t colon = type.find(':');
        if (colon != std::string::npos && s.compare(0, type.size() + 1, " " + type) == 0)
            s.erase(1, colon + 1);
        return s;
    }
};
} // namespace

std::shared_ptr<CLI::Formatter> value_kind_formatter()
{
    return std::make_shared<value_kinds>();
}

// Split here rather than by the option parser, which drops empty items
// ("1,,2" would pass as 1,2) and will not convert an item with blanks round it.
CLI::Option* add_angle_list(CLI::App* sub, const std::string& name, std::vector<double>& angles,
                            const std::string& help, bool required, const CLI::Validator& each,
                            int most)
{
    return sub
        ->add_option_function<std::vector<std::string>>(
            name,
            [&angles, name, most](const std::vector<std::string>& lists) {
                check_count(name, lists, most);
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
            help + "; at most " + std::to_string(most))
        ->required(required)
        ->allow_extra_args(false)
        ->transform(each_item(each, each.get_description() + ",..."));
}

// As the angles: the option parser's own splitting would drop "es,,tm"'s empty item.
CLI::Option* add_word_list(CLI::App* sub, const std::string& name, std::vector<std::string>& words,
                           const std::string& help, int most)
{
    const CLI::Validator word(
        [](std::string& s) {
            return s.empty() ? std::string("must not be empty: give a name") : std::string();
        },
        "NAME");
    return sub
        ->add_option_function<std::vector<std::string>>(
            name,
            [&words, name, most](const std::vector<std::string>& lists) {
                check_count(name, lists, most);
                words.clear();
                for (const std::string& s : lists)
                    for (std::size_t at = 0;;) {
                        const std::size_t comma = s.find(',', at);
                        words.push_back(
                            s.substr(at, comma == std::string::npos ? comma : comma - at));
                        if (comma == std::string::npos)
                            break;
                        at = comma + 1;
                    }
            },
            help + "; at most " + std::to_string(most))
        ->allow_extra_args(false)
        ->transform(each_item(word, "NAME,..."));
}

// Refused here, since an empty title would quietly mean "the first record".
CLI::Validator not_empty(const std::string& what)
{
    return CLI::Validator(
        [what](std::string& s) {
            return s.empty() ? "must not be empty: give " + what : std::string();
        },
        "TEXT");
}

// Cut-offs that a gear can have: neither nothing nor the whole stroke.
CLI::Validator percent_of_stroke()
{
    return decimal_where([](double v) { return v > 0 && v < 100; }, "above 0 and below 100",
                         "PERCENT");
}

// The data file's reading of a number, then the range in words.
CLI::Validator decimal_where(bool (*ok)(double), const std::string& words, const std::string& kind)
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
        kind);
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

// --- internal routines ---

// A comma-separated list checked item by item by `each`, rewritten as `each`
// rewrites its items; the first item refused is named by its place.
static CLI::Validator each_item(const CLI::Validator& each, const std::string& desc)
{
    return CLI::Validator(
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
        desc);
}

// Refuses a list, all its occurrences joined, of more than `most` items.
static void check_count(const std::string& name, const std::vector<std::string>& lists, int most)
{
    long n = 0;
    for (const std::string& s : lists)
        n += 1 + static_cast<long>(std::count(s.begin(), s.end(), ','));
    if (n > most)
        throw CLI::ValidationError(name, "must hold at most " + std::to_string(most) +
                                             " items, not " + std::to_string(n));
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
