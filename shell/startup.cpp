// The program's fixed start-up sequence and its title screen.

#include "shell/startup.h"

#include "display/picture.h"
#include "geometry/gear.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/analysis.h"
#include "shell/datafile.h"
#include "shell/editor.h"
#include "ui/choice.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------- constants

// Name of the loco data file in the current directory (8 characters).
static const char DATA_FILE[] = "vorndata";

// ---------------------------------------------------------------- public routines

// Runs the start-up stages in their fixed order; returns the status of a normal end.
int run_program()
{
    char fname[9];
    std::strcpy(fname, DATA_FILE);
    preface();
    // The one current record lives to the end of the program.
    if (!x) {
        x = new (std::nothrow) locodata;
        if (!x) {
            cprintf("not enough memory for the loco record\n");
            end_program(1);
        }
    }
    input(fname);
    backset();
    incline();
    set_graph();
    // The picture leaves the viewport at the strip under it for the table and the editor.
    picture();
    table();
    data();
    cleardevice();
    graphdefaults();
    // The analysis ends graphics mode itself.
    wcore();
    return 0;
}

// Title screen on the text console; waits for any key.
void preface()
{
    textcolor(1);
    textbackground(7);
    clrscr();
    cprintf("Walchearts valve gear, lifting link version\n");
    cprintf("A design and analysis tool for the lifting-link valve gear\n");
    cprintf("Oval diagrams, valve events and a moving picture of the gear\n");
    cprintf("\n");
    cprintf("any key to continue");
    getch();
    clrscr();
}
