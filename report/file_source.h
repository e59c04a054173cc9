// A loco taken from a data file of many records (--file with --record or
// --title), and the list subcommand that shows what such a file holds.
#pragma once

#include <string>

#include "model/datafile_store.h"

namespace CLI
{
class App;
}

// Hands each readable record of a data file (a regular file of at most 16 MiB)
// to `each`, as datafile_read does; on a file that cannot be read says why on
// standard error ("cannot read FILE: Is a directory") and ends the run with
// status 2.
datafile_reading read_data_file(const std::string& path, const record_sink& each);
// Adds --file, --record and --title to a subcommand beside --loco, into
// `file`, `record` and `title`.
void add_file_options(CLI::App* sub, std::string& file, int& record, std::string& title);
// Fills x from the record of `file` that `record` (0: the first) or `title`
// names; on a file that cannot be read or a record that is not there, says why
// on standard error and ends with status 2. Only the chosen record is kept,
// however long the file.
void load_file_record(const std::string& file, int record, const std::string& title);
