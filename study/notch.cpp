// One lift-arm angle of the notch study.
#include "study/notch.h"

#include <cstdio>

// --- internal declarations ---

struct between_ctx {
    study_gear* sg;
    const revolution* rev;
};

static bool between(void* ctx, double theta, double* v, double* p);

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
