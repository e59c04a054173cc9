// Table, CSV and JSON forms of the study results.
#include "report/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/fixed_field.h"

// --- constants ---

static constexpr int STROKE_DIGITS = 6;     // significant digits of the stroke a length shows
static constexpr int FALLBACK_DECIMALS = 3; // a record without a usable stroke
static constexpr int MOST_DECIMALS = 9;     // beyond this a table tells nothing a person reads

// Registers the two format flags.
void add_format_options(CLI::App* sub, out_format& fmt)
{
    auto* csv = sub->add_flag_callback(
        "--csv", [&fmt] { fmt = out_format::csv; }, "comma-separated values with a header row");
    auto* json = sub->add_flag_callback(
        "--json", [&fmt] { fmt = out_format::json; }, "one JSON object");
    csv->excludes(json);
}

// Right-aligned fixed decimals; a value too wide for the field widens it.
std::string table_number(bool present, double v, int width, int decimals)
{
    return fixed_field(present, v, width, decimals);
}

// Decimals down to the sixth significant digit of the stroke, never fewer than none.
length_style length_style_of(const locodata& r)
{
    const double stroke = std::fabs(2 * r.ab);
    if (!std::isfinite(stroke) || stroke == 0)
        return {FALLBACK_DECIMALS};
    const int lead_digit = static_cast<int>(std::floor(std::log10(stroke)));
    return {std::clamp(STROKE_DIGITS - 1 - lead_digit, 0, MOST_DECIMALS)};
}

// The record's decimals in the caller's field.
std::string table_length(const length_style& s, bool present, double v, int width)
{
    return table_number(present, v, width, s.decimals);
}

// Two angles that differ must not share a label: each printed angle is read
// back, so that -0.001 and 0.001 at two decimals ("-0.00", "0.00") count as one.
int distinct_decimals(const std::vector<double>& angles, int least, int most)
{
    std::vector<double> v(angles);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    int d = least;
    for (; d < most; d++) {
        bool apart = true;
        double before = 0;
        for (std::size_t i = 0; i < v.size() && apart; i++) {
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.*f", d, v[i]);
            const double shown = std::strtod(buf, nullptr);
            apart = i == 0 || shown != before;
            before = shown;
        }
        if (apart)
            break;
    }
    return d;
}

// null for an absent value; JSON has no NaN.
nlohmann::ordered_json json_number(bool present, double v)
{
    if (!present || !std::isfinite(v))
        return nullptr;
    return v;
}

// Compact JSON that survives titles with stray bytes.
std::string json_text(const nlohmann::ordered_json& j)
{
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
