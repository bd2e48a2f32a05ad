#include "study/InterruptedRun.h"

#include "results/ResultsReader.h"

#include <filesystem>
#include <fstream>
#include <unordered_set>

TResumeState FindInterruptedRun(const std::string& path, const TSweepGrid& grid, const TKoruCoil& coil,
                                const TPointCalculation& calculation)
{
    const std::int64_t points = grid.PointCount();
    if (points <= 0)
        return {};
    const double vfi = coil.Get_Vfi(), dbi = coil.Get_DBi(), wbi = coil.Get_WBi(), te = coil.Get_te();
    TResumeState state;
    try {
        // A file in other units than the grid's is another sweep's, as koru-sweep --resume takes it.
        const std::string header = grid.Units() ? grid.Units()->Header() : std::string(ResultsHeader);
        state = ExamineResultsFile(path, true, points, [&](std::int64_t i) { return LineAtPoint(grid, coil, i, calculation); },
                                   header);
    } catch (const EResumeRefused&) {
        state = {};
    }
    coil.Set_Vfi(vfi);
    coil.Set_DBi(dbi);
    coil.Set_WBi(wbi);
    coil.Set_te(te);
    coil.Calculate();
    if (state.Lines >= points) {
        TResumeState finished;
        finished.Lines = points;
        return finished;
    }
    if (state.Lines <= 0)
        return {};
    return state;
}

namespace {

// More distinct values of one input than a grid of the window would sweep: the file is no such
// grid's, and sets of millions of values are not worth their memory to find out more.
constexpr std::size_t MaxDistinctValues = 1 << 16;

std::string_view FirstLine(std::string_view head)
{
    head = head.substr(0, head.find('\n'));
    if (head.ends_with('\r'))
        head.remove_suffix(1);
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3); // a byte order mark left by an editor
    return head;
}

} // namespace

TReplaceCheck CheckBeforeReplacing(const std::string& path)
{
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    std::error_code ec;
    // A FIFO or a device is written through, never replaced; a folder is refused by the writer.
    if (!std::filesystem::is_regular_file(file, ec))
        return {};
    std::ifstream in(file, std::ios::binary);
    std::string head(TResultsReader::MaxLineLength, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty())
        return {};
    const std::string_view first = FirstLine(head);
    TResultsRow row;
    if (!IsResultsHeader(first) && !ParseResultsLine(first, row))
        return {TReplaceRisk::rkNotResults, 0};

    std::array<std::unordered_set<double>, 4> distinct;
    bool manyValues = false;
    TResultsReadStats stats;
    try {
        stats = ReadResultsFile(path, [&](const TResultsRow& r) {
            for (std::size_t k = 0; k < ResultsInputColumns.size() && !manyValues; ++k) {
                distinct[k].insert(r[static_cast<std::size_t>(ResultsInputColumns[k])]);
                manyValues = distinct[k].size() > MaxDistinctValues;
            }
        });
    } catch (const EResultsReadError&) {
        return {TReplaceRisk::rkUnfinishedRun, 0}; // unreadable, or in units unknown here
    }
    if (stats.Rows == 0 && stats.Skipped == 0)
        return {}; // a header alone: no point was written
    in.clear();
    in.seekg(-1, std::ios::end);
    char last = '\0';
    in.get(last);
    std::int64_t combinations = 1;
    for (const auto& values : distinct)
        combinations = values.empty() || combinations > stats.Rows ? combinations
                                                                  : combinations * static_cast<std::int64_t>(values.size());
    if (last != '\n' || stats.Skipped > 0 || manyValues || combinations > stats.Rows)
        return {TReplaceRisk::rkUnfinishedRun, stats.Rows};
    return {};
}
