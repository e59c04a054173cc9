// The batch start-up of the report tool: the console that never waits, the
// current record, the gear setting with its keys answered in advance, the
// position reported when the linkage cannot be assembled, and the run of the
// command line.
#pragma once

#include <CLI/CLI.hpp>

// Headless batch console (drawn text and fatal messages to standard error) and
// the current record x.
void start_batch();
// backset then incline; ro_criterion (1 or 2) answers the question that a
// record with ro = 0 asks.
void set_gear(int ro_criterion);
// The crank and lift-arm angles of the next solver call, named if it fails.
void note_position(int crank, double w);
// Parses the command line and runs the subcommand chosen. The exit status: 0,
// the subcommand's own, or STATUS_BAD_INPUT for any option that cannot be
// used, after one line on standard error saying what was wrong. Standard
// output is flushed and closed here: when any write to it failed, one line
// says why and the status is 1.
int run_command_line(CLI::App& app, int argc, char** argv);
// Flushes standard output before something else is said or done, keeping the
// reason of a failure for the final message.
void flush_output();
// Ends the run at once (status 1, the reason said once at the end) when a
// write to standard output has failed: no use computing what cannot be kept.
// Call it right after a write, so that the reason is the write's own.
void stop_on_output_failure();
