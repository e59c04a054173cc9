// Both sides at each lift-arm angle, the largest difference of each column,
// and the Markdown page.
#include "validation/compare.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "model/record.h"
#include "study/core.h"
#include "study/notch.h"
#include "validation/cycle.h"

// --- constants ---

static constexpr int CRITERION = 1; // eccentric rod by equal total swing (ro = 0 only)

// The event columns: each event's angle and piston position.
struct event_column {
    // event names the event in disagreement messages and deg and pct name its two columns; the two
    // member pointers reach each side's record of the event, so one loop covers all four events.
    const char* event;
    const char* deg;
    const char* pct;
    valve_event end_events::*theirs;
    vevent vend::*mine;
};
static const event_column EVENTS[] = {
    {"admission", "admission_deg", "admission_pct", &end_events::admission, &vend::admission},
    {"cutoff", "cutoff_deg", "cutoff_pct", &end_events::cutoff, &vend::cutoff},
    {"release", "release_deg", "release_pct", &end_events::release, &vend::release},
    {"compression", "compression_deg", "compression_pct", &end_events::compression,
     &vend::compression},
};
// Column order: lead 0, port 1, then a (deg, pct) pair for each event from 2 to 9, maxdie 10 and
// die_slip 11, so COLUMNS is 12; cutoff_pct, for example, is COL_EVENTS + 2*1 + 1 = 5.
enum { COL_LEAD, COL_PORT, COL_EVENTS, COL_MAXDIE = COL_EVENTS + 8, COL_DIE_SLIP, COLUMNS };

// --- internal declarations ---

static std::vector<column_worst> fresh_columns();
static void note(column_worst& c, double diff, double w, int end);
static double angle_diff(double a, double b);
static double tolerance_of(const tolerances& tol, column_kind k);
static const char* unit_of(column_kind k);
static std::string fmt(const char* format, double v);
static std::string where_of(const column_worst& c);

// --- public routines ---

// Each angle on both sides; an angle that only one side can assemble, an
// event that only one side finds, or a column beyond its tolerance fails.
loco_outcome validate_loco(const std::string& label, const locodata& mine, const locodata& theirs,
                           const std::vector<double>& angles, double exlap, const tolerances& tol)
{
    loco_outcome out{};
    out.label = label;
    out.title = mine.name;
    out.angles = angles;
    out.worst = fresh_columns();

    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    // When the notch study cannot open, this text becomes the status of every angle, so each angle
    // still gets its own row.
    char open_fault[STATUS_LEN] = "";
    const bool notch_open = study_open(*sg, theirs, CRITERION);
    if (!notch_open)
        study_fault_text(sg->g.fault, open_fault, STATUS_LEN);

    auto L = std::make_unique<vlinkage>();
    auto cy = std::make_unique<vcycle>();
    std::string my_open_fault;
    // A failure to open is not reported here; it comes back as the reason given for each angle, as
    // with open_fault.
    const bool mine_open = vl_open(*L, mine, &my_open_fault);

    for (double w : angles) {
        notch_result nr{};
        if (notch_open) {
            notch_at(*sg, w, exlap, *rev, nr);
        } else {
            nr.w = w;
            std::snprintf(nr.status, STATUS_LEN, "%s", open_fault);
        }
        vnotch vn{};
        if (mine_open) {
            vc_notch(*L, w, exlap, *cy, vn);
        } else {
            vn.w = w;
            vn.why = my_open_fault;
        }
        const std::string at = fmt("%g", w);
        // An angle that neither side can assemble is an expected failure and leaves pass alone;
        // one solved by only one side is a disagreement and fails the loco. On the built-in loco,
        // -40 fails on both sides and goes to failing.
        if (!nr.solved || !vn.solved) {
            if (!nr.solved && !vn.solved)
                out.failing.push_back({w, nr.status, vn.why});
            else if (nr.solved)
                out.disagreements.push_back(at + ": notch solves it, the constraint solver " +
                                            vn.why);
            else
                out.disagreements.push_back(at + ": the constraint solver solves it, notch " +
                                            nr.status);
            // A half-solved angle adds nothing to any column and does not count as solved.
            continue;
        }
        out.solved++;
        // end 0 is reported as "front" and 1 as "back".
        for (int end = 0; end < 2; end++) {
            const end_events& t = nr.end[end];
            const vend& m = vn.end[end];
            note(out.worst[COL_LEAD], std::fabs(t.lead - m.lead), w, end);
            note(out.worst[COL_PORT], std::fabs(t.port - m.port), w, end);
            for (int i = 0; i < 4; i++) {
                const valve_event& te = t.*EVENTS[i].theirs;
                const vevent& me = m.*EVENTS[i].mine;
                // An event found by only one side is a disagreement rather than a difference; one
                // found by neither side leaves its two columns untouched.
                if (te.found != me.found) {
                    out.disagreements.push_back(
                        at + ", " + (end ? "back" : "front") + ": " + EVENTS[i].event +
                        (te.found ? " found by notch only"
                                  : " found by the constraint solver only"));
                    continue;
                }
                if (!te.found)
                    continue;
                // Angle columns use the wrapped difference, so 359 against 1 counts as 2 degrees.
                note(out.worst[COL_EVENTS + 2 * i], angle_diff(te.deg, me.deg), w, end);
                note(out.worst[COL_EVENTS + 2 * i + 1], std::fabs(te.pct - me.pct), w, end);
            }
        }
        // maxdie and die_slip belong to the whole position, so they are noted with end -1 and
        // reported by angle alone.
        note(out.worst[COL_MAXDIE], std::fabs(nr.maxdie - vn.maxdie), w, -1);
        note(out.worst[COL_DIE_SLIP], std::fabs(nr.die_slip - vn.die_slip), w, -1);
    }
    out.solver_runs = L->sk.solver_runs;
    out.newton_runs = L->sk.newton_runs;
    out.agree = L->worst_agree;
    out.residual_raw = L->worst_raw;
    out.residual_polished = L->worst_polished;
    // Written as !(diff <= tol), so a NaN tolerance also fails; a tolerance of 0 fails any nonzero
    // difference, and a column that was never compared cannot fail.
    out.pass = out.disagreements.empty();
    for (const column_worst& c : out.worst)
        if (c.any && !(c.diff <= tolerance_of(tol, c.kind)))
            out.pass = false;
    return out;
}

