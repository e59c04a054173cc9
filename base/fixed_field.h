// A number in a fixed-point column of a table: right-aligned, "-" where the
// value is absent, and never a negative zero (a value too small to show is
// shown as 0, whatever its sign), since "-0.0" reads as a value below zero.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string fixed_field(bool present, double v, int width, int decimals)
{
    if (!present || !std::isfinite(v))
        return std::string(width > 1 ? width - 1 : 0, ' ') + "-";
    // The widest double in "%f" form takes 317 characters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    if (std::strtod(buf, nullptr) == 0)
        std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, 0.0);
    return buf;
}
