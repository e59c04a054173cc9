// One lift-arm angle of the notch study.
#include "study/notch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

// --- constants ---

const notch_column_info NOTCH_COLUMN[NOTCH_COLUMNS] = {
    {"lead", column_unit::length},
    {"admission_deg", column_unit::crank_degrees},
    {"admission_pct", column_unit::percent_of_stroke},
    {"port", column_unit::length},
    {"cutoff_deg", column_unit::crank_degrees},
    {"cutoff_pct", column_unit::percent_of_stroke},
    {"release_deg", column_unit::crank_degrees},
    {"release_pct", column_unit::percent_of_stroke},
    {"compression_deg", column_unit::crank_degrees},
    {"compression_pct", column_unit::percent_of_stroke},
    {"maxdie", column_unit::length},
    {"die_slip", column_unit::length},
    {"overtravel", column_unit::length},
};

// --- internal declarations ---

struct between_ctx {
    study_gear* sg;
    const revolution* rev;
};

static bool between(void* ctx, double theta, double* v, double* p);
static const char* not_finite(const notch_result& r);

// --- public routines ---

// Revolution, die travel, then the events of each end.
void notch_at(study_gear& sg, double w, double exlap, revolution& rev, notch_result& out)
{
    out = notch_result{};
    out.w = w;
    if (!study_revolution(sg, w, rev)) {
        study_fault_text(sg.g.fault, out.status, STATUS_LEN);
        return;
    }
    double dmax = rev.die[0], dmin = rev.die[0];
    for (int k = 1; k < REV_N; k++) {
        if (rev.die[k] > dmax)
            dmax = rev.die[k];
        if (rev.die[k] < dmin)
            dmin = rev.die[k];
    }
    out.maxdie = dmax;
    out.die_slip = dmax - dmin;

    between_ctx ctx{&sg, &rev};
    const valve_motion m{rev.v, rev.p, between, &ctx, sg.g.loco.ab};
    for (int end = 0; end < 2; end++)
        if (find_end_events(m, end, sg.g.loco.lap, exlap, &out.end[end]) != events_status::ok) {
            study_fault_text(sg.g.fault, out.status, STATUS_LEN);
            return;
        }
    // A gear that closes only in floating-point noise gives events that are
    // no numbers: the row fails rather than show them.
    if (const char* what = not_finite(out)) {
        std::snprintf(out.status, STATUS_LEN, "the %s is not a finite number", what);
        return;
    }
    out.solved = true;
    std::snprintf(out.status, STATUS_LEN, "ok");
}

// Each event of the front end less the same of the back.
end_imbalance imbalance_of(const end_events end[2])
{
    end_imbalance d{};
    d.has_cut = end[0].cutoff.found && end[1].cutoff.found;
    if (d.has_cut)
        d.cut = end[0].cutoff.pct - end[1].cutoff.pct;
    d.lead = end[0].lead - end[1].lead;
    d.port = end[0].port - end[1].port;
    return d;
}

// The port opens no wider than it is; the rest of the travel runs past it.
double overtravel_of(const end_events& e, double pw)
{
    return std::max(0.0, e.port - pw);
}

// An event's two numbers are there only when it happens.
notch_row notch_row_of(const notch_result& r, int end, double pw)
{
    const bool ok = r.solved;
    const end_events& e = r.end[end];
    notch_row row{};
    auto put = [&row](int c, bool present, double v) { row.at[c] = {present, present ? v : 0}; };
    put(NC_LEAD, ok, e.lead);
    put(NC_ADMISSION_DEG, ok && e.admission.found, e.admission.deg);
    put(NC_ADMISSION_PCT, ok && e.admission.found, e.admission.pct);
    put(NC_PORT, ok, e.port);
    put(NC_CUTOFF_DEG, ok && e.cutoff.found, e.cutoff.deg);
    put(NC_CUTOFF_PCT, ok && e.cutoff.found, e.cutoff.pct);
    put(NC_RELEASE_DEG, ok && e.release.found, e.release.deg);
    put(NC_RELEASE_PCT, ok && e.release.found, e.release.pct);
    put(NC_COMPRESSION_DEG, ok && e.compression.found, e.compression.deg);
    put(NC_COMPRESSION_PCT, ok && e.compression.found, e.compression.pct);
    put(NC_MAXDIE, ok, r.maxdie);
    put(NC_DIE_SLIP, ok, r.die_slip);
    put(NC_OVERTRAVEL, ok, overtravel_of(e, pw));
    return row;
}

// Column by column; a number only one design has is no change.
notch_row notch_row_change(const notch_row& first, const notch_row& second)
{
    notch_row d{};
    for (int c = 0; c < NOTCH_COLUMNS; c++) {
        const bool both = first.at[c].present && second.at[c].present;
        d.at[c] = {both, both ? second.at[c].v - first.at[c].v : 0};
    }
    return d;
}

// --- internal routines ---

// The motion between the samples, for the event finder.
static bool between(void* ctx, double theta, double* v, double* p)
{
    between_ctx& c = *static_cast<between_ctx*>(ctx);
    return study_between(*c.sg, *c.rev, theta, v, p);
}

// The first value of the row that is not finite (the events found, lead, port
// and the die's travel), or nullptr when all are.
static const char* not_finite(const notch_result& r)
{
    if (!std::isfinite(r.maxdie) || !std::isfinite(r.die_slip))
        return "die's travel";
    for (const end_events& e : r.end) {
        if (!std::isfinite(e.lead))
            return "lead";
        if (!std::isfinite(e.port))
            return "port opening";
        for (const valve_event* ev : {&e.admission, &e.cutoff, &e.release, &e.compression})
            if (ev->found && !(std::isfinite(ev->deg) && std::isfinite(ev->pct)))
                return "crank angle or piston position of an event";
    }
    return nullptr;
}
