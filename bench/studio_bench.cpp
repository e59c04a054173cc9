// The studio's costs: the events and verdict at one lift-arm angle (a
// reverser step), one frame of the moving gear at 1600 x 1000 (its p95 over
// the run as a counter), a dimension edit's whole recompute (events, notch
// curves, the quadrant's notches and the 21 sensitivity bars, on the workers
// as the window runs them), and a scripted run of 200 edits in the window with
// the animation on: the longest time the UI thread spent on one event or one
// edit, and the peak resident size. On the offscreen platform.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

#include "studio/model.h"
#include "studio/views.h"
#include "studio/window.h"

// --- the clock of the UI thread ---

// Times every event the application delivers, outermost only: the UI
// thread's frames, each a paint, a timer tick, a worker's result handed over.
class TimedApp : public QApplication
{
  public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override
    {
        if (depth_++ > 0) {
            const bool r = QApplication::notify(o, e);
            depth_--;
            return r;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = thread_ms();
        const bool r = QApplication::notify(o, e);
        depth_--;
        if (recording) {
            frames_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            frames_cpu_ms.push_back(thread_ms() - c0);
        }
        return r;
    }
    // The UI thread's own CPU time: what a frame costs when it has a core to itself.
    static double thread_ms()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    bool recording = false;
    std::vector<double> frames_ms, frames_cpu_ms;

  private:
    int depth_ = 0;
};

// Results posted by the workers, handed over on the benchmark's thread as the
// UI thread would.
struct post_queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> q;
    post_fn post()
    {
        return [this](std::function<void()> f) {
            {
                std::lock_guard<std::mutex> lock(mu);
                q.push_back(std::move(f));
            }
            cv.notify_one();
        };
    }
    // Hands results over until `done` holds.
    void until(const std::function<bool()>& done)
    {
        while (!done()) {
            std::unique_lock<std::mutex> lock(mu);
            cv.wait(lock, [this] { return !q.empty(); });
            auto f = std::move(q.front());
            q.pop_front();
            lock.unlock();
            f();
        }
    }
};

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

// One edit of es, to and fro by a step, until its range and its bars are in:
// the time a builder waits for every view to be current after an edit.
static void BM_StudioEditRecompute(benchmark::State& state)
{
    post_queue posts;
    studio_model m(posts.post());
    m.enable_bars();
    locodata loco = builtin_loco();
    m.set_loco(loco);
    m.set_angle(15);
    const auto current = [&m] { return !m.stale() && !m.bars_stale(); };
    posts.until(current);
    int k = 0;
    for (auto _ : state) {
        loco.es = builtin_loco().es + (++k % 2 ? 0.5 : -0.5);
        m.set_loco(loco);
        posts.until(current);
        benchmark::DoNotOptimize(m.bars().d[0].per_unit);
    }
}
BENCHMARK(BM_StudioEditRecompute)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 edits of es on the command line of a shown window, range(0) ms apart,
// the gear animating meanwhile: the longest UI-thread frame (an event or an
// edit), its p99, and the process's peak resident size.
static void BM_StudioScriptedEdits(benchmark::State& state)
{
    auto* app = static_cast<TimedApp*>(QCoreApplication::instance());
    constexpr int EDITS = 200;
    for (auto _ : state) {
        loco_found start;
        start.loco = builtin_loco();
        start.origin = "the built-in loco";
        StudioWindow w(start, "");
        w.set_asking(false);
        w.show();
        w.settle();
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == "Start / stop")
                a->trigger();
        app->frames_ms.clear();
        app->frames_cpu_ms.clear();
        app->recording = true;
        std::vector<double> edits_ms, edits_cpu_ms;
        for (int i = 0; i < EDITS; i++) {
            const double es = builtin_loco().es + (i % 21 - 10) * 0.5;
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = TimedApp::thread_ms();
            w.run_command(QString("es %1").arg(es));
            edits_cpu_ms.push_back(TimedApp::thread_ms() - c0);
            edits_ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(state.range(0)), &loop, &QEventLoop::quit);
            loop.exec();
        }
        w.settle();
        app->recording = false;
        std::vector<double> all = app->frames_ms, cpu = app->frames_cpu_ms;
        all.insert(all.end(), edits_ms.begin(), edits_ms.end());
        cpu.insert(cpu.end(), edits_cpu_ms.begin(), edits_cpu_ms.end());
        std::sort(all.begin(), all.end());
        std::sort(cpu.begin(), cpu.end());
        std::sort(edits_ms.begin(), edits_ms.end());
        const auto p99 = [](const std::vector<double>& v) {
            return v[static_cast<std::size_t>(0.99 * (v.size() - 1))];
        };
        state.counters["max_frame_ms"] = all.back();
        state.counters["p99_frame_ms"] = p99(all);
        state.counters["max_frame_cpu_ms"] = cpu.back();
        state.counters["p99_frame_cpu_ms"] = p99(cpu);
        state.counters["max_edit_ms"] = edits_ms.back();
        state.counters["frames"] = static_cast<double>(all.size());
    }
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_StudioScriptedEdits)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The parts of an edit's recompute one at a time: the 21 bars on one thread,
// the gear set anew (on the UI thread), the curves and notches on their two.
static void BM_StudioBarsAlone(benchmark::State& state)
{
    for (auto _ : state) {
        auto b = bars_at(builtin_loco(), 1, 15, 1);
        benchmark::DoNotOptimize(b.d[0].per_unit);
    }
}
BENCHMARK(BM_StudioBarsAlone)->Unit(benchmark::kMillisecond);
static void BM_StudioGearSetAlone(benchmark::State& state)
{
    auto sg = std::make_unique<study_gear>();
    for (auto _ : state) {
        sg->tabled = false; // a new design's table, as an edit of the crank side makes
        benchmark::DoNotOptimize(study_open(*sg, builtin_loco(), 1));
    }
}
BENCHMARK(BM_StudioGearSetAlone)->Unit(benchmark::kMillisecond);
static void BM_StudioRangeAlone(benchmark::State& state)
{
    post_queue posts;
    studio_model m(posts.post());
    m.set_loco(builtin_loco());
    for (auto _ : state) {
        m.set_loco(builtin_loco());
        posts.until([&] { return !m.stale(); });
    }
}
BENCHMARK(BM_StudioRangeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
