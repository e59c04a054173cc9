// A loco taken from a data file of many records (--file with --record or
// --title), and the list subcommand that shows what such a file holds.
#pragma once

#include <string>

#include "model/datafile_store.h"

namespace CLI
{
class App;
}

struct loco_source;

// Hands each readable record of a data file (a regular file of at most 16 MiB)
// to `each`, as datafile_read does; on a file that cannot be read says why on
// standard error ("cannot read FILE: Is a directory") and ends the run with
// status 2.
datafile_reading read_data_file(const std::string& path, const record_sink& each);
// Adds --file, --record and --title to a subcommand beside --loco.
void add_file_options(CLI::App* sub, loco_source& src);
// Fills x from the record that --record (default 1) or --title names; on a file
// that cannot be read or a record that is not there, says why on standard
// error and ends with status 2.
void load_file_record(const loco_source& src);
// Registers the list subcommand.
void add_list_command(CLI::App& app);
