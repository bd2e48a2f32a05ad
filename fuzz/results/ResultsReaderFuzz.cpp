// Any bytes, fed in pieces of any size, give rows of finite numbers and consistent counts.
#include "plot/ResultsReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size, so that lines are split at every place.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::int64_t rows = 0;
    TResultsReader reader([&](const TResultsRow& row) {
        for (double v : row)
            if (!std::isfinite(v))
                std::abort();
        ++rows;
    });
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.substr(at, piece));
    reader.Finish();
    const TResultsReadStats& stats = reader.Stats();
    if (stats.Rows != rows || stats.Rows + stats.Skipped > stats.Lines)
        std::abort();
    return 0;
}
