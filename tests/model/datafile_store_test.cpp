// The data file's storage without a console: finding the file, the streaming
// reader, what it refuses, appends, and two writers at once.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "model/datafile_store.h"
#include "model/datafile_testing.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/locos.h"

namespace
{

// The file text of these records, as the writer puts them.
std::string records(const std::vector<locodata>& v)
{
    std::string s;
    for (const locodata& r : v)
        s += format_record(r);
    return s;
}

// Every record datafile_read hands over, and how the reading ended.
struct read_back {
    store_status status;
    std::vector<std::string> recs; // as format_record writes them
    datafile_reading how;
};

read_back read_all(const std::string& path)
{
    read_back r;
    r.status = datafile_read(
        path,
        [&](const locodata& rec) {
            r.recs.push_back(format_record(rec));
            return true;
        },
        &r.how);
    return r;
}

int fail_at = -1;
// Seam: the step numbered fail_at fails with EIO.
int fail_step(int step)
{
    return step == fail_at ? EIO : 0;
}

// Runs `body` in a child process that is stopped after `seconds` and kept
// within `bytes` of data, so that a hang or a runaway read fails the test
// instead of stalling or swamping it. True when body returned true.
template <class F> bool in_child(F body, unsigned seconds = 10, rlim_t bytes = 256u << 20)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        const rlimit lim{bytes, bytes};
        if (!UNDER_ASAN)
            setrlimit(RLIMIT_DATA, &lim);
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ModelDataFileStore : public ::testing::Test
{
  protected:
    void SetUp() override { datafile_fault = nullptr; }
    void TearDown() override { datafile_fault = nullptr; }
    temp_cwd dir;
};

} // namespace

TEST_F(ModelDataFileStore, FileNameResolution)
{
    struct name_case {
        std::vector<const char*> files;
        const char* asked;
        const char* want;
    };
    const name_case cases[] = {
        {{}, "VORNDATA", "vorndata"},
        {{"VORNDATA"}, "vorndata", "VORNDATA"},
        {{"VornData", "vorndata"}, "VORNDATA", "vorndata"},
        {{"vornDATA", "VornData", "VORNDATA"}, "vorndata", "VORNDATA"}, // byte order
        {{"vorndata2", "xvorndata"}, "vorndata", "vorndata"},
        {{}, "../vorndata", ""},
        {{}, "", ""},
    };
    for (const name_case& c : cases) {
        temp_cwd inner;
        for (const char* f : c.files)
            spit(f, "x");
        EXPECT_EQ(datafile_path(c.asked), c.want) << c.asked;
    }
    // A directory of that name is passed over for the file.
    temp_cwd inner;
    ASSERT_EQ(mkdir("vorndata", 0755), 0);
    spit("VornData", "x");
    EXPECT_EQ(datafile_path("vorndata"), "VornData");
}

// The reader holds only a window of the file: records, items and runs of
// blanks cut at any point of that window read as the whole text reads.
TEST_F(ModelDataFileStore, StreamingReadAgreesWithTheWholeText)
{
    std::string text;
    for (int i = 0; i < 3000; i++) {
        std::string rec = format_record(loco_named(("L" + std::to_string(i)).c_str(), 1000 + i));
        // Spacing that moves every item across the reader's chunk edges.
        text += rec.substr(0, rec.size() - 1) + std::string(static_cast<std::size_t>(i % 97), ' ');
        text += i % 500 == 7 ? std::string(70000, '\n') : "\r\n";
    }
    std::string bad = format_record(loco_named("Bad"));
    bad.replace(bad.find("\n-1\n"), 4, "\nx\n");
    text += bad + records({loco_named("After")});
    spit("vorndata", text);

    std::vector<std::string> want;
    std::size_t pos = 0;
    locodata r{};
    std::string why;
    while (read_record(text, pos, r, &why) == record_status::ok)
        want.push_back(format_record(r));

    const read_back got = read_all("vorndata");
    ASSERT_TRUE(got.status.ok()) << got.status.why;
    EXPECT_EQ(got.recs, want);
    EXPECT_EQ(got.how.records, 3000);
    EXPECT_EQ(got.how.stop, why);
    EXPECT_EQ(got.how.stop, "item 2 (piston) is not an integer: a title is one word of at most 19 "
                            "characters, so a title with a space in it reads as two items");

    // A reader may stop early; nothing is said about the rest.
    long seen = 0;
    datafile_reading how;
    ASSERT_TRUE(datafile_read(
                    "vorndata", [&](const locodata&) { return ++seen < 5; }, &how)
                    .ok());
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(how.records, 5);
    EXPECT_EQ(how.stop, "");
}

