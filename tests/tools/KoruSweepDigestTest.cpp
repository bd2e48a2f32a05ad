// The built-in engine's output, byte for byte: the digests below were taken from koru-sweep before
// the engine was made faster, so any change to a written digit, however small, shows here. The
// runs cover every regime of the coil (dry, partly wet, wet, frost and refused points), a grid
// walked with only the suction changing innermost, a design whose every point changes all four
// inputs, and a solve that rates each point several times.
//
// When the engine's model is changed on purpose, these are retaken with sha256sum from the
// same commands, and the change of results is said in the commit.
#include "KoruSweepProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string Sha256(const std::string& path)
{
    // coreutils' sha256sum rather than a digest of our own.
    std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char hex[65] = {};
    const size_t n = std::fread(hex, 1, 64, pipe);
    pclose(pipe);
    return std::string(hex, n);
}

struct TDigestCase {
    const char* Name;
    const char* Args;
    int Exit; // 1: some points are refused by the engine and written as its zeros
    const char* Sha256;
};

const TDigestCase Cases[] = {
    // The benchmark's 30^4 grid, 810,000 points, all wet.
    {"grid30", "--vary vf=2:5:30 --vary dbi=25:35:30 --vary wbi=16:20:30 --vary te=4:8:30", 0,
     "2545e0f03d4403da483fa197c1443f4a79f24f02cfe9dde0ba8f387b5b4234fc"},
    // The engine's whole validated range and beyond it, 160,000 points.
    {"wide", "--vary vf=0.5:5:20 --vary dbi=5:45:20 --vary wbi=2:32:20 --vary te=-15:20:20", 1,
     "bbd00b2786cade17283e34107e2dcb6bfd3ba83ad44ce8c4a6a984de8663bd99"},
    {"lhs", "--design lhs --samples 20000 --seed 7 --vary vf=0.5:5 --vary dbi=5:45 --vary wbi=2:32 --vary te=-15:20", 1,
     "48b48712ce99054788ae6b16aecd36b754bbdb4295b35cd96ea0d6b2a7937d9c"},
    {"solve", "--vary dbi=20:40:21 --vary wbi=14:26:13 --vary te=0:12:4 --solve vf=0.5:5 --target Qt=45", 1,
     "0bc30c4f15b1bf30e58536d37b9d93d0eb09353a8fdc8d50738453a91e9cf4f2"},
};

TEST(KoruSweepDigest, EngineWritesTheSameBytes)
{
    TTempDir dir;
    for (const TDigestCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = std::string(c.Name) + ".csv";
        const TResult r = RunKoruSweep(dir, "", std::string("-j 1 ") + c.Args + " -o " + file);
        ASSERT_EQ(r.Exit, c.Exit) << r.Err;
        EXPECT_EQ(Sha256(dir / file), c.Sha256);
        std::filesystem::remove(dir / file);
    }
}

} // namespace
