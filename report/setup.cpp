// Batch start-up of the report tool and its account of a fatal position.
#include "report/setup.h"

#include <cstdio>
#include <string>

#include "geometry/gear.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "report/option_checks.h"

static locodata current; // the one current record of the tool's run
static bool solving = false;
static int at_crank = 0;
static double at_w = 0;

static void tell_position();
static std::string in_words(const CLI::ParseError& e);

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

// Parses and runs; every refusal of the command line ends with one status.
int run_command_line(CLI::App& app, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e); // --help: the usage on standard output, status 0
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a subcommand's own end, its message given
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "walschaerts-report: %s\nRun with --help for the options.\n",
                     in_words(e).c_str());
        return STATUS_BAD_INPUT;
    } catch (const ProgramEnded& e) {
        return e.status;
    }
    return 0;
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

// The option parser's complaint as a sentence: a value refused by our checks
// reads "--record must be 1 or more", not "--record: must be ...".
static std::string in_words(const CLI::ParseError& e)
{
    std::string msg = e.what();
    const std::size_t colon = msg.find(": ");
    if (colon == std::string::npos)
        return msg;
    if (e.get_name() == "ValidationError" && msg.compare(colon + 2, 5, "must ") == 0)
        msg.erase(colon, 1);
    else if (e.get_name() == "ArgumentMismatch" && msg.ends_with(" missing"))
        msg = msg.substr(0, colon) + " needs a value";
    return msg;
}