// Only regular files of at most 16 MiB are read or written, and none is read
// before it is checked: a FIFO would hang, /dev/full would fill memory.
TEST_F(ModelDataFileStore, FilesThatAreNotDataFilesAreRefusedByEveryReaderAndWriter)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("/dev/full", "full"), 0);
    ASSERT_EQ(mkdir("adir", 0755), 0);
    spit("huge", "");
    ASSERT_EQ(truncate("huge", 17L << 20), 0); // sparse: no disk used
    const struct {
        const char* file;
        store_fault fault;
        const char* why;
    } cases[] = {
        {"fifo", store_fault::not_regular, "not a regular file (a FIFO)"},
        {"full", store_fault::not_regular, "not a regular file (a character device)"},
        {"adir", store_fault::not_regular, "Is a directory"},
        {"huge", store_fault::too_large, "larger than 16 MiB; not a data file"},
        {"nothere", store_fault::missing, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(in_child([&] {
            const read_back r = read_all(c.file);
            return r.status.fault == c.fault && r.status.why == c.why && r.recs.empty();
        })) << "reading";
        if (c.fault == store_fault::missing)
            continue; // a save makes a missing file
        EXPECT_TRUE(in_child([&] {
            const store_status s = append_record(c.file, loco_named("A"));
            return s.fault == c.fault && s.why == c.why;
        })) << "appending";
    }
    struct stat st;
    ASSERT_EQ(stat("huge", &st), 0);
    EXPECT_EQ(st.st_size, 17L << 20);
}

TEST_F(ModelDataFileStore, FailedAppendLeavesFileAsItWasAndReportsWhy)
{
    std::string before = records({loco_named("A")});
    before.pop_back(); // the line end that the append would have added too
    for (int step : {DF_OPEN, DF_WRITE, DF_FSYNC}) {
        SCOPED_TRACE(step);
        spit("vorndata", before);
        fail_at = step;
        datafile_fault = fail_step;
        const store_status s = append_record("VORNDATA", loco_named("B"));
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.why, strerror(EIO));
        EXPECT_EQ(slurp("vorndata"), before);
    }
    // Nothing created when the file did not exist.
    unlink("vorndata");
    fail_at = DF_WRITE;
    EXPECT_FALSE(append_record("vorndata", loco_named("B")).ok());
    EXPECT_TRUE(dir_names().empty());
}

// A title that would not read back as the one word it is, or that would drive
// a terminal when shown, is never written.
TEST_F(ModelDataFileStore, RecordThatWouldNotReadBackIsNotAppended)
{
    locodata bad = loco_named("A");
    bad.ro = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(append_record("vorndata", bad).ok());
    for (const char* title : {"two words", "", "T\x1b[2J", "bell\a", "del\x7f", "eof\x1a"}) {
        SCOPED_TRACE(printable(title));
        const store_status s = append_record("vorndata", loco_named(title));
        EXPECT_EQ(s.fault, store_fault::bad_record);
        EXPECT_EQ(s.why.rfind("record does not read back", 0), 0u) << s.why;
    }
    EXPECT_EQ(title_fault("T\x1b[2J"), std::string("title holds a control byte"));
    EXPECT_EQ(title_fault("ABCDEFGHIJKLMNOPQRS"), nullptr);
    EXPECT_FALSE(exists("vorndata"));
}

