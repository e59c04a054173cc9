// The studio's state as JSON.
#include "studio/state.h"

#include <cmath>

#include "model/record.h"
#include "study/notch_row.h"

// --- public routines ---

// An absent value is null, as in a notch row; JSON has no NaN.
nlohmann::ordered_json events_json(const notch_result& res, int end)
{
    nlohmann::ordered_json j;
    j["angle"] = res.w;
    j["end"] = end_name(end);
    row_value values[ROW_VALUES];
    notch_row_values(res, end, values);
    for (const row_value& rv : values)
        j[rv.name] = rv.present && std::isfinite(rv.v) ? nlohmann::ordered_json(rv.v) : nullptr;
    j["status"] = res.status;
    return j;
}

// The design has no edits yet: nothing modified, nothing to undo, nothing saved.
nlohmann::ordered_json studio_state(const studio_model& m)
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
    j["angle"] = m.angle();
    j["crank"] = m.crank();
    j["events"] = {{"front", events_json(m.events(), 0)}, {"back", events_json(m.events(), 1)}};
    j["stale"] = m.stale();
    j["modified"] = false;
    j["undo_depth"] = 0;
    j["saved_record"] = nullptr;
    return j;
}
