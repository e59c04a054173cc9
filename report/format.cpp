// Table, CSV and JSON forms of the study results.
#include "report/format.h"

#include <cmath>
#include <cstdio>

// Registers the two format flags.
void add_format_options(CLI::App* sub, out_format& fmt)
{
    auto* csv = sub->add_flag_callback(
        "--csv", [&fmt] { fmt = out_format::csv; }, "comma-separated values with a header row");
    auto* json = sub->add_flag_callback(
        "--json", [&fmt] { fmt = out_format::json; }, "one JSON object");
    csv->excludes(json);
}

// RFC 4180 quoting where the field needs it.
std::string csv_text(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Ten significant digits: the studies converge far beyond the record's own digits.
std::string csv_number(bool present, double v)
{
    if (!present || !std::isfinite(v))
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Right-aligned fixed decimals; a value too wide for the field widens it.
std::string table_number(bool present, double v, int width, int decimals)
{
    if (!present || !std::isfinite(v))
        return std::string(width > 1 ? width - 1 : 0, ' ') + "-";
    char buf[400];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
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
