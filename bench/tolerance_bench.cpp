// Cost of the tolerance study on the built-in loco at the six default
// settings (25, 50, 75 % cut-off forward and backward), every dimension
// within ± 0.1 and every pin with 0.05 of clearance: the worst-case searches
// alone (with the derivatives they start from), and the Monte Carlo of 1000
// designs; the argument is the number of threads.
//
// Run: build/bench/bench_tolerance --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "model/loco.h"
#include "study/cutoff.h"
#include "study/tolerance.h"

namespace
{

// The options of the study at the default settings of the report tool.
tol_options six_settings(long samples, int threads)
{
    tol_options o;
    std::fill(std::begin(o.tol), std::end(o.tol), 0.1);
    std::fill(std::begin(o.clearance), std::end(o.clearance), 0.05);
    auto sg = std::make_unique<study_gear>();
    study_open(*sg, builtin_loco(), 1);
    cut_point missing;
    cutoff_angles(*sg, {25, 50, 75, -25, -50, -75}, 0, o.angles, &missing);
    o.samples = samples;
    o.threads = threads;
    return o;
}

void run(benchmark::State& state, long samples)
{
    const tol_options o = six_settings(samples, static_cast<int>(state.range(0)));
    const locodata rec = builtin_loco();
    std::vector<tol_setting> out;
    gear_fault fault;
    for (auto _ : state) {
        const bool ok = tolerance_study(rec, o, out, &fault);
        benchmark::DoNotOptimize(ok);
        if (!ok || out.size() != 6)
            state.SkipWithError("the built-in gear cannot be studied");
    }
    int evals = 0;
    for (const tol_setting& s : out)
        evals += s.worst_evals;
    state.counters["worst_evals"] = evals;
}

// 6 settings x 12 events x 2 directions of search.
void BM_ToleranceWorstCase(benchmark::State& state)
{
    run(state, 0);
}
BENCHMARK(BM_ToleranceWorstCase)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same and 1000 designs drawn, each solved at the six settings.
void BM_ToleranceMonteCarlo1000(benchmark::State& state)
{
    run(state, 1000);
}
BENCHMARK(BM_ToleranceMonteCarlo1000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
