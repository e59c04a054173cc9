// Output formats shared by the study subcommands: an aligned table for
// people, CSV (RFC 4180, header row) and JSON for scripts. An absent value is
// "-" in the table, an empty field in CSV and null in JSON.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "model/loco.h"
#include "study/csv.h"

enum class out_format { table, csv, json };

// Adds --csv and --json (one at most) to a subcommand.
void add_format_options(CLI::App* sub, out_format& fmt);
// A number for the table: fixed decimals in a field of `width`, or "-".
std::string table_number(bool present, double v, int width, int decimals);
// How the tables of one record print its lengths: to the same fraction of the
// stroke whatever the record's unit, so that a lead of a few hundredths of an
// inch reads as plainly as one of a few tenths of a millimetre.
struct length_style {
    int decimals;
};
// The style of a record: lengths to the sixth significant digit of its stroke
// 2 ab (3 decimals for a stroke of some hundreds, 4 for some tens).
length_style length_style_of(const locodata& r);
// A length for the table in a field of `width`, or "-".
std::string table_length(const length_style& s, bool present, double v, int width);
// The fewest decimals, from `least` to `most`, at which the angles that differ
// are printed differently (and not as two zeros of opposite sign).
int distinct_decimals(const std::vector<double>& angles, int least, int most);
// A number for JSON, or null when absent.
nlohmann::ordered_json json_number(bool present, double v);
// One JSON value as text; bytes that are not UTF-8 become U+FFFD.
std::string json_text(const nlohmann::ordered_json& j);
