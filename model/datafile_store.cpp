// The loco data file's storage: one reader for every caller, and writes that
// either add one complete record or replace the whole file atomically, under
// the file's advisory lock so that two writers never lose each other's record.
#include "model/datafile_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/datafile_testing.h"
#include "model/record.h"
#include "model/safe_write.h"

// --- constants ---

constexpr std::size_t READ_CHUNK = 64 * 1024; // bytes asked of each read
constexpr int LOCK_POLL_MS = 20;              // between two tries of a held lock (ms)
constexpr int OPEN_TRIES = 8; // the file replaced while we waited for its lock: open it again
// DOS marks the end of a text file with this byte; DOS tools read no further.
constexpr char DOS_EOF = 0x1a;

// --- shared state ---

int (*datafile_fault)(int step) = nullptr;

// --- internal declarations ---

namespace
{

// Reads records from a descriptor through a window of the file, so that at
// most a record and a chunk are held at once.
class record_stream
{
  public:
    explicit record_stream(int fd) : fd_(fd) {}
    // The next record: ok, end, or bad with *why (an unreadable record, or a
    // read error, see error()).
    record_status next(locodata& rec, std::string* why);
    // The file offset just after the last record read.
    long long offset() const { return base_ + static_cast<long long>(pos_); }
    // Passes the blanks ending the last record's line: the offset where an
    // unread part begins, or the end of the file when only white space is left.
    long long tail_start();
    // The errno of a failed read, or EFBIG when the file grew past the limit; 0.
    int error() const { return err_; }

  private:
    bool fill();
    int peek();

    int fd_;
    std::string buf_;
    std::size_t pos_ = 0;
    long long base_ = 0; // file offset of buf_[0]
    long long total_ = 0;
    bool eof_ = false;
    int err_ = 0;
};

// A data file opened for a change, holding its lock.
struct locked_file {
    int fd = -1;
    struct stat st {
    };
    bool created = false;
};

// How a data file writes its text, so that what we add to it matches.
struct text_style {
    bool crlf = false;      // its first line ends CR LF: DOS line ends
    bool eof_mark = false;  // its last byte is DOS_EOF
    char before_end = '\n'; // its last byte before a final mark; '\n' when there is none
};

bool file_style(int fd, long long size, text_style& style);
std::string in_style(const std::string& text, bool crlf);
std::string line_end(bool crlf);
using byte_visitor = std::function<bool(const char* bytes, std::size_t n)>;
bool visit_bytes(int fd, long long start, long long end, const byte_visitor& each);
bool count_marks(int fd, long long end, long long& marks);
bool step_fails(int step);
store_status fault_of(store_fault kind, int err);
store_status check_kind(const struct stat& st);
store_status open_checked(const std::string& path, int flags, int& fd, struct stat& st);
store_status open_locked(const std::string& path, bool create, locked_file& lf);
bool wait_lock(int fd);
store_status read_error(const record_stream& in);
std::string replace_target(const std::string& path);
using byte_writer = std::function<bool(int fd)>;
store_status replace_file(const std::string& path, const byte_writer& body);
bool write_temp(const path_parts& at, mode_t mode, const byte_writer& body, bool unnamed,
                std::string& tmp, int& err);
bool write_text(int fd, const std::string& text);

} // namespace

// --- public routines ---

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

// Hands the records over one by one; the file is checked before it is read.
store_status datafile_read(const std::string& path, const record_sink& each, datafile_reading* how)
{
    datafile_reading dummy;
    datafile_reading& r = how ? *how : dummy;
    r = datafile_reading{};
    int fd = -1;
    struct stat st;
    store_status s = open_checked(path, O_RDONLY, fd, st);
    if (!s.ok())
        return s;
    record_stream in(fd);
    for (;;) {
        locodata rec{};
        std::string why;
        const record_status got = in.next(rec, &why);
        if (got == record_status::end)
            break;
        if (got == record_status::bad) {
            if (in.error() == 0)
                r.stop = why;
            break;
        }
        r.records++;
        if (!each(rec))
            break;
    }
    s = read_error(in);
    close(fd);
    return s;
}

