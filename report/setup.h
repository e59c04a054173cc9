// What every subcommand of the report tool shares: the batch console, the
// current record, the gear setting with its keys answered in advance, the
// position reported when the linkage cannot be assembled, and the checks of
// option values with the exit status of a command line that cannot be used.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

struct loco_source;

// Headless batch console (drawn text and fatal messages to standard error) and
// the current record x.
void start_batch();
// backset then incline; ro_criterion (1 or 2) answers the question that a
// record with ro = 0 asks.
void set_gear(int ro_criterion);
// The crank and lift-arm angles of the next solver call, named if it fails.
void note_position(int crank, double w);
// Exit status for a loco that cannot be read or an option that cannot be used.
constexpr int STATUS_BAD_INPUT = 2;

// Parses the command line and runs the subcommand chosen. The exit status: 0,
// the subcommand's own, or STATUS_BAD_INPUT for any option that cannot be
// used, after one line on standard error saying what was wrong.
int run_command_line(CLI::App& app, int argc, char** argv);

// The options every subcommand takes: where the loco comes from, and the
// criterion that answers a record with ro = 0.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion);
// The options of every study on the converged solver: the gear options and
// the valve's exhaust lap.
void add_study_options(CLI::App* sub, loco_source& src, int& ro_criterion, double& exlap);
// An angle in degrees in the data file's number notation (decimal, finite, no
// hexadecimal), blanks around it ignored; an empty one is refused.
CLI::Validator finite_angle();
// A comma-separated list of angles under `name` (e.g. "--angles"), each checked
// by `each` (finite_angle unless given); an empty list or an empty item is
// refused. Given more than once, the lists join. Optional lists keep the
// values `angles` holds until the option is given.
CLI::Option* add_angle_list(CLI::App* sub, const std::string& name, std::vector<double>& angles,
                            const std::string& help, bool required = true,
                            const CLI::Validator& each = finite_angle());
// A decimal number as finite_angle reads it, for which `ok` holds; otherwise
// refused as "must be <words>".
CLI::Validator decimal_where(bool (*ok)(double), const std::string& words);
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
