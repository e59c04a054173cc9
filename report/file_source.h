// A loco taken from a data file of many records (--file with --record or
// --title), and the list subcommand that shows what such a file holds.
#pragma once

#include <string>
#include <vector>

#include "model/loco.h"

namespace CLI
{
class App;
}

// Every readable record of a data-file text in file order, and where and why
// the reading stopped: `stop` is empty at the end of the text, otherwise
// "record N: <reason>".
struct file_records {
    std::vector<locodata> recs;
    std::string stop;
};
file_records read_all_records(const std::string& text);

// The whole text of a file of loco records (a regular file of at most 16 MiB);
// otherwise says why on standard error ("cannot read FILE: Is a directory")
// and ends the run with status 2.
std::string read_data_file(const std::string& path);
// Adds --file, --record and --title to a subcommand beside --loco, into
// `file`, `record` and `title`.
void add_file_options(CLI::App* sub, std::string& file, int& record, std::string& title);
// Fills x from the record of `file` that `record` (0: the first) or `title`
// names; on a file that cannot be read or a record that is not there, says why
// on standard error and ends with status 2.
void load_file_record(const std::string& file, int record, const std::string& title);
