// Results files to and from numpy arrays: the block reader that koru-sweep's reports use, and the
// sink that a run writes its file through, so that a frame written out is koru-sweep's bytes.
#include "Module.h"

#include "results/ResultsCompare.h"
#include "results/ResultsReader.h"
#include "results/ResultsSummary.h"
#include "study/ResultsFile.h"

#include "Options.h"
#include "Summary.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace py = pybind11;

namespace {

// Ten columns one after the other, grown as rows come; numpy takes the memory over, uncopied.
class TColumnBuffer {
public:
    // Release leaves a null pointer behind, which free ignores. The memory comes from malloc
    // throughout, so that realloc and free may be used on it.
    ~TColumnBuffer() { std::free(FData); }
    void Reserve(std::int64_t capacity)
    {
        // Room only grows here; a smaller request changes nothing.
        if (capacity <= FCapacity)
            return;
        auto* data = static_cast<double*>(std::malloc(static_cast<std::size_t>(capacity) * ResultsColumnCount * sizeof(double)));
        if (!data)
            throw std::bad_alloc();
        // The distance between columns is the capacity, so a larger buffer needs each column
        // copied to a new place. The old block is freed only after that, and a failed allocation
        // leaves the rows as they were.
        for (int c = 0; c < ResultsColumnCount; ++c)
            std::copy_n(FData + c * FCapacity, FRows, data + c * capacity);
        std::free(FData);
        FData = data;
        FCapacity = capacity;
    }
    void Append(const TResultsRow& row)
    {
        // Growth by a quarter keeps the number of copies low, and the fixed part gets an empty
        // buffer started: 4096 rows, then 4096 + 1024 + 4096 = 9216.
        if (FRows == FCapacity)
            Reserve(FCapacity + FCapacity / 4 + 4096);
        for (int c = 0; c < ResultsColumnCount; ++c)
            FData[c * FCapacity + FRows] = row[static_cast<std::size_t>(c)];
        ++FRows;
    }
    std::int64_t Rows() const { return FRows; }
    // The rows as an (n, 10) array in Fortran order, owning the memory from now on. The columns
    // move down to close the room left over, so that pandas takes the array as its block uncopied.
    py::array Release()
    {
        if (FRows < FCapacity && FData) {
            // With room for 10 rows and 4 in use, column 1 moves from index 10 to 4 and column 2
            // from 20 to 8. Going upwards, a column never lands on one still to be moved. Source
            // and target can overlap when little room is left over, hence memmove.
            for (int c = 1; c < ResultsColumnCount; ++c)
                std::memmove(FData + c * FRows, FData + c * FCapacity, static_cast<std::size_t>(FRows) * sizeof(double));
            // The size is kept above zero because realloc to zero bytes has no dependable result.
            // If shrinking fails, the old block is still valid and is used as it is.
            if (auto* shrunk = static_cast<double*>(
                    std::realloc(FData, std::max<std::size_t>(1, static_cast<std::size_t>(FRows) * ResultsColumnCount * sizeof(double)))))
                FData = shrunk;
            FCapacity = FRows;
        }
        double* data = FData;
        // From here the capsule frees the memory, once the last array that refers to it is gone;
        // the destructor must no longer see the pointer.
        FData = nullptr;
        py::capsule owner(data, [](void* p) { std::free(p); });
        // The strides are one double down a column and a whole column from one column to the next.
        return py::array_t<double, py::array::f_style>(
            {static_cast<py::ssize_t>(FRows), static_cast<py::ssize_t>(ResultsColumnCount)},
            {static_cast<py::ssize_t>(sizeof(double)), static_cast<py::ssize_t>(FCapacity * sizeof(double))}, data, owner);
    }

private:
    double* FData = nullptr;
    std::int64_t FCapacity = 0;
    std::int64_t FRows = 0;
};

unsigned Workers(std::optional<int> jobs)
{
    // A request is brought into 1 to 64, so 0 becomes 1 and 100 becomes 64; without one the
    // reader's own default holds.
    return jobs ? static_cast<unsigned>(std::clamp(*jobs, 1, 64)) : DefaultReadWorkers();
}

// Where a line that is not results lies, in the words of koru-sweep's reports.
void RefuseSkipped(const std::string& path, const TResultsReadStats& stats)
{
    // Does nothing when no line was skipped. pybind11 turns invalid_argument into Python's
    // ValueError.
    if (stats.Skipped > 0)
        throw std::invalid_argument(std::to_string(stats.Skipped) + " lines of " + path +
                                    " are not results lines (the first is line " + std::to_string(stats.FirstSkippedLine) +
                                    ": \"" + stats.FirstSkippedText + "\")");
}

py::list UnitLabels(const TResultsUnits& units)
{
    // Makes Python objects, so the caller must hold the interpreter lock; the callers here do so
    // after their released blocks have ended.
    py::list labels;
    for (int c = 0; c < ResultsColumnCount; ++c)
        labels.append(units.Label(c));
    return labels;
}

} // namespace

