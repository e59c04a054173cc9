// For tests only: the hook through which a test makes one step of a data-file
// write fail, or pauses a writer between its steps. The program never sets it;
// nothing but datafile_store.cpp and the tests includes this header.
#pragma once

// Steps of a file write, in the order a replace takes them.
enum datafile_step {
    DF_TMPFILE, // the unnamed temporary file; failing it falls back to a named one
    DF_OPEN,    // open (the data file, the temporary file, or the file to append to)
    DF_WRITE,   // the one write of the new bytes
    DF_FSYNC,   // flush to disk
    DF_LINK,    // the unnamed temporary file given its temporary name
    DF_CLOSE,
    DF_RENAME,   // temporary file over the old one
    DF_SYNC_DIR, // the directory entry to disk
    DF_STEPS
};

// Not a step of the write: asked each time the data file's lock is found held
// by another writer. A non-zero result gives up the wait at once ("busy").
constexpr int DF_LOCK_BUSY = DF_STEPS + 1;

// When set, called before each step; a non-zero result (an errno value) makes
// that step fail as if the system had returned it.
extern int (*datafile_fault)(int step);
