// CSV fields.
#include "study/csv.h"

#include <cmath>
#include <cstdio>

// --- public routines ---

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