py::dict ReadResults(const std::string& path, std::optional<int> jobs)
{
    TColumnBuffer buffer;
    TResultsReadStats stats;
    {
        // Other Python threads can run while the file is parsed. Nothing in this block may touch a
        // Python object, which is why the rows gather in plain memory first.
        py::gil_scoped_release released;
        TResultsBlockReadAhead reader(path, Workers(jobs));
        std::error_code ec;
        // The form with an error code does not throw: if the size is unknown, the estimate below
        // is skipped and Append grows the buffer step by step.
        const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
        bool sized = false;
        while (reader.Next()) {
            for (const auto& piece : reader.Pieces()) {
                // From the first block's bytes a row, room for the whole file at once, a little over.
                if (!sized && !ec && reader.Stats().Rows > 0) {
                    // For a file of 1,000,000 bytes whose first 50,000 gave 1,000 rows, a row
                    // takes 50 bytes: 20,000 rows, plus 2 percent and 1024, is room for 21,424.
                    // This is done once, and a low estimate costs only a later growth in Append.
                    const double perRow = static_cast<double>(reader.BytesParsed()) / static_cast<double>(reader.Stats().Rows);
                    buffer.Reserve(static_cast<std::int64_t>(static_cast<double>(size) / perRow * 1.02) + 1024);
                    sized = true;
                }
                for (const TResultsRow& row : piece.Rows)
                    buffer.Append(row);
            }
        }
        // Copied out because the reader ends with this block.
        stats = reader.Stats();
    }
    // Comes before the array is made, so a file with foreign lines gives an error and not a
    // partial result.
    RefuseSkipped(path, stats);
    py::dict out;
    out["values"] = buffer.Release();
    out["header"] = stats.HeaderSeen ? stats.Units.Header() : std::string(); // a shard's file has none
    out["labels"] = UnitLabels(stats.Units);
    out["failed"] = stats.Failed;
    return out;
}