// A rewrite killed after naming its temporary leaves ".vorndata.new-XXXXXX";
// the next write of any kind takes it away, and only ours.
TEST_F(ModelDataFileStore, EveryWriteRemovesOurStaleTemporaries)
{
    const std::string unreadable = "junk\n";
    const struct {
        const char* what;
        std::string before;
    } cases[] = {{"append", records({loco_named("A")})},
                 {"append ahead of an unreadable part", records({loco_named("A")}) + unreadable},
                 {"first save", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink("vorndata");
        if (c.what != std::string("first save"))
            spit("vorndata", c.before);
        spit(".vorndata.new-Ab3xYz", "left by a killed rewrite");
        spit(".vorndata.new-12345", "not ours: the name is too short");
        ASSERT_TRUE(append_record("vorndata", loco_named("B")).ok());
        EXPECT_EQ(dir_names(), (std::vector<std::string>{".vorndata.new-12345", "vorndata"}));
        unlink(".vorndata.new-12345");
    }
    // A deletion, as before.
    spit(".vorndata.new-Ab3xYz", "left by a killed rewrite");
    spit("vorndata", records({loco_named("A"), loco_named("B")}));
    ASSERT_TRUE(
        delete_records("vorndata", {loco_named("A"), loco_named("B")}, {loco_named("B")}).ok());
    EXPECT_EQ(slurp("vorndata"), records({loco_named("B")}));
    EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});
}

// A deletion chosen from records that another program has since changed
// would throw that change away: it is refused and the file left alone.
TEST_F(ModelDataFileStore, DeletionFromRecordsThatChangedIsRefused)
{
    const std::vector<locodata> offered = {loco_named("A"), loco_named("B")};
    const std::string now = records({loco_named("A"), loco_named("Saved"), loco_named("B")});
    spit("vorndata", now);
    const store_status s = delete_records("vorndata", offered, {loco_named("B")});
    EXPECT_EQ(s.fault, store_fault::changed);
    EXPECT_EQ(s.why, "the file changed since it was read");
    EXPECT_EQ(slurp("vorndata"), now);
}

