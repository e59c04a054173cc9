// walschaerts-report sweep: every gear point over one revolution at one lift-arm angle.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/gear.h"
#include "report/loco_source.h"
#include "report/setup.h"
#include "shell/analysis.h"
#include "shell/loco.h"

struct sweep_options {
    loco_source loco;
    int ro_criterion = 1;
    double angle = 0;
};

static void run_sweep(const sweep_options& opt);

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
        ->check(CLI::Validator(
            [](std::string& s) {
                char* end = nullptr;
                double v = std::strtod(s.c_str(), &end);
                return std::isfinite(v) ? std::string() : "angle must be a finite number";
            },
            "FINITE"));
    add_loco_options(sub, opt->loco);
    sub->add_option("--ro-criterion", opt->ro_criterion,
                    "when the record has ro = 0: 1 equal total swing, 2 equal swing at half "
                    "stroke")
        ->check(CLI::IsMember({1, 2}));
    sub->callback([opt] { run_sweep(*opt); });
}

// The analysis driver's mean valve position and one sweep, one row per crank angle.
static void run_sweep(const sweep_options& opt)
{
    load_loco(opt.loco);
    set_gear(opt.ro_criterion);

    double maxdie = 0;
    double mean_valve = 0;
    for (int crank = 0; crank <= 180; crank += 180) {
        note_position(crank, 0.0);
        valtrav[crank] = calculate(0, 0.0, crank, &maxdie);
        mean_valve += valtrav[crank];
    }
    mean_valve = mean_valve / 2.0;

    const double w = opt.angle;
    const double xp = x->db - x->pk, yp = x->ka;
    std::printf("crank posn_d xg valtrav die xr yr xz yz xh yh xm ym xe ye xs ys\n");
    const int step = w < 0 ? -1 : 1;
    for (int crank = 0; std::abs(crank) < NCRANK; crank += step) {
        note_position(crank, w);
        double xg = calculate(1, w, crank, &maxdie);
        int i = std::abs(crank);
        valtrav[i] = xg - mean_valve;
        double die = std::sqrt((xp - xh) * (xp - xh) + (yp - yh) * (yp - yh));
        std::printf("%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g "
                    "%.17g %.17g %.17g %.17g\n",
                    crank, posn_d[i], xg, valtrav[i], die, xr, yr, xz, yz, xh, yh, xm, ym, xe, ye,
                    xs, ys);
    }
}
