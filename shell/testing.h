// For tests only: the hook through which a test makes one step of a data-file
// write fail. The program never sets it; nothing but datafile.cpp and the
// tests includes this header.
#pragma once

// Steps of a file write, in the order a replace takes them.
enum datafile_step {
    DF_TMPFILE, // the unnamed temporary file; failing it falls back to a named one
    DF_OPEN,    // open (temporary file, or the file to append to)
    DF_WRITE,   // the one write of the new bytes
    DF_FSYNC,   // flush to disk
    DF_LINK,    // the unnamed temporary file given its temporary name
    DF_CLOSE,
    DF_RENAME,   // temporary file over the old one
    DF_SYNC_DIR, // the directory entry to disk
    DF_STEPS
};

// When set, called before each step; a non-zero result (an errno value) makes
// that step fail as if the system had returned it.
extern int (*datafile_fault)(int step);
