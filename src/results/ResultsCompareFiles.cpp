#include "results/ResultsCompare.h"
#include "results/ResultsReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

// A file's units: its header's, or those given for a file without one.
const TResultsUnits& UnitsOf(const TResultsReadStats& stats, const std::optional<TResultsUnits>& headerless)
{
    return !stats.HeaderSeen && headerless ? *headerless : stats.Units;
}

// The rows of a file one at a time, read in blocks behind. Two files are read at once: smaller
// blocks than the reader's own keep the pair within the memory of one.
class TRowCursor {
public:
    static constexpr std::size_t BlockBytes = std::size_t{1} << 20;
    TRowCursor(const std::string& path, unsigned workers, const std::optional<TResultsUnits>& headerless = std::nullopt)
        : FReader(path, workers, BlockBytes), FHeaderless(headerless)
    {
    }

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
    const TResultsUnits& Units() const { return UnitsOf(FReader.Stats(), FHeaderless); }

private:
    TResultsBlockReadAhead FReader;
    std::optional<TResultsUnits> FHeaderless;
    std::size_t FPiece = 0, FAt = 0;
    bool FDone = false;
};

// Two rows of one file with the same key, found from the keys' hashes: the hashes that came more
// than once, or were seen twice by other means, are checked against the keys themselves in a
// second reading of the file. Raises EDuplicatePoint for the first row that repeats an earlier one.
void RefuseRepeatedPoints(std::vector<std::uint64_t>& hashes, std::set<std::uint64_t> twice, const std::string& path, bool inB,
                          const TComparePairing& pairing, unsigned workers)
{
    std::sort(hashes.begin(), hashes.end());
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

void Note(TComparedFiles& files, const TResultsReadStats& a, const TResultsReadStats& b,
          const std::optional<TResultsUnits>& headerless)
{
    files.UnitsA = UnitsOf(a, headerless);
    files.UnitsB = UnitsOf(b, headerless);
    files.HeaderA = a.HeaderSeen;
    files.HeaderB = b.HeaderSeen;
    files.SkippedA = a.Skipped;
    files.SkippedB = b.Skipped;
    files.FirstSkippedLineA = a.FirstSkippedLine;
    files.FirstSkippedLineB = b.FirstSkippedLine;
    files.FirstSkippedTextA = a.FirstSkippedText;
    files.FirstSkippedTextB = b.FirstSkippedText;
}

// One column of the held file, at the narrowest width that gives each value back as it was read:
// written with the column's decimals, a value is an integer scaled by them, which mostly fits in
// 2 or 4 bytes. A value that does not (more digits, out of range) widens the column, up to the
// double itself. Held in chunks, so that the column never needs a copy of itself to grow.
class TNarrowColumn {
public:
    explicit TNarrowColumn(int decimals) : FScale(std::pow(10.0, decimals)) {}

    void Push(double value)
    {
        if (FSize % ChunkRows == 0)
            AddChunk();
        const std::size_t at = FSize % ChunkRows;
        if (FWidth < 8) {
            const double scaled = std::nearbyint(value * FScale);
            // A zero's sign is lost: -0 and 0 compare and print alike.
            const bool exact = std::fabs(scaled) < 2e9 && scaled / FScale == value;
            if (exact && FWidth == 2 && scaled >= INT16_MIN && scaled <= INT16_MAX) {
                F16.back()[at] = static_cast<std::int16_t>(scaled);
                ++FSize;
                return;
            }
            if (exact && scaled >= INT32_MIN && scaled <= INT32_MAX) {
                if (FWidth == 2)
                    Widen(4);
                F32.back()[at] = static_cast<std::int32_t>(scaled);
                ++FSize;
                return;
            }
            Widen(8);
        }
        F64.back()[at] = value;
        ++FSize;
    }

    double operator[](std::size_t i) const
    {
        const std::size_t chunk = i / ChunkRows, at = i % ChunkRows;
        switch (FWidth) {
        case 2: return F16[chunk][at] / FScale;
        case 4: return F32[chunk][at] / FScale;
        default: return F64[chunk][at];
        }
    }

private:
    static constexpr std::size_t ChunkRows = std::size_t{1} << 16;
    template <typename T>
    using TChunks = std::vector<std::unique_ptr<T[]>>;

    void AddChunk()
    {
        switch (FWidth) {
        case 2: F16.push_back(std::make_unique_for_overwrite<std::int16_t[]>(ChunkRows)); break;
        case 4: F32.push_back(std::make_unique_for_overwrite<std::int32_t[]>(ChunkRows)); break;
        default: F64.push_back(std::make_unique_for_overwrite<double[]>(ChunkRows)); break;
        }
    }
    // Rewrites the values so far, a chunk at a time, at the wider width.
    void Widen(int width)
    {
        const std::size_t chunks = FWidth == 2 ? F16.size() : F32.size();
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            const std::size_t rows = std::min(ChunkRows, FSize - chunk * ChunkRows);
            if (width == 4) {
                F32.push_back(std::make_unique_for_overwrite<std::int32_t[]>(ChunkRows));
                std::copy_n(F16[chunk].get(), rows, F32.back().get());
                F16[chunk].reset();
            } else {
                F64.push_back(std::make_unique_for_overwrite<double[]>(ChunkRows));
                for (std::size_t i = 0; i < rows; ++i)
                    F64.back()[i] = (*this)[chunk * ChunkRows + i];
                (FWidth == 2 ? F16[chunk].reset() : F32[chunk].reset());
            }
        }
        F16.clear();
        if (width == 8)
            F32.clear();
        FWidth = width;
    }

    double FScale;
    int FWidth = 2;
    std::size_t FSize = 0;
    TChunks<std::int16_t> F16;
    TChunks<std::int32_t> F32;
    TChunks<double> F64;
};

