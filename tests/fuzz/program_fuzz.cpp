// Runs the whole interactive program in-process on the headless backend, with
// the data file and the typed keys taken from the fuzz input, and checks that
// every run ends once its keys are used up and that no record the keys did not
// delete is lost from the file.
//
// Input: two bytes (little-endian) giving the length n of the data file, its
// bit 15 set for no file at all; then n bytes of the file; then the keys. Key
// bytes: 0x00 s is the special key with scan code s (a window's cursor and
// function keys), 0xFF the screenshot key F12 (the first only), 0xFE types the next key ahead
// (it is waiting before the program asks); every other byte is that key. The
// headless queue serves the terminal's line input and the window alike.
// A sanitizer report stops the process inside a run, in the run's directory:
// give -artifact_prefix an absolute path to find the crashing input.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "geometry/gear.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "shell/startup.h"

namespace
{

constexpr std::size_t max_keys = 4096; // a run types at most this many keys
// Polls of an animation before the next typed key arrives; the run's length is
// bounded by keys times this, not by time.
constexpr long idle_polls = 8;
// Screenshots per run: writing a PNG is costly, and a second one tests nothing new.
constexpr int max_shots = 1;
constexpr std::uint16_t no_file = 0x8000; // bit of the length: no data file
constexpr int key_special = 0x00;
constexpr int key_screenshot = 0xff;
constexpr int key_ahead = 0xfe;
const char* const data_name = "vorndata";

long runs = 0;
long long keys_total = 0; // key codes typed
long long keys_read = 0;  // of them, those the program read before it ended
// Each run works in its own directory; between runs the fuzzer is back where
// it started, so its relative paths (corpus, artifacts) keep their meaning.
char work_dir[] = "/tmp/program_fuzz-XXXXXX";
int home_fd = -1;

void clear_dir();

// Prints the totals for the figures of a long run and removes the working
// directory when the fuzzer exits.
struct totals {
    ~totals()
    {
        std::fprintf(stderr, "program_fuzz: %ld runs, %lld keys typed, %lld read\n", runs,
                     keys_total, keys_read);
        if (home_fd >= 0 && chdir(work_dir) == 0) {
            clear_dir();
            if (fchdir(home_fd) == 0)
                rmdir(work_dir);
        }
    }
} totals_at_exit;

// Enters the run's directory for as long as it lives.
struct in_work_dir {
    in_work_dir() { ok = chdir(work_dir) == 0; }
    ~in_work_dir()
    {
        if (fchdir(home_fd) != 0)
            std::abort();
    }
    bool ok;
};

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "program_fuzz: %s\n", what);
        if (home_fd >= 0 && fchdir(home_fd) != 0)
            std::fprintf(stderr, "program_fuzz: cannot go back to the start directory\n");
        std::abort();
    }
}

// Every readable record of a text, from the start, formatted as the writer puts it.
std::vector<std::string> readable(const std::string& text, std::size_t* end = nullptr,
                                  std::size_t limit = static_cast<std::size_t>(-1))
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    locodata r{};
    while (out.size() < limit && read_record(text, pos, r) == record_status::ok)
        out.push_back(format_record(r));
    if (end)
        *end = pos;
    return out;
}

// Empties the run's directory.
void clear_dir()
{
    DIR* d = opendir(".");
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    for (const std::string& n : names)
        unlink(n.c_str());
}

// Whether the run's directory holds a temporary of the data file's rewrite.
bool litter()
{
    DIR* d = opendir(".");
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(".vorndata.new-", 0) == 0)
            found = true;
    closedir(d);
    return found;
}

