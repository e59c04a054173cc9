#include "tests/support/tool_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

tool_run run_report(const std::string& args)
{
    return run_tool(REPORT_EXE, args);
}

tool_run run_walschaerts(const std::string& args)
{
    return run_tool(WALSCHAERTS_EXE, args);
}

tool_run run_tool(const char* exe, const std::string& args)
{
    // ctest runs tests in parallel processes: the capture files carry the process id.
    const std::string base = testing::TempDir() + "walschaerts_tool." + std::to_string(::getpid());
    const std::string out = base + ".out", err = base + ".err";
    const std::string cmd =
        std::string("'") + exe + "' " + args + " </dev/null >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    tool_run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}
