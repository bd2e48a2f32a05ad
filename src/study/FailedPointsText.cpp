/*
 * Words the closing message about failed points from the count, the first failed point and its
 * reason. The point's place in the grid becomes a line number in the output, and its inputs are
 * listed in the file's units.
 */
#include "study/FailedPointsText.h"

#include <cstdio>

std::string FailedPointsText(const TFailedPoints& failed, std::int64_t first, bool header, const std::string& output,
                             const TResultsUnits* units)
{
    if (failed.Count == 0)
        return {};
    const std::int64_t line = failed.FirstPoint - first + 1 + (header ? 1 : 0);
    std::string where;
    for (const int c : ResultsInputColumns) {
        char value[64];
        // The values are those of the file's line, in its units.
        std::snprintf(value, sizeof value, "%s %.*f%s", std::string(ResultsColumns[c].Name).c_str(),
                      units ? units->Decimals(c) : ResultsColumns[c].Decimals, failed.FirstValues[static_cast<std::size_t>(c)],
                      units ? (" " + units->Label(c)).c_str() : "");
        where += (where.empty() ? "" : ", ") + std::string(value);
    }
    const std::string firstLine = "line " + std::to_string(line) + " of " + output;
    // An empty reason means that the earlier run wrote the point, so its inputs are left out too.
    return std::to_string(failed.Count) + (failed.Count == 1 ? " point failed to calculate and is"
                                                             : " points failed to calculate and are") +
           " written with the engine's zeros; " +
           (failed.FirstReason.empty()
                ? "the first, " + firstLine + ", was written by the earlier run that this one continued"
                : "the first, " + firstLine + " (" + where + "): " + failed.FirstReason);
}
