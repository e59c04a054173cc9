// The analysis driver: the mean valve position, then oval diagrams or the
// moving picture for up to five lift-arm angles typed by the user.
#include "shell/analysis.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/movie.h"
#include "display/vglib.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "ui/choice.h"
#include "ui/field.h"

// --- constants ---

constexpr int MAX_RUNS = 5;
constexpr double QUIT_ANGLE = 99; // an angle this large or larger ends the runs
constexpr int PROMPT_X = 50, PROMPT_Y = 450;
constexpr int ANGLE_X = 500; // where the moving picture takes its angle
constexpr int STOP_Y = 465;
static const char* const PROMPT = "input lift arm angle +ve forwards, 99 to quit ";
static const char* const STOP = "any key to stop";

// --- internal declarations ---

static void ovals(int& run, double& w, double mean_valve, double& maxdie);
static void animations(int& run, double& w, double mean_valve, double& maxdie);
static std::string fixed_text(double v);

// --- public routines ---

// Runs the analysis screen to its end and leaves graphics mode.
void wcore()
{
    int run = 0;
    double w = 0;
    double maxdie = 0;

    setcolor(BLUE);
    setbkcolor(LIGHTGRAY);
    const double mean_valve = mean_valve_position(&maxdie);
    run = 1;

    outtextxy(0, 200, "oval diagrams (O) or moving picture (M)");
    const char display = choose("OM");
    cleardevice();
    if (display == 'O')
        ovals(run, w, mean_valve, maxdie);
    else
        animations(run, w, mean_valve, maxdie);

    setcolor(BLUE);
    outtextxy(PROMPT_X, PROMPT_Y, "any key to quit");
    getch();
    closegraph();
}

// --- internal routines ---

// Oval branch: frame once, then an oval and an events row per typed angle.
static void ovals(int& run, double& w, double mean_valve, double& maxdie)
{
    grid(x->lap, x->pw);
    outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
    while (run <= MAX_RUNS) {
        gdouble(EVENTS_X, EVENTS_Y0 + EVENTS_STEP * run, &w);
        if (w >= QUIT_ANGLE)
            break;
        sweep(run, w, mean_valve, &maxdie);
        plot(posn_d, valtrav, x->ab, x->lap, x->pw);
        summary(posn_d, valtrav, maxdie, x->ab, x->lap, run);
        ++run;
    }
    setcolor(LIGHTGRAY);
    if (w == QUIT_ANGLE)
        outtextxy(EVENTS_X, EVENTS_Y0 + EVENTS_STEP * run, "99");
    outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
}

// Moving-picture branch: per typed angle, frames two degrees apart until a key.
static void animations(int& run, double& w, double mean_valve, double& maxdie)
{
    while (run <= MAX_RUNS) {
        outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
        gdouble(ANGLE_X, PROMPT_Y, &w);
        setcolor(LIGHTGRAY);
        outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
        outtextxy(ANGLE_X, PROMPT_Y, fixed_text(w).c_str());
        setcolor(BLUE);
        if (w >= QUIT_ANGLE)
            break;

        discard_keys();
        const int step = w < 0 ? -2 : 2;
        int crank = 0;
        for (;;) {
            outtextxy(PROMPT_X, STOP_Y, STOP);
            const double xg = calculate(run, w, crank, &maxdie);
            valtrav[std::abs(crank)] = xg - mean_valve;
            movie(run, valtrav, xg, crank);
            crank += step;
            if (kbhit()) {
                // The key stays waiting; the next field entry discards it.
                setcolor(LIGHTGRAY);
                outtextxy(PROMPT_X, STOP_Y, STOP);
                setcolor(BLUE);
                break;
            }
            if (std::abs(crank) == NCRANK + 1)
                crank = 0;
        }
        ++run;
    }
    setcolor(LIGHTGRAY);
    outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
}

// w as "%f" writes it; the buffer holds the widest double there is.
static std::string fixed_text(double v)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}
