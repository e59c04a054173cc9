// The studio's costs: the events and verdict at one lift-arm angle (a
// reverser step), and one frame of the moving gear at 1600 x 1000 (its p95
// over the run as a counter). On the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <vector>

#include "studio/model.h"
#include "studio/views.h"

// Steps back and forth over the forward range, as a held arrow key does.
static void BM_StudioEventsAtAngle(benchmark::State& state)
{
    studio_model m([](std::function<void()>) {});
    m.set_loco(builtin_loco());
    m.wait_workers(); // the range is not what is measured
    double w = 0, step = 0.5;
    for (auto _ : state) {
        w += step;
        if (w > 30 || w < -30)
            step = -step;
        m.set_angle(w);
        benchmark::DoNotOptimize(m.events().end[0].cutoff.pct);
    }
}
BENCHMARK(BM_StudioEventsAtAngle)->Unit(benchmark::kMillisecond);

// The gear view painted into an image of the size of a large window, the
// crank turning by the animation's step each frame.
static void BM_StudioGearFrame(benchmark::State& state)
{
    studio_model m([](std::function<void()>) {});
    m.set_loco(builtin_loco());
    m.wait_workers(); // the range is not what is measured
    m.set_angle(state.range(0));
    GearView view(m);
    view.resize(1600, 1000);
    view.refit();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    double crank = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        m.set_crank(crank += 3);
        QPainter p(&image);
        view.paint_to(p, image.size());
        p.end();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p95_ms"] = ms[static_cast<std::size_t>(0.95 * (ms.size() - 1))];
}
BENCHMARK(BM_StudioGearFrame)->Arg(15)->Arg(-25)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
