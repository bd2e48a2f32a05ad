// The merge's checks against a grid whose lines are made up, so that each fault is easy to build:
// parts cut by hand at the near-equal slice boundaries floor(k × points / N).
#include "FileBytes.h"
#include "TempDir.h"
#include "results/ResultsFormat.h"
#include "study/MergeParts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// 3 × 5 = 15 points.
TSweepGrid Grid()
{
    TLoopVariables vars = DefaultLoopVariables();
    for (int i = 0; i < LoopVariableCount; ++i)
        if (vars[i].Checked)
            RenumberOnUncheck(vars, i);
    for (int i : {0, 1}) {
        vars[i].Count = i == 0 ? 3 : 5;
        RenumberOnCheck(vars, i);
    }
    std::array<double, LoopVariableCount> steps{};
    for (int i = 0; i < LoopVariableCount; ++i)
        steps[static_cast<std::size_t>(i)] = LoopStep(vars[i]);
    return TSweepGrid::FromTable(vars, steps);
}

std::string Line(std::int64_t k)
{
    return "1, 2, 3, 4, 5, 6, " + std::to_string(k) + ", 8, 9, 10\r\n";
}
std::string OtherGridLine(std::int64_t k)
{
    return "1, 2, 3, 4, 5, 6, " + std::to_string(k) + ", 8, 9, 11\r\n";
}

std::string Lines(std::int64_t from, std::int64_t to, const std::function<std::string(std::int64_t)>& line = Line)
{
    std::string text;
    for (std::int64_t k = from; k < to; ++k)
        text += line(k);
    return text;
}

const std::string Header(ResultsHeader);

struct MergeParts : testing::Test {
    TTempDir Dir;
    TSweepGrid G = Grid();

    // Part files with these contents, named p1.csv, p2.csv...
    std::vector<TPartScan> Parts(const std::vector<std::string>& contents)
    {
        std::vector<TPartScan> scans;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const std::string path = Dir / ("p" + std::to_string(i + 1) + ".csv");
            Spit(path, contents[i]);
            scans.push_back(ScanPart(path));
        }
        return scans;
    }
    // Shards k of 4 of the 15 points: 0-3, 3-7, 7-11, 11-15.
    std::vector<std::string> FourShards(bool everyHeader = false)
    {
        const std::int64_t b[] = {0, 3, 7, 11, 15};
        std::vector<std::string> parts;
        for (int k = 0; k < 4; ++k)
            parts.push_back((k == 0 || everyHeader ? Header : "") + Lines(b[k], b[k + 1]));
        return parts;
    }
    void Check(const std::vector<TPartScan>& parts, bool everyHeader = false)
    {
        CheckParts(parts, G, everyHeader, Line);
    }
};

// The refusal's text, or "" when the parts pass.
std::string Refusal(const std::function<void()>& check)
{
    try {
        check();
    } catch (const EMergeRefused& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(MergeParts, GoodPartsMakeTheWholeFile)
{
    ASSERT_EQ(G.PointCount(), 15);
    const std::string whole = Header + Lines(0, 15);
    for (const bool everyHeader : {false, true}) {
        const auto parts = Parts(FourShards(everyHeader));
        EXPECT_EQ(Refusal([&] { Check(parts, everyHeader); }), "");
        WriteMerged(parts, Dir / "merged.csv");
        EXPECT_EQ(Slurp(Dir / "merged.csv"), whole) << everyHeader;
    }
    // One part is the whole grid; more shards than points leave some empty (shard 1 keeps the header).
    EXPECT_EQ(Refusal([&] { Check(Parts({whole})); }), "");
    // 15 points in 20 shards: floor(k × 15 / 20) repeats, so 5 of them are empty.
    std::vector<std::string> many;
    for (int k = 0; k < 20; ++k)
        many.push_back((k == 0 ? Header : "") + Lines(k * 15 / 20, (k + 1) * 15 / 20));
    const auto manyParts = Parts(many);
    EXPECT_EQ(Refusal([&] { Check(manyParts); }), "");
    WriteMerged(manyParts, Dir / "many.csv");
    EXPECT_EQ(Slurp(Dir / "many.csv"), whole);
    // Nothing is left beside the output.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
        ++files;
    EXPECT_EQ(files, 20 + 2);
}

TEST_F(MergeParts, FaultsAreRefusedNamingThePart)
{
    const auto good = FourShards();
    struct TCase {
        const char* Name;
        std::vector<std::string> Parts;
        bool EveryHeader;
        const char* Culprit; // the part the message names
        const char* Says;    // and a word of what is wrong
    } cases[] = {
        {"third missing", {good[0], good[1], good[3]}, false, "p3.csv", "missing"},
        {"last missing", {good[0], good[1], good[2]}, false, "p3.csv", "missing"},
        {"swapped", {good[0], good[2], good[1], good[3]}, false, "p2.csv", "shard order"},
        {"first two swapped", {good[1], good[0], good[2], good[3]}, false, "p1.csv", "shard order"},
        {"extra copy of the last", {good[0], good[1], good[2], good[3], good[3]}, false, "p5.csv", "extra"},
        {"another grid", {good[0], Lines(3, 7, OtherGridLine), good[2], good[3]}, false, "p2.csv", "another grid"},
        {"another grid from its start", {Header + Lines(0, 3, OtherGridLine), good[1], good[2], good[3]}, false, "p1.csv",
         "another grid"},
        {"partial line", {good[0], good[1].substr(0, good[1].size() - 5), good[2], good[3]}, false, "p2.csv", "partial"},
        {"cut after a whole line", {good[0], Lines(3, 6), good[2], good[3]}, false, "p3.csv", "cut short"},
        {"stray header", {good[0], good[1], Header + good[2], good[3]}, false, "p3.csv", "header"},
        {"first without header", {Lines(0, 3), good[1], good[2], good[3]}, false, "p1.csv", "header"},
        {"--shard-header but one without", {good[0], Header + good[1], good[2], Header + good[3]}, true, "p3.csv",
         "header"},
        // Three shards' worth of lines cut as 5 + 5 + 5: contiguous, but not the slices of 3.
        {"another split", {Header + Lines(0, 4), Lines(4, 10), Lines(10, 15)}, false, "p1.csv", "shards of this grid"},
    };
    for (const TCase& c : cases) {
        const auto parts = Parts(c.Parts);
        const std::string why = Refusal([&] { Check(parts, c.EveryHeader); });
        // The part's path as it was named: the folder's separator differs between the platforms.
        const std::string named = Dir / c.Culprit + "\"";
        EXPECT_NE(why.find(named), std::string::npos) << c.Name << ": " << why;
        EXPECT_NE(why.find(c.Says), std::string::npos) << c.Name << ": " << why;
        for (int i = 1; i <= 5; ++i)
            std::filesystem::remove(Dir / ("p" + std::to_string(i) + ".csv"));
    }
}

TEST_F(MergeParts, OutputThatIsAPartIsRefused)
{
    const auto parts = Parts(FourShards());
    const std::string before = Slurp(parts[1].Path);
    const std::string why = Refusal([&] { WriteMerged(parts, parts[1].Path); });
    EXPECT_NE(why.find("output"), std::string::npos) << why;
    EXPECT_EQ(Slurp(parts[1].Path), before);
}
