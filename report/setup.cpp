// Batch start-up of the report tool and its account of a fatal position.
#include "report/setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
static int output_errno = 0; // why the first failed write to standard output failed

static void tell_position();
static std::string in_words(const CLI::ParseError& e);
static void hold_standard_streams();
static int run_parsed(CLI::App& app, int argc, char** argv);
static int finish_output(int status);

// Headless batch console and the current record.
void start_batch()
{
    hold_standard_streams();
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

// Parses and runs, then makes sure that what was printed was kept.
int run_command_line(CLI::App& app, int argc, char** argv)
{
    return finish_output(run_parsed(app, argc, argv));
}

void flush_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && output_errno == 0)
        output_errno = errno;
}

void stop_on_output_failure()
{
    if (!std::ferror(stdout))
        return;
    if (output_errno == 0)
        output_errno = errno;
    throw CLI::RuntimeError(1);
}

// --- internal routines ---

// Every refusal of the command line ends with one status.
static int run_parsed(CLI::App& app, int argc, char** argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e); // --help: the usage on standard output, status 0
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a subcommand's own end, its message given
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "walschaerts-report: %s\n", in_words(e).c_str());
        return STATUS_BAD_INPUT;
    } catch (const ProgramEnded& e) {
        return e.status;
    }
    return 0;
}

// A closed standard stream would hand its number to the next file opened, and
// the tables would be written into a data file. Held open on /dev/null for
// reading, a write to it fails as a write to a closed stream does.
static void hold_standard_streams()
{
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) { // a lower one was closed too: it is held next round
                dup2(held, fd);
                close(held);
            }
        }
}

// Flushes and closes standard output; any failure, now or earlier, is said
// once and turns the status into 1 (a refusal's own status stands).
static int finish_output(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 && output_errno == 0)
        output_errno = errno;
    const bool failed = std::ferror(stdout) != 0;
    errno = 0;
    if (std::fclose(stdout) != 0 && output_errno == 0)
        output_errno = errno;
    if (!failed && output_errno == 0)
        return status;
    std::fprintf(stderr, "walschaerts-report: the output could not be written: %s\n",
                 output_errno != 0 ? std::strerror(output_errno) : "write error");
    return status == 0 || status == 1 ? 1 : status;
}

// Fatal hook: where in the analysis the linkage failed.
static void tell_position()
{
    if (solving)
        std::fprintf(stderr, "at crank angle %d, lift-arm angle %g\n", at_crank,
                     at_w + 0.0); // -0 + 0 is +0: never "-0"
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
