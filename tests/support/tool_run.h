// Runs walschaerts-report as a user runs it: a subprocess with empty standard
// input, its output, error output and exit status.
#pragma once

#include <string>

struct tool_run {
    int status; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// `args` is passed to the shell as it stands (quote paths yourself).
tool_run run_report(const std::string& args);
