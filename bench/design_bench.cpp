// Cost of the design studies on the built-in loco: the sensitivity of every
// event to the 21 dimensions at four lift-arm angles, and one cut-off search.
//
// Run: build/bench/bench_design --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/loco.h"
#include "study/cutoff.h"
#include "study/sensitivity.h"

namespace
{

// 21 dimensions x 4 angles: 84 perturbed gears each solved four times.
void BM_Sensitivity21x4(benchmark::State& state)
{
    const locodata rec = builtin_loco();
    const std::vector<double> angles{15, -15, 25, -25};
    std::vector<sens_angle> out;
    gear_fault fault;
    for (auto _ : state) {
        const bool ok = sensitivity_study(rec, 1, angles, 0, out, &fault);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the built-in gear cannot be set");
    }
}
BENCHMARK(BM_Sensitivity21x4)->Unit(benchmark::kMillisecond);

// The angles of the five default equalising targets, forward and backward.
void BM_CutoffSearch(benchmark::State& state)
{
    const locodata rec = builtin_loco();
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    if (!study_open(*sg, rec, 1)) {
        state.SkipWithError("the built-in gear cannot be set");
        return;
    }
    const double targets[5] = {15, 25, 40, 60, 75};
    cut_point out[5];
    for (auto _ : state)
        for (int dir : {1, -1}) {
            cutoff_search(*sg, dir, targets, 5, 0, SCAN_LIMIT, *rev, out);
            benchmark::DoNotOptimize(out[0].at.w);
        }
}
BENCHMARK(BM_CutoffSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
