// walschaerts-report sweep: every gear point over one revolution at one lift-arm angle.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

#include "geometry/gear.h"
#include "geometry/linkage.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "report/commands.h"
#include "report/loco_source.h"
#include "report/option_checks.h"
#include "report/setup.h"

struct sweep_options {
    loco_source loco;
    int ro_criterion = 1;
    double angle = 0;
};

static void run_sweep(const sweep_options& opt);
static void print_row(int crank, double xg);

// Registers the sweep subcommand.
void add_sweep_command(CLI::App& app)
{
    auto opt = std::make_shared<sweep_options>();
    CLI::App* sub = app.add_subcommand(
        "sweep", "solve the gear at every degree of one revolution for one lift-arm angle");
    sub->add_option("--angle", opt->angle,
                    "lift-arm angle in degrees from mid gear, positive forwards; a negative "
                    "angle turns the crank backwards")
        ->required()
        ->transform(finite_angle());
    add_gear_options(sub, opt->loco, opt->ro_criterion);
    sub->callback([opt] { run_sweep(*opt); });
}

// The analysis driver's mean valve position and one sweep, one row per crank angle.
static void run_sweep(const sweep_options& opt)
{
    load_loco(opt.loco);
    set_gear(opt.ro_criterion);

    double maxdie = 0;
    const double mean_valve = mean_valve_position(&maxdie, note_position);
    std::printf("crank posn_d xg valtrav die xr yr xz yz xh yh xm ym xe ye xs ys\n");
    sweep(1, opt.angle, mean_valve, &maxdie, note_position, print_row);
}

// One row: the crank angle, the crosshead, the valve and every moving gear point.
static void print_row(int crank, double xg)
{
    const int i = std::abs(crank);
    gear_model g = gear_new(*x);
    gear_fix(g);
    g.pt.xh = xh;
    g.pt.yh = yh;
    const double die = gear_die(g);
    std::printf("%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g "
                "%.17g %.17g %.17g %.17g\n",
                crank, posn_d[i], xg, valtrav[i], die, xr, yr, xz, yz, xh, yh, xm, ym, xe, ye, xs,
                ys);
    stop_on_output_failure();
}
