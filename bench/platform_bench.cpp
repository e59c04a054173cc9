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

// Upload of the framebuffer through the palette and present, as at every key wait.
static void BM_present_frame(benchmark::State& state)
{
    const char* dpy = std::getenv("DISPLAY");
    if (!dpy || !*dpy) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    headless_start();
    const backend* be = desktop_backend();
    if (be->video_init() < 0 || be->open_window() != grOk) {
        state.SkipWithError(be->open_error());
        return;
    }
    for (auto _ : state)
        be->present();
    be->shutdown();
}
// Fixed iterations: the wall time is what matters, and equal counts keep repetitions comparable.
BENCHMARK(BM_present_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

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
