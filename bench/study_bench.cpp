// Cost of the study core: one converged revolution, the same with the crank
// side solved afresh, and the whole notch study from -40 to 40 degrees in
// half-degree steps (161 angles, both ends, every event), and one explanation
// of the cut-off imbalance as walschaerts-report explain makes it.
//
// Run: build/bench/bench_study --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "model/loco.h"
#include "study/core.h"
#include "study/explain.h"
#include "study/notch.h"

namespace
{

// One revolution at the lift-arm angle given as the argument, on an opened gear.
void BM_StudyRevolution(benchmark::State& state)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    study_open(*sg, builtin_loco(), 1);
    const double w = static_cast<double>(state.range(0));
    const long evals_before = sg->g.evals;
    for (auto _ : state) {
        study_revolution(*sg, w, *rev);
        benchmark::DoNotOptimize(rev->xg[200]);
    }
    state.counters["sub_per_position"] =
        static_cast<double>(sg->g.evals - evals_before) / (state.iterations() * REV_N);
}
BENCHMARK(BM_StudyRevolution)->Arg(0)->Arg(25)->Unit(benchmark::kMicrosecond);

// Opening the gear: the setting, the crank side of 722 whole degrees, the mean valve.
void BM_StudyOpen(benchmark::State& state)
{
    auto sg = std::make_unique<study_gear>();
    const locodata r = builtin_loco();
    for (auto _ : state) {
        sg->tabled = false; // a new gear's table, not the one kept for the same crank side
        study_open(*sg, r, 1);
        benchmark::DoNotOptimize(sg->mean_valve);
    }
}
BENCHMARK(BM_StudyOpen)->Unit(benchmark::kMicrosecond);

// The notch from -40 to 40 by 0.5, including the gear's opening; the argument
// is the number of threads, each with a study of its own and a share of the angles.
void BM_Notch161(benchmark::State& state)
{
    const int nthreads = static_cast<int>(state.range(0));
    const locodata r = builtin_loco();
    for (auto _ : state) {
        auto work = [&r, nthreads](int t) {
            auto sg = std::make_unique<study_gear>();
            auto rev = std::make_unique<revolution>();
            study_open(*sg, r, 1);
            notch_result res;
            for (int i = t; i <= 160; i += nthreads) {
                notch_at(*sg, -40 + 0.5 * i, 0, *rev, res);
                benchmark::DoNotOptimize(res.end[0].cutoff.pct);
            }
        };
        if (nthreads == 1) {
            work(0);
        } else {
            std::thread other(work, 1);
            work(0);
            other.join();
        }
    }
}
BENCHMARK(BM_Notch161)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One explain at the lift-arm angle given, the gear's opening included as the
// subcommand pays it: revolution, events, harmonic, departure, harmonic valve.
void BM_Explain(benchmark::State& state)
{
    auto sg = std::make_unique<study_gear>();
    auto rev = std::make_unique<revolution>();
    const locodata r = builtin_loco();
    const double w = static_cast<double>(state.range(0));
    explain_result res;
    for (auto _ : state) {
        study_open(*sg, r, 1);
        explain_at(*sg, w, 0, *rev, res);
        benchmark::DoNotOptimize(res.gear_part);
    }
}
BENCHMARK(BM_Explain)->Arg(25)->Arg(-15)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
