// The loco of a report run: the default loco or one record read from a file.
#include "report/loco_source.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "model/loco.h"
#include "report/file_source.h"
#include "report/setup.h"

// Adds --loco to a subcommand.
void add_loco_options(CLI::App* sub, loco_source& src)
{
    sub->add_option("--loco", src.loco_file,
                    "file holding one loco record (data-file format); default: the built-in loco")
        ->check(file_name());
    add_file_options(sub, src); // --file, --record, --title
}

// Fills x from the chosen source or ends the run with status 2.
void load_loco(const loco_source& src)
{
    if (!src.file.empty()) { // a record of a data file
        load_file_record(src);
        return;
    }
    if (src.loco_file.empty()) {
        defaults();
        return;
    }
    // The first record is all that is read.
    bool got = false;
    const datafile_reading how = read_data_file(src.loco_file, [&](const locodata& rec) {
        *x = rec;
        got = true;
        return false;
    });
    if (got)
        return;
    const std::string why = how.stop.empty() ? "no record in the file" : how.stop;
    std::fprintf(stderr, "walschaerts-report: %s: record does not convert: %s\n",
                 src.loco_file.c_str(), why.c_str());
    throw CLI::RuntimeError(STATUS_BAD_INPUT);
}
