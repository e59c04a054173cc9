// Shared pieces of the design subcommands' output.
#include "report/study_out.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "model/loco.h"
#include "report/format.h"

// --- public routines ---

// Opens the study or ends the run, naming the fault.
std::unique_ptr<study_gear> open_study(int ro_criterion, const study_adjust& adj)
{
    auto sg = std::make_unique<study_gear>();
    if (!study_open(*sg, *x, ro_criterion, adj)) {
        char why[STATUS_LEN];
        study_fault_text(sg->g.fault, why, sizeof why);
        std::fprintf(stderr, "walschaerts-report: the gear cannot be set: %s\n", why);
        throw CLI::RuntimeError(1);
    }
    return sg;
}

// The name of a direction of running.
const char* direction_name(int dir)
{
    return dir > 0 ? "forward" : "backward";
}

// Angle and events of both ends, present only for a point that has its angle.
cut_values cut_values_of(const cut_point& p)
{
    cut_values v{};
    v.ok = p.status == cut_status::ok;
    if (!v.ok)
        return v;
    v.angle = p.at.w;
    for (int k = 0; k < 2; k++) {
        v.cut[k] = p.at.end[k].cutoff.pct;
        v.lead[k] = p.at.end[k].lead;
        v.port[k] = p.at.end[k].port;
    }
    const end_imbalance d = imbalance_of(p.at.end);
    v.cut_imbalance = d.cut;
    v.port_imbalance = d.port;
    return v;
}

// The point as a JSON object; absent values are null.
nlohmann::json cut_json(const cut_point& p)
{
    const cut_values v = cut_values_of(p);
    nlohmann::json j;
    j["percent"] = p.percent;
    j["direction"] = direction_name(p.dir);
    j["angle"] = json_number(v.ok, v.angle);
    j["front_cut"] = json_number(v.ok, v.cut[0]);
    j["back_cut"] = json_number(v.ok, v.cut[1]);
    j["front_lead"] = json_number(v.ok, v.lead[0]);
    j["back_lead"] = json_number(v.ok, v.lead[1]);
    j["front_port"] = json_number(v.ok, v.port[0]);
    j["back_port"] = json_number(v.ok, v.port[1]);
    return j;
}
