// Where the report tool takes its loco from.
#pragma once

#include <string>

namespace CLI
{
class App;
}

struct loco_source {
    std::string loco_file; // --loco: a file holding one record; empty: the default loco
    // --file with --record or --title: a record of a data file (report/file_source.cpp)
    std::string file;
    int record = 0;
    std::string title;
};

// The options that choose the loco, on one subcommand.
void add_loco_options(CLI::App* sub, loco_source& src);
// Fills the current record x from the source; on a file that cannot be read or
// a record that does not convert, says why on standard error and ends with
// status 2.
void load_loco(const loco_source& src);