// Queues the key bytes as typed keys; the number of key codes queued.
long queue_keys(const std::uint8_t* k, std::size_t n)
{
    long queued = 0;
    int shots = 0;
    bool ahead = false;
    for (std::size_t i = 0; i < n && queued < static_cast<long>(max_keys); i++) {
        if (k[i] == key_ahead) {
            ahead = true;
            continue;
        }
        if (!ahead)
            headless_push_barrier();
        ahead = false;
        if (k[i] == key_screenshot) {
            if (shots++ >= max_shots)
                continue;
            headless_push_screenshot();
            queued++;
        } else if (k[i] == key_special && i + 1 < n) {
            headless_push_special(k[++i]);
            queued += 2;
        } else {
            headless_push_key(k[i]);
            queued++;
        }
    }
    return queued;
}

// Whether `after` is `before` with at most one block of bytes put in somewhere.
bool one_insertion(const std::string& before, const std::string& after)
{
    if (after.size() < before.size())
        return false;
    std::size_t p = 0;
    while (p < before.size() && before[p] == after[p])
        p++;
    std::size_t s = 0;
    while (s < before.size() - p && before[before.size() - 1 - s] == after[after.size() - 1 - s])
        s++;
    return p + s == before.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    home_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(home_fd >= 0 && mkdtemp(work_dir) != nullptr, "no working directory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint16_t head = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const bool has_file = !(head & no_file);
    const std::size_t n = std::min<std::size_t>(head & ~no_file, size - 2);
    const std::string before(reinterpret_cast<const char*>(data) + 2, n);

    in_work_dir here;
    check(here.ok, "cannot enter the working directory");
    clear_dir();
    if (has_file) {
        std::FILE* f = std::fopen(data_name, "wb");
        check(f && std::fwrite(before.data(), 1, before.size(), f) == before.size(), "setup");
        std::fclose(f);
    }
    headless_start();
    headless_set_idle_polls(idle_polls);
    const long keys = queue_keys(data + 2 + n, size - 2 - n);
    lead = 0; // as at the start of a process
    runs++;
    keys_total += keys;

    try {
        run_program();
    } catch (const ProgramEnded&) {
        // every end but the normal one, the end of the keys included
    }
    keys_read += keys - headless_keys_waiting();

    // An animation waits at most idle_polls frames for each key.
    check(headless_delay_count() <= (keys + 1) * (idle_polls + 2), "frames beyond the keys' bound");
    check(!litter(), "a temporary file was left");
    if (!has_file)
        return 0;

    std::string after;
    check(read_file_text(data_name, after), "the data file is gone");
    // The title screen clears the console twice; every deletion once more.
    const long deletions = std::max(0, headless_clrscr_count() - 2);
    std::size_t offered_end = 0;
    const std::vector<std::string> offered = readable(before, &offered_end, 9);

    if (deletions == 0) {
        // Nothing deleted: the old bytes stand, with a saved record put in at most.
        check(one_insertion(before, after), "old bytes changed without a deletion");
        return 0;
    }
    // What was not offered is kept byte for byte: the readable records after
    // the ninth, and apart from them (a save may go in between) the rest.
    std::size_t all_end = 0;
    readable(before, &all_end);
    for (auto [from, to] : {std::pair{offered_end, all_end}, std::pair{all_end, before.size()}}) {
        const std::size_t start = before.find_first_not_of(" \t\r\n\v\f", from);
        if (start != std::string::npos && start < to)
            check(after.find(before.substr(start, to - start)) != std::string::npos,
                  "a part that was not offered is lost");
    }
    // Each offered record that was not deleted is still there, in its order:
    // the longest common subsequence, as titles and records may repeat.
    const std::vector<std::string> now = readable(after);
    std::vector<std::size_t> row(now.size() + 1, 0), prev(now.size() + 1, 0);
    for (const std::string& r : offered) {
        prev.swap(row);
        for (std::size_t k = 0; k < now.size(); k++)
            row[k + 1] = now[k] == r ? prev[k] + 1 : std::max(prev[k + 1], row[k]);
    }
    const std::size_t kept = row[now.size()];
    check(kept + static_cast<std::size_t>(deletions) >= offered.size(), "an offered record lost");
    return 0;
}
