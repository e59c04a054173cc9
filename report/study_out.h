// What the design subcommands (cutoff, sensitivity, equalise) share: opening
// the study on the current record and the values of a cut-off point.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>

#include "study/cutoff.h"

// The numbers of a cut-off point; ok false when it has no angle.
struct cut_values {
    bool ok;
    double angle;
    double cut[2], lead[2], port[2];      // front, back
    double cut_imbalance, port_imbalance; // front - back
};

// The study gear of the current record x; a gear that cannot be set is said on
// standard error and ends the run with status 1.
std::unique_ptr<study_gear> open_study(int ro_criterion, const study_adjust& adj = {});
// "forward" or "backward".
const char* direction_name(int dir);
// The values of a point.
cut_values cut_values_of(const cut_point& p);
// {percent, direction, angle, front_cut, back_cut, front_lead, back_lead, front_port, back_port}.
nlohmann::json cut_json(const cut_point& p);
