// The loco data file's dialogue: the start-up choice of a record (with
// deletions), and the editor's append of a saved record. The storage below
// does the reading and writing; a failure is told to the user here.
#include "shell/datafile.h"

#include <cstdio>
#include <vector>

#include "model/datafile_store.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "ui/choice.h"

// --- constants ---

constexpr std::size_t max_slots = DATAFILE_OFFERED; // records offered by the loader

// --- internal declarations ---

namespace
{

int read_selection(int max_i);
void say_where_reading_stopped(const datafile_reading& how, long deleted);
void rewrite(const std::string& path, const std::vector<locodata>& offered,
             const std::vector<locodata>& kept);

} // namespace

// --- public routines ---

// Fills the current record from the data file: one record is taken as it is,
// several are offered for loading or deleting; no file gives the default loco.
void input(const char* filename)
{
    std::string path = datafile_path(filename);
    std::vector<locodata> slots;
    // Readable records beyond those offered, so the user knows they are there.
    long beyond = 0;
    auto keep = [&](const locodata& rec) {
        if (slots.size() < max_slots)
            slots.push_back(rec);
        else
            beyond++;
        return true;
    };
    datafile_reading how;
    if (path.empty() || !datafile_read(path, keep, &how).ok()) {
        cprintf("cannot open file %s\n", filename);
        cprintf("default values will be used\n");
        cprintf("any key to continue");
        getch();
        defaults();
        return;
    }

    if (slots.empty()) {
        cprintf("no readable loco in %s\n", path.c_str());
        say_where_reading_stopped(how, 0);
        cprintf("default values will be used\n");
        cprintf("any key to continue");
        getch();
        defaults();
        return;
    }
    if (slots.size() == 1) {
        say_where_reading_stopped(how, 0);
        *x = slots[0];
        return;
    }

    const std::vector<locodata> offered = slots;
    bool deleted = false;
    int chosen = 1;
    for (;;) {
        cprintf("Files available are:-\n\n");
        for (std::size_t k = 0; k < slots.size(); k++)
            cprintf("%d %s\n", static_cast<int>(k + 1), printable(slots[k].name).c_str());
        if (beyond == 1)
            cprintf("1 more record in the file is not offered\n");
        else if (beyond > 1)
            cprintf("%ld more records in the file are not offered\n", beyond);
        say_where_reading_stopped(how, static_cast<long>(offered.size() - slots.size()));
        cprintf("\nselect loco\t");
        chosen = read_selection(static_cast<int>(slots.size()));
        cprintf("\nLoad or Delete?\n\n");
        if (choose("LD") == 'L')
            break;
        deleted = true;
        slots.erase(slots.begin() + (chosen - 1));
        clrscr();
        if (slots.size() == 1) {
            chosen = 1;
            break;
        }
    }
    *x = slots[chosen - 1];
    if (deleted)
        rewrite(path, offered, slots);
}

// Saves the current record at the end of the data file; a failure is shown on
// the editor's strip and waits for a key, so it is never taken for a save.
void append(const char* filename)
{
    save_place at;
    const store_status saved = append_record(filename, *x, &at);
    if (saved.ok()) {
        if (!at.ahead_of_unread && at.number <= static_cast<long>(max_slots))
            return;
        // A record the next start would not offer as usual: say where it went.
        char msg[120];
        std::snprintf(msg, sizeof msg, "saved as record %ld%s%s; any key", at.number,
                      at.ahead_of_unread ? " ahead of unreadable data" : "",
                      at.number > static_cast<long>(max_slots) ? ", offered after deletions" : "");
        outtextxy(0, 155, msg);
        getch();
        return;
    }
    std::string msg = "could not save: " + saved.why + "; any key";
    outtextxy(50, 155, msg.c_str());
    getch();
}

// --- internal routines ---

namespace
{

// Reads a record number from the console: blank lines are no answer, a line not
// starting with a number is refused, anything after the number is discarded.
int read_selection(int max_i)
{
    for (;;) {
        int c;
        do
            c = con_getc();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
        if (c < 0) {
            cprintf("\nconsole input ended\n");
            end_program(1);
        }
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = con_getc();
        }
        long long n = -1;
        bool number = c >= '0' && c <= '9';
        if (number) {
            n = 0;
            for (; c >= '0' && c <= '9'; c = con_getc())
                if (n < 1000000000) // beyond any selection; saturating avoids overflow
                    n = n * 10 + (c - '0');
            if (negative)
                n = -n;
        }
        while (c != '\n' && c >= 0)
            c = con_getc();
        if (!number) {
            cprintf("Try again\n");
        } else if (n < 1 || n > max_i) {
            cprintf("selection doesn't exist, try again\t");
        } else {
            return static_cast<int>(n);
        }
        if (c < 0) {
            cprintf("\nconsole input ended\n");
            end_program(1);
        }
    }
}

// Says at which record and why the reading stopped short of the end of the
// file, so the user knows the file holds more than the loader offers. Records
// deleted in this dialogue are taken off the number: the list is renumbered
// after a deletion, and the file is rewritten so, ahead of the unread part.
void say_where_reading_stopped(const datafile_reading& how, long deleted)
{
    if (how.stop.empty())
        return;
    cprintf("reading stopped at record %ld: %s\n", how.records - deleted + 1,
            printable(how.stop.c_str()).c_str());
}

// Writes the kept records in place of those offered, every byte after them
// kept; on failure the old file stays whole and the user is told.
void rewrite(const std::string& path, const std::vector<locodata>& offered,
             const std::vector<locodata>& kept)
{
    const store_status done = delete_records(path, offered, kept);
    if (done.ok())
        return;
    cprintf("could not rewrite %s: %s; the file is unchanged\n", path.c_str(), done.why.c_str());
    cprintf("any key to continue");
    getch();
}

} // namespace
