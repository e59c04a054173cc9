// A file written beside its target and put in place whole: the temporary,
// its name, the rename, and the cleaning of what killed writers left.
#include "model/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

// --- constants ---

// A named temporary is ".NAME" + TEMP_MARK + TEMP_LETTERS letters or digits.
static const char* const TEMP_MARK = ".new-";
static constexpr int TEMP_LETTERS = 6;
static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
static constexpr int NAME_TRIES = 100; // free names sought for an unnamed temporary
static constexpr int LOCK_TRIES = 10;  // named temporaries taken by a cleaning before we locked
static constexpr std::size_t COPY_CHUNK = 64 * 1024; // bytes copied at a time

// --- internal declarations ---

static std::string temp_prefix(const path_parts& target);
static bool is_temp_name(const std::string& name, const std::string& prefix);
static bool is_letter(char c);

// --- public routines ---

// Everything after the last slash is the name.
path_parts split_path(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Unnamed first: a writer killed while it writes then leaves nothing.
int open_temp(const path_parts& target, mode_t mode, bool lock, bool named_only, std::string* name)
{
    name->clear();
#ifdef O_TMPFILE
    if (!named_only) {
        const int fd = ::open(target.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            // unnamed, no one else can reach it before we hold the lock
            if (lock)
                ::flock(fd, LOCK_EX);
            return fd;
        }
    }
#else
    (void)named_only;
#endif
    return open_named_temp(target, mode, lock, name);
}

// mkstemp's name, made ours by its lock before anyone else may see it whole.
int open_named_temp(const path_parts& target, mode_t mode, bool lock, std::string* name)
{
    for (int attempt = 0; attempt < LOCK_TRIES; attempt++) {
        std::string made = temp_prefix(target) + std::string(TEMP_LETTERS, 'X');
        const int fd = ::mkostemp(made.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another writer's cleaning may have taken the file between its
        // making and our lock.
        struct stat st;
        if (!lock || (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)) {
            // mkstemp makes the file private; give it the mode any new file gets
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, mode & ~mask);
            *name = made;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// A random free name, linked to the open file.
bool name_temp(int fd, const path_parts& target, std::string* name)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < NAME_TRIES; attempt++) {
        std::string made = temp_prefix(target);
        for (int i = 0; i < TEMP_LETTERS; i++)
            made += LETTERS[pick() % (sizeof LETTERS - 1)];
        // Linking an open file by its descriptor needs privilege; through
        // /proc it needs none.
        if (::linkat(fd, "", AT_FDCWD, made.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, proc, AT_FDCWD, made.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *name = made;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Rename, then the directory to disk.
bool put_in_place(const std::string& temp, const std::string& target, const temp_hook& hook)
{
    if ((hook && hook(temp_step::rename)) || ::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    // The rename is durable once the directory is on disk.
    if (!hook || !hook(temp_step::sync_dir)) {
        const int dfd = ::open(split_path(target).dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

// Each entry named by our pattern, looked at through a descriptor of its own.
void remove_stale_temps(const path_parts& target)
{
    const std::string prefix = "." + target.base + TEMP_MARK;
    DIR* d = ::opendir(target.dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        if (!is_temp_name(e->d_name, prefix))
            continue;
        const std::string full = target.dir + "/" + e->d_name;
        // Opened without following a link or waiting on a FIFO; a file of
        // ours we may only write is opened for writing, which locks as well.
        const int how = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = ::open(full.c_str(), O_RDONLY | how);
        if (fd < 0 && errno == EACCES)
            fd = ::open(full.c_str(), O_WRONLY | how);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Short writes go on where they stopped.
bool write_all(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// pread, so the source's file offset stays where its owner left it.
bool copy_bytes(int from, long long start, long long end, int to)
{
    std::string chunk(COPY_CHUNK, '\0');
    for (long long at = start;;) {
        std::size_t want = chunk.size();
        if (end >= 0 && end - at < static_cast<long long>(want))
            want = static_cast<std::size_t>(end - at);
        if (want == 0)
            return true;
        const ssize_t n = ::pread(from, chunk.data(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!write_all(to, chunk.data(), static_cast<std::size_t>(n)))
            return false;
        at += n;
    }
}

// --- internal routines ---

// The directory and the start of every temporary's name for target.
static std::string temp_prefix(const path_parts& target)
{
    return target.dir + "/." + target.base + TEMP_MARK;
}

// Whether a directory entry is prefix and then exactly TEMP_LETTERS letters
// or digits, as mkstemp and name_temp make them.
static bool is_temp_name(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + TEMP_LETTERS || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); i++)
        if (!is_letter(name[i]))
            return false;
    return true;
}

// A letter or digit of the C locale.
static bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
