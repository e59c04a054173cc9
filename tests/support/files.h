// Temporary working directories and whole-file reads and writes for tests.
#pragma once

#include <string>
#include <vector>

// Creates a fresh directory, makes it the current one, and on destruction goes
// back and removes it with everything in it.
class temp_cwd
{
  public:
    temp_cwd();
    ~temp_cwd();
    temp_cwd(const temp_cwd&) = delete;
    temp_cwd& operator=(const temp_cwd&) = delete;
    const std::string& path() const { return dir_; }

  private:
    std::string old_, dir_;
};

std::string slurp(const char* path);
void spit(const char* path, const std::string& text);
bool exists(const char* path);
// Names in a directory (the current one unless given), sorted.
std::vector<std::string> dir_names(const std::string& dir = ".");
// The lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
// The fields of one CSV record, an empty last one included (the tools quote
// no commas in the rows the tests read).
std::vector<std::string> csv_fields(const std::string& line);

// The sanitizer build reserves its shadow memory when a process starts: a
// limit on a process's data would stop it before it ran, and its memory use
// says nothing of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ASAN = true;
#else
constexpr bool UNDER_ASAN = false;
#endif
