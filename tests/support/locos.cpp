// Locos for tests.
#include "tests/support/locos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "model/record.h"

static locodata current;

// The default loco as the current record.
locodata& use_default_loco()
{
    x = &current;
    defaults();
    return current;
}

// The default loco, retitled and with another pk.
locodata loco_named(const char* title, double pk)
{
    locodata r = builtin_loco();
    std::snprintf(r.name, sizeof r.name, "%s", title);
    r.pk = pk;
    return r;
}

// ctest runs tests in parallel processes: the file name carries the process id.
std::string write_loco_file(const char* name, const locodata& r)
{
    const std::string path = testing::TempDir() + name + "." + std::to_string(::getpid()) + ".loco";
    std::ofstream(path, std::ios::binary) << format_record(r);
    return path;
}

// Read once per call; tests compare against it, never against literals of their own.
std::string default_loco_text()
{
    std::ifstream in(SUPPORT_DIR "/default.loco", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