// Uniform factors from the 64-bit Mersenne twister, turned into [0, 1) by our
// own arithmetic so that every standard library draws the same locos.
locodata perturbed_loco(unsigned long long seed, int index, double spread)
{
    // Skipping DIMENSIONS draws per index gives index k the draws from k*DIMENSIONS onward, so one
    // loco is made without making those before it, and a seed and index always give the same loco.
    std::mt19937_64 gen(seed);
    gen.discard(static_cast<unsigned long long>(DIMENSIONS) * index);
    locodata r = builtin_loco();
    // The name counts from one: index 3 gives "Random_4".
    std::snprintf(r.name, sizeof r.name, "Random_%d", index + 1);
    for (int i = 0; i < DIMENSIONS; i++) {
        // The top 53 bits times 2^-53 give u in [0, 1), so the factor lies in [1 - spread, 1 +
        // spread); with spread 0.03 and u 0.25, the factor is 0.985. A dimension of zero stays
        // zero.
        const double u = static_cast<double>(gen() >> 11) * 0x1p-53;
        r.*dimension_at(i).member *= 1 + spread * (2 * u - 1);
    }
    return r;
}

std::string markdown_report(const std::vector<loco_outcome>& locos, const tolerances& tol,
                            const std::string& command, double exlap)
{
    std::string s = "# Validation against an independent constraint solver\n\n";
    s += "Made by\n\n```sh\n" + command + "\n```\n\n";
    s += "Every lift-arm angle below is solved twice: by the notch study, and by a second "
         "solver that shares no code with ours. The second builds the gear from the record "
         "alone as a sketch for a general geometric constraint solver (libslvs): the pins as "
         "points, the members as distances, the straight levers as points on lines, the die as "
         "a point on the slot's circle, the crank pins and the arm end placed by their angles. "
         "The constraint solver finds the setting, assembles the gear at each lift-arm angle and "
         "solves every " +
         std::to_string(SOLVER_EVERY) +
         "th degree of crank angle; its answers are polished by Newton steps of our own on the "
         "same constraint equations. Between them, the same Newton steps alone follow the gear "
         "from degree to degree and to the points the event search asks for (the solver builds "
         "its equations afresh on each call, milliseconds each); where both ran from the same "
         "start, they must agree to " +
         fmt("%g", AGREE_TOL) +
         ". Events are located on the continuous crank angle by bisection to " +
         fmt("%g", CROSSING_TOL) + " degree, by the definitions of the notch study" +
         (exlap != 0 ? " (exhaust lap " + fmt("%g", exlap) + ")" : std::string()) +
         ". Each column of both ends is compared. Tolerances: lengths " + fmt("%g", tol.length) +
         ", angles " + fmt("%g", tol.angle) + " degree, percentages " + fmt("%g", tol.percent) +
         " points of the stroke. An angle that cannot be assembled must fail on both sides.\n\n";

    int n_angles = 0, n_solved = 0, n_failing = 0, n_pass = 0;
    // Indexed by the kind's integer value, in the order the summary line prints them: lengths,
    // angles, percentages.
    double worst[3] = {0, 0, 0};
    for (const loco_outcome& o : locos) {
        n_angles += static_cast<int>(o.angles.size());
        n_solved += o.solved;
        n_failing += static_cast<int>(o.failing.size());
        n_pass += o.pass;
        for (const column_worst& c : o.worst)
            if (c.any)
                worst[static_cast<int>(c.kind)] =
                    std::fmax(worst[static_cast<int>(c.kind)], c.diff);
    }
    // With no locos, 0 equals 0 and the page reports Pass.
    const bool all = n_pass == static_cast<int>(locos.size());
    s += std::string("**") + (all ? "Pass" : "FAIL") + "**: " + std::to_string(locos.size()) +
         " locos, " + std::to_string(n_angles) + " lift-arm angles, " + std::to_string(n_solved) +
         " solved on both sides, " + std::to_string(n_failing) +
         " that cannot be assembled on either side; largest differences: lengths " +
         fmt("%.1e", worst[0]) + ", angles " + fmt("%.1e", worst[1]) + " degree, percentages " +
         fmt("%.1e", worst[2]) + ".\n";

    for (const loco_outcome& o : locos) {
        s += "\n## " + o.label + " (" + o.title + ")\n\n";
        s += "Lift-arm angles (degrees):";
        for (double w : o.angles)
            s += " " + fmt("%g", w);
        s += ".\n\n| column | unit | largest difference | where (angle, end) | tolerance |\n";
        s += "|---|---|---:|---|---:|\n";
        for (const column_worst& c : o.worst) {
            const double t = tolerance_of(tol, c.kind);
            // A column is marked beyond its tolerance by the same test that decides pass.
            s += std::string("| ") + c.name + " | " + unit_of(c.kind) + " | " +
                 (c.any ? fmt("%.2e", c.diff) : std::string("-")) +
                 (c.any && !(c.diff <= t) ? " **beyond**" : "") + " | " + where_of(c) + " | " +
                 fmt("%g", t) + " |\n";
        }
        s += "\n";
        // Angles that fail on both sides are listed for information; they do not change the
        // verdict.
        if (o.failing.empty()) {
            s += "Every angle can be assembled.\n\n";
        } else {
            s += "Cannot be assembled on either side:\n\n";
            for (const both_fail& f : o.failing)
                s += "- " + fmt("%g", f.w) + ": notch: " + f.notch_says +
                     "; constraint solver: " + f.solver_says + "\n";
            s += "\n";
        }
        for (const std::string& d : o.disagreements)
            s += "- **disagreement** " + d + "\n";
        if (!o.disagreements.empty())
            s += "\n";
        s += "Positions: " + std::to_string(o.solver_runs) +
             " by the constraint solver (largest "
             "residual as it left them " +
             fmt("%.1e", o.residual_raw) + "), " + std::to_string(o.newton_runs) +
             " by Newton steps; largest residual of any answer " +
             fmt("%.1e", o.residual_polished) + "; the two solvers " + fmt("%.1e", o.agree) +
             " apart at most.\n\n";
        s += std::string("Summary: **") + (o.pass ? "pass" : "FAIL") + "**, " +
             std::to_string(o.solved) + " of " + std::to_string(o.angles.size()) +
             " angles solved on both sides, " + std::to_string(o.failing.size()) +
             " fail on both, " + std::to_string(o.disagreements.size()) + " disagreements.\n";
    }
    return s;
}