void WriteResults(py::array_t<double, py::array::forcecast> values, const std::string& header, const std::string& path)
{
    // This shape check is also what makes the unchecked indexing below valid. The forcecast flag
    // has already had numpy convert other element types to double.
    if (values.ndim() != 2 || values.shape(1) != ResultsColumnCount)
        throw std::invalid_argument("write_results takes the ten columns ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    // No header: a shard's file, in the engine's units.
    const std::optional<TResultsUnits> units = header.empty() ? TResultsUnits() : ParseResultsHeader(header);
    if (!units)
        throw std::invalid_argument("\"" + header + "\" is not a results header");
    // Taken while the lock is held. After the release only this view of the raw memory is used,
    // and the values argument keeps that memory alive.
    const auto rows = values.unchecked<2>();
    // A pass of its own over all rows, before the file is opened, so that a NaN in the last row is
    // found while nothing has been written.
    for (py::ssize_t i = 0; i < rows.shape(0); ++i)
        for (int c = 0; c < ResultsColumnCount; ++c)
            if (!std::isfinite(rows(i, c)))
                throw std::invalid_argument("row " + std::to_string(i) + ", column " +
                                            std::string(ResultsColumns[static_cast<std::size_t>(c)].Name) +
                                            ": not a number a results file can hold; nothing written");
    py::gil_scoped_release released;
    // The one writer replacing the file whole, unlike a run's file that is streamed: a frame is
    // in memory, and a write that fails leaves the file that was there before.
    TSafeWriter writer(path);
    // Kept apart from the writing below so that the message says the file could not be created,
    // and so that the writer's Refused result is passed on.
    try {
        writer.Open();
    } catch (const EWriteError& e) {
        throw EInOutError("Cannot create file \"" + path + "\": " + e.what(), e.Refused());
    }
    try {
        // Header and lines are chosen by the same flag and so agree: with Named set, the text and
        // the decimals both come from the units, otherwise both are the standard ones. An empty
        // header writes no header line.
        if (!header.empty())
            writer.Write(units->Named ? units->Header() : std::string(ResultsHeader));
        char line[MaxResultsLine];
        for (py::ssize_t i = 0; i < rows.shape(0); ++i) {
            std::array<double, ResultsColumnCount> v;
            for (int c = 0; c < ResultsColumnCount; ++c)
                v[static_cast<std::size_t>(c)] = rows(i, c);
            const std::size_t n = units->Named ? FormatResultsLine(v, units->AllDecimals(), line) : FormatResultsLine(v, line);
            writer.Write(std::string_view(line, n));
        }
        // Inside the try, since committing can fail as well and must then be abandoned like a
        // failed write.
        writer.Commit();
    } catch (const EWriteError& e) {
        writer.Abandon();
        throw EInOutError("Cannot write file \"" + path + "\": " + e.what());
    }
}

py::dict Summary(const std::string& path, std::optional<int> jobs)
{
    TResultsReadStats stats;
    TResultsSummary summary;
    {
        py::gil_scoped_release released;
        summary = SummariseResultsFile(path, Workers(jobs), stats);
    }
    // The order of the checks decides the message. A file with 5 foreign lines and no row is told
    // that it holds no results; one with 100 rows and 5 foreign lines is told where the first of
    // those is. It also keeps 0 failed of 0 rows from passing as "all failed" below.
    if (stats.Rows == 0)
        throw std::invalid_argument(path + " holds no results lines (ten numbers a line)");
    RefuseSkipped(path, stats);
    if (stats.Failed == stats.Rows)
        throw std::invalid_argument("no point of " + path + " was rated: all " + std::to_string(stats.Rows) +
                                    " are failed points (the engine's zeros for ma, Qt and Qs), so there is nothing to summarise");
    py::dict out;
    py::list mins, means, maxs;
    // The three lists run in the order of the file's columns, as the labels do.
    for (const TColumnStats& s : summary.Columns) {
        mins.append(s.Min);
        means.append(s.Mean);
        maxs.append(s.Max);
    }
    out["min"] = mins;
    out["mean"] = means;
    out["max"] = maxs;
    py::list varied;
    // The summary gives column numbers; Python gets the names.
    for (int input : summary.VariedInputs)
        varied.append(std::string(ResultsColumns[static_cast<std::size_t>(input)].Name));
    out["varied"] = varied;
    out["pearson"] = summary.Pearson;
    out["spearman"] = summary.Spearman;
    out["rows"] = summary.Rows;
    out["failed"] = stats.Failed;
    out["labels"] = UnitLabels(stats.Units);
    out["decimals"] = stats.Units.AllDecimals();
    return out;
}

py::dict RunComparison(const std::vector<std::string>& words)
{
    // The words go through koru-sweep's own argument parser, so options mean the same here as on
    // its command line. The first entry stands in the program name's place.
    std::vector<std::string> args{"koru-sweep", "--compare"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not be changed or added to from
    // here on.
    for (std::string& a : args)
        argv.push_back(a.data());
    // The closing null is expected of an argv but not counted: the count passed on is the size of
    // args.
    argv.push_back(nullptr);
    const TOptions options = ParseArguments(static_cast<int>(args.size()), argv.data());
    // Names for the two paths inside options, not copies. Reading them relies on the parser having
    // filled Compare from the "--compare" put in above.
    const auto& [fileA, fileB] = *options.Compare;
    TComparedFiles files;
    {
        py::gil_scoped_release released;
        files = CompareResultsFiles(fileA, fileB, options.Units, options.Tolerances, true, ReadWorkers(options));
    }
    // A regression check passes only on what both files say.
    for (const bool inB : {false, true}) {
        // Only the three fields that RefuseSkipped reads are filled in. File A comes first, so
        // when both files have foreign lines the error names A.
        TResultsReadStats skipped;
        skipped.Skipped = inB ? files.SkippedB : files.SkippedA;
        skipped.FirstSkippedLine = inB ? files.FirstSkippedLineB : files.FirstSkippedLineA;
        skipped.FirstSkippedText = inB ? files.FirstSkippedTextB : files.FirstSkippedTextA;
        RefuseSkipped(inB ? fileB : fileA, skipped);
    }
    const TResultsComparison& c = files.Comparison;
    // Row i of the inputs, the differences and the status all belong to the same point.
    const auto n = static_cast<py::ssize_t>(c.Points.size());
    py::array_t<double, py::array::f_style> inputs({n, static_cast<py::ssize_t>(ResultsInputColumns.size())});
    py::array_t<double, py::array::f_style> differences({n, static_cast<py::ssize_t>(ResultsOutputColumns.size())});
    py::array_t<std::int8_t> status(n);
    auto in = inputs.mutable_unchecked<2>();
    auto diff = differences.mutable_unchecked<2>();
    auto st = status.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        const TComparedPoint& p = c.Points[static_cast<std::size_t>(i)];
        // Inputs is indexed by position among the input columns, whereas Difference below is
        // indexed by the column's number in the results line.
        for (std::size_t k = 0; k < ResultsInputColumns.size(); ++k)
            in(i, static_cast<py::ssize_t>(k)) = p.Inputs[k];
        // With any other status there is no difference to report. NaN marks that, where a zero
        // would look like full agreement.
        const bool rated = p.Status == TComparedStatus::Within || p.Status == TComparedStatus::Outside;
        for (std::size_t k = 0; k < ResultsOutputColumns.size(); ++k)
            diff(i, static_cast<py::ssize_t>(k)) =
                rated ? p.Difference[static_cast<std::size_t>(ResultsOutputColumns[k])] : std::nan("");
        // Python sees the enumerator's number, so reordering TComparedStatus changes what its
        // callers read.
        st(i) = static_cast<std::int8_t>(p.Status);
    }
    py::dict columns;
    for (int k : ResultsOutputColumns) {
        // The figures are looked up by column number but handed out under the column's name.
        const TColumnDifference& d = c.Columns[static_cast<std::size_t>(k)];
        py::dict figures;
        figures["max_abs"] = d.MaxAbs;
        figures["mean_abs"] = d.MeanAbs;
        figures["max_rel"] = d.MaxRel;
        figures["mean_rel"] = d.MeanRel;
        figures["outside"] = d.Outside;
        columns[py::str(std::string(ResultsColumns[static_cast<std::size_t>(k)].Name))] = figures;
    }
    py::dict out;
    out["inputs"] = inputs;
    out["differences"] = differences;
    out["status"] = status;
    out["columns"] = columns;
    out["labels"] = UnitLabels(files.Reporting);
    // Only the first pair spells out its type; the bare braces after it take theirs from it.
    for (const auto& [key, value] : {std::pair<const char*, std::int64_t>{"rows_a", c.RowsA}, {"rows_b", c.RowsB},
                                     {"shared", c.Shared}, {"only_a", c.OnlyA}, {"only_b", c.OnlyB}, {"compared", c.Compared},
                                     {"failed_a", c.FailedA}, {"failed_b", c.FailedB}, {"failed_both", c.FailedBoth},
                                     {"points_outside", c.PointsOutside}})
        out[key] = value;
    return out;
}
