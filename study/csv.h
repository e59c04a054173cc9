// CSV fields as RFC 4180 has them, for every table a study writes: the
// report's output and the studio's exports are the same bytes.
#pragma once

#include <string>

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string csv_text(const std::string& s);
// A number for CSV: ten significant digits, or an empty field when absent.
std::string csv_number(bool present, double v);
