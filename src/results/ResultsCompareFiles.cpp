#include "results/ResultsCompare.h"
#include "results/ResultsReader.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

namespace {

// The rows of a file one at a time, read in blocks behind. Two files are read at once: smaller
// blocks than the reader's own keep the pair within the memory of one.
class TRowCursor {
public:
    static constexpr std::size_t BlockBytes = std::size_t{1} << 20;
    TRowCursor(const std::string& path, unsigned workers) : FReader(path, workers, BlockBytes) {}

    const TResultsRow* Next()
    {
        for (;;) {
            const auto& pieces = FReader.Pieces();
            if (FPiece < pieces.size()) {
                if (FAt < pieces[FPiece].Rows.size())
                    return &pieces[FPiece].Rows[FAt++];
                ++FPiece;
                FAt = 0;
                continue;
            }
            if (FDone || !FReader.Next()) {
                FDone = true;
                return nullptr;
            }
            FPiece = 0;
            FAt = 0;
        }
    }
    const TResultsReadStats& Stats() const { return FReader.Stats(); }

private:
    TResultsBlockReader FReader;
    std::size_t FPiece = 0, FAt = 0;
    bool FDone = false;
};

// Two rows of one file with the same key, found from the keys' hashes: equal hashes are checked
// against the keys themselves in a second reading of the file.
void RefuseRepeatedPoints(std::vector<std::uint64_t>& hashes, const std::string& path, bool inB, const TComparePairing& pairing,
                          unsigned workers)
{
    std::sort(hashes.begin(), hashes.end());
    std::set<std::uint64_t> twice;
    for (std::size_t i = 1; i < hashes.size(); ++i)
        if (hashes[i] == hashes[i - 1])
            twice.insert(hashes[i]);
    if (twice.empty())
        return;
    std::map<TCompareInputs, std::size_t> seen;
    TRowCursor cursor(path, workers);
    std::size_t index = 0;
    for (const TResultsRow* row = cursor.Next(); row; row = cursor.Next(), ++index) {
        const TCompareInputs key = pairing.Key(*row, inB);
        if (!twice.contains(TComparePairing::Hash(key)))
            continue;
        if (const auto [at, added] = seen.emplace(key, index); !added)
            throw EDuplicatePoint(inB, at->second, index);
    }
}

void Note(TComparedFiles& files, const TResultsReadStats& a, const TResultsReadStats& b)
{
    files.UnitsA = a.Units;
    files.UnitsB = b.Units;
    files.SkippedA = a.Skipped;
    files.SkippedB = b.Skipped;
    files.FirstSkippedLineA = a.FirstSkippedLine;
    files.FirstSkippedLineB = b.FirstSkippedLine;
    files.FirstSkippedTextA = a.FirstSkippedText;
    files.FirstSkippedTextB = b.FirstSkippedText;
}

// The file held, looked up by its rows' keys: an open-addressing table of row numbers, 8 bytes a
// row besides the rows themselves.
class TKeyTable {
public:
    TKeyTable(std::vector<TResultsRow> rows, const TComparePairing& pairing, bool inB) : FRows(std::move(rows))
    {
        std::size_t size = 16;
        while (size < 2 * FRows.size())
            size *= 2;
        FSlots.assign(size, 0);
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            const TCompareInputs key = pairing.Key(FRows[i], inB);
            std::size_t slot = TComparePairing::Hash(key) & (size - 1);
            for (; FSlots[slot] != 0; slot = (slot + 1) & (size - 1)) {
                const std::size_t other = FSlots[slot] - 1;
                if (pairing.Key(FRows[other], inB) == key)
                    throw EDuplicatePoint(inB, other, i);
            }
            FSlots[slot] = static_cast<std::uint32_t>(i + 1);
        }
        FInB = inB;
    }
    // The row of the key, or none.
    std::optional<std::size_t> Find(const TCompareInputs& key, const TComparePairing& pairing) const
    {
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t slot = TComparePairing::Hash(key) & mask; FSlots[slot] != 0; slot = (slot + 1) & mask)
            if (pairing.Key(FRows[FSlots[slot] - 1], FInB) == key)
                return FSlots[slot] - 1;
        return std::nullopt;
    }
    const TResultsRow& Row(std::size_t i) const { return FRows[i]; }
    std::size_t Size() const { return FRows.size(); }

