#include "Merge.h"

#include "Plan.h"
#include "Platform.h"
#include "study/MergeParts.h"

#include <csignal>
#include <cstdio>

int RunMerge(const TSweepGrid& grid, const TKoruCoil& coil, bool everyHeader, const std::string& output,
             const std::vector<std::string>& parts)
{
    // Ctrl-C ends a merge at once; the output is then not there, only its temporary file may be.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    try {
        if (parts.empty())
            throw EMergeRefused("no parts given; name the shards' files after the options, in shard order");
        std::vector<TPartScan> scans;
        scans.reserve(parts.size());
        for (const std::string& part : parts)
            scans.push_back(ScanPart(part, grid.Units() ? grid.Units()->Header() : std::string(ResultsHeader)));
        CheckParts(scans, grid, everyHeader, [&](std::int64_t point) { return LineAtPoint(grid, coil, point); });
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
