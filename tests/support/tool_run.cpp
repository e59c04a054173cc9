// Runs the programs under test as subprocesses with an argument vector.
#include "tests/support/tool_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/files.h"

extern char** environ;

static tool_run run_with_output(const std::vector<std::string>& argv, const std::string& stdin_text,
                                bool capture, const char* out_path);

tool_run run_program(const std::vector<std::string>& argv, const std::string& stdin_text)
{
    return run_with_output(argv, stdin_text, true, nullptr);
}

tool_run run_program_out(const std::vector<std::string>& argv, const char* out_path)
{
    return run_with_output(argv, "", false, out_path);
}

// Output goes to files rather than pipes: a program that writes more than a
// pipe holds to one stream while we read the other would never finish.
static tool_run run_with_output(const std::vector<std::string>& argv, const std::string& stdin_text,
                                bool capture, const char* out_path)
{
    // ctest runs tests in parallel processes: the capture files carry the process id.
    const std::string base = testing::TempDir() + "walschaerts_run." + std::to_string(::getpid());
    const std::string in = base + ".in", out = base + ".out", err = base + ".err";
    spit(in.c_str(), stdin_text);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    if (capture)
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    else if (out_path)
        posix_spawn_file_actions_addopen(&files, 1, out_path, O_WRONLY, 0);
    else
        posix_spawn_file_actions_addclose(&files, 1);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    tool_run r{-1, "", ""};
    pid_t pid = 0;
    // A bare name (xmllint, pdftoppm) is looked up on PATH, as a shell would.
    const int spawned = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        r.err = "cannot start " + argv[0];
    } else {
        int raw = 0;
        while (waitpid(pid, &raw, 0) < 0)
            ;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = capture ? slurp(out.c_str()) : "";
        r.err = slurp(err.c_str());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Runs exe with args after it.
static tool_run run_with(const char* exe, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

tool_run run_report(const std::vector<std::string>& args)
{
    return run_with(REPORT_EXE, args);
}

tool_run run_walschaerts(const std::vector<std::string>& args)
{
    return run_with(WALSCHAERTS_EXE, args);
}

// Each argument quoted, so an empty one or one with blanks shows as it was given.
std::string shown(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "'" : " '") + a + "'";
    return s;
}
