// Runs walschaerts-report (or walschaerts) as a user runs it: a subprocess with
// empty standard input, its output, error output and exit status.
#pragma once

#include <string>

struct tool_run {
    int status; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// `args` is passed to the shell as it stands (quote paths yourself).
tool_run run_report(const std::string& args);
tool_run run_walschaerts(const std::string& args);
tool_run run_tool(const char* exe, const std::string& args);
