// walschaerts-report events: the valve-events row of the oval diagram for
// each of a list of lift-arm angles, in full precision.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/vglib.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "report/commands.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"

struct events_options {
    loco_source loco;
    int ro_criterion = 1;
    std::vector<double> angles;
};

static void run_events(const events_options& opt);
static void print_value(bool ok, double v);

// Registers the events subcommand.
void add_events_command(CLI::App& app)
{
    auto opt = std::make_shared<events_options>();
    CLI::App* sub = app.add_subcommand(
        "events", "lead, port opening, cut-off and die displacement for each lift-arm angle");
    add_angle_list(sub, "--angles", opt->angles,
                   "comma-separated lift-arm angles in degrees from mid gear, positive "
                   "forwards, e.g. 0,15,-25");
    add_gear_options(sub, opt->loco, opt->ro_criterion);
    sub->callback([opt] { run_events(*opt); });
}

// The driver's mean valve position, then one sweep and one row per angle.
static void run_events(const events_options& opt)
{
    load_loco(opt.loco);
    set_gear(opt.ro_criterion);

    double maxdie = 0;
    const double mean_valve = mean_valve_position(&maxdie, note_position);

    std::printf("angle front_lead front_port front_cut back_lead back_port back_cut maxdie\n");
    int run = 1;
    for (double w : opt.angles) {
        sweep(run++, w, mean_valve, &maxdie, note_position);
        const valve_events ev = find_events(posn_d, valtrav, maxdie, x->ab, x->lap);
        std::printf("%.17g", w);
        for (int k = 0; k < 2; ++k) {
            print_value(ev.lead_ok[k], ev.lead[k]);
            print_value(ev.port_ok[k], ev.port[k]);
            print_value(ev.cut_ok[k], ev.cut[k]);
        }
        print_value(ev.maxdie_ok, ev.maxdie);
        std::printf("\n");
        stop_on_output_failure();
    }
}

// One column: the value in full precision, or "-" when it could not be found.
static void print_value(bool ok, double v)
{
    if (ok && std::isfinite(v))
        std::printf(" %.17g", v);
    else
        std::printf(" -");
}
