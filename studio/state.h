// What the studio shows, as one JSON object: the loco, the angles, the events
// of both ends (a notch row each) and the state of the design.
#pragma once

#include <nlohmann/json.hpp>

#include "studio/model.h"

// One end's notch row at the model's angle, with the keys and values of a notch
// --json row, for a gear whose port width is pw.
nlohmann::ordered_json events_json(const notch_result& res, int end, double pw);
// What the window knows of the design's history: whether it differs from the
// one last opened or saved, how many steps Undo can take, and the number of
// the record the last save became (0: nothing saved yet).
struct design_history {
    bool modified = false;
    int undo_depth = 0;
    long saved_record = 0;
};

// {loco, design_fault, angle, crank, events {front, back}, stale, modified,
// undo_depth, saved_record}: loco is the design as edited, the events those on
// show (the last good design's while design_fault is not null).
nlohmann::ordered_json studio_state(const studio_model& m, const design_history& h = {});
