#pragma once
// Two results files compared point by point, as a regression check of an engine: lines are paired
// by their inputs, and each result column's differences (B - A) are measured against tolerances.
#include "results/ResultsFormat.h"
#include "results/ResultsSummary.h"
#include "results/ResultsUnits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TCompareRow = std::array<double, ResultsColumnCount>;
using TCompareInputs = std::array<double, ResultsInputColumns.size()>;

// How far a result column may move: in the column's unit, or as a percentage of A's value.
struct TCompareTolerance {
    double Limit = 0;
    bool Percent = false;
};

// "COLUMN=LIMIT" or "COLUMN=LIMIT%": the column's index and its tolerance. Throws
// std::invalid_argument with the reason for anything else (an input column, a negative limit).
std::pair<int, TCompareTolerance> ParseCompareTolerance(std::string_view text);

struct TColumnDifference {
    double MaxAbs = 0, MeanAbs = 0;
    // Relative to |A|, as a fraction; over the points where A is not 0.
    double MaxRel = 0, MeanRel = 0;
    std::int64_t RelPoints = 0;
    TCompareInputs MaxAbsAt{};      // the inputs of the point of MaxAbs
    std::int64_t Outside = 0;       // points beyond this column's tolerance
};

enum class TComparedStatus { Within, Outside, FailedA, FailedB, FailedBoth };

struct TComparedPoint {
    TCompareInputs Inputs{};
    std::array<double, ResultsColumnCount> Difference{}; // B - A; meaningful for rated points only
    TComparedStatus Status = TComparedStatus::Within;
};

struct TResultsComparison {
    std::int64_t RowsA = 0, RowsB = 0;
    std::int64_t Shared = 0;          // points found in both
    std::int64_t OnlyA = 0, OnlyB = 0; // points of one file that the other lacks
    std::int64_t Compared = 0;        // shared points rated in both: the ones the figures cover
    std::int64_t FailedA = 0, FailedB = 0, FailedBoth = 0; // shared points the engine failed on
    std::int64_t PointsOutside = 0;   // rated points beyond any tolerance, plus points failed on one side only
    std::array<TColumnDifference, ResultsColumnCount> Columns{}; // for ResultsOutputColumns
    std::vector<TComparedPoint> Points; // the shared points, in A's order
};

using TCompareTolerances = std::array<std::optional<TCompareTolerance>, ResultsColumnCount>;

// A file that holds one point (the same inputs) twice: which one could be compared is anybody's
// guess. Rows count the file's results lines from 0.
class EDuplicatePoint : public std::invalid_argument {
public:
    EDuplicatePoint(bool inB, std::size_t first, std::size_t second)
        : std::invalid_argument("a point appears twice in one file"), InB(inB), First(first), Second(second)
    {
    }
    bool InB;
    std::size_t First, Second;
};

// Tolerances by column; a result column without one must match exactly. Throws EDuplicatePoint
// for a point that either file holds twice.
TResultsComparison CompareResults(const std::vector<TCompareRow>& a, const std::vector<TCompareRow>& b,
                                  const TCompareTolerances& tolerances);

// Two files, each in its own units, compared in the reporting units: the inputs, the differences
// and the absolute tolerances are in those. An input in the same unit in both files pairs exactly
// as written. One in different units pairs in the coarser of the two, the other file's value
// converted and rounded to its decimals: a converted value meets the other file's only to within
// their last digits (25.00 °C is 77.00 °F; 42.00 °F is 5.56 °C, yet 5.56 °C is 42.01 °F).
TResultsComparison CompareResultsInUnits(std::vector<TCompareRow> a, const TResultsUnits& unitsA,
                                         std::vector<TCompareRow> b, const TResultsUnits& unitsB,
                                         const TResultsUnits& reporting, const TCompareTolerances& tolerances);

// How the lines of two files pair: by their inputs, each in the coarser file's unit when the two
// differ (see CompareResultsInUnits), as written when they agree.
class TComparePairing {
public:
    TComparePairing(const TResultsUnits& unitsA, const TResultsUnits& unitsB);
    // The pairing key of a row of A, or of B, in its file's units.
    TCompareInputs Key(const TCompareRow& row, bool inB) const;
    static std::uint64_t Hash(const TCompareInputs& key);

private:
    struct TInput {
        int Index = 0;
        double Scale = 0; // 10^decimals; 0 to take the values as written
    };
    TResultsUnits FUnitsA, FUnitsB;
    std::array<TInput, ResultsInputColumns.size()> FInputs{};
};

// Gathers the figures of paired points, in any order: a point's place is its row in A, so that
// the largest difference of several equal ones, and the kept points, follow A's order however the
// rows were paired. Rows come in their files' units.
class TCompareAccumulator {
public:
    TCompareAccumulator(const TResultsUnits& unitsA, const TResultsUnits& unitsB, const TResultsUnits& reporting,
                        const TCompareTolerances& tolerances, bool keepPoints);
    ~TCompareAccumulator();
    void Pair(TCompareRow rowA, TCompareRow rowB, std::int64_t indexA);
    TResultsComparison Finish(std::int64_t rowsA, std::int64_t rowsB);

private:
    struct TSums;
    void Keep(const TComparedPoint& point, std::int64_t indexA);
    TResultsUnits FUnitsA, FUnitsB, FReporting;
    TCompareTolerances FTolerances;
    bool FKeepPoints;
    std::unique_ptr<TSums> FSums;
    TResultsComparison FResult;
    std::vector<std::int64_t> FOrder;
    bool FSorted = true;
};

// Whether a difference is within a tolerance, the edge included.
bool WithinTolerance(double a, double b, const TCompareTolerance& tolerance);

struct TResultsReadStats;

struct TComparedFiles {
    TResultsComparison Comparison;
    TResultsUnits UnitsA, UnitsB, Reporting;
    std::int64_t SkippedA = 0, SkippedB = 0; // lines that are not results lines
    std::int64_t FirstSkippedLineA = 0, FirstSkippedLineB = 0;
    std::string FirstSkippedTextA, FirstSkippedTextB;
    bool Streamed = false; // paired in one pass over both files, which share their order
    bool HeaderA = false, HeaderB = false; // whether each file has a header line
};

enum class TCompareMethod {
    Auto,    // one streaming pass while the files share their order, else a hash join
    HashJoin // always the hash join (to check one against the other)
};

// Two results files compared as CompareResultsInUnits compares their rows, without holding them:
// read side by side in one pass while their points come in the same order (a grid or a design
// against a rerun of itself), in memory of 8 bytes a point, which find a point given twice; else
// the smaller file is held and looked up by its points' inputs as the other streams by. Reporting
// units: those given, else A's. A file without a header is in `headerless`, or in the engine's
// units when that is not given. The points are kept for a CSV only when asked for. Raises
// EResultsReadError as the reader does and EDuplicatePoint for a point given twice.
TComparedFiles CompareResultsFiles(const std::string& a, const std::string& b, const std::optional<TResultsUnits>& reporting,
                                   const TCompareTolerances& tolerances, bool keepPoints, unsigned workers,
                                   TCompareMethod method = TCompareMethod::Auto,
                                   const std::optional<TResultsUnits>& headerless = std::nullopt);

