// walschaerts-validate: the notch study checked, angle by angle and column by
// column, against the same gear solved by an independent constraint solver.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/datafile_store.h"
#include "model/loco.h"
#include "validation/compare.h"

// --- constants ---

static constexpr double SPREAD = 0.03;   // of each dimension, for --random
// Added to db, ro, pk and qf alike by the long-rods variant below.
static constexpr double LONG_RODS = 600; // added to both rods, the axle moved back by it
// Bounds the count of angles made from --from/--to/--step; --angles given directly is not held to
// it.
static constexpr int MAX_ANGLES = 1000;  // per loco

// The named locos: the built-in one and two variants that take other paths
// through the gear.
struct named_loco {
    // Matched exactly against each name given to --locos.
    const char* key;
    // Names the loco's job in the progress lines and in the report.
    const char* label;
    // Applied to a fresh copy of the built-in record, so the variants never build on one another.
    void (*change)(locodata&);
};
static const named_loco NAMED[] = {
    {"builtin", "built-in", [](locodata&) {}},
    {"piston", "piston valves", [](locodata& r) { r.piston = 1; }},
    {"long-rods", "long rods",
     [](locodata& r) {
         // Connecting and eccentric rods longer, the axle further back: the
         // gear in front of the axle stays where it was.
         r.db += LONG_RODS;
         r.ro += LONG_RODS;
         r.pk += LONG_RODS;
         r.qf += LONG_RODS;
     }},
};

// --- internal declarations ---

static std::string command_line(int argc, char** argv);

// --- public routines ---

