// The loco data file: choosing a record at start-up, appending a saved one.
#pragma once

#include <string>

#include "model/loco.h"

void input(const char* filename);
void append(const char* filename);

// The file in the current directory whose name equals `name` without regard to
// case: the exact lower-case spelling when present, else the first matching
// regular file in byte order of names, else the lower-case name (a file not yet
// there). Empty when `name` is empty or holds a '/'.
std::string datafile_path(const char* name);

// Appends one record as a single write (a line end first when the file does not
// end with one); creates the file. False with a reason when nothing was added.
bool append_record(const char* filename, const locodata& rec, std::string* why);

// Replaces the whole file by `text` atomically: a temporary file in the same
// directory, written, flushed and synced, renamed over the old one, the
// directory synced. On false the old file is untouched.
bool replace_file(const std::string& path, const std::string& text, std::string* why);

// Steps of a file write, for the test seam below.
enum datafile_step {
    DF_OPEN,  // open (temporary file, or the file to append to)
    DF_WRITE, // the one write of the new bytes
    DF_FSYNC, // flush to disk
    DF_CLOSE,
    DF_RENAME,   // temporary file over the old one
    DF_SYNC_DIR, // the directory entry to disk
    DF_STEPS
};

// Test seam: when set, called before each step; a non-zero result (an errno
// value) makes that step fail as if the system had returned it.
extern int (*datafile_fault)(int step);
