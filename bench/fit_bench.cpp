// Cost of fitting a built engine to its measurements and of the correction
// after it, on the example measurement file (20 measurements at 4 settings,
// two of them with their lift-arm angle left to the fit), as walschaerts-report
// fit and correct do them: the file read, the design opened, every search.
//
// Run: build/bench/bench_fit --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "study/fit.h"

namespace
{

// The example file read and the problem of fitting ro, valve_offset and b_offset.
struct bench_case {
    measured_set set;
    fit_problem p;
};

std::unique_ptr<bench_case> example_case()
{
    auto c = std::make_unique<bench_case>();
    std::string text;
    std::vector<measured_error> errors;
    if (!read_file_text(EXAMPLES_DIR "/measured-long-rod.csv", text) ||
        !measured_read(text, 0.1, c->set, errors))
        return nullptr;
    c->p.design = builtin_loco();
    c->p.criterion = 1;
    c->p.exlap = 0;
    c->p.adjust = {adjustable_index("ro"), ADJ_VALVE_OFFSET, ADJ_B_OFFSET};
    c->p.max_evals = 3000;
    built_engine d;
    std::string why;
    fit_design(c->p.design, 1, d, why);
    fit_default_bounds(d.loco, c->p.adjust, c->p.lower, c->p.upper);
    return c;
}

// fit --adjust ro,valve_offset,b_offset on the example.
void BM_Fit3(benchmark::State& state)
{
    const auto c = example_case();
    if (!c) {
        state.SkipWithError("the example measurement file cannot be read");
        return;
    }
    auto r = std::make_unique<fit_result>();
    for (auto _ : state) {
        fit_engine(c->set, c->p, *r);
        benchmark::DoNotOptimize(r->chi2_fit);
    }
    state.counters["gear_evals"] = r->evals;
}
BENCHMARK(BM_Fit3)->Unit(benchmark::kMillisecond);

// correct --to design (or equal) after the same fit, changing valve_offset and ro.
void BM_Correct(benchmark::State& state)
{
    const auto c = example_case();
    if (!c) {
        state.SkipWithError("the example measurement file cannot be read");
        return;
    }
    const correct_aim aim = state.range(0) ? correct_aim::equal : correct_aim::design;
    auto r = std::make_unique<fit_result>();
    auto out = std::make_unique<correct_result>();
    for (auto _ : state) {
        fit_engine(c->set, c->p, *r);
        correct_engine(c->set, c->p, *r, {ADJ_VALVE_OFFSET, adjustable_index("ro")}, aim, *out);
        benchmark::DoNotOptimize(out->f_after);
    }
}
BENCHMARK(BM_Correct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
