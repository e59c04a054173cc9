// Batch start-up of the report tool and its account of a fatal position.
#include "report/setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/gear.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "report/loco_source.h"
#include "model/loco.h"

static locodata current; // the one current record of the tool's run
static bool solving = false;
static int at_crank = 0;
static double at_w = 0;

static void tell_position();

// Headless batch console and the current record.
void start_batch()
{
    headless_start();
    headless_batch(stderr);
    x = &current;
    set_fatal_hook(tell_position);
}

// The gear setting, with the criterion digit and the key after the swing line queued.
void set_gear(int ro_criterion)
{
    solving = false;
    if (x->ro == 0) {
        headless_push_key(ro_criterion == 2 ? '2' : '1');
        headless_push_key(' ');
    }
    backset();
    incline();
}

// Remembers the angles of the solver call about to be made.
void note_position(int crank, double w)
{
    solving = true;
    at_crank = crank;
    at_w = w;
}

// Fatal hook: where in the analysis the linkage failed.
static void tell_position()
{
    if (solving)
        std::fprintf(stderr, "at crank angle %d, lift-arm angle %g\n", at_crank, at_w);
    else
        std::fprintf(stderr, "while setting the gear\n");
    std::fflush(stderr);
}

// Loco options and the ro criterion, alike on every subcommand.
void add_gear_options(CLI::App* sub, loco_source& src, int& ro_criterion)
{
    add_loco_options(sub, src);
    sub->add_option("--ro-criterion", ro_criterion,
                    "when the record has ro = 0: 1 equal total swing, 2 equal swing at half "
                    "stroke")
        ->check(CLI::IsMember({1, 2}));
}

// An angle the solver can take: a finite number of degrees.
CLI::Validator finite_angle()
{
    return CLI::Validator(
        [](std::string& s) {
            char* end = nullptr;
            const double v = std::strtod(s.c_str(), &end);
            return std::isfinite(v) ? std::string() : std::string("angle must be a finite number");
        },
        "FINITE");
}
