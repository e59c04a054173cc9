// Cost of the position solver: one revolution of the default loco, and one
// evaluation of the die mismatch that the secant search repeats.
//
// Run: build-*/bench/bench_geometry --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "geometry/gear.h"
#include "geometry/testing.h"
#include "model/crank.h"
#include "model/loco.h"
#include "platform/headless.h"

namespace
{

locodata rec;

// The default loco set up as the analysis driver has it before its first sweep.
void prepare()
{
    headless_start();
    x = &rec;
    defaults();
    backset();
    incline();
    double maxdie = 0;
    benchmark::DoNotOptimize(calculate(0, 0.0, 0, &maxdie));
    benchmark::DoNotOptimize(calculate(0, 0.0, 180, &maxdie));
}

// One sweep of 361 solver calls at the lift-arm angle given as the argument.
void BM_Revolution(benchmark::State& state)
{
    prepare();
    const double w = static_cast<double>(state.range(0));
    long subs_before = sub_evaluations();
    for (auto _ : state) {
        double maxdie = 0;
        for (int crank = 0; crank < NCRANK; crank++)
            benchmark::DoNotOptimize(calculate(1, w, crank, &maxdie));
    }
    double positions = static_cast<double>(state.iterations()) * NCRANK;
    state.counters["sub_per_position"] =
        static_cast<double>(sub_evaluations() - subs_before) / positions;
}
BENCHMARK(BM_Revolution)->Arg(0)->Arg(25)->Unit(benchmark::kMicrosecond);

// One die-mismatch evaluation at a position part way round.
void BM_Sub(benchmark::State& state)
{
    prepare();
    double maxdie = 0;
    calculate(1, 25, 0, &maxdie);
    double xg = calculate(1, 25, 77, &maxdie);
    for (auto _ : state) {
        benchmark::DoNotOptimize(xg);
        benchmark::DoNotOptimize(sub(xg));
    }
}
BENCHMARK(BM_Sub);

} // namespace
