// What every subcommand of the report tool shares: the batch console, the
// current record, the gear setting with its keys answered in advance, and the
// position reported when the linkage cannot be assembled.
#pragma once

#include <CLI/CLI.hpp>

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

// The options every subcommand takes: where the loco comes from, and the
// criterion that answers a record with ro = 0.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion);
// Refuses an angle that is not a finite number.
CLI::Validator finite_angle();
