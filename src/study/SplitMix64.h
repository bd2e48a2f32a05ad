#pragma once
// SplitMix64, the generator of the sampling designs: G. L. Steele, D. Lea and C. H. Flood, "Fast
// splittable pseudorandom number generators", OOPSLA 2014, in the form of S. Vigna's reference
// splitmix64.c (https://prng.di.unimi.it/splitmix64.c). The state advances by the constant
// 0x9E3779B97F4A7C15 and each output is the new state mixed.
//
// Written out here rather than taken from <random>: a seed must give the same points on every
// platform and compiler, and the standard distributions are left to each library. Output n (from
// 0) of the stream seeded with s is Mix(s + (n + 1) * gamma), so a worker or a shard reaches any
// point's numbers without drawing the ones before it.
#include <cstdint>

namespace SplitMix64 {

inline constexpr std::uint64_t Gamma = 0x9E3779B97F4A7C15u;

constexpr std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Output number n (from 0) of the stream seeded with `seed`.
constexpr std::uint64_t At(std::uint64_t seed, std::uint64_t n)
{
    return Mix(seed + (n + 1) * Gamma);
}

// A double in [0, 1) from the top 53 bits of an output: every value is a multiple of 2^-53.
constexpr double Unit(std::uint64_t bits)
{
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

} // namespace SplitMix64

// The stream drawn in order, for what needs numbers one after another (a shuffle).
class TSplitMix64 {
public:
    explicit TSplitMix64(std::uint64_t seed) : FState(seed) {}

    std::uint64_t Next() { return SplitMix64::Mix(FState += SplitMix64::Gamma); }

    // A whole number in [0, bound), bound > 0, every value equally likely: outputs below
    // 2^64 mod bound are drawn again, so that the remainder carries no bias (as OpenBSD's
    // arc4random_uniform does).
    std::uint64_t Below(std::uint64_t bound)
    {
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t r = Next();
            if (r >= threshold)
                return r % bound;
        }
    }

private:
    std::uint64_t FState;
};