// --- internal routines ---

static std::vector<column_worst> fresh_columns()
{
    // Every column starts as not compared, so a column with no entries shows "-" in both its
    // difference and its where field.
    std::vector<column_worst> c(COLUMNS);
    c[COL_LEAD] = {"lead", column_kind::length, false, 0, 0, 0};
    c[COL_PORT] = {"port", column_kind::length, false, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        c[COL_EVENTS + 2 * i] = {EVENTS[i].deg, column_kind::angle, false, 0, 0, 0};
        c[COL_EVENTS + 2 * i + 1] = {EVENTS[i].pct, column_kind::percent, false, 0, 0, 0};
    }
    c[COL_MAXDIE] = {"maxdie", column_kind::length, false, 0, 0, -1};
    c[COL_DIE_SLIP] = {"die_slip", column_kind::length, false, 0, 0, -1};
    return c;
}

// A NaN counts as the largest difference of all.
static void note(column_worst& c, double diff, double w, int end)
{
    // Without this, a NaN would never compare greater and would go unnoticed; as infinity it wins
    // over every finite difference and exceeds any finite tolerance.
    if (std::isnan(diff))
        diff = INFINITY;
    // On equal differences the first angle noted is kept.
    if (!c.any || diff > c.diff) {
        c.diff = diff;
        c.w = w;
        c.end = end;
    }
    c.any = true;
}

// Crank angles a whole turn apart are the same angle.
static double angle_diff(double a, double b)
{
    // fmod keeps the sign of a - b: 359 against 1 gives 358, then -2, reported as 2; -350 against
    // 5 gives -355, then 5.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return std::fabs(d);
}

static double tolerance_of(const tolerances& tol, column_kind k)
{
    return k == column_kind::length  ? tol.length
           : k == column_kind::angle ? tol.angle
                                     : tol.percent;
}

static const char* unit_of(column_kind k)
{
    return k == column_kind::length ? "length" : k == column_kind::angle ? "degree" : "% stroke";
}

static std::string fmt(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

static std::string where_of(const column_worst& c)
{
    if (!c.any)
        return "-";
    // A column noted at angle 15 on end 1 reads "15, back"; with end -1 it reads "15".
    return fmt("%g", c.w) + (c.end < 0 ? "" : c.end == 0 ? ", front" : ", back");
}
