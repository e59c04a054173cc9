// The loco of a report run: the default loco or one record read from a file.
#include "report/loco_source.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "model/loco.h"
#include "report/file_source.h"
#include "report/option_checks.h"

// Adds --loco to a subcommand.
void add_loco_options(CLI::App* sub, loco_source& src)
{
    sub->add_option("--loco", src.loco_file,
                    "file holding one loco record (data-file format); default: the built-in loco")
        ->check(file_name());
    add_file_options(sub, src.file, src.record, src.title);
}

// Loco options and the ro criterion, alike on every subcommand.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion)
{
    add_loco_options(sub, src);
    sub->add_option("--ro-criterion", ro_criterion,
                    "when the record has ro = 0: 1 equal total swing, 2 equal swing at half "
                    "stroke")
        ->transform(whole_number(1, 2));
}

// Gear options and --exhaust-lap, alike on every study subcommand.
void add_study_options(CLI::App* sub, loco_source& src, int& ro_criterion, double& exlap)
{
    sub->add_option("--exhaust-lap", exlap,
                    "exhaust lap of the valve (length); negative: exhaust clearance")
        ->capture_default_str()
        ->transform(finite_angle());
    add_gear_options(sub, src, ro_criterion);
}

// Fills x from the chosen source or ends the run with status 2.
void load_loco(const loco_source& src)
{
    if (!src.file.empty()) { // a record of a data file
        load_file_record(src.file, src.record, src.title);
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
