// Cost of one coil rating, the engine's share of every sweep point. One saturation-pressure
// evaluation (a log and an exp) runs in the same binary as the yardstick: RateCoil's time over
// BM_SatPressure's says how many such evaluations a rating costs, whatever the machine.
#include "engine/sim/CoilRating.h"
#include "psychro/Psychrometrics.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SatPressure(benchmark::State& state)
{
    double t = 5.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Psychro::Raw::SatPressure(t));
        t = t < 40.0 ? t + 0.37 : 5.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SatPressure);

void BM_WetBulb(benchmark::State& state)
{
    double t = 15.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Psychro::Raw::WetBulb(t, 0.008, Psychro::StandardPressure, Psychro::MinTemperature));
        t = t < 40.0 ? t + 0.37 : 15.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WetBulb);

// One fixed point: arg 0 the wet rating point, arg 1 a dry coil, arg 2 a coil partly wet.
void BM_RateCoilPoint(benchmark::State& state)
{
    const TCoilInputs points[] = {{2.5, 27.0, 19.0, 5.0}, {2.5, 30.0, 15.0, 18.0}, {2.5, 33.0, 19.0, 5.0}};
    const TCoilInputs in = points[state.range(0)];
    const TCoilSpec& coil = CoilCatalogue().front();
    TCoilResults out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RateCoil(coil, in, out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RateCoilPoint)->ArgName("point")->Arg(0)->Arg(1)->Arg(2);

// Walks a 50 × 50 × 50 × 50 grid the way a sweep does (velocity outermost, suction innermost),
// wet and dry points mixed, a few invalid ones (suction above dry bulb) among them.
void BM_RateCoilSweep(benchmark::State& state)
{
    const TCoilSpec& coil = CoilCatalogue().front();
    TCoilResults out{};
    TCoilAirSide air; // as the engine keeps it between points
    int i = 0;
    for (auto _ : state) {
        const int a = i / 125000, b = i / 2500 % 50, c = i / 50 % 50, d = i % 50;
        const TCoilInputs in{1.0 + 0.08 * a, 20.0 + 0.3 * b, 12.0 + 0.2 * c, 0.3 * d};
        benchmark::DoNotOptimize(RateCoil(coil, in, out, air));
        benchmark::ClobberMemory();
        i = i + 1 < 6250000 ? i + 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RateCoilSweep);

} // namespace