private:
    std::vector<TResultsRow> FRows;
    std::vector<std::uint32_t> FSlots;
    bool FInB = false;
};

TComparedFiles HashJoin(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                        const TCompareTolerances& tolerances, bool keepPoints, unsigned workers)
{
    std::error_code ecA, ecB;
    const auto sizeA = std::filesystem::file_size(a, ecA), sizeB = std::filesystem::file_size(b, ecB);
    const bool holdA = !ecA && !ecB && sizeA < sizeB;
    // The smaller file whole, the other streamed.
    TResultsBlockReader held(holdA ? a : b, workers);
    std::vector<TResultsRow> rows;
    while (held.Next())
        for (const TResultsBlockReader::TPiece& piece : held.Pieces())
            rows.insert(rows.end(), piece.Rows.begin(), piece.Rows.end());
    if (rows.size() >= std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::invalid_argument((holdA ? a : b) + " holds more points than a comparison pairs");
    TRowCursor streamed(holdA ? b : a, workers);
    const TResultsRow* row = streamed.Next();
    const TResultsReadStats& statsA = holdA ? held.Stats() : streamed.Stats();
    const TResultsReadStats& statsB = holdA ? streamed.Stats() : held.Stats();
    const TComparePairing pairing(statsA.Units, statsB.Units);
    TComparedFiles files;
    files.Reporting = reporting.value_or(statsA.Units);
    const TKeyTable table(std::move(rows), pairing, !holdA);
    TCompareAccumulator accumulator(statsA.Units, statsB.Units, files.Reporting, tolerances, keepPoints);
    std::vector<std::uint64_t> hashes;
    std::int64_t index = 0;
    for (; row; row = streamed.Next(), ++index) {
        const TCompareInputs key = pairing.Key(*row, holdA);
        hashes.push_back(TComparePairing::Hash(key));
        const std::optional<std::size_t> found = table.Find(key, pairing);
        if (!found)
            continue;
        if (holdA)
            accumulator.Pair(table.Row(*found), *row, static_cast<std::int64_t>(*found));
        else
            accumulator.Pair(*row, table.Row(*found), index);
    }
    RefuseRepeatedPoints(hashes, holdA ? b : a, holdA, pairing, workers);
    const auto heldRows = static_cast<std::int64_t>(table.Size());
    files.Comparison = accumulator.Finish(holdA ? heldRows : index, holdA ? index : heldRows);
    Note(files, statsA, statsB);
    return files;
}

} // namespace

TComparedFiles CompareResultsFiles(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                                   const TCompareTolerances& tolerances, bool keepPoints, unsigned workers, TCompareMethod method)
{
    if (method == TCompareMethod::HashJoin)
        return HashJoin(a, b, reporting, tolerances, keepPoints, workers);
    TRowCursor cursorA(a, workers), cursorB(b, workers);
    const TResultsRow* rowA = cursorA.Next();
    const TResultsRow* rowB = cursorB.Next();
    const TComparePairing pairing(cursorA.Stats().Units, cursorB.Stats().Units);
    TComparedFiles files;
    files.Reporting = reporting.value_or(cursorA.Stats().Units);
    TCompareAccumulator accumulator(cursorA.Stats().Units, cursorB.Stats().Units, files.Reporting, tolerances, keepPoints);
    // Side by side while the points agree; the first that does not sends both files to the join.
    std::vector<std::uint64_t> hashes;
    std::int64_t index = 0;
    for (; rowA && rowB; rowA = cursorA.Next(), rowB = cursorB.Next(), ++index) {
        const TCompareInputs key = pairing.Key(*rowA, false);
        if (key != pairing.Key(*rowB, true))
            break;
        hashes.push_back(TComparePairing::Hash(key));
        accumulator.Pair(*rowA, *rowB, index);
    }
    if (rowA || rowB)
        return HashJoin(a, b, reporting, tolerances, keepPoints, workers);
    // B's points are A's, one for one: a point twice in one is twice in both.
    RefuseRepeatedPoints(hashes, b, true, pairing, workers);
    files.Comparison = accumulator.Finish(index, index);
    files.Streamed = true;
    Note(files, cursorA.Stats(), cursorB.Stats());
    return files;
}
