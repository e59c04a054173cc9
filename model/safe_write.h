// Writing a file so that it appears under its name whole or not at all. The
// bytes go to a temporary file in the target's directory, unnamed (O_TMPFILE)
// where the file system has such files, so that a writer killed meanwhile
// leaves nothing; it is named ".NAME.new-XXXXXX" (six letters or digits) only
// once complete, and then renamed over the target. Where there are no unnamed
// files a named temporary serves from the start, and one that a killed writer
// left is removed by the next writer of the same target.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// --- paths ---

// A path's directory ("." for a bare name, "/" at the root) and its own name.
struct path_parts {
    std::string dir, base;
};
path_parts split_path(const std::string& path);

// --- the temporary ---

// Opens a temporary file beside `target` for reading and writing, with `mode`
// under the umask as any new file: unnamed unless named_only (or the file
// system has none), else named, its name in *name (empty while unnamed). With
// `lock` it holds an exclusive flock for as long as it is open, so that
// another writer's cleaning passes it by. -1 with errno when neither can be
// made.
int open_temp(const path_parts& target, mode_t mode, bool lock, bool named_only, std::string* name);

// A named temporary only, as open_temp makes it.
int open_named_temp(const path_parts& target, mode_t mode, bool lock, std::string* name);

// Gives the unnamed temporary open on fd a free temporary name beside the
// target, in *name; false with errno when it cannot be linked in.
bool name_temp(int fd, const path_parts& target, std::string* name);

// The steps of putting a temporary in place that a caller's test seam may
// make fail.
enum class temp_step {
    rename,   // the temporary over the target
    sync_dir, // the directory entry to disk
};
// Asked before each step; true, with errno set, makes the step fail as if the
// system had refused it. An empty hook lets every step run.
using temp_hook = std::function<bool(temp_step)>;

// Renames the named temporary over `target` and syncs the directory. False
// with errno when the rename fails; then the temporary is removed and the
// target stands as it was. A failed directory sync cannot bring the old file
// back, so it counts as done.
bool put_in_place(const std::string& temp, const std::string& target,
                  const temp_hook& hook = nullptr);

// Removes the named temporaries that writers killed while writing `target`
// left beside it: regular files of ours, named by our pattern, that no live
// writer holds locked. Files that only look like one are left alone.
void remove_stale_temps(const path_parts& target);

// --- bytes ---

// Writes size bytes to fd, going on after interruptions; false with errno.
bool write_all(int fd, const void* data, std::size_t size);

// Copies the bytes of `from` between offsets start and end (its end when
// negative) onto `to`, a chunk at a time; false with errno.
bool copy_bytes(int from, long long start, long long end, int to);
