// One lift-arm angle of the notch study.
#include "study/notch.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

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
