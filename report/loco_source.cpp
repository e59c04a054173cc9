// The loco of a report run: the default loco or one record read from a file.
#include "report/loco_source.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>

#include "model/datafile_store.h"
#include "model/loco.h"
#include "model/loco_check.h"
#include "report/file_source.h"
#include "report/option_checks.h"

// --- internal declarations ---

static void load_one_record(const std::string& path);

// --- public routines ---

// Adds --loco to a subcommand.
void add_loco_options(CLI::App* sub, loco_source& src)
{
    sub->add_option("--loco", src.loco_file,
                    "file holding one loco record (data-file format); default: the built-in loco")
        ->check(file_name());
    add_file_options(sub, src.file, src.record, src.title);
}

// The same choices as the first loco's, under names of their own.
void add_compare_options(CLI::App* sub, loco_source& src, const std::string& help)
{
    auto* loco = sub->add_option("--compare-loco", src.loco_file,
                                 "file holding the loco to compare with (one record): " + help)
                     ->check(file_name());
    auto* file = sub->add_option("--compare-file", src.file,
                                 "data file holding the loco to compare with, chosen by "
                                 "--compare-record or --compare-title (default: the first): " +
                                     help)
                     ->check(file_name());
    auto* rec = sub->add_option("--compare-record", src.record,
                                "with --compare-file: the N-th readable record, counting from 1")
                    ->transform(whole_number(1, INT_MAX));
    auto* title = sub->add_option("--compare-title", src.title,
                                  "with --compare-file: the first record with this title");
    rec->needs(file);
    title->needs(file);
    rec->excludes(title);
    loco->excludes(file);
}

// A loco file or a data file names the second loco.
bool compare_given(const loco_source& src)
{
    return !src.loco_file.empty() || !src.file.empty();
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

// Gear options, --exhaust-lap and --valve-offset, alike on every study subcommand.
void add_study_options(CLI::App* sub, loco_source& src, int& ro_criterion, double& exlap)
{
    sub->add_option("--exhaust-lap", exlap,
                    "exhaust lap of the valve (length); negative: exhaust clearance")
        ->capture_default_str()
        ->transform(finite_length());
    sub->add_option("--valve-offset", src.valve_offset,
                    "the valve set this far towards the front of the cylinder from the centre "
                    "of its ports (length); negative: towards the back")
        ->capture_default_str()
        ->transform(finite_length());
    add_gear_options(sub, src, ro_criterion);
}

// Fills x from the chosen source or ends the run with status 2.
void load_loco(const loco_source& src)
{
    if (!src.file.empty()) // a record of a data file
        load_file_record(src.file, src.record, src.title);
    else if (src.loco_file.empty())
        defaults();
    else
        load_one_record(src.loco_file);
    const std::string fault = loco_fault(*x);
    if (!fault.empty()) {
        const std::string& from = src.file.empty() ? src.loco_file : src.file;
        std::fprintf(stderr, "walschaerts-report: %s%sthe loco %s cannot be studied: %s\n",
                     from.c_str(), from.empty() ? "" : ": ", printable(x->name).c_str(),
                     fault.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
}

// --- internal routines ---

// The first record of a --loco file; whatever follows it is read only far
// enough to say that it is there and is not used.
static void load_one_record(const std::string& path)
{
    bool got = false, more = false;
    const datafile_reading how = read_data_file(path, [&](const locodata& rec) {
        if (got) {
            more = true;
            return false;
        }
        *x = rec;
        got = true;
        return true;
    });
    if (!got) {
        const std::string why = how.stop.empty() ? "no record in the file" : how.stop;
        std::fprintf(stderr, "walschaerts-report: %s: record does not convert: %s\n", path.c_str(),
                     why.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    if (more)
        std::fprintf(stderr,
                     "walschaerts-report: warning: %s holds more than one record; using the "
                     "first\n",
                     path.c_str());
    else if (!how.stop.empty())
        std::fprintf(stderr,
                     "walschaerts-report: warning: %s has text after its record that is not "
                     "used (%s)\n",
                     path.c_str(), how.stop.c_str());
}
