// Runs a program from an argument vector (no shell), with empty standard input,
// and keeps its exit status, output and error output.
#pragma once

#include <string>
#include <vector>

struct spawned {
    int status; // exit status, -1 when it did not exit normally or could not start
    std::string out, err;
};

spawned spawn_run(const std::vector<std::string>& argv);
