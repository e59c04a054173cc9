// The studio's state as JSON.
#include "studio/state.h"

#include <cmath>

#include "model/record.h"
#include "study/notch_row.h"

// --- public routines ---

// The same object as a notch --json row, for a gear whose port width is pw.
nlohmann::ordered_json events_json(const notch_result& res, int end, double pw)
{
    return notch_row_json(res.w, end, notch_row_of(res, end, pw), res.status);
}

// JSON has no NaN: a dimension is always finite here, as every edit is checked.
nlohmann::ordered_json studio_state(const studio_model& m, const design_history& h)
{
    const locodata& r = m.loco();
    nlohmann::ordered_json loco;
    loco["title"] = r.name;
    loco["valve"] = r.piston < 0 ? "slide" : "piston";
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        loco[d.name] = r.*d.member;
    }
    nlohmann::ordered_json j;
    j["loco"] = loco;
    j["design_fault"] =
        m.design_ok() ? nlohmann::ordered_json() : nlohmann::ordered_json(m.design_fault().text);
    j["angle"] = m.angle();
    j["crank"] = m.crank();
    const double pw = m.shown_loco().pw;
    j["events"] = {{"front", events_json(m.events(), 0, pw)},
                   {"back", events_json(m.events(), 1, pw)}};
    j["stale"] = m.stale();
    j["modified"] = h.modified;
    j["undo_depth"] = h.undo_depth;
    j["saved_record"] = h.saved_record > 0 ? nlohmann::ordered_json(h.saved_record) : nullptr;
    return j;
}
