// The loco of a report run: the default loco or one record read from a file.
#include "report/loco_source.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "model/loco.h"
#include "model/record.h"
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
    const std::string text = read_data_file(src.loco_file);
    std::size_t pos = 0;
    std::string why;
    switch (read_record(text, pos, *x, &why)) {
    case record_status::ok:
        return;
    case record_status::end:
        why = "no record in the file";
        break;
    case record_status::bad:
        break;
    }
    std::fprintf(stderr, "walschaerts-report: %s: record does not convert: %s\n",
                 src.loco_file.c_str(), why.c_str());
    throw CLI::RuntimeError(STATUS_BAD_INPUT);
}
