// Typed-number helpers and the formatting routine on texts from 1 KiB to 1 MiB of digits and
// signs. Each reports its fitted complexity; every one of them should come out as O(N).
#include "numedit/Format.h"
#include "numedit/NumText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Noise(std::size_t n)
{
    // Digits, blanks, stray signs and separators, a second slash: every cleaning step has work.
    static const std::string pattern = "12-3.4 5-6.7/8-9.0/1 ";
    std::string s;
    s.reserve(n);
    while (s.size() < n)
        s += pattern;
    s.resize(n);
    return s;
}

void BM_CleanNumText(benchmark::State& state)
{
    const std::string text = Noise(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanNumText(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CleanNumText)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

void BM_CleanNumTextExponent(benchmark::State& state)
{
    // Many exponent letters and minus signs: a rescan after every deleted sign would make this
    // quadratic.
    std::string text = "1e";
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "-e-";
    text += "5";
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanNumText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CleanNumTextExponent)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

void BM_SplitFraction(benchmark::State& state)
{
    const std::string digits(static_cast<std::size_t>(state.range(0)) / 2, '3');
    const std::string text = "0." + digits + "/0." + digits;
    double a = 0, b = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitFraction(text, a, b));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SplitFraction)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

void BM_FormatLongText(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string format;
    while (format.size() < n)
        format += "%0.1f %% x ";
    std::vector<TFormatArg> args(n / 11 + 1, TFormatArg(2.5));
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(format, args, ','));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FormatLongText)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

} // namespace

BENCHMARK_MAIN();
