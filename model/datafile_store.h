// The loco data file's storage, with no console: finding the file, reading its
// records as a stream, appending one, and rewriting it without some. Every
// routine returns a status with its reason; the dialogue around it is the
// caller's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/loco.h"

// --- constants ---

// Largest data file read or changed (bytes): a record is about 250 bytes, so
// this is tens of thousands of locos, and a stray huge file is refused before
// a byte of it is read.
constexpr long long DATAFILE_MAX_BYTES = 16LL << 20;
// How many records the interactive program's loader offers: the first this
// many readable ones, in file order.
constexpr int DATAFILE_OFFERED = 9;
// How long a writer waits for another one to finish with the file (ms).
constexpr int DATAFILE_LOCK_WAIT_MS = 5000;

// --- status values ---

// What went wrong, for callers that branch on it.
enum class store_fault {
    none,
    bad_name,    // empty, or not a name in the current directory
    missing,     // no such file
    not_regular, // a directory, FIFO, device or socket
    too_large,   // over DATAFILE_MAX_BYTES
    busy,        // another writer held the file longer than DATAFILE_LOCK_WAIT_MS
    changed,     // the records a deletion was chosen from are no longer there
    bad_record,  // a record that would not read back as written
    io,          // the system refused a step; why holds its words
};

struct store_status {
    store_fault fault = store_fault::none;
    std::string why; // words for the user, empty when ok
    bool ok() const { return fault == store_fault::none; }
};

// --- finding and reading ---

// The file in the current directory whose name equals `name` without regard to
// case: the exact lower-case spelling when present, else the first matching
// regular file in byte order of names, else the lower-case name (a file not yet
// there). Empty when `name` is empty or holds a '/'.
std::string datafile_path(const char* name);

// How a reading ended: the records handed over, and why the next one does not
// convert (empty when the text ended, or when the caller stopped the reading).
struct datafile_reading {
    long records = 0;
    std::string stop;
};

// Receives each readable record in file order; false stops the reading.
using record_sink = std::function<bool(const locodata& rec)>;

// Reads the records of a regular file of at most DATAFILE_MAX_BYTES as a
// stream, holding no more of the file than the record being read.
store_status datafile_read(const std::string& path, const record_sink& each,
                           datafile_reading* how = nullptr);

// A title as a terminal may show it: control bytes become '?', so a file's
// bytes cannot drive the terminal.
std::string printable(const char* s);

// --- changing ---

// Where a saved record went: its number in file order (1 for the first), and
// whether it stands ahead of a part of the file that cannot be read.
struct save_place {
    long number = 0;
    bool ahead_of_unread = false;
};

// Saves one record where the reader finds it again. A bare file name is found
// in the current directory as datafile_path finds it; a name holding a '/' is
// that path. When every record of the
// file reads, it is appended as a single write (a line end first when the file
// does not end with one; the file is created when missing), or, when the
// file's last byte is DOS's end-of-file mark 0x1A, put before that byte by an
// atomic replace. When reading stops at a part that does not convert, the
// record is put after the last readable record by an atomic replace that
// keeps the unread bytes behind it. The record and any line end it needs are
// written in the file's line ends: CR LF when its first line ends so, else LF
// (a new or empty file). Not ok when nothing was added; once the bytes are on
// disk, ok.
store_status append_record(const char* filename, const locodata& rec, save_place* at = nullptr);

// Whether a save of a record to `filename` can succeed, found out before the
// work that makes the record: the name resolves to a regular file of a size we
// read that we may write, or to nothing in a directory we may create in; a
// link that points nowhere is refused. With `rewrite` (the file is to be
// replaced), its directory must take a new file as well. Changes nothing.
store_status datafile_check_save(const char* filename, bool rewrite);

// Rewrites the file at `path` with the first offered.size() records (as they
// were read) replaced by `kept`, a selection of them in order; every byte after
// them stays. The kept records are written in the file's line ends, as a
// save writes them; a DOS end-of-file mark 0x1A that stood among the offered
// records is put at the end of the file unless the file ends with one already.
// Refused, the file untouched, when those records have changed.
store_status delete_records(const std::string& path, const std::vector<locodata>& offered,
                            const std::vector<locodata>& kept);

// Both changes hold the file's advisory lock (flock) from their first read to
// their last write, wait for another writer up to DATAFILE_LOCK_WAIT_MS, and
// remove our temporaries (".NAME.new-XXXXXX") that a killed rewrite left. A
// replace goes through a temporary file in the same directory (unnamed until
// complete where the file system allows it), written, flushed and synced,
// renamed over the old one, the directory synced; on failure the old file is
// untouched.
