// A notch row's named values.
#include "study/notch_row.h"

#include <cassert>

// --- constants ---

static const char* const END_NAME[2] = {"front", "back"};

// --- public routines ---

// The name of an end.
const char* end_name(int end)
{
    assert(end == 0 || end == 1);
    return END_NAME[end];
}

// An unsolved angle has no numbers at all; an event that does not happen has none of its own.
void notch_row_values(const notch_result& res, int end, row_value out[ROW_VALUES])
{
    assert(end == 0 || end == 1);
    const bool ok = res.solved;
    const end_events& e = res.end[end];
    int n = 0;
    const auto put = [&](const char* name, bool present, double v) {
        out[n++] = {name, present, v};
    };
    put("lead", ok, e.lead);
    put("admission_deg", ok && e.admission.found, e.admission.deg);
    put("admission_pct", ok && e.admission.found, e.admission.pct);
    put("port", ok, e.port);
    put("cutoff_deg", ok && e.cutoff.found, e.cutoff.deg);
    put("cutoff_pct", ok && e.cutoff.found, e.cutoff.pct);
    put("release_deg", ok && e.release.found, e.release.deg);
    put("release_pct", ok && e.release.found, e.release.pct);
    put("compression_deg", ok && e.compression.found, e.compression.deg);
    put("compression_pct", ok && e.compression.found, e.compression.pct);
    put("maxdie", ok, res.maxdie);
    put("die_slip", ok, res.die_slip);
    assert(n == ROW_VALUES);
}
