/*
 * Holds rows column by column in chunks of 65536 values, as scaled whole numbers for as long as
 * every value of the column can be given back exactly. LoadPlotFile sets the decimals once and
 * then appends block by block. Both forms of Append first grow the chunks, then store, and turn a
 * column into doubles at a value that does not fit. FSize tells that conversion how many rows to
 * carry over, so when it is advanced matters as much as its value.
 */
#include "plot/PlotTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

TPlotTable::TPlotTable(const std::vector<TResultsRow>& rows, const TResultsUnits& units)
{
    SetDecimals(units);
    Append(rows);
}

void TPlotTable::SetDecimals(const TResultsUnits& units)
{
    // Set before the first row; the rows already held would read at the wrong scale.
    if (FSize != 0)
        return;
    // With two decimals the scale is 100, and 19.25 is held as 1925.
    for (int c = 0; c < ResultsColumnCount; ++c)
        FColumns[static_cast<std::size_t>(c)].Scale = std::pow(10.0, units.Decimals(c));
}

TResultsRow TPlotTable::Row(std::size_t row) const
{
    TResultsRow values;
    for (int c = 0; c < ResultsColumnCount; ++c)
        values[static_cast<std::size_t>(c)] = At(row, c);
    return values;
}

std::vector<TResultsRow> TPlotTable::Rows() const
{
    std::vector<TResultsRow> rows;
    rows.reserve(FSize);
    for (std::size_t r = 0; r < FSize; ++r)
        rows.push_back(Row(r));
    return rows;
}

// Rounds up to whole chunks: 65536 rows need one, 65537 need two. Chunks already there stay where
// they are, so growing copies no values. Only the form that the column uses at present is grown.
void TPlotTable::Grow(std::size_t size)
{
    const std::size_t chunks = (size + ChunkSize - 1) >> ChunkBits;
    for (TColumn& column : FColumns) {
        if (column.Exact)
            while (column.Ints.size() < chunks)
                column.Ints.emplace_back(new std::int32_t[ChunkSize]);
        else
            while (column.Doubles.size() < chunks)
                column.Doubles.emplace_back(new double[ChunkSize]);
    }
}

bool TPlotTable::Store(TColumn& column, std::size_t row, double value)
{
    const std::size_t chunk = row >> ChunkBits, at = row & ChunkMask;
    if (!column.Exact) {
        column.Doubles[chunk][at] = value;
        return true;
    }
    const double scaled = std::round(value * column.Scale);
    constexpr double limit = std::numeric_limits<std::int32_t>::max();
    // Written as a negated comparison so that NaN is refused too. At scale 100, 19.256 rounds to
    // 1926, which reads back as 19.26, and is refused. Negative zero equals zero but would lose
    // its sign as a whole number.
    if (!(std::abs(scaled) <= limit) || scaled / column.Scale != value || (value == 0 && std::signbit(value)))
        return false;
    column.Ints[chunk][at] = static_cast<std::int32_t>(scaled);
    return true;
}

void TPlotTable::MakeDoubles(TColumn& column)
{
    if (!column.Exact)
        return;
    column.Doubles.clear();
    // Only the rows stored so far: the rest of the last chunk is yet to be written.
    for (std::size_t chunk = 0; chunk < column.Ints.size(); ++chunk) {
        double* doubles = column.Doubles.emplace_back(new double[ChunkSize]).get();
        // With 70000 rows stored, chunk 0 converts 65536 values and chunk 1 the other 4464. The
        // inner min keeps the unsigned subtraction from wrapping for chunks that start past FSize.
        const std::size_t end = std::min(ChunkSize, FSize - std::min(FSize, chunk * ChunkSize));
        for (std::size_t i = 0; i < end; ++i)
            doubles[i] = static_cast<double>(column.Ints[chunk][i]) / column.Scale;
    }
    column.Ints.clear();
    column.Ints.shrink_to_fit();
    column.Exact = false;
}

void TPlotTable::Append(const std::vector<TResultsRow>& rows)
{
    const std::size_t base = FSize;
    Grow(base + rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        FSize = base + r; // the rows that a column turned into doubles takes along
        for (int c = 0; c < ResultsColumnCount; ++c) {
            TColumn& column = FColumns[static_cast<std::size_t>(c)];
            const double value = rows[r][static_cast<std::size_t>(c)];
            // The second Store cannot fail, as a column of doubles takes any value, and
            // MakeDoubles has made as many chunks as there were, so the row has its place.
            if (!Store(column, base + r, value)) {
                MakeDoubles(column);
                Store(column, base + r, value);
            }
        }
    }
    FSize = base + rows.size();
}

void TPlotTable::Append(const std::vector<TResultsBlockReader::TPiece>& pieces, unsigned workers)
{
    // With 10 rows held, pieces of 3, 0 and 5 rows start at 10, 13 and 13. The ranges do not
    // overlap, and Grow has made every chunk beforehand, so the workers need no lock.
    std::vector<std::size_t> starts;
    std::size_t size = FSize;
    for (const TResultsBlockReader::TPiece& piece : pieces) {
        starts.push_back(size);
        size += piece.Rows.size();
    }
    Grow(size);
    // Each worker stores the rows of pieces of its own, into rows of its own; a column whose
    // values do not all fit is turned into doubles afterwards, and this block's values stored
    // again.
    std::vector<std::array<bool, ResultsColumnCount>> misfits(pieces.size());
    // Never more workers than pieces, and at least one. Two workers on five pieces take 0, 2, 4
    // and 1, 3.
    const unsigned count = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(pieces.size())));
    RunOnWorkers(count, [&](unsigned worker) {
        for (std::size_t p = worker; p < pieces.size(); p += count) {
            std::array<bool, ResultsColumnCount>& misfit = misfits[p];
            misfit.fill(false);
            const std::vector<TResultsRow>& rows = pieces[p].Rows;
            for (int c = 0; c < ResultsColumnCount; ++c) {
                TColumn& column = FColumns[static_cast<std::size_t>(c)];
                // Stops at the first misfit, since the whole block is stored again for that column
                // anyway.
                for (std::size_t r = 0; r < rows.size() && !misfit[c]; ++r)
                    misfit[c] = !Store(column, starts[p] + r, rows[r][static_cast<std::size_t>(c)]);
            }
        }
    });
    for (int c = 0; c < ResultsColumnCount; ++c) {
        bool misfit = false;
        for (const auto& m : misfits)
            misfit = misfit || m[static_cast<std::size_t>(c)];
        if (!misfit)
            continue;
        TColumn& column = FColumns[static_cast<std::size_t>(c)];
        // FSize still has its value from before this block, so only the earlier rows are
        // converted. This block's rows come from the pieces again, because those from a misfit
        // onwards were never stored.
        MakeDoubles(column);
        for (std::size_t p = 0; p < pieces.size(); ++p)
            for (std::size_t r = 0; r < pieces[p].Rows.size(); ++r)
                Store(column, starts[p] + r, pieces[p].Rows[r][static_cast<std::size_t>(c)]);
    }
    FSize = size;
}

TPlotFile LoadPlotFile(const std::string& path, unsigned workers, std::size_t blockBytes)
{
    TPlotFile file;
    TResultsBlockReader reader(path, workers, blockBytes);
    bool first = true;
    while (reader.Next()) {
        // The units are taken once the first block has been read and before its rows go in, as
        // SetDecimals does nothing on a table that holds rows.
        if (first)
            file.Table.SetDecimals(reader.Stats().Units);
        first = false;
        file.Table.Append(reader.Pieces(), workers);
    }
    file.Stats = reader.Stats();
    return file;
}
