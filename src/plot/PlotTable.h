#pragma once
// The rows of a results file as the chart window holds them: column by column, each value as a
// whole number scaled by its column's decimals, so that a file of millions of lines takes half
// of what its rows as doubles would. A value that the scaled number cannot give back exactly
// turns its column into doubles.
#include "results/ResultsReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPlotTable {
public:
    TPlotTable() = default;
    // `units` give each column's decimals: the file's, for a file written in them.
    explicit TPlotTable(const std::vector<TResultsRow>& rows, const TResultsUnits& units = {});

    std::size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    double At(std::size_t row, int column) const
    {
        const TColumn& c = FColumns[static_cast<std::size_t>(column)];
        const std::size_t chunk = row >> ChunkBits, at = row & ChunkMask;
        // n / 10^d is the double that the text of n with d decimals reads as.
        return c.Exact ? static_cast<double>(c.Ints[chunk][at]) / c.Scale : c.Doubles[chunk][at];
    }
    // -1, 0 or 1 as row a's value in the column is less than, equal to or greater than row b's;
    // without the division that At makes.
    int Order(std::size_t a, std::size_t b, int column) const
    {
        const TColumn& c = FColumns[static_cast<std::size_t>(column)];
        if (c.Exact) {
            const std::int32_t x = c.Ints[a >> ChunkBits][a & ChunkMask], y = c.Ints[b >> ChunkBits][b & ChunkMask];
            return (x > y) - (x < y);
        }
        const double x = c.Doubles[a >> ChunkBits][a & ChunkMask], y = c.Doubles[b >> ChunkBits][b & ChunkMask];
        return (x > y) - (x < y);
    }
    TResultsRow Row(std::size_t row) const;
    bool IsFailed(std::size_t row) const { return IsFailedPoint(At(row, rcMa), At(row, rcQt), At(row, rcQs)); }
    // Whether a column is held as scaled whole numbers.
    bool IsExact(int column) const { return FColumns[static_cast<std::size_t>(column)].Exact; }

    void SetDecimals(const TResultsUnits& units);
    // Appends the rows of a block read in pieces, each piece stored by a worker of its own.
    void Append(const std::vector<TResultsBlockReader::TPiece>& pieces, unsigned workers);
    void Append(const std::vector<TResultsRow>& rows);
    std::vector<TResultsRow> Rows() const;

private:
    static constexpr unsigned ChunkBits = 16;
    static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits, ChunkMask = ChunkSize - 1;
    struct TColumn {
        double Scale = 1;
        bool Exact = true;
        // Chunks of ChunkSize, left uninitialised until stored: zeroing them first costs as much
        // as storing.
        std::vector<std::unique_ptr<std::int32_t[]>> Ints;
        std::vector<std::unique_ptr<double[]>> Doubles;
    };
    void Grow(std::size_t size);
    // False when the value does not fit the column's scaled whole numbers.
    bool Store(TColumn& column, std::size_t row, double value);
    void MakeDoubles(TColumn& column);

    std::array<TColumn, ResultsColumnCount> FColumns{};
    std::size_t FSize = 0;
};

struct TPlotFile {
    TPlotTable Table;
    TResultsReadStats Stats;
};

// Reads a results file with the shared block reader on `workers` workers. Raises
// EResultsReadError as ReadResultsFile does.
TPlotFile LoadPlotFile(const std::string& path, unsigned workers = DefaultReadWorkers(),
                       std::size_t blockBytes = TResultsBlockReader::DefaultBlockBytes);

// Rows as read, seen as a table, for the calculations that take either.
struct TPlotRowsView {
    const std::vector<TResultsRow>& Rows;
    std::size_t Size() const { return Rows.size(); }
    double At(std::size_t row, int column) const { return Rows[row][static_cast<std::size_t>(column)]; }
    bool IsFailed(std::size_t row) const { return IsFailedPoint(Rows[row]); }
    int Order(std::size_t a, std::size_t b, int column) const
    {
        const double x = At(a, column), y = At(b, column);
        return (x > y) - (x < y);
    }
};
