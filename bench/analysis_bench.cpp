// Cost of the analysis screens on the headless backend: the oval branch's
// five sweeps with their curves and rows, one moving-picture frame, and the
// first angle refused (the failed revolution and the search for the range of
// angles that assemble).
#include <benchmark/benchmark.h>

#include "display/movie.h"
#include "display/vglib.h"
#include "geometry/gear.h"
#include "geometry/revolution.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/analysis.h"

static locodata record;

// Default loco on a headless screen in graphics mode; returns the mean valve position.
static double start(double* maxdie)
{
    headless_start();
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    x = &record;
    defaults();
    backset();
    incline();
    return mean_valve_position(maxdie);
}

// Five lift-arm angles: sweep, oval and events row each, into one frame.
static void BM_OvalBranch(benchmark::State& state)
{
    double maxdie = 0;
    const double mean = start(&maxdie);
    const double angles[5] = {0, 15, -15, 25, -25};
    for (auto _ : state) {
        cleardevice();
        grid(x->lap, x->pw);
        for (int run = 1; run <= 5; ++run) {
            sweep(run, angles[run - 1], mean, &maxdie);
            plot(posn_d, valtrav, x->ab, x->lap, x->pw);
            summary(posn_d, valtrav, maxdie, x->ab, x->lap, run);
        }
        benchmark::DoNotOptimize(framebuffer()[0]);
    }
}
BENCHMARK(BM_OvalBranch)->Unit(benchmark::kMillisecond);

// One animation frame: solve, draw, erase (the headless pause takes no time).
static void BM_MovieFrame(benchmark::State& state)
{
    double maxdie = 0;
    const double mean = start(&maxdie);
    const double w = 20;
    calculate(1, w, 0, &maxdie);
    int crank = 0;
    bool first = true;
    for (auto _ : state) {
        const double xg = calculate(1, w, crank, &maxdie);
        valtrav[crank] = xg - mean;
        movie(first ? 1 : 2, valtrav, xg, crank);
        first = false;
        crank += 2;
        if (crank == 362)
            crank = 0;
    }
}
BENCHMARK(BM_MovieFrame)->Unit(benchmark::kMicrosecond);

// The first unreachable angle typed: its revolution fails, then the reverser's
// reach is found both ways (later refusals reuse it).
static void BM_FirstRefusal(benchmark::State& state)
{
    double maxdie = 0;
    const double mean = start(&maxdie);
    for (auto _ : state) {
        std::string why;
        benchmark::DoNotOptimize(try_sweep(1, -40, mean, &maxdie, &why));
        benchmark::DoNotOptimize(assembly_range(1, mean));
    }
}
BENCHMARK(BM_FirstRefusal)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
