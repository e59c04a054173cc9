// Costs of the screen operations the program leans on most: clearing, lines,
// a row of text, circles, and the palette expansion done for every frame the
// window shows. Run: build-dir/bench/bench_raster --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include "platform/graphics.h"
#include "platform/headless.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

namespace
{

// Headless screen in graphics mode.
void open_screen()
{
    headless_start();
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
}

// The whole screen back to index 0.
void BM_ClearDevice(benchmark::State& state)
{
    open_screen();
    for (auto _ : state) {
        cleardevice();
        benchmark::DoNotOptimize(framebuffer()[SCREEN_W * SCREEN_H - 1]);
    }
}
BENCHMARK(BM_ClearDevice);

// A diagonal-ish line across the full screen width (640 pixels).
void BM_Line640(benchmark::State& state)
{
    open_screen();
    int c = 0;
    for (auto _ : state) {
        setcolor(++c & 15);
        line(0, 100, 639, 379);
    }
    benchmark::DoNotOptimize(screen_pixel(639, 379));
}
BENCHMARK(BM_Line640);

// A line a billion pixels long, of which one screen width shows.
void BM_LineHugeClipped(benchmark::State& state)
{
    open_screen();
    for (auto _ : state)
        line(-1000000000, 100, 1000000000, 379);
    benchmark::DoNotOptimize(screen_pixel(320, 240));
}
BENCHMARK(BM_LineHugeClipped);

// One row of 80 characters, the width of a table line.
void BM_Text80(benchmark::State& state)
{
    open_screen();
    const char* row =
        "slide    front    front    front     back     back     back     max  0123456789a";
    for (auto _ : state)
        outtextxy(0, 300, row);
    benchmark::DoNotOptimize(screen_pixel(8, 300));
}
BENCHMARK(BM_Text80);

// A circle of radius 100 in the middle of the screen.
void BM_Circle100(benchmark::State& state)
{
    open_screen();
    for (auto _ : state)
        circle(320, 240, 100);
    benchmark::DoNotOptimize(screen_pixel(420, 240));
}
BENCHMARK(BM_Circle100);

// The framebuffer expanded through the palette, as for every presented frame.
void BM_FramebufferToArgb(benchmark::State& state)
{
    open_screen();
    setbkcolor(LIGHTGRAY);
    std::vector<std::uint32_t> out(SCREEN_W * SCREEN_H);
    for (auto _ : state) {
        framebuffer_to_argb(out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FramebufferToArgb);

} // namespace

BENCHMARK_MAIN();