int main(int argc, char** argv)
{
    CLI::App app{"walschaerts-validate: every valve event of the notch study checked against "
                 "the gear solved by an independent constraint solver"};
    std::string out_path;
    // All three named locos run unless --locos is given; --locos "" yields one empty key, skipped
    // below, leaving no named loco.
    std::vector<std::string> keys = {"builtin", "piston", "long-rods"};
    int random_n = 0;
    unsigned long long seed = 1;
    double from = -50, to = 90, step = 10, exlap = 0;
    std::vector<double> angles;
    std::vector<std::string> files;
    app.add_option("--out", out_path, "write the report (Markdown) to FILE");
    app.add_option("--locos", keys, "named locos: builtin, piston, long-rods (none: \"\")")
        ->delimiter(',');
    app.add_option("--random", random_n,
                   "and N perturbations of the built-in loco (each "
                   "dimension within +-3 %)")
        ->check(CLI::Range(0, 10000));
    app.add_option("--seed", seed, "seed of the perturbations");
    app.add_option("--from", from, "first lift-arm angle (degrees)");
    app.add_option("--to", to, "last lift-arm angle (degrees)");
    // A positive step keeps the division in the count check meaningful and lets the angle loop
    // end.
    app.add_option("--step", step, "between lift-arm angles (degrees)")->check(CLI::PositiveNumber);
    app.add_option("--angles", angles, "lift-arm angles instead of --from/--to/--step")
        ->delimiter(',');
    app.add_option("--loco", files, "and every readable record of FILE (again for more files)");
    app.add_option("--exhaust-lap", exlap, "exhaust lap (negative: exhaust clearance)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // For --help app.exit returns 0 and the program exits 0; any other parse error exits 2,
        // the code for every usage or input fault here.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (angles.empty()) {
        // Rejects a reversed range and one of 1000 or more steps; the defaults give (90 - -50) /
        // 10 = 14, well within it.
        if (!std::isfinite(from) || !std::isfinite(to) || from > to ||
            (to - from) / step >= MAX_ANGLES) {
            std::fprintf(stderr,
                         "walschaerts-validate: --from, --to and --step give no angles "
                         "or more than %d\n",
                         MAX_ANGLES);
            return 2;
        }
        // The slack of a billionth of a step keeps an endpoint lost to rounding: from 0 to 0.3 by
        // 0.1, 3 * 0.1 comes to 0.30000000000000004, still taken as 0.3, giving four angles.
        for (int i = 0; from + i * step <= to + 1e-9 * step; i++)
            angles.push_back(from + i * step);
    }
    // Also checks angles from --angles, which skip the range checks above.
    for (double w : angles)
        if (!std::isfinite(w)) {
            std::fprintf(stderr, "walschaerts-validate: a lift-arm angle is not a number\n");
            return 2;
        }

    struct job {
        std::string label;
        locodata loco;
    };
    std::vector<job> jobs;
    // Jobs follow the order of --locos; a key given twice gives two jobs.
    for (const std::string& k : keys) {
        if (k.empty())
            continue;
        const named_loco* found = nullptr;
        for (const named_loco& n : NAMED)
            if (k == n.key)
                found = &n;
        if (!found) {
            std::fprintf(stderr,
                         "walschaerts-validate: no loco named %s (builtin, piston, "
                         "long-rods)\n",
                         k.c_str());
            return 2;
        }
        locodata r = builtin_loco();
        found->change(r);
        jobs.push_back({found->label, r});
    }
    // Every record of every file becomes a job; one unreadable or empty file stops the run before
    // any loco is validated.
    for (const std::string& path : files) {
        std::vector<locodata> read;
        const store_status st = datafile_read(path, [&](const locodata& r) {
            read.push_back(r);
            return true;
        });
        if (!st.ok() || read.empty()) {
            std::fprintf(stderr, "walschaerts-validate: %s: %s\n", path.c_str(),
                         st.ok() ? "no readable record" : st.why.c_str());
            return 2;
        }
        for (std::size_t i = 0; i < read.size(); i++) {
            const locodata& r = read[i];
            // An eccentric rod of length 0 is refused before any solve is tried.
            if (r.ro == 0) {
                std::fprintf(stderr,
                             "walschaerts-validate: %s: %s has ro = 0; give the "
                             "eccentric rod's length\n",
                             path.c_str(), printable(r.name).c_str());
                return 2;
            }
            // Records are counted from 1 in the order datafile_read delivered them.
            jobs.push_back({path + ", record " + std::to_string(i + 1), r});
        }
    }
    for (int i = 0; i < random_n; i++)
        jobs.push_back({"random " + std::to_string(i + 1), perturbed_loco(seed, i, SPREAD)});
    if (jobs.empty()) {
        std::fprintf(stderr, "walschaerts-validate: no loco to validate\n");
        return 2;
    }

    const tolerances tol;
    std::vector<loco_outcome> outcomes;
    bool pass = true;
    // Every job is validated even after one fails; pass is true only if every job passed.
    for (const job& j : jobs) {
        outcomes.push_back(validate_loco(j.label, j.loco, j.loco, angles, exlap, tol));
        const loco_outcome& o = outcomes.back();
        pass = pass && o.pass;
        std::fprintf(stderr, "%s: %s, %d of %zu angles solved on both sides, %zu fail on both\n",
                     o.label.c_str(), o.pass ? "pass" : "FAIL", o.solved, o.angles.size(),
                     o.failing.size());
    }
    // The report holds every outcome and the command as typed, so the run can be repeated from it.
    const std::string report = markdown_report(outcomes, tol, command_line(argc, argv), exlap);
    if (out_path.empty()) {
        std::fputs(report.c_str(), stdout);
    } else {
        // Binary mode writes the report's line ends exactly as built.
        std::ofstream f(out_path, std::ios::binary);
        f << report;
        f.close();
        // Checked after close, so a failure while flushing the last data is caught as well.
        if (!f) {
            std::fprintf(stderr, "walschaerts-validate: cannot write %s\n", out_path.c_str());
            return 2;
        }
    }
    std::printf("%s\n", pass ? "validation passed" : "validation FAILED");
    // 0 when every loco passed, 1 when any failed validation; 2 is kept for usage, input and
    // output faults.
    return pass ? 0 : 1;
}

// --- internal routines ---

// The command as typed, with the program's own name and no path before it.
static std::string command_line(int argc, char** argv)
{
    // Fixed name instead of argv[0], so the report does not depend on where the program lives.
    std::string s = "walschaerts-validate";
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // An argument that is empty or holds a space, tab, quote, dollar or backslash is wrapped
        // in single quotes: --out "my report.md" shows as --out 'my report.md'.
        const bool plain = a.find_first_of(" \t'\"$\\") == std::string::npos && !a.empty();
        s += " " + (plain ? a : "'" + a + "'");
    }
    return s;
}
