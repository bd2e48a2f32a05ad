// Cost of a solve for a target: the engine calls a solved point takes (goal: 12 or fewer on
// average) and its time against a plain rating through the same engine object in the same run.
#include "engine/KoruCoil.h"
#include "engine/SimEngine.h"
#include "results/ResultsFormat.h"
#include "study/SolvePoint.h"

#include <benchmark/benchmark.h>

namespace {

TKoruCoil Engine()
{
    static const bool registered = [] {
        RegisterSimEngine();
        return true;
    }();
    (void)registered;
    return CoKoruCoil::Create();
}

// A plain rating through the engine interface: the yardstick for the solve below.
void BM_EngineRating(benchmark::State& state)
{
    const TKoruCoil coil = Engine();
    int i = 0;
    for (auto _ : state) {
        coil.Set_DBi(24.0 + (i % 12));
        coil.Set_te(3.0 + (i % 5));
        benchmark::DoNotOptimize(CalculatePoint(coil));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineRating);

// Solves over a spread of points and targets: the face velocity for a total or sensible capacity
// (arg 0, 1), the suction temperature for a leaving dry bulb (arg 2).
void BM_SolvePoint(benchmark::State& state)
{
    const TKoruCoil coil = Engine();
    const int kind = static_cast<int>(state.range(0));
    std::int64_t calls = 0, points = 0, failed = 0;
    int i = 0;
    for (auto _ : state) {
        coil.Set_DBi(24.0 + (i % 12));
        coil.Set_WBi(17.0 + (i % 4));
        TSolveSpec spec;
        if (kind == 2) {
            coil.Set_Vfi(1.0 + 0.25 * (i % 9));
            coil.Set_te(5.0);
            spec = {3, 0.0, 15.0, rcDBo, 14.0 + 0.1 * (i % 20), nullptr};
        } else {
            coil.Set_te(3.0 + (i % 5));
            spec = {0, 0.5, 5.0, kind == 0 ? rcQt : rcQs, (kind == 0 ? 35.0 : 25.0) + 0.37 * (i % 30), nullptr};
        }
        const TSolvedPoint p = SolvePoint(coil, spec);
        calls += p.EngineCalls;
        failed += p.Solved ? 0 : 1;
        ++points;
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["engine_calls_per_point"] = static_cast<double>(calls) / static_cast<double>(points);
    state.counters["unsolved_share"] = static_cast<double>(failed) / static_cast<double>(points);
}
BENCHMARK(BM_SolvePoint)->ArgName("target")->Arg(0)->Arg(1)->Arg(2);

} // namespace
