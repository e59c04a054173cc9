// The loco data file: the start-up choice of a record (with deletions), and the
// editor's append of a saved record. Every write either adds one complete
// record or replaces the whole file atomically; a failure is told to the user.
#include "shell/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"
#include "model/record.h"
#include "ui/choice.h"

// --- constants ---

constexpr std::size_t max_slots = 9; // records offered by the loader

// --- shared state ---

int (*datafile_fault)(int step) = nullptr;

// --- internal declarations ---

namespace
{

bool step_fails(int step);
std::string reason(int err);
int read_selection(int max_i);
std::string printable(const char* s);
std::size_t tail_start(const std::string& text, std::size_t at);
void rewrite(const std::string& path, const std::vector<locodata>& slots, const std::string& tail);

} // namespace

// --- public routines ---

// Fills the current record from the data file: one record is taken as it is,
// several are offered for loading or deleting; no file gives the default loco.
void input(const char* filename)
{
    std::string path = datafile_path(filename);
    std::string text;
    if (path.empty() || !read_file_text(path.c_str(), text)) {
        cprintf("cannot open file %s\n", filename);
        cprintf("default values will be used\n");
        cprintf("any key to continue");
        getch();
        defaults();
        return;
    }

    std::vector<locodata> slots;
    std::size_t pos = 0;
    while (slots.size() < max_slots) {
        locodata rec{};
        if (read_record(text, pos, rec) != record_status::ok)
            break;
        slots.push_back(rec);
    }
    // What was not read (records after the ninth, or from a record that does not
    // convert) is kept as it stands should the file be rewritten.
    std::string tail = text.substr(tail_start(text, pos));

    if (slots.empty()) {
        cprintf("no readable loco in %s\n", path.c_str());
        cprintf("default values will be used\n");
        cprintf("any key to continue");
        getch();
        defaults();
        return;
    }
    if (slots.size() == 1) {
        *x = slots[0];
        return;
    }

    bool deleted = false;
    int chosen = 1;
    for (;;) {
        cprintf("Files available are:-\n\n");
        for (std::size_t k = 0; k < slots.size(); k++)
            cprintf("%d %s\n", static_cast<int>(k + 1), printable(slots[k].name).c_str());
        cprintf("\nselect loco\t");
        chosen = read_selection(static_cast<int>(slots.size()));
        cprintf("\nLoad or Delete?\n\n");
        if (choose("LD") == 'L')
            break;
        deleted = true;
        slots.erase(slots.begin() + (chosen - 1));
        clrscr();
        if (slots.size() == 1) {
            chosen = 1;
            break;
        }
    }
    *x = slots[chosen - 1];
    if (deleted)
        rewrite(path, slots, tail);
}

// Saves the current record at the end of the data file; a failure is shown on
// the editor's strip and waits for a key, so it is never taken for a save.
void append(const char* filename)
{
    std::string why;
    if (append_record(filename, *x, &why))
        return;
    std::string msg = "could not save: " + why + "; any key";
    outtextxy(50, 155, msg.c_str());
    getch();
}

// Resolves the data file's name in the current directory without regard to case.
std::string datafile_path(const char* name)
{
    if (!name || !*name || std::strchr(name, '/'))
        return std::string();
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    std::string best;
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name) != 0)
                continue;
            struct stat st;
            if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (lower == e->d_name) {
                best = lower;
                break;
            }
            if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0)
                best = e->d_name;
        }
        closedir(d);
    }
    return best.empty() ? lower : best;
}

// Adds one record to the end of the file in a single write.
bool append_record(const char* filename, const locodata& rec, std::string* why)
{
    std::string path = datafile_path(filename);
    if (path.empty()) {
        *why = "bad file name";
        return false;
    }
    std::string data = format_record(rec);
    // Only what reads back is written: a title with a blank or a value that is
    // not a finite number would leave the file unreadable from there on.
    std::size_t at = 0;
    locodata back{};
    std::string bad;
    if (read_record(data, at, back, &bad) != record_status::ok) {
        *why = "record does not read back: " + bad;
        return false;
    }

    bool created = false;
    int fd = -1;
    if (step_fails(DF_OPEN)) {
        *why = reason(errno);
        return false;
    }
    fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
    }
    if (fd < 0) {
        *why = reason(errno);
        return false;
    }

    struct stat st;
    if (fstat(fd, &st) != 0) {
        *why = reason(errno);
        close(fd);
        return false;
    }
    char last = '\n';
    if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) != 1) {
        *why = reason(errno);
        close(fd);
        return false;
    }
    if (last != '\n')
        data.insert(data.begin(), '\n');

    // Undoes a partial or unsynced write so the file holds what it held before.
    auto undo = [&](int err) {
        if (created) {
            unlink(path.c_str());
        } else if (ftruncate(fd, st.st_size) != 0) {
            // nothing more can be done; the reason below still tells the user
        }
        close(fd);
        *why = reason(err);
        return false;
    };

    if (step_fails(DF_WRITE))
        return undo(errno);
    ssize_t n = write(fd, data.data(), data.size());
    if (n != static_cast<ssize_t>(data.size()))
        return undo(n < 0 ? errno : ENOSPC);
    if (step_fails(DF_FSYNC) || fsync(fd) != 0)
        return undo(errno);
    if (step_fails(DF_CLOSE)) {
        int err = errno;
        close(fd);
        *why = reason(err);
        return false;
    }
    if (close(fd) != 0) {
        *why = reason(errno);
        return false;
    }
    return true;
}