// Control bytes shown as '?'.
std::string printable(const char* s)
{
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

// Adds one record to the file where it will be read: at the end, or ahead of
// a part that does not convert.
store_status append_record(const char* filename, const locodata& rec, save_place* place)
{
    save_place dummy;
    save_place& where = place ? *place : dummy;
    // a bare name is looked up as the program looks for its data file; a path is taken as given
    const std::string path =
        filename && std::strchr(filename, '/') ? std::string(filename) : datafile_path(filename);
    if (path.empty())
        return {store_fault::bad_name, "bad file name"};
    if (const char* bad = title_fault(rec.name))
        return {store_fault::bad_record, std::string("record does not read back: ") + bad};
    std::string data = format_record(rec);
    // Only what reads back is written: a value that is not a finite number
    // would leave the file unreadable from there on.
    std::size_t at = 0;
    locodata back{};
    std::string bad;
    if (read_record(data, at, back, &bad) != record_status::ok)
        return {store_fault::bad_record, "record does not read back: " + bad};
    if (format_record(back) != data)
        return {store_fault::bad_record, "record does not read back as written"};

    locked_file lf;
    store_status s = open_locked(path, true, lf);
    if (!s.ok())
        return s;
    remove_stale_temps(split_path(replace_target(path)));

    // Behind a part that does not convert, an appended record would never be read.
    record_stream in(lf.fd);
    record_status got;
    locodata r{};
    where.number = 1;
    while ((got = in.next(r, nullptr)) == record_status::ok)
        where.number++;
    if (!(s = read_error(in)).ok()) {
        close(lf.fd);
        return s;
    }
    where.ahead_of_unread = got == record_status::bad;
    const int fd = lf.fd;
    text_style style;
    if (fstat(fd, &lf.st) != 0 || !file_style(fd, lf.st.st_size, style)) {
        s = fault_of(store_fault::io, errno);
        close(fd);
        return s;
    }
    data = in_style(data, style.crlf);
    if (where.ahead_of_unread) {
        const long long split = in.tail_start();
        if (!(s = read_error(in)).ok()) {
            close(fd);
            return s;
        }
        char before = '\n';
        if (split > 0 && pread(fd, &before, 1, split - 1) != 1) {
            s = fault_of(store_fault::io, errno);
            close(fd);
            return s;
        }
        if (before != '\n')
            data.insert(0, line_end(style.crlf));
        s = replace_file(replace_target(path), [&](int out) {
            return copy_bytes(fd, 0, split, out) && write_text(out, data) &&
                   copy_bytes(fd, split, -1, out);
        });
        close(fd);
        return s;
    }
    if (style.before_end != '\n')
        data.insert(0, line_end(style.crlf));
    // The record goes before DOS's end-of-file mark, where DOS tools still
    // see it; that means rewriting the file, never a partial write in place.
    if (style.eof_mark) {
        const long long mark = lf.st.st_size - 1;
        s = replace_file(replace_target(path), [&](int out) {
            return copy_bytes(fd, 0, mark, out) && write_text(out, data) &&
                   write_text(out, std::string(1, DOS_EOF));
        });
        close(fd);
        return s;
    }

    // Undoes a partial or unsynced write so the file holds what it held before.
    auto undo = [&](int err) {
        if (lf.created) {
            unlink(path.c_str());
        } else if (ftruncate(fd, lf.st.st_size) != 0) {
            // nothing more can be done; the reason below still tells the user
        }
        close(fd);
        return fault_of(store_fault::io, err);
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
    return {};
}

// Looks at the name and the places a save writes, as the save will open them.
store_status datafile_check_save(const char* filename, bool rewrite)
{
    const std::string path = datafile_path(filename);
    if (path.empty())
        return {store_fault::bad_name, "bad file name"};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return fault_of(store_fault::io, errno);
        return access(".", W_OK | X_OK) == 0 ? store_status{} : fault_of(store_fault::io, errno);
    }
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? store_status{store_fault::missing, "a symbolic link to nothing"}
                               : fault_of(store_fault::io, errno);
    if (store_status s = check_kind(st); !s.ok())
        return s;
    if (access(path.c_str(), W_OK) != 0)
        return fault_of(store_fault::io, errno);
    if (rewrite && access(".", W_OK | X_OK) != 0)
        return fault_of(store_fault::io, errno);
    return {};
}

// Checks, under the lock, that the offered records still lead the file, then
// writes the kept ones and every byte after the offered ones.
store_status delete_records(const std::string& path, const std::vector<locodata>& offered,
                            const std::vector<locodata>& kept)
{
    locked_file lf;
    store_status s = open_locked(path, false, lf);
    if (!s.ok())
        return s;
    const std::string target = replace_target(path);
    remove_stale_temps(split_path(target));

    record_stream in(lf.fd);
    bool same = true;
    for (const locodata& want : offered) {
        locodata r{};
        if (in.next(r, nullptr) != record_status::ok || format_record(r) != format_record(want)) {
            same = false;
            break;
        }
    }
    const long long tail = same ? in.tail_start() : 0;
    if (!(s = read_error(in)).ok() || !same) {
        close(lf.fd);
        return s.ok() ? store_status{store_fault::changed, "the file changed since it was read"}
                      : s;
    }
    const int src = lf.fd;
    text_style style;
    long long marks = 0;
    if (!file_style(src, lf.st.st_size, style) || !count_marks(src, tail, marks)) {
        s = fault_of(store_fault::io, errno);
        close(src);
        return s;
    }
    std::string head;
    for (const locodata& r : kept)
        head += format_record(r);
    head = in_style(head, style.crlf);
    // A DOS end-of-file mark that stood between the offered records (an older
    // version appended behind it) is not lost with them: it goes to the end
    // of the file, where it hides no record from DOS tools.
    for (const locodata& r : offered)
        marks -= static_cast<long long>(std::count(r.name, r.name + std::strlen(r.name), DOS_EOF));
    const bool tail_ends_marked = tail < lf.st.st_size && style.eof_mark;
    const std::string end_mark = marks > 0 && !tail_ends_marked ? std::string(1, DOS_EOF) : "";
    s = replace_file(target, [&](int fd) {
        return write_text(fd, head) && copy_bytes(src, tail, -1, fd) && write_text(fd, end_mark);
    });
    close(lf.fd);
    return s;
}

// --- internal routines ---

namespace
{

// Reads records, reading on whenever one may run past the bytes held.
record_status record_stream::next(locodata& rec, std::string* why)
{
    for (;;) {
        bool more = false;
        std::size_t at = pos_;
        const record_status got = read_record_prefix(buf_, at, rec, why, eof_ ? nullptr : &more);
        if (!more) {
            if (got == record_status::ok)
                pos_ = at;
            return got;
        }
        if (!fill()) {
            if (why)
                *why = std::strerror(err_);
            return record_status::bad;
        }
    }
}

// The bytes after the last record read, as far as the next one or the end.
long long record_stream::tail_start()
{
    int c;
    while ((c = peek()) == ' ' || c == '\t' || c == '\r')
        pos_++;
    if (c == '\n')
        pos_++;
    const long long at = offset();
    while ((c = peek()) >= 0) {
        if (!std::strchr(" \t\r\n\v\f", c))
            return at;
        pos_++;
    }
    return offset();
}

// Drops the bytes already read and reads the next chunk; false on an error.
bool record_stream::fill()
{
    buf_.erase(0, pos_);
    base_ += static_cast<long long>(pos_);
    pos_ = 0;
    const std::size_t had = buf_.size();
    buf_.resize(had + READ_CHUNK);
    ssize_t n;
    do
        n = read(fd_, &buf_[had], READ_CHUNK);
    while (n < 0 && errno == EINTR);
    buf_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) {
        err_ = errno;
        return false;
    }
    eof_ = n == 0;
    total_ += n;
    // Checked as it is read too: the file may grow while we read it.
    if (total_ > DATAFILE_MAX_BYTES) {
        err_ = EFBIG;
        return false;
    }
    return true;
}

// The next unread byte, or -1 at the end (or on an error).
int record_stream::peek()
{
    while (pos_ == buf_.size()) {
        if (eof_ || err_ || !fill() || (eof_ && pos_ == buf_.size()))
            return -1;
    }
    return static_cast<unsigned char>(buf_[pos_]);
}

// Finds how the file of `size` bytes on fd writes its text: its first line
// end, and a final DOS end-of-file mark with the byte before it. False with errno.
bool file_style(int fd, long long size, text_style& style)
{
    style = text_style{};
    // a file with no line end writes LF, as a new one does
    char prev = '\0';
    const bool read = visit_bytes(fd, 0, size, [&](const char* b, std::size_t n) {
        for (std::size_t i = 0; i < n; i++) {
            if (b[i] == '\n') {
                style.crlf = prev == '\r';
                return false;
            }
            prev = b[i];
        }
        return true;
    });
    if (!read)
        return false;
    char tail[2] = {'\n', '\n'};
    const long long want = size < 2 ? size : 2;
    if (want > 0) {
        const ssize_t n = pread(fd, tail + 2 - want, static_cast<std::size_t>(want), size - want);
        if (n != want) {
            if (n >= 0)
                errno = EIO; // the file shrank under its lock: another program ignores locks
            return false;
        }
    }
    style.eof_mark = tail[1] == DOS_EOF;
    style.before_end = style.eof_mark ? tail[0] : tail[1];
    return true;
}

// The text, written with LF line ends, in the line ends of a file.
std::string in_style(const std::string& text, bool crlf)
{
    if (!crlf)
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// One line end in a file's style.
std::string line_end(bool crlf)
{
    return crlf ? "\r\n" : "\n";
}

// Hands the bytes of fd between start and end over a chunk at a time, until
// `each` says stop or the bytes end. False with errno when a read fails.
bool visit_bytes(int fd, long long start, long long end, const byte_visitor& each)
{
    std::string chunk(READ_CHUNK, '\0');
    for (long long at = start; at < end;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<long long>(end - at, READ_CHUNK));
        const ssize_t n = pread(fd, chunk.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0 || !each(chunk.data(), static_cast<std::size_t>(n)))
            return true;
        at += n;
    }
    return true;
}

// How many DOS end-of-file marks the first `end` bytes of fd hold. False with errno.
bool count_marks(int fd, long long end, long long& marks)
{
    marks = 0;
    return visit_bytes(fd, 0, end, [&](const char* b, std::size_t n) {
        marks += std::count(b, b + n, DOS_EOF);
        return true;
    });
}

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

// A status in the system's words for errno value err.
store_status fault_of(store_fault kind, int err)
{
    if (err == ENOENT && kind == store_fault::io)
        kind = store_fault::missing;
    return {kind, std::strerror(err)};
}

// Refuses all but regular files of at most DATAFILE_MAX_BYTES.
store_status check_kind(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return fault_of(store_fault::not_regular, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "of an unknown kind";
        return {store_fault::not_regular, std::string("not a regular file (") + kind + ")"};
    }
    if (st.st_size > DATAFILE_MAX_BYTES)
        return {store_fault::too_large, "larger than " + std::to_string(DATAFILE_MAX_BYTES >> 20) +
                                            " MiB; not a data file"};
    return {};
}

// Opens path when it is a regular file of a size we read. Opened without
// waiting, so that a FIFO with no writer is refused instead of hanging, and
// looked at before opening, so that no device is opened at all.
store_status open_checked(const std::string& path, int flags, int& fd, struct stat& st)
{
    if (stat(path.c_str(), &st) == 0) {
        if (store_status s = check_kind(st); !s.ok())
            return s;
    }
    fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fault_of(store_fault::io, errno);
    store_status s = fstat(fd, &st) == 0 ? check_kind(st) : fault_of(store_fault::io, errno);
    if (s.ok() && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        s = fault_of(store_fault::io, errno);
    if (!s.ok()) {
        close(fd);
        fd = -1;
    }
    return s;
}

// Opens the data file for a change and takes its lock; `create` makes a
// missing file. A file renamed over while we waited is opened again, so the
// lock held is always that of the file the name shows.
store_status open_locked(const std::string& path, bool create, locked_file& lf)
{
    store_status s;
    for (int attempt = 0; attempt < OPEN_TRIES; attempt++) {
        if (step_fails(DF_OPEN))
            return fault_of(store_fault::io, errno);
        lf.created = false;
        s = open_checked(path, O_RDWR | O_APPEND, lf.fd, lf.st);
        if (s.fault == store_fault::missing && create) {
            lf.fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (lf.fd < 0 && errno == EEXIST && attempt + 1 < OPEN_TRIES)
                continue; // made by another writer meanwhile, or a dangling link
            if (lf.fd < 0)
                return fault_of(store_fault::io, errno);
            lf.created = true;
            s = fstat(lf.fd, &lf.st) == 0 ? store_status{} : fault_of(store_fault::io, errno);
        }
        if (!s.ok()) {
            if (lf.fd >= 0)
                close(lf.fd);
            return s;
        }
        if (!wait_lock(lf.fd)) {
            close(lf.fd);
            return {store_fault::busy, "the data file is busy: another program is writing it"};
        }
        struct stat now;
        if (stat(path.c_str(), &now) == 0 && now.st_dev == lf.st.st_dev &&
            now.st_ino == lf.st.st_ino) {
            if (fstat(lf.fd, &lf.st) != 0) {
                s = fault_of(store_fault::io, errno);
                close(lf.fd);
                return s;
            }
            if (!(s = check_kind(lf.st)).ok()) {
                close(lf.fd);
                return s;
            }
            return {};
        }
        close(lf.fd);
        lf.fd = -1;
    }
    return {store_fault::busy, "the data file is busy: it keeps being replaced"};
}

// Takes the exclusive lock, waiting up to DATAFILE_LOCK_WAIT_MS for a writer
// that holds it; false when it stays held. Where the file system has no
// locks, the write goes on without one.
bool wait_lock(int fd)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(DATAFILE_LOCK_WAIT_MS);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (step_fails(DF_LOCK_BUSY) || std::chrono::steady_clock::now() >= deadline)
            return false;
        const timespec pause{0, LOCK_POLL_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

// The status of a stream's reading: ok, or why a read failed.
store_status read_error(const record_stream& in)
{
    if (in.error() == EFBIG)
        return {store_fault::too_large, "larger than " + std::to_string(DATAFILE_MAX_BYTES >> 20) +
                                            " MiB; not a data file"};
    if (in.error() != 0)
        return fault_of(store_fault::io, in.error());
    return {};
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

// Writes a temporary file beside `path` with what `body` writes, and renames
// it over the old one.
store_status replace_file(const std::string& path, const byte_writer& body)
{
    const path_parts at = split_path(path);

    // The new file keeps the old one's permissions.
    struct stat st;
    mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;

    if (step_fails(DF_OPEN))
        return fault_of(store_fault::io, errno);
    // Unnamed, the temporary file vanishes with the process wherever it is
    // killed; it gets a name only once complete, just before the rename. Where
    // the file system has no unnamed files, a named one serves.
    std::string tmp;
    int err = 0;
    bool written = !step_fails(DF_TMPFILE) && write_temp(at, mode, body, true, tmp, err);
    if (!written && err == 0)
        written = write_temp(at, mode, body, false, tmp, err);
    if (!written)
        return fault_of(store_fault::io, err);
    // Once the rename is done, a failed directory sync cannot bring the old
    // file back: the rewrite counts.
    const bool placed = put_in_place(tmp, path, [](temp_step s) {
        return step_fails(s == temp_step::rename ? DF_RENAME : DF_SYNC_DIR);
    });
    return placed ? store_status{} : fault_of(store_fault::io, errno);
}

// Writes a complete, synced and closed temporary file beside the data file and
// sets tmp to its name. On false, nothing is left behind; err is the reason,
// or 0 when an unnamed file cannot be had or named here (try a named one).
bool write_temp(const path_parts& at, mode_t mode, const byte_writer& body, bool unnamed,
                std::string& tmp, int& err)
{
    err = 0;
    const int fd = open_temp(at, mode, false, !unnamed, &tmp);
    if (fd < 0) {
        if (!unnamed)
            err = errno;
        return false;
    }
    // Where the file system has no unnamed files, open_temp gave a named one.
    unnamed = tmp.empty();
    bool named = !unnamed;
    auto fail = [&](int e, bool open) {
        if (open)
            close(fd);
        if (named)
            unlink(tmp.c_str());
        err = e;
        return false;
    };
    // Exactly the old file's mode, whatever the umask.
    fchmod(fd, mode);
    if (step_fails(DF_WRITE) || !body(fd))
        return fail(errno, true);
    if (step_fails(DF_FSYNC) || fsync(fd) != 0)
        return fail(errno, true);
    if (unnamed) {
        if (step_fails(DF_LINK))
            return fail(errno, true);
        if (!name_temp(fd, at, &tmp))
            return fail(0, true); // no way to link it in here: a named file will do
        named = true;
    }
    if (step_fails(DF_CLOSE))
        return fail(errno, true);
    if (close(fd) != 0)
        return fail(errno, false);
    return true;
}

// Writes all of text to fd; false with errno.
bool write_text(int fd, const std::string& text)
{
    return write_all(fd, text.data(), text.size());
}

} // namespace
