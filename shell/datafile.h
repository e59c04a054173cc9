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

// Where a saved record went: its number in file order (1 for the first), and
// whether it stands ahead of a part of the file that cannot be read.
struct save_place {
    long number = 0;
    bool ahead_of_unread = false;
};

// Saves one record where the loader finds it again. When every record of the
// file reads, it is appended as a single write (a line end first when the file
// does not end with one; the file is created when missing). When reading stops
// at a part that does not convert, the record is put after the last readable
// record by an atomic replace that keeps the unread bytes behind it. False with
// a reason when nothing was added; once the bytes are on disk, true.
bool append_record(const char* filename, const locodata& rec, std::string* why,
                   save_place* at = nullptr);

// Replaces the whole file by `text` atomically: a temporary file in the same
// directory (unnamed until complete where the file system allows it), written,
// flushed and synced, renamed over the old one, the directory synced. Named
// temporaries that an earlier, killed replace left are removed first. On false
// the old file is untouched.
bool replace_file(const std::string& path, const std::string& text, std::string* why);
