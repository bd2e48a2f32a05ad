#include "study/SweepDesign.h"

#include "study/SplitMix64.h"

#include <array>
#include <numeric>

namespace {

// Each input's numbers come from a stream of their own, seeded with an output of the design's seed
// stream: input i's values from output 2i, its Latin hypercube order from output 2i + 1.
std::uint64_t InputSeed(std::uint64_t seed, int input, int purpose)
{
    return SplitMix64::At(seed, static_cast<std::uint64_t>(2 * input + purpose));
}

std::vector<int> IndicesOf(const std::vector<TDesignRange>& ranges)
{
    std::vector<int> indices;
    for (const TDesignRange& r : ranges)
        indices.push_back(r.Index);
    return indices;
}

// A fraction u in [0, 1) of a range.
double InRange(const TDesignRange& r, double u)
{
    return r.Start + u * (r.End - r.Start);
}

class TRandomDesign final : public TSweepDesign {
public:
    TRandomDesign(std::vector<TDesignRange> ranges, std::int64_t samples, std::uint64_t seed)
        : TSweepDesign(IndicesOf(ranges), samples), FRanges(std::move(ranges))
    {
        for (int i = 0; i < InputCount(); ++i)
            FSeeds.push_back(InputSeed(seed, i, 0));
    }

    double Value(std::int64_t point, int input) const override
    {
        const std::uint64_t bits = SplitMix64::At(FSeeds[static_cast<std::size_t>(input)], static_cast<std::uint64_t>(point));
        return InRange(FRanges[static_cast<std::size_t>(input)], SplitMix64::Unit(bits));
    }

private:
    std::vector<TDesignRange> FRanges;
    std::vector<std::uint64_t> FSeeds;
};

// Each input's range cut into N strata; point k of input i lies in stratum Order[i][k], at a place
// drawn from input i's value stream.
class TLatinHypercube final : public TSweepDesign {
public:
    TLatinHypercube(std::vector<TDesignRange> ranges, std::int64_t samples, std::uint64_t seed)
        : TSweepDesign(IndicesOf(ranges), samples), FRanges(std::move(ranges))
    {
        for (int i = 0; i < InputCount(); ++i) {
            FSeeds.push_back(InputSeed(seed, i, 0));
            // Fisher–Yates from the last place down, each place swapped with one drawn below it.
            std::vector<std::uint32_t> order(static_cast<std::size_t>(samples));
            std::iota(order.begin(), order.end(), 0u);
            TSplitMix64 shuffle(InputSeed(seed, i, 1));
            for (std::size_t j = order.size(); j > 1; --j)
                std::swap(order[j - 1], order[static_cast<std::size_t>(shuffle.Below(j))]);
            FOrder.push_back(std::move(order));
        }
    }

    double Value(std::int64_t point, int input) const override
    {
        const std::size_t i = static_cast<std::size_t>(input);
        const double u = SplitMix64::Unit(SplitMix64::At(FSeeds[i], static_cast<std::uint64_t>(point)));
        const double stratum = FOrder[i][static_cast<std::size_t>(point)];
        return InRange(FRanges[i], (stratum + u) / static_cast<double>(PointCount()));
    }

private:
    std::vector<TDesignRange> FRanges;
    std::vector<std::uint64_t> FSeeds;
    std::vector<std::vector<std::uint32_t>> FOrder;
};

// Joe and Kuo's direction numbers (new-joe-kuo-6.21201, "Constructing Sobol sequences with better
// two-dimensional projections", SIAM J. Sci. Comput. 30, 2008) for the first four dimensions: the
// degree s of the primitive polynomial, its coefficients a, and the initial m_1 .. m_s. The first
// dimension, all m = 1, is not in their file.
struct TSobolPolynomial {
    unsigned S, A;
    std::array<std::uint32_t, 3> M;
};
constexpr std::array<TSobolPolynomial, 4> SobolPolynomials{{
    {1, 0, {1, 0, 0}}, // dimension 1
    {1, 0, {1, 0, 0}}, // d = 2: s 1, a 0, m 1
    {2, 1, {1, 3, 0}}, // d = 3: s 2, a 1, m 1 3
    {3, 1, {1, 3, 1}}, // d = 4: s 3, a 1, m 1 3 1
}};

using TDirections = std::array<std::array<std::uint32_t, 32>, 4>;

// V[k] = m_k / 2^(k+1) scaled by 2^32, the recurrence of Bratley and Fox as Joe and Kuo write it.
TDirections MakeDirections()
{
    TDirections v{};
    for (std::size_t d = 0; d < v.size(); ++d) {
        const TSobolPolynomial& p = SobolPolynomials[d];
        for (unsigned k = 0; k < 32; ++k) {
            if (d == 0) {
                v[d][k] = std::uint32_t{1} << (31 - k);
            } else if (k < p.S) {
                v[d][k] = p.M[k] << (31 - k);
            } else {
                std::uint32_t x = v[d][k - p.S] ^ (v[d][k - p.S] >> p.S);
                for (unsigned j = 1; j < p.S; ++j)
                    if ((p.A >> (p.S - 1 - j)) & 1u)
                        x ^= v[d][k - j];
                v[d][k] = x;
            }
        }
    }
    return v;
}

const TDirections Directions = MakeDirections();

class TSobolDesign final : public TSweepDesign {
public:
    TSobolDesign(std::vector<TDesignRange> ranges, std::int64_t samples, std::optional<std::uint64_t> seed)
        : TSweepDesign(IndicesOf(ranges), samples), FRanges(std::move(ranges))
    {
        // A digital shift: every coordinate's bits XORed with a word of its own, which keeps the
        // sequence's strata while moving its points off the dyadic fractions.
        for (int i = 0; i < InputCount(); ++i)
            FShift.push_back(seed ? static_cast<std::uint32_t>(SplitMix64::At(*seed, static_cast<std::uint64_t>(i)) >> 32) : 0u);
    }

