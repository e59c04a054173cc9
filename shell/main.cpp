/*
 * Answers --help with the usage text and --version with the version line on stdout, returning 0 at
 * once in both cases. Any other start selects the desktop, runs the start-up sequence and hands
 * the status it returns to end_program.
 */
#include "platform/console.h"
#include "platform/desktop.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstring>

// Printed unchanged by --help; it names the F12 screenshots, the data file and the companion
// report tool, so it must be kept in step with what those do.
static const char USAGE[] =
    "Usage: walschaerts [--help | --version]\n"
    "\n"
    "Design and analysis of the Walschaerts valve gear, lifting-link version.\n"
    "The title screen and the choice of the loco are in this terminal; the gear\n"
    "picture, the data editor, the oval diagrams and the moving picture in a\n"
    "640 x 480 window. Any other argument is ignored.\n"
    "\n"
    "Keys      as on a PC keyboard; each screen says which it takes. In the\n"
    "          window F12 saves the screen as screen-001.png, screen-002.png, ...\n"
    "          in the current directory and shows the file's name in the title.\n"
    "          Closing the window, Ctrl-C or Ctrl-\\ in the terminal end the program.\n"
    "Data file vorndata in the current directory (name in any case): records of\n"
    "          23 lines, title, valve kind and 21 dimensions. Without it a\n"
    "          built-in loco is used; a save creates it.\n"
    "Batch     walschaerts-report prints the gear setting, the solver's sweep and\n"
    "          the valve events of a loco for scripts: walschaerts-report --help\n";

// Declared here because main uses it before its definition below.
static bool asked(int argc, char** argv, const char* option);

// --help and --version answer and end; any other argument is ignored. Every
// end of the program, this one included, goes through end_program.
int main(int argc, char** argv)
{
    if (asked(argc, argv, "--help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (asked(argc, argv, "--version")) {
        std::printf("walschaerts %s\n", WALS_VERSION);
        return 0;
    }
    // Reached only when neither option was given.
    use_desktop();
    int status = run_program();
    end_program(status);
}

// True when the first argument is this option.
static bool asked(int argc, char** argv, const char* option)
{
    // Only argv[1] is looked at, so in "walschaerts x --help" the option is ignored and the
    // program runs; argc > 1 keeps strcmp away from the null argv[1] of a bare start.
    return argc > 1 && std::strcmp(argv[1], option) == 0;
}