namespace
{

// Two writers against each other: the first is held between its steps by a
// pipe, the second tells the test when it finds the lock held.
int hold_read = -1, held_write = -1, busy_write = -1;
int hold_at = DF_RENAME;
bool give_up_when_busy = false;

// Seam of the first writer: at hold_at, says so and waits for the test.
int hold_step(int step)
{
    if (step == hold_at) {
        char c = 'h';
        (void)!write(held_write, &c, 1);
        (void)!read(hold_read, &c, 1);
    }
    return 0;
}

// Seam of the second writer: says when it finds the lock held.
int busy_step(int step)
{
    if (step == DF_LOCK_BUSY) {
        char c = 'b';
        (void)!write(busy_write, &c, 1);
        busy_write = -1; // once is enough
        return give_up_when_busy ? EWOULDBLOCK : 0;
    }
    return 0;
}

// Starts a child that saves `rec` and exits 0 when the save went through.
pid_t save_in_child(const locodata& rec, int (*seam)(int))
{
    pid_t pid = fork();
    if (pid == 0) {
        datafile_fault = seam;
        _exit(append_record("vorndata", rec).ok() ? 0 : 1);
    }
    return pid;
}

int exit_status(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Two saves at once on both paths: the second waits for the first and then
// adds its record after it; nothing reported as saved is lost.
TEST_F(ModelDataFileStore, SecondWriterWaitsForTheFirstAndLosesNothing)
{
    const std::string unreadable = "junk\n";
    const struct {
        const char* what;
        std::string before, after;
        int hold;
    } cases[] = {
        {"rewrite ahead of an unreadable part", records({loco_named("A")}) + unreadable,
         records({loco_named("A"), loco_named("First"), loco_named("Second")}) + unreadable,
         DF_RENAME},
        {"append", records({loco_named("A")}),
         records({loco_named("A"), loco_named("First"), loco_named("Second")}), DF_FSYNC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spit("vorndata", c.before);
        int hold[2], held[2], busy[2];
        ASSERT_EQ(pipe(hold), 0);
        ASSERT_EQ(pipe(held), 0);
        hold_read = hold[0];
        held_write = held[1];
        hold_at = c.hold;
        const pid_t first = save_in_child(loco_named("First"), hold_step);
        close(held[1]);
        char got = 0;
        ASSERT_EQ(read(held[0], &got, 1), 1) << "the first writer never reached its step";

        // Made after the first writer started, so that only the second holds
        // its writing end.
        ASSERT_EQ(pipe(busy), 0);
        busy_write = busy[1];
        give_up_when_busy = false;
        const pid_t second = save_in_child(loco_named("Second"), busy_step);
        close(busy[1]);
        // Either the second writer finds the lock held, or (with no lock) it
        // finishes and its end of the pipe closes.
        const ssize_t n = read(busy[0], &got, 1);
        EXPECT_EQ(n, 1) << "the second writer did not wait for the first";

        char go = 'g';
        ASSERT_EQ(write(hold[1], &go, 1), 1);
        EXPECT_EQ(exit_status(first), 0);
        EXPECT_EQ(exit_status(second), 0);
        EXPECT_EQ(slurp("vorndata"), c.after);
        for (int fd : {hold[0], hold[1], held[0], busy[0]})
            close(fd);
    }
}

// A writer that cannot have the lock in time says the file is busy and
// changes nothing.
TEST_F(ModelDataFileStore, WriterThatCannotHaveTheLockSaysBusyAndChangesNothing)
{
    const std::string before = records({loco_named("A")}) + "junk\n";
    spit("vorndata", before);
    int hold[2], held[2], busy[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(busy), 0);
    hold_read = hold[0];
    held_write = held[1];
    hold_at = DF_TMPFILE; // the first writer holds the lock from before this step
    const pid_t first = save_in_child(loco_named("First"), hold_step);
    close(held[1]);
    char got = 0;
    ASSERT_EQ(read(held[0], &got, 1), 1);

    // The wait given up at once stands for a wait that ran out.
    busy_write = busy[1];
    give_up_when_busy = true;
    datafile_fault = busy_step;
    const store_status s = append_record("vorndata", loco_named("Second"));
    datafile_fault = nullptr;
    EXPECT_EQ(s.fault, store_fault::busy);
    EXPECT_EQ(s.why, "the data file is busy: another program is writing it");
    EXPECT_EQ(slurp("vorndata"), before);

    char go = 'g';
    ASSERT_EQ(write(hold[1], &go, 1), 1);
    EXPECT_EQ(exit_status(first), 0);
    EXPECT_EQ(slurp("vorndata"), records({loco_named("A"), loco_named("First")}) + "junk\n");
    for (int fd : {hold[0], hold[1], held[0], busy[0], busy[1]})
        close(fd);
}

namespace
{

// The bytes of a text with every line end a DOS one.
std::string dos(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A text without its last n bytes.
std::string chop(const std::string& text, std::size_t n)
{
    return text.substr(0, text.size() - n);
}

// A file before a change and the bytes the change must leave. With no
// `offered`, the change is a save of S; else a deletion keeping `kept`
// (indices into `offered`).
struct style_case {
    const char* what;
    std::string before;
    std::vector<locodata> offered;
    std::vector<int> kept;
    std::string after;
};

} // namespace

// What the storage writes into a file takes that file's line ends, and a DOS
// end-of-file mark stays the file's last byte, on every path that writes.
TEST_F(ModelDataFileStore, WritesKeepTheFilesLineEndsAndItsEndOfFileMark)
{
    const locodata a = loco_named("A", 1001), b = loco_named("B", 1002), s = loco_named("S", 1500);
    const std::string A = format_record(a), B = format_record(b), S = format_record(s);
    const std::string bad = "ABCDEFGHIJKLMNOPQRSTUVWXY -1 348 1310\n"; // does not convert
    const std::string eof = "\x1a";
    const style_case cases[] = {
        // saves
        {"LF", A + B, {}, {}, A + B + S},
        {"CR LF", dos(A + B), {}, {}, dos(A + B + S)},
        {"CR LF, final mark", dos(A + B) + eof, {}, {}, dos(A + B + S) + eof},
        {"LF, final mark", A + eof, {}, {}, A + S + eof},
        {"mark alone", eof, {}, {}, S + eof},
        {"empty", "", {}, {}, S},
        {"LF, no final line end", chop(A, 1), {}, {}, A + S},
        {"CR LF, no final line end", chop(dos(A), 2), {}, {}, dos(A + S)},
        {"CR LF, no line end before the mark",
         chop(dos(A), 2) + " " + eof,
         {},
         {},
         chop(dos(A), 2) + " \r\n" + dos(S) + eof},
        {"CR LF, mark between records", dos(A) + eof + B, {}, {}, dos(A) + eof + B + dos(S)},
        {"CR LF, unreadable data", dos(A + bad + B), {}, {}, dos(A + S + bad + B)},
        {"CR LF, unreadable data, final mark", dos(A + bad) + eof, {}, {}, dos(A + S + bad) + eof},
        {"CR LF, unreadable on the last line",
         chop(dos(A), 2) + " junk",
         {},
         {},
         chop(dos(A), 2) + " \r\n" + dos(S) + "junk"},
        // deletions
        {"LF, deletion", A + B, {a, b}, {1}, B},
        {"CR LF, deletion", dos(A + B), {a, b}, {1}, dos(B)},
        {"CR LF, final mark, deletion", dos(A + B) + eof, {a, b}, {1}, dos(B) + eof},
        {"CR LF, all deleted", dos(A + B) + eof, {a, b}, {}, eof},
        {"CR LF, no final line end, deletion", chop(dos(A + B), 2), {a, b}, {0}, dos(A)},
        {"mark between records, the last deleted",
         dos(A + B) + eof + S,
         {a, b, s},
         {0, 1},
         dos(A + B) + eof},
        {"mark between records, the first deleted",
         dos(A + B) + eof + S,
         {a, b, s},
         {1, 2},
         dos(B + S) + eof},
        {"mark between records, more behind", dos(A) + eof + B + S, {a, b}, {1}, dos(B) + S + eof},
        {"mark between records, final mark kept",
         dos(A) + eof + B + eof,
         {a, b},
         {0},
         dos(A) + eof},
        {"CR LF, unreadable data, deletion", dos(A + B + bad), {a, b}, {1}, dos(B + bad)},
    };
    for (const style_case& c : cases) {
        SCOPED_TRACE(c.what);
        spit("vorndata", c.before);
        store_status done;
        if (c.offered.empty()) {
            done = append_record("vorndata", s);
        } else {
            std::vector<locodata> kept;
            for (int i : c.kept)
                kept.push_back(c.offered[static_cast<std::size_t>(i)]);
            done = delete_records("vorndata", c.offered, kept);
        }
        ASSERT_TRUE(done.ok()) << done.why;
        EXPECT_EQ(slurp("vorndata"), c.after);
        EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});
    }
}

// A save before a final mark replaces the file as a whole: killed or refused
// before the rename, it leaves the old bytes; the file keeps its mode.
TEST_F(ModelDataFileStore, SaveBeforeAFinalMarkIsAnAtomicReplace)
{
    const std::string before = dos(format_record(loco_named("A"))) + "\x1a";
    for (int step : {DF_WRITE, DF_FSYNC, DF_RENAME}) {
        SCOPED_TRACE(step);
        spit("vorndata", before);
        fail_at = step;
        datafile_fault = fail_step;
        EXPECT_FALSE(append_record("vorndata", loco_named("B")).ok());
        EXPECT_EQ(slurp("vorndata"), before);
        EXPECT_EQ(dir_names(), std::vector<std::string>{"vorndata"});
    }
    datafile_fault = nullptr;
    ASSERT_EQ(chmod("vorndata", 0600), 0);
    ASSERT_TRUE(append_record("vorndata", loco_named("B")).ok());
    struct stat st;
    ASSERT_EQ(stat("vorndata", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(slurp("vorndata"),
              dos(format_record(loco_named("A")) + format_record(loco_named("B"))) + "\x1a");
}
