// What the studio shows, as one JSON object: the loco, the angles, the events
// of both ends (a notch row each) and the state of the design.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/model.h"

// One end's notch row at the model's angle, with the keys and values of a notch
// --json row, for a gear whose port width is pw.
nlohmann::ordered_json events_json(const notch_result& res, int end, double pw);
// {loco, angle, crank, events {front, back}, stale, modified, undo_depth, saved_record}.
nlohmann::ordered_json studio_state(const studio_model& m);