    double Value(std::int64_t point, int input) const override
    {
        const std::size_t i = static_cast<std::size_t>(input);
        const std::uint32_t bits = SobolBits(static_cast<std::uint64_t>(point), input) ^ FShift[i];
        return InRange(FRanges[i], static_cast<double>(bits) * 0x1.0p-32);
    }

private:
    std::vector<TDesignRange> FRanges;
    std::vector<std::uint32_t> FShift;
};

class TPointListDesign final : public TSweepDesign {
public:
    TPointListDesign(std::vector<int> inputs, std::vector<double> values)
        : TSweepDesign(inputs, inputs.empty() ? 0 : static_cast<std::int64_t>(values.size() / inputs.size())),
          FValues(std::move(values))
    {
    }

    double Value(std::int64_t point, int input) const override
    {
        return FValues[static_cast<std::size_t>(point) * static_cast<std::size_t>(InputCount()) + static_cast<std::size_t>(input)];
    }

private:
    std::vector<double> FValues;
};

} // namespace

std::optional<TDesignKind> DesignKindOf(std::string_view name)
{
    for (TDesignKind kind : {TDesignKind::dkLhs, TDesignKind::dkRandom, TDesignKind::dkSobol})
        if (DesignKindName(kind) == name)
            return kind;
    return std::nullopt;
}

std::string_view DesignKindName(TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::dkLhs: return "lhs";
    case TDesignKind::dkRandom: return "random";
    case TDesignKind::dkSobol: return "sobol";
    }
    return {};
}

std::int64_t MaxDesignSamples(TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::dkLhs: return MaxLhsSamples;
    case TDesignKind::dkSobol: return MaxSobolSamples;
    case TDesignKind::dkRandom: return MaxRandomSamples;
    }
    return 0;
}

std::uint32_t SobolBits(std::uint64_t point, int dimension)
{
    // Point k of the Gray-code order is the XOR of the direction numbers of the set bits of k's
    // Gray code, which is where the published generator's step-by-step XORs arrive.
    std::uint64_t gray = point ^ (point >> 1);
    std::uint32_t x = 0;
    for (std::size_t k = 0; gray != 0 && k < 32; ++k, gray >>= 1)
        if (gray & 1u)
            x ^= Directions[static_cast<std::size_t>(dimension)][k];
    return x;
}

std::shared_ptr<const TSweepDesign> MakeSamplingDesign(TDesignKind kind, const std::vector<TDesignRange>& ranges,
                                                       std::int64_t samples, std::optional<std::uint64_t> seed)
{
    if (ranges.empty() || ranges.size() > static_cast<std::size_t>(LoopVariableCount))
        throw std::invalid_argument("a design varies 1 to 4 inputs");
    if (samples < 1 || samples > MaxDesignSamples(kind))
        throw std::invalid_argument("a " + std::string(DesignKindName(kind)) + " design takes 1 to " +
                                    std::to_string(MaxDesignSamples(kind)) + " samples");
    switch (kind) {
    case TDesignKind::dkLhs: return std::make_shared<TLatinHypercube>(ranges, samples, seed.value_or(DefaultDesignSeed));
    case TDesignKind::dkRandom: return std::make_shared<TRandomDesign>(ranges, samples, seed.value_or(DefaultDesignSeed));
    case TDesignKind::dkSobol: return std::make_shared<TSobolDesign>(ranges, samples, seed);
    }
    return nullptr;
}

std::shared_ptr<const TSweepDesign> MakePointListDesign(std::vector<int> inputs, std::vector<double> values)
{
    return std::make_shared<TPointListDesign>(std::move(inputs), std::move(values));
}
