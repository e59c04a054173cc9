// posix_spawn with the outputs caught in files of the test's temporary directory.
#include "tests/plot/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Declared here so the child is given this process's environment as it stands.
extern char** environ;

namespace
{

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

spawned spawn_run(const std::vector<std::string>& argv)
{
    // The process id in the name keeps test processes that share the temporary directory from
    // writing to each other's files.
    const std::string base = testing::TempDir() + "plot_spawn." + std::to_string(::getpid());
    const std::string out = base + ".out", err = base + ".err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input comes from /dev/null, so a child that reads input gets end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp needs a null-terminated array, and these pointers stay valid because argv
    // outlives the call.
    args.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // If the spawn fails, the status is -1 with empty outputs, and no file is read or removed.
    spawned r{-1, "", ""};
    if (rc != 0)
        return r;
    int raw = 0;
    // A signal that interrupts the wait does not end it; the wait is retried until the child's
    // status is collected.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports -1, the same as one that could not start.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}
