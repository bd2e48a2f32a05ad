#pragma once
// Designs: sweeps whose points are given one by one instead of by nested loops. A design maps point
// k to a value of each of its inputs; the grid's walker sets them in the design's order, so the run,
// the parallel run, shards and --resume treat a design exactly as a grid. Inputs a design does not
// name keep the engine's values.
#include "study/LoopVariables.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TSweepDesign {
public:
    virtual ~TSweepDesign() = default;

    std::int64_t PointCount() const { return FPoints; }
    int InputCount() const { return static_cast<int>(FInputs.size()); }
    // The table index (LoopVariables) of input i, which decides the engine input it drives.
    int InputIndex(int i) const { return FInputs[static_cast<std::size_t>(i)]; }
    // The value of input i at point k, 0 <= k < PointCount().
    virtual double Value(std::int64_t point, int input) const = 0;

protected:
    TSweepDesign(std::vector<int> inputs, std::int64_t points) : FInputs(std::move(inputs)), FPoints(points) {}

private:
    std::vector<int> FInputs;
    std::int64_t FPoints;
};

// One varied input of a sampling design and its range; END may lie below START.
struct TDesignRange {
    int Index;
    double Start, End;
};

enum class TDesignKind { dkLhs, dkRandom, dkSobol };

// "lhs", "random", "sobol"; nullopt for any other name.
std::optional<TDesignKind> DesignKindOf(std::string_view name);
std::string_view DesignKindName(TDesignKind kind);

// The seed a run takes when none is given; printed with every design, so a run can be repeated.
inline constexpr std::uint64_t DefaultDesignSeed = 20260101;

// The most samples of each kind: Latin hypercube samples keep a permutation per input in memory
// (4 bytes a point an input); the Sobol' points here have 32 bits.
inline constexpr std::int64_t MaxLhsSamples = 50'000'000;
inline constexpr std::int64_t MaxSobolSamples = std::int64_t{1} << 32;
inline constexpr std::int64_t MaxRandomSamples = 9'000'000'000'000'000;
std::int64_t MaxDesignSamples(TDesignKind kind);

// A sampling design over 1 to 4 ranges. For Sobol' a seed asks for a random digital shift; without
// one the points are the published sequence, from its first point (the origin) on.
// Throws std::invalid_argument for a sample count out of range.
std::shared_ptr<const TSweepDesign> MakeSamplingDesign(TDesignKind kind, const std::vector<TDesignRange>& ranges,
                                                       std::int64_t samples, std::optional<std::uint64_t> seed);

// Sobol' coordinate `dimension` (0 to 3) of point k, as a 32-bit fraction (the value times 2^32),
// before any shift: the Joe–Kuo direction numbers, points in Gray-code order.
std::uint32_t SobolBits(std::uint64_t point, int dimension);

// A design that is a list of points, one row of values a point, in the order of `inputs`.
std::shared_ptr<const TSweepDesign> MakePointListDesign(std::vector<int> inputs, std::vector<double> values);
