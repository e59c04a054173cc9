// Runs walschaerts-report (or walschaerts) as a user runs it: a subprocess
// started with an argument vector, never through a shell, so no argument is
// ever split, globbed or quoted on its way.
#pragma once

#include <string>
#include <vector>

struct tool_run {
    int status; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs argv[0] (a path, or a name looked up on PATH) with argv as its arguments, stdin_text as its
// standard input, and collects its output, error output and exit status.
tool_run run_program(const std::vector<std::string>& argv, const std::string& stdin_text = "");
// As run_program with empty input, but standard output goes to `out_path`
// (/dev/full, say), or is closed when out_path is null; `out` stays empty.
tool_run run_program_out(const std::vector<std::string>& argv, const char* out_path);
// walschaerts-report and walschaerts with these arguments and empty input.
tool_run run_report(const std::vector<std::string>& args);
tool_run run_walschaerts(const std::vector<std::string>& args);
// The arguments as one line for failure messages.
std::string shown(const std::vector<std::string>& args);
