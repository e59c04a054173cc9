// The loco data file: the start-up choice of a record (with deletions), and the
// editor's append of a saved record. Every write either adds one complete
// record or replaces the whole file atomically; a failure is told to the user.
#include "shell/datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/record.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/testing.h"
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
std::string replace_target(const std::string& path);
void rewrite(const std::string& path, const std::vector<locodata>& slots, const std::string& tail);
bool insert_record(const std::string& path, const std::string& text, std::size_t at,
                   const std::string& rec, std::string* why);
bool write_temp(const std::string& dir, const std::string& base, mode_t mode,
                const std::string& text, bool unnamed, std::string& tmp, int& err);
int open_unnamed(const std::string& dir, mode_t mode);
bool name_unnamed(int fd, std::string& tmp);
bool write_all(int fd, const std::string& text);
void remove_stale(const std::string& dir, const std::string& base);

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
    // Readable records beyond those offered, so the user knows they are there.
    long beyond = 0;
    for (std::size_t p = pos;; beyond++) {
        locodata rec{};
        if (read_record(text, p, rec) != record_status::ok)
            break;
    }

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
        if (beyond == 1)
            cprintf("1 more record in the file is not offered\n");
        else if (beyond > 1)
            cprintf("%ld more records in the file are not offered\n", beyond);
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
    save_place at;
    if (append_record(filename, *x, &why, &at)) {
        if (!at.ahead_of_unread && at.number <= static_cast<long>(max_slots))
            return;
        // A record the next start would not offer as usual: say where it went.
        char msg[120];
        std::snprintf(msg, sizeof msg, "saved as record %ld%s%s; any key", at.number,
                      at.ahead_of_unread ? " ahead of unreadable data" : "",
                      at.number > static_cast<long>(max_slots) ? ", offered after deletions" : "");
        outtextxy(0, 155, msg);
        getch();
        return;
    }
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

// Adds one record to the file where it will be read: at the end, or ahead of
// a part that does not convert.
bool append_record(const char* filename, const locodata& rec, std::string* why, save_place* place)
{
    save_place dummy;
    save_place& where = place ? *place : dummy;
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
    if (format_record(back) != data) {
        *why = "record does not read back as written";
        return false;
    }

    // Behind a part that does not convert, an appended record would never be read.
    std::string old;
    if (read_file_text(path.c_str(), old)) {
        std::size_t pos = 0;
        locodata r{};
        record_status st;
        where.number = 1;
        while ((st = read_record(old, pos, r)) == record_status::ok)
            where.number++;
        where.ahead_of_unread = st == record_status::bad;
        if (where.ahead_of_unread)
            return insert_record(path, old, tail_start(old, pos), data, why);
    } else if (errno != ENOENT) {
        *why = reason(errno);
        return false;
    } else {
        where.number = 1;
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
    // The record is on disk once fsync has succeeded; a failing close cannot
    // take it back, and calling it unsaved would invite a second copy.
    (void)step_fails(DF_CLOSE);
    close(fd);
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
    remove_stale(dir, base);

    // The new file keeps the old one's permissions.
    struct stat st;
    mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;

    if (step_fails(DF_OPEN)) {
        *why = reason(errno);
        return false;
    }
    // Unnamed, the temporary file vanishes with the process wherever it is
    // killed; it gets a name only once complete, just before the rename. Where
    // the file system has no unnamed files, a named one serves.
    std::string tmp;
    int err = 0;
    bool written = !step_fails(DF_TMPFILE) && write_temp(dir, base, mode, text, true, tmp, err);
    if (!written && err == 0)
        written = write_temp(dir, base, mode, text, false, tmp, err);
    if (!written) {
        *why = reason(err);
        return false;
    }
    if (step_fails(DF_RENAME) || rename(tmp.c_str(), path.c_str()) != 0) {
        *why = reason(errno);
        unlink(tmp.c_str());
        return false;
    }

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

// The file to replace for `path`: a data file reached through a symbolic link
// is replaced where it lives, so the link stays a link.
std::string replace_target(const std::string& path)
{
    std::string target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

// Writes the remaining records and the unread tail in place of the old file;
// on failure the old file stays whole and the user is told.
void rewrite(const std::string& path, const std::vector<locodata>& slots, const std::string& tail)
{
    std::string text;
    for (const locodata& r : slots)
        text += format_record(r);
    text += tail;
    std::string why;
    if (replace_file(replace_target(path), text, &why))
        return;
    cprintf("could not rewrite %s: %s; the file is unchanged\n", path.c_str(), why.c_str());
    cprintf("any key to continue");
    getch();
}

// Puts a formatted record into the file's text at `at`, on a line of its own,
// and replaces the file with the result.
bool insert_record(const std::string& path, const std::string& text, std::size_t at,
                   const std::string& rec, std::string* why)
{
    std::string out = text.substr(0, at);
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += rec;
    out += text.substr(at);
    return replace_file(replace_target(path), out, why);
}

// Writes text into a complete, synced and closed temporary file beside the data
// file and sets tmp to its name. On false, nothing is left behind; err is the
// reason, or 0 when an unnamed file cannot be had here (try a named one).
bool write_temp(const std::string& dir, const std::string& base, mode_t mode,
                const std::string& text, bool unnamed, std::string& tmp, int& err)
{
    tmp = dir + "/." + base + ".new-XXXXXX";
    err = 0;
    int fd = unnamed ? open_unnamed(dir, mode) : mkstemp(tmp.data());
    if (fd < 0) {
        if (!unnamed)
            err = errno;
        return false;
    }
    bool named = !unnamed;
    auto fail = [&](int e, bool open) {
        if (open)
            close(fd);
        if (named)
            unlink(tmp.c_str());
        err = e;
        return false;
    };
    fchmod(fd, mode);
    if (step_fails(DF_WRITE) || !write_all(fd, text))
        return fail(errno, true);
    if (step_fails(DF_FSYNC) || fsync(fd) != 0)
        return fail(errno, true);
    if (unnamed) {
        if (step_fails(DF_LINK))
            return fail(errno, true);
        if (!name_unnamed(fd, tmp))
            return fail(0, true); // no way to link it in here: a named file will do
        named = true;
    }
    if (step_fails(DF_CLOSE))
        return fail(errno, true);
    if (close(fd) != 0)
        return fail(errno, false);
    return true;
}

// An unnamed file in `dir` (O_TMPFILE), or -1 where the file system has none.
int open_unnamed(const std::string& dir, mode_t mode)
{
#ifdef O_TMPFILE
    return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)dir;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives the unnamed file open on fd the name `tmp` (made unique from its
// XXXXXX); false with errno when it cannot be linked in.
bool name_unnamed(int fd, std::string& tmp)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    std::string name = tmp;
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned v = static_cast<unsigned>(getpid()) * 2654435761u ^
                     static_cast<unsigned>(attempt) * 40503u ^ static_cast<unsigned>(time(nullptr));
        for (std::size_t i = name.size() - 6; i < name.size(); i++, v /= 62)
            name[i] = letters[v % 62];
        // Linking an open file by its descriptor needs privilege; through
        // /proc it needs none.
        if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
            linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tmp = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes all of text to fd, going on after interruptions; false with errno.
bool write_all(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Removes our named temporaries (".NAME.new-XXXXXX") that an earlier replace,
// killed before its rename, left in `dir`.
void remove_stale(const std::string& dir, const std::string& base)
{
    const std::string prefix = "." + base + ".new-";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() != prefix.size() + 6 || n.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string full = dir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(full.c_str());
    }
    closedir(d);
}

} // namespace
