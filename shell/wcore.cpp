// The analysis driver: the mean valve position, then oval diagrams or the
// moving picture for up to five lift-arm angles typed by the user.
#include "shell/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "display/movie.h"
#include "display/vglib.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "study/reach.h"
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
// A refused angle is explained on two lines between the events table (or the
// valve panel) and the prompt.
constexpr int REFUSAL_X = 50, REFUSAL_Y = 422, REFUSAL_STEP = 14;
constexpr std::size_t REFUSAL_CHARS = (640 - REFUSAL_X) / 8;
constexpr int FRAME_STRIDE = 2; // degrees of crank between two frames of the moving picture

// --- internal declarations ---

static void ovals(int& run, double& w, double mean_valve, double& maxdie);
static void animations(int& run, double& w, double mean_valve, double& maxdie);
static std::string fixed_text(double v);
static bool refused(int run, double w, double mean_valve, double& maxdie,
                    std::optional<std::string>& range);
static std::string end_text(const arm_reach& r);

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

// Both directions of the reverser, each as far as whole revolutions assemble.
std::string assembly_range(int run, double mean_valve)
{
    auto assembles = [&](double a) {
        double die = 0;
        std::string why;
        return try_sweep(run, a, mean_valve, &die, &why);
    };
    const arm_reach back = reach_of(-1, SCAN_LIMIT, assembles);
    return reach_words(back, reach_of(1, SCAN_LIMIT, assembles));
}

// Each end rounded inwards, so that the angle shown is one that assembles.
std::string reach_words(const arm_reach& back, const arm_reach& ahead)
{
    if (!back.any && !ahead.any)
        return "no lift-arm angle near mid gear assembles";
    return "lift-arm angles that assemble: " + end_text(back) + " to " + end_text(ahead);
}

// --- internal routines ---

// Oval branch: frame once, then an oval and an events row per typed angle.
static void ovals(int& run, double& w, double mean_valve, double& maxdie)
{
    grid(x->lap, x->pw);
    outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
    std::optional<std::string> range; // found at the first angle refused
    while (run <= MAX_RUNS) {
        const double before = w;
        const int row = EVENTS_Y0 + EVENTS_STEP * run;
        const std::string typed = gdouble_typed(EVENTS_X, row, &w);
        if (w >= QUIT_ANGLE)
            break;
        // The revolution is solved whole before anything of it is drawn.
        if (refused(run, w, mean_valve, maxdie, range)) {
            erase_text(EVENTS_X, row, typed.c_str());
            w = before; // RETURN offers the last angle drawn, not the refused one
            continue;
        }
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
    std::optional<std::string> range; // found at the first angle refused
    while (run <= MAX_RUNS) {
        const double before = w;
        outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
        gdouble(ANGLE_X, PROMPT_Y, &w);
        setcolor(LIGHTGRAY);
        outtextxy(PROMPT_X, PROMPT_Y, PROMPT);
        outtextxy(ANGLE_X, PROMPT_Y, fixed_text(w).c_str());
        setcolor(BLUE);
        if (w >= QUIT_ANGLE)
            break;
        // The whole revolution is solved before the first frame is drawn, so
        // no frame of it can fail, and an angle is refused here exactly when
        // the oval diagrams would refuse it.
        if (refused(run, w, mean_valve, maxdie, range)) {
            w = before;
            continue;
        }

        discard_keys();
        const int step = w < 0 ? -FRAME_STRIDE : FRAME_STRIDE;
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

// Solves the revolution at w; when the gear cannot be assembled there, says
// why and where, and which angles it does assemble at, waits for a key and
// erases the words. True when refused.
static bool refused(int run, double w, double mean_valve, double& maxdie,
                    std::optional<std::string>& range)
{
    std::string why;
    if (try_sweep(run, w, mean_valve, &maxdie, &why))
        return false;
    if (!range)
        range = assembly_range(run, mean_valve);
    std::string reach = *range + "; any key";
    why.resize(std::min(why.size(), REFUSAL_CHARS));
    reach.resize(std::min(reach.size(), REFUSAL_CHARS));
    outtextxy(REFUSAL_X, REFUSAL_Y, why.c_str());
    outtextxy(REFUSAL_X, REFUSAL_Y + REFUSAL_STEP, reach.c_str());
    getch();
    erase_text(REFUSAL_X, REFUSAL_Y, why.c_str());
    erase_text(REFUSAL_X, REFUSAL_Y + REFUSAL_STEP, reach.c_str());
    return true;
}

// One end of the range: the bisected limit to a tenth of a degree, or the
// bound of the search when nothing failed before it.
static std::string end_text(const arm_reach& r)
{
    char buf[64];
    if (!r.limited) {
        std::snprintf(buf, sizeof buf, "beyond %.0f", r.w);
        return buf;
    }
    const double tenth = r.w < 0 ? std::ceil(r.w * 10) / 10 : std::floor(r.w * 10) / 10;
    std::snprintf(buf, sizeof buf, "%.1f", tenth + 0.0); // never "-0.0"
    return buf;
}
