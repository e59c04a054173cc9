// Choosing the studio's loco at start-up.
#include "studio/loco_choice.h"

#include <sys/stat.h>

#include "model/datafile_store.h"

// --- internal declarations ---

static bool read_all(const std::string& path, std::vector<locodata>* recs, std::string* err);

// --- public routines ---

// An explicit choice that cannot be met is an error; the default never is.
bool find_loco(const loco_choice& c, loco_found* out, std::string* err)
{
    // Cleared first; only a data file's path fills it, so a --loco choice leaves it empty.
    out->records.clear();
    if (!c.loco.empty()) {
        std::vector<locodata> recs;
        // A loco file gives its first record and sets no data_path.
        if (!read_all(c.loco, &recs, err))
            return false;
        if (recs.empty()) {
            *err = c.loco + ": no record in the file";
            return false;
        }
        out->loco = recs[0];
        out->origin = c.loco;
        return true;
    }
    std::string path = c.file;
    if (path.empty()) {
        // With no file given, the default data file is used.
        path = datafile_path(STUDIO_DATA_FILE);
        struct stat st;
        // The built-in loco is used only when no title was asked for; with a title, a missing
        // default file falls through to read_all and its error.
        if (c.title.empty() && (path.empty() || ::stat(path.c_str(), &st) != 0)) {
            out->loco = builtin_loco();
            out->origin = "the built-in loco";
            return true;
        }
    }
    if (!read_all(path, &out->records, err))
        return false;
    out->data_path = path;
    const auto& recs = out->records;
    if (!c.title.empty()) {
        // Exact match on the name; the first match wins, and the record number in origin counts
        // from 1.
        for (std::size_t i = 0; i < recs.size(); i++)
            if (c.title == recs[i].name) {
                out->loco = recs[i];
                out->origin = path + ", record " + std::to_string(i + 1);
                return true;
            }
        *err = path + ": no record titled " + printable(c.title.c_str());
        return false;
    }
    // Record 0 means the first.
    const int n = c.record > 0 ? c.record : 1;
    if (n > static_cast<int>(recs.size())) {
        // Only with no file and no record given; a record number past the end is an error, even
        // for the default file.
        if (c.file.empty() && c.record == 0) { // the default file with nothing readable in it
            out->loco = builtin_loco();
            out->origin = "the built-in loco";
            return true;
        }
        *err = path + ": there is no record " + std::to_string(n) + " (the file holds " +
               std::to_string(recs.size()) + ")";
        return false;
    }
    out->loco = recs[n - 1];
    out->origin = path + ", record " + std::to_string(n);
    return true;
}

// --- internal routines ---

// Every readable record, up to the first that does not convert.
static bool read_all(const std::string& path, std::vector<locodata>* recs, std::string* err)
{
    // Returning true asks for the next record.
    const store_status st = datafile_read(path, [recs](const locodata& r) {
        recs->push_back(r);
        return true;
    });
    if (!st.ok()) {
        *err = st.why;
        return false;
    }
    return true;
}
