// The report tool's access to a data file of many records: one record chosen by
// number or title, and the list of every readable record.
#include "report/file_source.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/record.h"
#include "report/commands.h"
#include "report/option_checks.h"
#include "shell/datafile.h"

// --- constants ---

// Largest file read (bytes): a record is about 250 bytes, so this is tens of
// thousands of locos, and a stray huge file is refused before it fills memory.
constexpr long long MAX_FILE_BYTES = 16LL << 20;

// --- internal declarations ---

static const char* read_bounded(const std::string& path, std::string& text);
static const char* kind_of(mode_t mode);
static std::string printable(const char* s);
static void run_list(const std::string& file);

// --- public routines ---

// Reads records until the text ends or a record does not convert.
file_records read_all_records(const std::string& text)
{
    file_records out;
    std::size_t pos = 0;
    for (;;) {
        locodata rec{};
        std::string why;
        record_status st = read_record(text, pos, rec, &why);
        if (st == record_status::end)
            break;
        if (st == record_status::bad) {
            out.stop = "record " + std::to_string(out.recs.size() + 1) + ": " + why;
            break;
        }
        out.recs.push_back(rec);
    }
    return out;
}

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
            sub->add_option("--title", title, "with --file: the first record with this title");
        title_opt->needs(file_opt);
        rec->excludes(title_opt);
    }
    if (CLI::Option* loco = sub->get_option_no_throw("--loco"))
        loco->excludes(file_opt);
}

// Fills x from the chosen record of the data file, or ends the run with status 2.
void load_file_record(const std::string& file, int record, const std::string& title)
{
    const file_records all = read_all_records(read_data_file(file));
    const char* path = file.c_str();
    const std::string stopped = all.stop.empty() ? "" : " (reading stopped at " + all.stop + ")";

    if (!title.empty()) {
        int found = 0, first = 0;
        for (std::size_t i = 0; i < all.recs.size(); i++)
            if (title == all.recs[i].name && found++ == 0)
                first = static_cast<int>(i);
        if (found == 0) {
            std::fprintf(stderr, "walschaerts-report: %s: no readable record titled %s%s\n", path,
                         printable(title.c_str()).c_str(), stopped.c_str());
            throw CLI::RuntimeError(STATUS_BAD_INPUT);
        }
        if (found > 1)
            std::fprintf(stderr,
                         "walschaerts-report: warning: %s holds %d records titled %s; "
                         "using the first, record %d\n",
                         path, found, printable(title.c_str()).c_str(), first + 1);
        *x = all.recs[first];
        return;
    }

    const int n = record > 0 ? record : 1;
    if (n > static_cast<int>(all.recs.size())) {
        std::fprintf(stderr, "walschaerts-report: %s: no record %d; %zu readable%s\n", path, n,
                     all.recs.size(), stopped.c_str());
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    *x = all.recs[n - 1];
}

// The whole file, or a message saying why not and status 2.
std::string read_data_file(const std::string& path)
{
    std::string text;
    if (const char* why = read_bounded(path, text)) {
        std::fprintf(stderr, "walschaerts-report: cannot read %s: %s\n", path.c_str(), why);
        throw CLI::RuntimeError(STATUS_BAD_INPUT);
    }
    return text;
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

// Reads a regular file of at most MAX_FILE_BYTES; nullptr, or why not. Opened
// without waiting, so that a FIFO with no writer is refused instead of hanging.
static const char* read_bounded(const std::string& path, std::string& text)
{
    static char why[96];
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st;
    const char* bad = nullptr;
    if (fstat(fd, &st) != 0) {
        bad = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        bad = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        std::snprintf(why, sizeof why, "not a regular file (%s)", kind_of(st.st_mode));
        bad = why;
    }
    text.clear();
    char buf[65536];
    while (!bad) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                bad = std::strerror(errno);
            continue;
        }
        // Checked as it is read: the file may grow while we read it.
        if (static_cast<long long>(text.size()) + n > MAX_FILE_BYTES) {
            std::snprintf(why, sizeof why, "larger than %lld MiB; not a data file",
                          MAX_FILE_BYTES >> 20);
            bad = why;
        } else {
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return bad;
}

// What kind of file a mode names, for a refusal.
static const char* kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "of an unknown kind";
}

// A title as a terminal may show it: control bytes become '?'.
static std::string printable(const char* s)
{
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

// Prints "N title" per readable record, then where the reading stopped.
static void run_list(const std::string& file)
{
    const std::string path = file.empty() ? datafile_path("vorndata") : file;
    const file_records all = read_all_records(read_data_file(path));
    for (std::size_t i = 0; i < all.recs.size(); i++)
        std::printf("%zu %s\n", i + 1, printable(all.recs[i].name).c_str());
    std::printf("stopped: %s\n", all.stop.empty() ? "end of file" : all.stop.c_str());
}
