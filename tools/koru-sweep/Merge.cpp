/*
 * Joins the shards' files in stages: the expected inputs of a line are derived from the grid, each
 * part is scanned against its own slice, the scans are checked as a set, and WriteMerged runs
 * after that. A refusal at any stage is thrown as EMergeRefused and ends in status 2; other
 * exceptions pass to the caller.
 */
#include "Merge.h"

#include "Plan.h"
#include "Platform.h"
#include "study/MergeParts.h"
#include "study/PlanInputs.h"

#include <csignal>
#include <cstdio>
#include <optional>

int RunMerge(const TSweepGrid& grid, const TKoruCoil& coil, bool everyHeader, const std::string& output,
             const std::vector<std::string>& parts, const TPointCalculation& calculation, int solved)
{
    // Ctrl-C ends a merge at once; the output is then not there, only its temporary file may be.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    try {
        if (parts.empty())
            throw EMergeRefused("no parts given; name the shards' files after the options, in shard order");
        auto lineAt = [&](std::int64_t point) { return LineAtPoint(grid, coil, point, calculation); };
        // The inputs of every line against the plan; the unvaried ones as the engine gives them.
        std::optional<TPlanInputs> inputs;
        // An empty grid has no point 0 to take a line from. `inputs` then stays empty, and the
        // scans get a null check instead of `mismatch`, which would dereference it.
        if (grid.PointCount() > 0)
            inputs.emplace(grid, lineAt(0), solved);
        auto mismatch = [&](std::int64_t point, std::string_view line) {
            return point < grid.PointCount() ? inputs->Mismatch(point, line) : std::string();
        };
        const std::string header = grid.Units() ? grid.Units()->Header() : std::string(ResultsHeader);
        const auto shards = static_cast<std::int64_t>(parts.size());
        std::vector<TPartScan> scans;
        scans.reserve(parts.size());
        // A part's place on the command line decides its slice: with 3 parts, the second must
        // begin at SliceStart(1, 3).
        for (std::size_t i = 0; i < parts.size(); ++i)
            scans.push_back(ScanPart(parts[i], header, grid.SliceStart(static_cast<std::int64_t>(i), shards),
                                     inputs ? std::function<std::string(std::int64_t, std::string_view)>(mismatch) : nullptr));
        CheckParts(scans, grid, everyHeader, lineAt);
        if (output == "-")
            SetBinaryStdout();
        WriteMerged(scans, output);
    } catch (const EMergeRefused& e) {
        std::fprintf(stderr, "koru-sweep: --merge: %s\nkoru-sweep: --merge: nothing written\n", e.what());
        return 2;
    }
    if (output != "-")
        std::fprintf(stderr, "Merged %zu parts, %lld points, into %s\n", parts.size(),
                     static_cast<long long>(grid.PointCount()), output.c_str());
    return 0;
}