// The held file, looked up by its rows' keys: the rows in narrow columns, and an open-addressing
// table of row numbers, 4 bytes a slot at half load.
class TKeyTable {
public:
    TKeyTable(bool inB, const TResultsUnits& units) : FInB(inB)
    {
        for (int c = 0; c < ResultsColumnCount; ++c)
            FColumns.emplace_back(units.Decimals(c));
    }

    void Add(const TResultsRow& row)
    {
        for (std::size_t c = 0; c < row.size(); ++c)
            FColumns[c].Push(row[c]);
        ++FSize;
    }

    // Raises EDuplicatePoint for a point held twice.
    void Index(const TComparePairing& pairing)
    {
        FPairing = &pairing;
        std::size_t size = 16;
        while (size < 2 * FSize)
            size *= 2;
        FSlots.assign(size, 0);
        for (std::size_t i = 0; i < FSize; ++i) {
            const TCompareInputs key = Key(i);
            std::size_t slot = TComparePairing::Hash(key) & (size - 1);
            for (; FSlots[slot] != 0; slot = (slot + 1) & (size - 1)) {
                const std::size_t other = FSlots[slot] - 1;
                if (Key(other) == key)
                    throw EDuplicatePoint(FInB, other, i);
            }
            FSlots[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }

    // The row of the key, or none.
    std::optional<std::size_t> Find(const TCompareInputs& key, std::uint64_t hash) const
    {
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t slot = hash & mask; FSlots[slot] != 0; slot = (slot + 1) & mask)
            if (Key(FSlots[slot] - 1) == key)
                return FSlots[slot] - 1;
        return std::nullopt;
    }

    TResultsRow Row(std::size_t i) const
    {
        TResultsRow row;
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = FColumns[c][i];
        return row;
    }
    std::size_t Size() const { return FSize; }

private:
    TCompareInputs Key(std::size_t i) const
    {
        TResultsRow row{};
        for (int c : ResultsInputColumns)
            row[static_cast<std::size_t>(c)] = FColumns[static_cast<std::size_t>(c)][i];
        return FPairing->Key(row, FInB);
    }

    const TComparePairing* FPairing = nullptr;
    bool FInB;
    std::vector<TNarrowColumn> FColumns;
    std::size_t FSize = 0;
    std::vector<std::uint32_t> FSlots;
};

TComparedFiles HashJoin(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                        const TCompareTolerances& tolerances, bool keepPoints, unsigned workers,
                        const std::optional<TResultsUnits>& headerless)
{
    std::error_code ecA, ecB;
    const auto sizeA = std::filesystem::file_size(a, ecA), sizeB = std::filesystem::file_size(b, ecB);
    const bool holdA = !ecA && !ecB && sizeA < sizeB;
    // The smaller file held, the other streamed.
    TResultsBlockReader held(holdA ? a : b, workers);
    std::optional<TKeyTable> table;
    while (held.Next()) {
        if (!table)
            table.emplace(!holdA, UnitsOf(held.Stats(), headerless));
        for (const TResultsBlockReader::TPiece& piece : held.Pieces())
            for (const TResultsRow& heldRow : piece.Rows)
                table->Add(heldRow);
    }
    if (!table)
        table.emplace(!holdA, UnitsOf(held.Stats(), headerless));
    if (table->Size() >= std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::invalid_argument((holdA ? a : b) + " holds more points than a comparison pairs");
    TRowCursor streamed(holdA ? b : a, workers, headerless);
    const TResultsRow* row = streamed.Next();
    const TResultsReadStats& statsA = holdA ? held.Stats() : streamed.Stats();
    const TResultsReadStats& statsB = holdA ? streamed.Stats() : held.Stats();
    const TResultsUnits& unitsA = UnitsOf(statsA, headerless);
    const TResultsUnits& unitsB = UnitsOf(statsB, headerless);
    const TComparePairing pairing(unitsA, unitsB);
    table->Index(pairing);
    TComparedFiles files;
    files.Reporting = reporting.value_or(unitsA);
    TCompareAccumulator accumulator(unitsA, unitsB, files.Reporting, tolerances, keepPoints);
    // A streamed row that meets a held row already met repeats a point; among the rest, which
    // are few when the files hold the same points, repeats are found by their hashes.
    std::vector<bool> met(table->Size());
    std::vector<std::uint64_t> hashes;
    std::set<std::uint64_t> twice;
    std::int64_t index = 0;
    for (; row; row = streamed.Next(), ++index) {
        const TCompareInputs key = pairing.Key(*row, holdA);
        const std::uint64_t hash = TComparePairing::Hash(key);
        const std::optional<std::size_t> found = table->Find(key, hash);
        if (!found) {
            hashes.push_back(hash);
            continue;
        }
        if (met[*found]) {
            twice.insert(hash);
            continue;
        }
        met[*found] = true;
        if (holdA)
            accumulator.Pair(table->Row(*found), *row, static_cast<std::int64_t>(*found));
        else
            accumulator.Pair(*row, table->Row(*found), index);
    }
    RefuseRepeatedPoints(hashes, std::move(twice), holdA ? b : a, holdA, pairing, workers);
    const auto heldRows = static_cast<std::int64_t>(table->Size());
    files.Comparison = accumulator.Finish(holdA ? heldRows : index, holdA ? index : heldRows);
    Note(files, statsA, statsB, headerless);
    return files;
}

} // namespace

namespace {

// Side by side while the points agree; none at the first that does not, for the hash join.
std::optional<TComparedFiles> Stream(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                                     const TCompareTolerances& tolerances, bool keepPoints, unsigned workers,
                                     const std::optional<TResultsUnits>& headerless)
{
    TRowCursor cursorA(a, workers, headerless), cursorB(b, workers, headerless);
    const TResultsRow* rowA = cursorA.Next();
    const TResultsRow* rowB = cursorB.Next();
    const TComparePairing pairing(cursorA.Units(), cursorB.Units());
    TComparedFiles files;
    files.Reporting = reporting.value_or(cursorA.Units());
    TCompareAccumulator accumulator(cursorA.Units(), cursorB.Units(), files.Reporting, tolerances, keepPoints);
    // Points in rising (or falling) order of their inputs, as a grid's are, cannot repeat: their
    // hashes are kept only from where the order breaks, and those before read again then.
    std::vector<std::uint64_t> hashes;
    std::int64_t index = 0, ordered = 0;
    bool rising = true, falling = true;
    TCompareInputs previous{};
    for (; rowA && rowB; rowA = cursorA.Next(), rowB = cursorB.Next(), ++index) {
        const TCompareInputs key = pairing.Key(*rowA, false);
        if (key != pairing.Key(*rowB, true))
            return std::nullopt;
        if (rising || falling) {
            rising = rising && (index == 0 || previous < key);
            falling = falling && (index == 0 || key < previous);
            previous = key;
            ordered = index;
        }
        if (!rising && !falling)
            hashes.push_back(TComparePairing::Hash(key));
        accumulator.Pair(*rowA, *rowB, index);
    }
    if (rowA || rowB)
        return std::nullopt;
    if (!rising && !falling) {
        TRowCursor again(a, workers);
        const TResultsRow* row = again.Next();
        for (std::int64_t i = 0; i < ordered && row; ++i, row = again.Next())
            hashes.push_back(TComparePairing::Hash(pairing.Key(*row, false)));
    }
    // B's points are A's, one for one: a point twice in one is twice in both.
    RefuseRepeatedPoints(hashes, {}, b, true, pairing, workers);
    files.Comparison = accumulator.Finish(index, index);
    files.Streamed = true;
    Note(files, cursorA.Stats(), cursorB.Stats(), headerless);
    return files;
}

} // namespace

TComparedFiles CompareResultsFiles(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                                   const TCompareTolerances& tolerances, bool keepPoints, unsigned workers, TCompareMethod method,
                                   const std::optional<TResultsUnits>& headerless)
{
    if (method == TCompareMethod::Auto)
        if (std::optional<TComparedFiles> files = Stream(a, b, reporting, tolerances, keepPoints, workers, headerless))
            return std::move(*files);
    return HashJoin(a, b, reporting, tolerances, keepPoints, workers, headerless);
}
