// A tour of the box toolkit in a window: the default loco's ovals for two
// lift-arm angles in one box, their valve-events rows in another, the valve
// travel against crank angle on axes in a third; then numbers typed into a
// box while the pointer is trapped in the oval box. ESC or closing the window
// ends it.

#include <cstdint>

#include "boxkit/bdiagram.h"
#include "boxkit/boxutil.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/graphics.h"

// --- constants ---

constexpr int RUNS = 2;
constexpr double ANGLES[RUNS] = {10.0, 20.0}; // lift-arm angles from mid-gear, degrees
constexpr int CURVE_COL[RUNS] = {BLUE, MAGENTA};
static const char* const HEAD1 = "    front    front    front     back     back     back      max";
static const char* const HEAD2 = "     lead     port      cut     lead     port      cut  diedisp";

// --- internal declarations ---

static void start_graphics();
static float line_space(const BOX* b);
static void draw_runs(BOX* ovalbox, BOX* rowbox, BOX* axisbox);
static void entry_loop(BOX* ovalbox, BOX* rowbox);

// --- main ---

int main()
{
    use_desktop();
    desktop_set_title("boxdemo");
    start_graphics();

    static locodata rec;
    x = &rec;
    defaults();
    backset();
    incline();

    setbkcolor(LIGHTGRAY);
    cleardevice();
    BOX ovalbox, rowbox, axisbox;
    drawbox(&ovalbox, 0.01, 0.40, 0.58, 0.59, BLUE, WHITE);
    drawbox(&axisbox, 0.61, 0.40, 0.38, 0.59, BLUE, WHITE);
    drawbox(&rowbox, 0.01, 0.01, 0.98, 0.37, BLUE, WHITE);
    draw_runs(&ovalbox, &rowbox, &axisbox);
    cprintf("ready\n");
    entry_loop(&ovalbox, &rowbox);
    closegraph();
    end_program(0);
}

// --- internal routines ---

// Graphics mode in a window, or the program ends with the reason.
static void start_graphics()
{
    if (registerbgidriver() < 0) {
        cprintf("boxdemo: %s\n", grapherrormsg(grNotDetected));
        end_program(1);
    }
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    const int code = graphresult();
    if (code != grOk) {
        cprintf("boxdemo: %s\n", grapherrormsg(code));
        end_program(1);
    }
}

// One text line in units of the box's height.
static float line_space(const BOX* b)
{
    return static_cast<float>(textheight("W") / (getmaxy() * b->h));
}

// Sweeps the crank for each angle and draws its oval, events row and travel curve.
static void draw_runs(BOX* ovalbox, BOX* rowbox, BOX* axisbox)
{
    const double lap = x->lap, pw = x->pw, ab = x->ab;
    setcolor(RED);
    setlinestyle(3, 1, 1);
    bgrid(ovalbox, lap, pw);
    setlinestyle(0, 1, 1);

    setcolor(BLUE);
    AXIS ax;
    axes(axisbox, &ax, 0, 360, 9, "crank", -(lap + pw), lap + pw, 5, "valve travel");

    const float ls = line_space(rowbox);
    bprintf(rowbox, 0.1, 0.95 - 1 * ls, "%s", HEAD1);
    bprintf(rowbox, 0.1, 0.95 - 2 * ls, "%s", HEAD2);

    double maxdie = 0;
    const double mean_valve = mean_valve_position(&maxdie);
    for (int k = 0; k < RUNS; ++k) {
        const int run = k + 1;
        sweep(run, ANGLES[k], mean_valve, &maxdie);
        setcolor(CURVE_COL[k]);
        bplot(ovalbox, posn_d, valtrav, ab, lap, pw);
        bsumry(rowbox, posn_d, valtrav, maxdie, ab, lap, run);
        bprintf(rowbox, 0.01, 0.95 - (run + 3.0) * ls, "%5.1f", ANGLES[k]);
        GRAPH g{1, 0, 0};
        for (int crank = 0; crank < NCRANK; ++crank)
            graph(axisbox, &ax, &g, crank, valtrav[crank]);
    }
}

// N starts a number entry with the pointer trapped in the oval box; ESC ends.
static void entry_loop(BOX* ovalbox, BOX* rowbox)
{
    const float ls = line_space(rowbox);
    const double prompt_y = 0.95 - 8 * ls;
    const double result_y = 0.95 - 10 * ls;
    setcolor(BLUE);
    bprintf(rowbox, 0.01, prompt_y, "N: type a number (pointer kept in the ovals)   ESC: end");
    for (;;) {
        const int key = getch();
        if (key == KEY_ESC)
            return;
        if (key == 0) {
            getch(); // a special key's scan code
            continue;
        }
        if (key != 'n' && key != 'N')
            continue;
        // Clear the field and the last result, then take the number.
        bbar(rowbox, 0.005, result_y - 2 * ls, 0.99, 3 * ls, rowbox->bgcol);
        setcolor(rowbox->fgcol);
        bprintf(rowbox, 0.01, result_y, "number:");
        mousetrap(ovalbox);
        double value = 0;
        bdoublin(rowbox, 0.12, result_y, &value);
        double bx = 0, by = 0;
        const int buttons = get_bmouse(ovalbox, &bx, &by);
        ms_define_window(0, 0, getmaxx(), getmaxy());
        bprintf(rowbox, 0.3, result_y, "= %.3f   pointer at (%.2f, %.2f) buttons %d", value, bx, by,
                buttons);
    }
}