// Writes a temporary file beside `path` and renames it over the old one.
bool replace_file(const std::string& path, const std::string& text, std::string* why)
{
    std::string dir = ".";
    std::string base = path;
    if (std::size_t slash = path.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    std::string tmp = dir + "/." + base + ".new-XXXXXX";

    if (step_fails(DF_OPEN)) {
        *why = reason(errno);
        return false;
    }
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *why = reason(errno);
        return false;
    }
    auto fail = [&](int err, bool open) {
        if (open)
            close(fd);
        unlink(tmp.c_str());
        *why = reason(err);
        return false;
    };

    // The new file keeps the old one's permissions.
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else
        fchmod(fd, 0644);

    if (step_fails(DF_WRITE))
        return fail(errno, true);
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC, true);
        done += static_cast<std::size_t>(n);
    }
    if (step_fails(DF_FSYNC) || fsync(fd) != 0)
        return fail(errno, true);
    if (step_fails(DF_CLOSE))
        return fail(errno, true);
    if (close(fd) != 0)
        return fail(errno, false);
    if (step_fails(DF_RENAME) || rename(tmp.c_str(), path.c_str()) != 0)
        return fail(errno, false);

    // The new contents are in place; syncing the directory makes the rename
    // durable, and its failure cannot bring the old file back.
    if (!step_fails(DF_SYNC_DIR)) {
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
    }
    return true;
}

// --- internal routines ---

namespace
{

// Asks the test seam whether this step is to fail; sets errno when it is.
bool step_fails(int step)
{
    if (!datafile_fault)
        return false;
    int err = datafile_fault(step);
    if (err == 0)
        return false;
    errno = err;
    return true;
}

// The system's words for an errno value, as the user is told them.
std::string reason(int err)
{
    return std::strerror(err);
}

// Reads a record number from the console: blank lines are no answer, a line not
// starting with a number is refused, anything after the number is discarded.
int read_selection(int max_i)
{
    for (;;) {
        int c;
        do
            c = con_getc();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
        if (c < 0) {
            cprintf("\nconsole input ended\n");
            end_program(1);
        }
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = con_getc();
        }
        long long n = -1;
        bool number = c >= '0' && c <= '9';
        if (number) {
            n = 0;
            for (; c >= '0' && c <= '9'; c = con_getc())
                if (n < 1000000000) // beyond any selection; saturating avoids overflow
                    n = n * 10 + (c - '0');
            if (negative)
                n = -n;
        }
        while (c != '\n' && c >= 0)
            c = con_getc();
        if (!number) {
            cprintf("Try again\n");
        } else if (n < 1 || n > max_i) {
            cprintf("selection doesn't exist, try again\t");
        } else {
            return static_cast<int>(n);
        }
        if (c < 0) {
            cprintf("\nconsole input ended\n");
            end_program(1);
        }
    }
}

// A title as the console may show it: control bytes become '?', so a file's
// bytes cannot drive the terminal.
std::string printable(const char* s)
{
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

// Where the unread part of the text starts: after the line end that closes
// the last record read; nothing when only white space is left.
std::size_t tail_start(const std::string& text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r'))
        at++;
    if (at < text.size() && text[at] == '\n')
        at++;
    std::size_t rest = text.find_first_not_of(" \t\r\n\v\f", at);
    return rest == std::string::npos ? text.size() : at;
}

// Writes the remaining records and the unread tail in place of the old file;
// on failure the old file stays whole and the user is told.
void rewrite(const std::string& path, const std::vector<locodata>& slots, const std::string& tail)
{
    std::string text;
    for (const locodata& r : slots)
        text += format_record(r);
    text += tail;
    // A data file reached through a symbolic link is replaced where it lives,
    // so the link stays a link.
    std::string target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string why;
    if (replace_file(target, text, &why))
        return;
    cprintf("could not rewrite %s: %s; the file is unchanged\n", path.c_str(), why.c_str());
    cprintf("any key to continue");
    getch();
}

} // namespace
