// Any bytes give rows of finite numbers, and the block reader, over any number of workers and any
// block size, gives the rows and counts of one reader fed the bytes in pieces of any size, or the
// same refusal of the header.
#include "results/ResultsReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first bytes pick the piece size, the workers and the block size, so that lines are
    // split at every place.
    const std::size_t piece = 1 + data[0] % 64;
    const unsigned workers = 1 + data[1] % 5;
    const std::size_t block = 1 + data[1] / 5 * 3;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<TResultsRow> rows;
    TResultsReader reader([&](const TResultsRow& row) {
        for (double v : row)
            if (!std::isfinite(v))
                std::abort();
        rows.push_back(row);
    });
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.substr(at, piece));
    reader.Finish();
    const TResultsReadStats& stats = reader.Stats();
    if (stats.Rows != static_cast<std::int64_t>(rows.size()) || stats.Rows + stats.Skipped > stats.Lines)
        std::abort();

    std::vector<TResultsRow> blockRows;
    try {
        TResultsBlockReader blocks(bytes, workers, block);
        while (blocks.Next())
            for (const TResultsBlockReader::TPiece& p : blocks.Pieces()) {
                if (p.FirstRow != static_cast<std::int64_t>(blockRows.size()))
                    std::abort();
                blockRows.insert(blockRows.end(), p.Rows.begin(), p.Rows.end());
            }
        const TResultsReadStats& b = blocks.Stats();
        if (!stats.BadHeader.empty() || b.Lines != stats.Lines || b.Rows != stats.Rows || b.Skipped != stats.Skipped ||
            b.FirstSkippedLine != stats.FirstSkippedLine || b.Failed != stats.Failed || b.FirstFailedLine != stats.FirstFailedLine ||
            blockRows != rows)
            std::abort();
    } catch (const EResultsReadError&) {
        if (stats.BadHeader.empty())
            std::abort();
    }
    return 0;
}
