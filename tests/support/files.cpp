// Temporary working directories and whole-file reads and writes for tests.
#include "tests/support/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

temp_cwd::temp_cwd()
{
    char buf[4096];
    // If the current directory cannot be read into buf, "." is kept as the directory to return to.
    old_ = getcwd(buf, sizeof buf) ? buf : ".";
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "walschaerts-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer, and made
    // points into tmpl.
    char* made = mkdtemp(tmpl.data());
    // Failing to create the directory or enter it ends the process.
    if (!made)
        std::abort();
    dir_ = made;
    if (chdir(dir_.c_str()) != 0)
        std::abort();
}

temp_cwd::~temp_cwd()
{
    if (chdir(old_.c_str()) != 0)
        std::abort();
    // The error_code form keeps remove_all from throwing inside the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string slurp(const char* path)
{
    // Binary mode keeps line ends as stored, and a file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool exists(const char* path)
{
    return access(path, F_OK) == 0;
}

std::vector<std::string> dir_names(const std::string& dir)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

std::vector<std::string> csv_fields(const std::string& line)
{
    std::vector<std::string> v;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        v.push_back(f);
    // getline gives no field after a trailing comma, so "a,b," would give two fields without this;
    // it gives three.
    if (!line.empty() && line.back() == ',')
        v.push_back("");
    return v;
}
