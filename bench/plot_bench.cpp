// Cost of each plot of the built-in loco, in-process, written as PNG at the
// default size into a temporary file: the solving and the drawing and the
// encoding, without the process start. The notch plot covers -40 to 40 in
// half degrees (161 angles).
//
// Run: build/bench/bench_plot --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "plot/plots.h"
#include "study/core.h"

namespace
{

enum kind { ovals, notch, valve, gear };

// The plot named by the argument, on a gear opened once per run.
void BM_Plot(benchmark::State& state)
{
    auto sg = std::make_unique<study_gear>();
    study_open(*sg, builtin_loco(), 1);
    const std::string file = "/tmp/bench_plot." + std::to_string(::getpid()) + ".png";
    const plot_target t{file, plot_format::png, 1200, 850};
    std::vector<double> range;
    for (int i = 0; i <= 160; i++)
        range.push_back(-40 + 0.5 * i);
    for (auto _ : state) {
        plot_result r{};
        switch (state.range(0)) {
        case ovals:
            r = plot_ovals(*sg, {0, 10, 20, -20}, t);
            break;
        case notch:
            r = plot_notch(*sg, range, 0, t);
            break;
        case valve:
            r = plot_valve(*sg, 20, 0, t);
            break;
        case gear:
            r = plot_gear(*sg, 20, {30, 90, 150}, t);
            break;
        }
        if (r.fault != plot_fault::none)
            state.SkipWithError(r.message.c_str());
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_Plot)->ArgName("kind")->Arg(ovals)->Arg(notch)->Arg(valve)->Arg(gear)->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
