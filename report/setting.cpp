// walschaerts-report setting: the gear-setting values of a loco.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "geometry/gear.h"
#include "model/loco.h"
#include "report/commands.h"
#include "report/loco_source.h"
#include "report/setup.h"

struct setting_options {
    loco_source loco;
    int ro_criterion = 1;
};

static void run_setting(const setting_options& opt);

// Registers the setting subcommand.
void add_setting_command(CLI::App& app)
{
    auto opt = std::make_shared<setting_options>();
    CLI::App* sub = app.add_subcommand("setting", "print b, zr, incl, wmid and ro of the loco");
    add_gear_options(sub, opt->loco, opt->ro_criterion);
    sub->callback([opt] { run_setting(*opt); });
}

// Sets the gear and prints the results, one "name value" line each.
static void run_setting(const setting_options& opt)
{
    load_loco(opt.loco);
    set_gear(opt.ro_criterion);
    std::printf("b %.17g\nzr %.17g\nincl %.17g\nwmid %.17g\nro %.17g\n", b, zr, incl, wmid, x->ro);
}
