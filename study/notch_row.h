// One end's row of the notch study as JSON and as CSV: the keys, columns and
// values every output of a notch row gives (the report's --json and --csv, the
// studio's state and its exported table).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "study/notch.h"

// "front" or "back": the name of end 0 or 1 in a row.
const char* end_name(int end);
// The row of end `end` at lift-arm angle w: angle, end, the columns in the
// CSV's order, status, then overtravel; an absent or non-finite number is null.
nlohmann::ordered_json notch_row_json(double w, int end, const notch_row& row,
                                      const std::string& status);
// The CSV header of notch rows: angle, end, the columns, status, then overtravel.
std::string notch_csv_head();
// One CSV record of end `end` at lift-arm angle w in the header's order.
std::string notch_csv_row(double w, int end, const notch_row& row, const std::string& status);
