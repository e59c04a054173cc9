// Where the report tool takes its loco from.
#pragma once

#include <string>

namespace CLI
{
class App;
}

struct loco_source {
    std::string loco_file; // --loco: a file holding one record; empty: the default loco
    // --file with --record or --title: a record of a data file (report/file_source.h)
    std::string file;
    int record = 0;
    std::string title;
    // --valve-offset of the study subcommands: the valve shifted on its
    // spindle towards the front of the cylinder (length)
    double valve_offset = 0;
};

// The options that choose the loco, on one subcommand.
void add_loco_options(CLI::App* sub, loco_source& src);
// The options that choose a second loco to compare with the first:
// --compare-loco, or --compare-file with --compare-record or --compare-title;
// `help` says what the comparison does.
void add_compare_options(CLI::App* sub, loco_source& src, const std::string& help);
// True when one of the compare options was given.
bool compare_given(const loco_source& src);
// The options every subcommand takes: where the loco comes from, and the
// criterion that answers a record with ro = 0.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion);
// The options of every study on the converged solver: the gear options, the
// valve's exhaust lap and its offset on the spindle (into src.valve_offset).
void add_study_options(CLI::App* sub, loco_source& src, int& ro_criterion, double& exlap);
// Fills the current record x from the source; on a file that cannot be read or
// a record that does not convert, says why on standard error and ends with
// status 2.
void load_loco(const loco_source& src);
