// A refresh of a numeric edit does one conversion lookup; it should cost the same for every type
// (no search), a few nanoseconds.
#include "units/TxConv.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_GetUnitsConversion(benchmark::State& state)
{
    const auto type = static_cast<TUnitsType>(state.range(0));
    std::string label, format;
    double factor = 1, offset = 0;
    for (auto _ : state) {
        GetUnitsConversion(type, 1, 0, label, factor, offset, format);
        benchmark::DoNotOptimize(factor);
    }
}
BENCHMARK(BM_GetUnitsConversion)->Arg(utAirFlowPrim)->Arg(utTemperature)->Arg(utWaterPressDrop);

void BM_LabelToUtf8(benchmark::State& state)
{
    std::string label;
    GetUnitsLabel(utThermalResist, 1, label);
    for (auto _ : state)
        benchmark::DoNotOptimize(UnitsLabelToUtf8(label));
}
BENCHMARK(BM_LabelToUtf8);

} // namespace

BENCHMARK_MAIN();
