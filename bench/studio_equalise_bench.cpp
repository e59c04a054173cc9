// The studio's equalise: the built-in loco with the report's defaults (the
// command `equalise` with no words) run on the job's worker to its result; how
// long destroying the job takes to stop a run and join its worker; and how
// long starting a run over one under way keeps the UI thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/loco.h"
#include "studio/equalise_command.h"
#include "studio/equalise_job.h"

static eq_options defaults_of(const locodata& loco)
{
    eq_options opt{};
    std::string why;
    if (!equalise_command_options({}, loco, &opt, &why))
        opt.max_evals = 0;
    return opt;
}

// A job whose run is under way: its first evaluation reported, and some more
// time for the search to be in its stride. Its posts are counted in `posts`.
static std::unique_ptr<equalise_job> under_way(const locodata& loco, const eq_options& opt,
                                               std::atomic<int>& posts)
{
    auto job = std::make_unique<equalise_job>([&posts](std::function<void()>) { posts++; });
    job->start(loco, opt);
    while (posts.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return job;
}

// Start to result, as a script's `equalise` waits for it.
static void BM_StudioEqualiseDefaults(benchmark::State& state)
{
    const locodata loco = builtin_loco();
    const eq_options opt = defaults_of(loco);
    eq_result r;
    for (auto _ : state) {
        equalise_job job([](std::function<void()>) {});
        job.start(loco, opt);
        job.finish(&r);
    }
    state.counters["evaluations"] = r.evals;
    state.counters["objective_before"] = r.f_before;
    state.counters["objective_after"] = r.f_after;
}
BENCHMARK(BM_StudioEqualiseDefaults)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

// From Cancel to the worker joined, a run under way (what the UI thread waits
// when a run is superseded or the dialog closes).
static void BM_StudioEqualiseCancel(benchmark::State& state)
{
    const locodata loco = builtin_loco();
    const eq_options opt = defaults_of(loco);
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> posts{0};
        auto job = under_way(loco, opt, posts);
        state.ResumeTiming();
        job.reset();
    }
}
BENCHMARK(BM_StudioEqualiseCancel)->Unit(benchmark::kMillisecond)->Iterations(20);

// A new run started over one under way: what the UI thread waits (the old run
// is left to run out).
static void BM_StudioEqualiseSupersede(benchmark::State& state)
{
    const locodata loco = builtin_loco();
    const eq_options opt = defaults_of(loco);
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> posts{0};
        auto job = under_way(loco, opt, posts);
        state.ResumeTiming();
        job->start(loco, opt);
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StudioEqualiseSupersede)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
