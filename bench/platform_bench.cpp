// Desktop platform costs: showing one frame in the SDL window (needs a display,
// e.g. under xvfb-run; skipped without one) and decoding terminal key bytes.

#include "platform/desktop_keys.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/internal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <string>

// The window, opened once: SDL's video subsystem is started once per process,
// as in the program. Null when there is no display.
static const backend* window_once(benchmark::State& state)
{
    static const backend* be = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* dpy = std::getenv("DISPLAY");
        headless_start();
        int driver = 0, mode = 0;
        initgraph(&driver, &mode, ""); // headless graphics mode: drawing reaches the framebuffer
        const backend* d = desktop_backend();
        if (dpy && *dpy && d->video_init() >= 0 && d->open_window() == grOk)
            be = d;
    }
    if (!be)
        state.SkipWithError("no display: run under xvfb-run");
    return be;
}

// A changed screen uploaded through the palette and presented, as at a key wait
// after drawing.
static void BM_present_frame(benchmark::State& state)
{
    const backend* be = window_once(state);
    if (!be)
        return;
    int i = 0;
    for (auto _ : state) {
        putpixel(0, 0, (i++ & 1) ? BLUE : LIGHTGRAY);
        be->present();
    }
}
// Fixed iterations: the wall time is what matters, and equal counts keep repetitions comparable.
BENCHMARK(BM_present_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The second present of an animation frame (the kbhit after the pause): nothing changed.
static void BM_present_unchanged(benchmark::State& state)
{
    const backend* be = window_once(state);
    if (!be)
        return;
    be->present();
    for (auto _ : state)
        be->present();
}
BENCHMARK(BM_present_unchanged)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

// A typed burst of keys with cursor and function keys among them.
static void BM_decode_keys(benchmark::State& state)
{
    const std::string bytes = "abc\x1b[D\x1b[21~\r12.5\x1b[A\x1bOP\x7f";
    key_decoder d;
    std::deque<int> out;
    for (auto _ : state) {
        for (unsigned char b : bytes)
            decode_byte(d, b, out);
        benchmark::DoNotOptimize(out.size());
        out.clear();
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_decode_keys);

BENCHMARK_MAIN();
