// The checks of option values, alike on every subcommand, and the exit status
// of a command line that cannot be used. Nothing here knows the loco, the gear
// or any other part of the report tool.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

// Exit status for a loco that cannot be read or an option that cannot be used.
constexpr int STATUS_BAD_INPUT = 2;

// A --help that names each value by what it is (ANGLE, LENGTH, PERCENT, N,
// FILE, ...) as the value's check names it, rather than by the C++ type that
// holds it ("FLOAT:LENGTH" becomes "LENGTH"). Subcommands added after it is set
// on the application take it too.
std::shared_ptr<CLI::Formatter> value_kind_formatter();
// An angle in degrees in the data file's number notation (decimal, finite, no
// hexadecimal), blanks around it ignored; an empty one is refused.
CLI::Validator finite_angle();
// The most items any list option takes unless it says fewer: every list is
// held whole while it is studied, so its length is what the tool's memory
// grows with.
constexpr int LIST_MOST = 10000;

// A comma-separated list of angles under `name` (e.g. "--angles"), each checked
// by `each` (finite_angle unless given); an empty list or an empty item is
// refused, and so is a list of more than `most` items, before any is kept.
// Given more than once, the lists join. Optional lists keep the values
// `angles` holds until the option is given.
CLI::Option* add_angle_list(CLI::App* sub, const std::string& name, std::vector<double>& angles,
                            const std::string& help, bool required = true,
                            const CLI::Validator& each = finite_angle(), int most = LIST_MOST);
// A comma-separated list of words under `name` (e.g. "--vary"), refused when
// empty, with an empty item, or with more than `most` items. Given more than
// once, the lists join; `words` keeps its values until the option is given.
CLI::Option* add_word_list(CLI::App* sub, const std::string& name, std::vector<std::string>& words,
                           const std::string& help, int most = LIST_MOST);
// Text that must not be empty, such as a title: refused as "must not be
// empty: give <what>".
CLI::Validator not_empty(const std::string& what);
// A length in the record's unit, read as finite_angle reads an angle.
CLI::Validator finite_length();
// A decimal number as finite_angle reads it, for which `ok` holds; otherwise
// refused as "must be <words>". `kind` names the value in --help.
CLI::Validator decimal_where(bool (*ok)(double), const std::string& words,
                             const std::string& kind = "NUMBER");
// A cut-off in percent of the stroke: above 0 and below 100.
CLI::Validator percent_of_stroke();
// A whole number from lo to hi, refused in words ("must be 1 or more"). The
// checks that rewrite the text (blanks gone, number in full) go in with
// ->transform(), which keeps the rewritten text; ->check() would drop it.
CLI::Validator whole_number(int lo, int hi);
// A file name: an empty one is refused rather than taken as "not given".
CLI::Validator file_name();
// The lift-arm angles from..to by step (step > 0), each one computed from
// `from` so that no error builds up along a long range. A range that runs
// backwards or holds `most` angles or more is refused in words with
// STATUS_BAD_INPUT.
std::vector<double> angle_range(double from, double to, double step, int most);
