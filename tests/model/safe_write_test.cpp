// The pieces of a safe file write that its two users' tests do not reach on
// their own: which names the cleaning takes and which it leaves, a live
// writer's temporary passed by, path splitting, and copying a range of bytes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/safe_write.h"
#include "tests/support/files.h"

namespace
{

// What stands under a name before the cleaning.
enum class entry { file, locked_file, write_only_file, foreign_file, directory, link, fifo };

struct stale_case {
    const char* name;
    entry kind;
    bool removed;
};

// Makes the entry; false when this user cannot (a file of another owner).
bool make_entry(const stale_case& c, std::vector<int>& held)
{
    switch (c.kind) {
    case entry::file:
    case entry::locked_file:
        spit(c.name, "x");
        if (c.kind == entry::locked_file) {
            const int fd = open(c.name, O_RDONLY | O_CLOEXEC);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                return false;
            held.push_back(fd);
        }
        return true;
    case entry::write_only_file:
        spit(c.name, "x");
        return chmod(c.name, 0200) == 0;
    case entry::foreign_file:
        spit(c.name, "x");
        return chown(c.name, geteuid() + 1, getegid()) == 0;
    case entry::directory:
        return mkdir(c.name, 0755) == 0;
    case entry::link:
        spit("linked", "a file of ours");
        return symlink("linked", c.name) == 0;
    case entry::fifo:
        return mkfifo(c.name, 0644) == 0;
    }
    return false;
}

// Runs the cleaning in a child stopped after a few seconds, so that a FIFO
// opened for waiting fails the test instead of stalling it.
bool clean_in_child(const path_parts& target)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(5);
        remove_stale_temps(target);
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

// Only our temporaries of this target go: a hidden name, the target's own
// name, ".new-" and six letters or digits, a regular file of ours that no
// live writer holds. Everything that only looks like one stays.
TEST(ModelSafeWrite, CleaningTakesOnlyOurStaleTemporaries)
{
    const stale_case cases[] = {
        {".t.dat.new-Ab3xY9", entry::file, true},
        {".t.dat.new-000000", entry::file, true},
        {".t.dat.new-Wr0nly", entry::write_only_file, true},
        {".t.dat.new-Ab3xY", entry::file, false},   // five letters
        {".t.dat.new-Ab3xY9z", entry::file, false}, // seven
        {".t.dat.new-Ab-xY9", entry::file, false},  // not letters or digits
        {".t.dat.new-Ab.xY9", entry::file, false},
        {".t.dat.new-Ab xY9", entry::file, false},
        {"t.dat.new-Ab3xY9", entry::file, false}, // not hidden
        {"..t.dat.new-Ab3xY9", entry::file, false},
        {".u.dat.new-Ab3xY9", entry::file, false}, // another target's
        {".t.datx.new-Ab3xY9", entry::file, false},
        {".t.dat.old-Ab3xY9", entry::file, false},
        {".t.dat.new-LIVE42", entry::locked_file, false}, // a live writer's
        {".t.dat.new-Else01", entry::foreign_file, false},
        {".t.dat.new-dir123", entry::directory, false},
        {".t.dat.new-link12", entry::link, false},
        {".t.dat.new-fifo12", entry::fifo, false},
    };
    temp_cwd dir;
    spit("t.dat", "the target");
    std::vector<int> held;
    std::vector<stale_case> made;
    for (const stale_case& c : cases) {
        if (make_entry(c, held))
            made.push_back(c);
        else
            EXPECT_EQ(c.kind, entry::foreign_file) << "could not make " << c.name;
    }
    ASSERT_TRUE(clean_in_child(split_path(dir.path() + "/t.dat")));
    for (const stale_case& c : made)
        EXPECT_EQ(access(c.name, F_OK) != 0 && errno == ENOENT, c.removed) << c.name;
    EXPECT_TRUE(exists("t.dat"));
    EXPECT_TRUE(exists("linked")) << "the cleaning followed a link";
    for (int fd : held)
        close(fd);
}

// A temporary that a writer holds, named from the start or named once
// complete, is passed by while it lives; without the lock, or once its writer
// is gone, it is taken.
TEST(ModelSafeWrite, LockedTemporaryOutlivesAnotherWritersCleaning)
{
    temp_cwd dir;
    const path_parts at = split_path("p.png");
    for (bool named_only : {false, true}) {
        SCOPED_TRACE(named_only ? "named from the start" : "named once complete");
        std::string held_name, loose_name;
        const int held = open_temp(at, 0666, true, named_only, &held_name);
        const int loose = open_temp(at, 0666, false, named_only, &loose_name);
        ASSERT_GE(held, 0);
        ASSERT_GE(loose, 0);
        if (!named_only && held_name.empty()) {
            ASSERT_TRUE(name_temp(held, at, &held_name));
            ASSERT_TRUE(name_temp(loose, at, &loose_name));
        }
        ASSERT_FALSE(held_name.empty());
        ASSERT_NE(held_name, loose_name);

        remove_stale_temps(at);
        EXPECT_TRUE(exists(held_name.c_str())) << "a live writer's temporary was taken";
        EXPECT_FALSE(exists(loose_name.c_str())) << "an unlocked temporary was left";
        close(loose);
        close(held);
        remove_stale_temps(at);
        EXPECT_FALSE(exists(held_name.c_str())) << "a dead writer's temporary was left";
        EXPECT_TRUE(dir_names().empty());
    }
}

TEST(ModelSafeWrite, PathSplitsIntoDirectoryAndName)
{
    const struct {
        const char *path, *dir, *base;
    } cases[] = {
        {"vorndata", ".", "vorndata"}, {"/vorndata", "/", "vorndata"},
        {"out/p.png", "out", "p.png"}, {"/tmp/a/b.svg", "/tmp/a", "b.svg"},
        {"./.hidden", ".", ".hidden"}, {"a.b/c", "a.b", "c"},
    };
    for (const auto& c : cases) {
        const path_parts p = split_path(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.base, c.base) << c.path;
    }
}

// Ranges that start, end or straddle a chunk's edge, run past the end, or are
// empty copy exactly their bytes.
TEST(ModelSafeWrite, CopiesARangeOfBytesAcrossChunks)
{
    temp_cwd dir;
    std::string text(200000, '\0');
    for (std::size_t i = 0; i < text.size(); i++)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    spit("from", text);
    const int from = open("from", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(from, 0);
    const struct {
        long long start, end;
    } cases[] = {{0, -1},      {1000, 150000},   {65535, 65537}, {65536, 131072},
                 {199999, -1}, {190000, 300000}, {5000, 5000},   {200000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        const int to = open("to", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(to, 0);
        ASSERT_TRUE(copy_bytes(from, c.start, c.end, to));
        close(to);
        const std::size_t len =
            c.end < 0 ? std::string::npos : static_cast<std::size_t>(c.end - c.start);
        EXPECT_EQ(slurp("to"), text.substr(static_cast<std::size_t>(c.start), len));
    }
    close(from);
}
