// The report tool's access to a data file of many records: one record chosen by
// number or title, and the list of every readable record.
#include "report/file_source.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <memory>

#include "model/record.h"
#include "report/commands.h"
#include "report/option_checks.h"
#include "report/setup.h"

// --- internal declarations ---

static std::string stopped_at(const datafile_reading& how);
static void run_list(const std::string& file);

// --- public routines ---

// Adds the data-file options; --loco and --file name different kinds of file.
// A subcommand that gives --title a meaning of its own chooses by --record only.
void add_file_options(CLI::App* sub, std::string& file, int& record, std::string& title)
{
    const bool by_title = sub->get_option_no_throw("--title") == nullptr;
    CLI::Option* file_opt =
        sub->add_option("--file", file,
                        by_title ? "data file of loco records; the record is chosen by --record "
                                   "or --title (default: the first)"
                                 : "data file of loco records; the record is chosen by --record "
                                   "(default: the first)")
            ->check(file_name());
    CLI::Option* rec = sub->add_option("--record", record,
                                       "with --file: the N-th readable record, counting from 1")
                           ->transform(whole_number(1, INT_MAX));
    rec->needs(file_opt);
    if (by_title) {
        CLI::Option* title_opt =
            sub->add_option("--title", title, "with --file: the first record with this title")
                ->check(not_empty("a title"));
        title_opt->needs(file_opt);
        rec->excludes(title_opt);
    }
    if (CLI::Option* loco = sub->get_option_no_throw("--loco"))
        loco->excludes(file_opt);
}

// Fills x from the chosen record of the data file, or ends the run with status 2.
void load_file_record(const std::string& file, int record, const std::string& title)
{
    const char* path = file.c_str();

    if (!title.empty()) {
        long found = 0, first = 0;
        const datafile_reading all = read_data_file(file, [&](const locodata& rec) {
            if (title == rec.name && found++ == 0)
                *x = rec;
            if (found == 0)
                first++;
            return true;
        });
        if (found == 0) {
            std::fprintf(stderr, "walschaerts-report: %s: no readable record titled %s%s\n", path,
                         printable(title.c_str()).c_str(), stopped_at(all).c_str());
            throw CLI::RuntimeError(STATUS_BAD_INPUT);
        }
        if (found > 1)
            std::fprintf(stderr,
                         "walschaerts-report: warning: %s holds %ld records titled %s; "
                         "using the first, record %ld\n",
                         path, found, printable(title.c_str()).c_str(), first + 1);
        return;
    }

    const long n = record > 0 ? record : 1;
    long seen = 0;
    const datafile_reading all = read_data_file(file, [&](const locodata& rec) {
        if (++seen == n)
            *x = rec;
        return seen < n;
    });
    const bool got = seen == n;
    if (!got) {
        std::fprintf(stderr, "walschaerts-report: %s: no record %ld; %ld readable%s\n", path, n,
                     all.records, stopped_at(all).c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
}

// The records of the file, or a message saying why not and status 2.
datafile_reading read_data_file(const std::string& path, const record_sink& each)
{
    datafile_reading how;
    const store_status s = datafile_read(path, each, &how);
    if (!s.ok()) {
        std::fprintf(stderr, "walschaerts-report: cannot read %s: %s\n", path.c_str(),
                     s.why.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    return how;
}

// Registers list: every readable record of a data file with its number.
void add_list_command(CLI::App& app)
{
    auto file = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "list", "list the readable records of a data file, and where and why reading stopped");
    sub->add_option("--file", *file,
                    "data file (default: vorndata in the current directory, any case)")
        ->check(file_name());
    sub->callback([file] { run_list(*file); });
}

// --- internal routines ---

// Where and why the reading stopped, for a refusal; empty at the end of the file.
static std::string stopped_at(const datafile_reading& how)
{
    if (how.stop.empty())
        return "";
    return " (reading stopped at record " + std::to_string(how.records + 1) + ": " + how.stop + ")";
}

// Prints "N title" per readable record as it is read, then where the reading stopped.
static void run_list(const std::string& file)
{
    const std::string path = file.empty() ? datafile_path("vorndata") : file;
    long n = 0;
    const datafile_reading all = read_data_file(path, [&](const locodata& rec) {
        std::printf("%ld %s\n", ++n, printable(rec.name).c_str());
        return !std::ferror(stdout); // the reading stops with the output
    });
    stop_on_output_failure();
    if (all.stop.empty())
        std::printf("stopped: end of file\n");
    else
        std::printf("stopped: record %ld: %s\n", all.records + 1, all.stop.c_str());
}
