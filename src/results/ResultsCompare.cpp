/*
 * Pairs the rows of two results tables by their input columns and measures how far the output
 * columns of each pair lie apart. CompareResultsInUnits has TComparePairing turn each row into a
 * key, looks A's keys up among B's, and hands every match to TCompareAccumulator. The accumulator
 * converts both rows to the reporting units, updates running sums, maxima and counts, and judges
 * the differences with WithinTolerance. Its Finish turns the sums into means and moves the result
 * out, so it belongs after the last Pair and is called once. ParseCompareTolerance stands apart
 * from this path and turns text into a column's limit.
 */
#include "results/ResultsCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>

// Splits at the first '=', so a second one ends up in the limit and fails as a number. "Qt=0.5%"
// gives Qt's index with Limit 0.5 and Percent true. Names must match exactly, case included.
std::pair<int, TCompareTolerance> ParseCompareTolerance(std::string_view text)
{
    const std::string arg(text);
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument("\"" + arg + "\": expected COLUMN=LIMIT, for example Qt=0.5% or DBo=0.1");
    const std::string_view name = text.substr(0, eq);
    int column = -1;
    for (int c : ResultsOutputColumns)
        if (ResultsColumns[static_cast<std::size_t>(c)].Name == name)
            column = c;
    // The name is already refused here; the input columns are searched only to give a more helpful
    // message.
    if (column < 0) {
        for (int c : ResultsInputColumns)
            if (ResultsColumns[static_cast<std::size_t>(c)].Name == name)
                throw std::invalid_argument("\"" + arg + "\": " + std::string(name) +
                                            " is an input; points are paired by their inputs, which are never compared");
        throw std::invalid_argument("\"" + arg + "\": unknown column \"" + std::string(name) +
                                    "\" (ma, Qai, Qt, Qs, DBo or WBo)");
    }
    std::string_view limit = text.substr(eq + 1);
    TCompareTolerance tolerance;
    if (limit.ends_with('%')) {
        tolerance.Percent = true;
        limit.remove_suffix(1);
    }
    // from_chars stops at the first character it cannot use, so the end pointer must be checked to
    // refuse "0.5x". It also accepts "inf" and "nan", and a NaN would slip past the test for
    // negative limits, hence isfinite.
    const auto [ptr, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), tolerance.Limit);
    if (limit.empty() || ec != std::errc() || ptr != limit.data() + limit.size() || !std::isfinite(tolerance.Limit) ||
        tolerance.Limit < 0)
        throw std::invalid_argument("\"" + arg + "\": the limit \"" + std::string(text.substr(eq + 1)) +
                                    "\" is not a number of 0 or more");
    return {column, tolerance};
}

// A is the base of a percentage: a = 200 and b = 201 differ by 0.5 %, which a limit of 0.5 %
// admits. A NaN difference fails every comparison here and so counts as outside.
bool WithinTolerance(double a, double b, const TCompareTolerance& tolerance)
{
    const double diff = std::fabs(b - a);
    // The files hold decimals that binary numbers only approach: 20.10 - 20.00 comes out a hair
    // above 0.1. A limit is meant as written, so its edge gets that hair.
    constexpr double Slack = 1e-9;
    // The relative slack vanishes for a limit of 0; the added 1e-12 then still lets rounding noise
    // pass.
    if (!tolerance.Percent)
        return diff <= tolerance.Limit * (1 + Slack) + 1e-12;
    // No percentage of 0 exists, so only an equal b passes, whatever the limit. Without this
    // branch two zeros would give 0/0, a NaN, and count as outside.
    if (a == 0)
        return diff == 0;
    return diff / std::fabs(a) * 100 <= tolerance.Limit * (1 + Slack);
}

namespace {

TCompareInputs InputsOf(const TCompareRow& row)
{
    TCompareInputs inputs{};
    for (std::size_t i = 0; i < ResultsInputColumns.size(); ++i)
        inputs[i] = row[static_cast<std::size_t>(ResultsInputColumns[i])];
    return inputs;
}

// A sum whose last digits do not depend on the order of its terms (Neumaier's compensation), so
// that the streaming and the hash join give one report.
// The terms are summed scaled by 2^-64, exactly, so that differences near the largest double
// still give their finite mean; a term that is itself infinite (a difference that overflowed)
// makes the sum infinite, never NaN.
struct TSum {
    static constexpr double Down = 0x1p-64, Up = 0x1p64;
    // Carry collects the low digits that each addition to Sum rounds away; Mean adds them back.
    double Sum = 0, Carry = 0;
    bool Infinite = false;
    void Add(double x)
    {
        // Adding an infinite term would leave infinity minus infinity, a NaN, in Carry, so it is
        // only flagged.
        if (!std::isfinite(x)) {
            Infinite = true;
            return;
        }
        x *= Down;
        const double t = Sum + x;
        // The lost digits come back only if the larger operand is subtracted from first. With Sum
        // = 1e16 and x = 1, t stays 1e16 and (Sum - t) + x yields the missing 1; the other order
        // would yield 0.
        Carry += std::fabs(Sum) >= std::fabs(x) ? (Sum - t) + x : (x - t) + Sum;
        Sum = t;
    }
    // Needs a count above 0, which Finish checks. Dividing before scaling up matters: two terms of
    // 1.5e308 have a sum beyond a double's range, but their mean is not.
    double Mean(std::int64_t count) const
    {
        if (Infinite)
            return std::numeric_limits<double>::infinity();
        return (Sum + Carry) / static_cast<double>(count) * Up;
    }
};

void ConvertRow(TCompareRow& row, const TResultsUnits& from, const TResultsUnits& to)
{
    // Rows already in the target units keep their exact values, with no rounding from a
    // conversion.
    if (from.Index == to.Index)
        return;
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const auto col = static_cast<std::size_t>(c);
        row[col] = ConvertResultsValue(c, row[col], from.Index[col], to.Index[col]);
    }
}

} // namespace

// Each input's pairing unit: the coarser file's, whose written values round to themselves.
TComparePairing::TComparePairing(const TResultsUnits& unitsA, const TResultsUnits& unitsB) : FUnitsA(unitsA), FUnitsB(unitsB)
{
    for (std::size_t i = 0; i < FInputs.size(); ++i) {
        const int c = ResultsInputColumns[i];
        const int indexA = unitsA.Index[static_cast<std::size_t>(c)], indexB = unitsB.Index[static_cast<std::size_t>(c)];
        if (indexA == indexB) {
            FInputs[i] = {indexA, 0};
            continue;
        }
        // The size of the last written decimal, brought to unit 0 so that both files' steps
        // compare. With two decimals each, 0.01 °F is only about 0.0056 °C, so °C is the coarser
        // unit.
        auto step = [c](const TResultsUnits& units, int index) {
            return ConvertResultsDifference(c, std::pow(10.0, -units.Decimals(c)), index, 0);
        };
        const bool coarserA = step(unitsA, indexA) >= step(unitsB, indexB);
        FInputs[i] = {coarserA ? indexA : indexB, std::pow(10.0, (coarserA ? unitsA : unitsB).Decimals(c))};
    }
}

// Inputs in differing units become whole counts of the coarser file's last decimal, for both files
// alike: 42.00 °F converts to 5.5556 °C and gives 556, as 5.56 °C does. Such keys serve for
// matching only, not as values to report.
TCompareInputs TComparePairing::Key(const TCompareRow& row, bool inB) const
{
    const TResultsUnits& units = inB ? FUnitsB : FUnitsA;
    TCompareInputs key{};
    for (std::size_t i = 0; i < FInputs.size(); ++i) {
        const int c = ResultsInputColumns[i];
        const double value = row[static_cast<std::size_t>(c)];
        if (FInputs[i].Scale == 0) {
            key[i] = value;
            continue;
        }
        const double converted = ConvertResultsValue(c, value, units.Index[static_cast<std::size_t>(c)], FInputs[i].Index);
        key[i] = std::round(converted * FInputs[i].Scale);
    }
    // -0 and 0 are one input.
    for (double& k : key)
        k += 0.0;
    return key;
}

// Works on the bits of the doubles, where -0 and 0 differ, so it relies on Key having merged them.
// Different keys can share a hash; equality still has to be tested on the keys themselves.
std::uint64_t TComparePairing::Hash(const TCompareInputs& key)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (double k : key) {
        std::uint64_t bits;
        std::memcpy(&bits, &k, sizeof bits);
        // The shifted h makes the result depend on the order of the inputs, so two inputs with
        // swapped values normally hash differently.
        h ^= bits + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

struct TCompareAccumulator::TSums {
    std::array<TSum, ResultsColumnCount> Abs{}, Rel{};
    std::array<std::int64_t, ResultsColumnCount> MaxAt{}; // A's row of each MaxAbs
};

TCompareAccumulator::TCompareAccumulator(const TResultsUnits& unitsA, const TResultsUnits& unitsB, const TResultsUnits& reporting,
                                         const TCompareTolerances& tolerances, bool keepPoints)
    : FUnitsA(unitsA), FUnitsB(unitsB), FReporting(reporting), FTolerances(tolerances), FKeepPoints(keepPoints),
      FSums(std::make_unique<TSums>())
{
    // -1 means no difference above 0 yet. It never takes part in a tie, since a tie needs a
    // positive MaxAbs, which sets the row too.
    FSums->MaxAt.fill(-1);
}

// Defined here because unique_ptr can delete TSums only where that type is complete.
TCompareAccumulator::~TCompareAccumulator() = default;

// Takes the rows by value because they are converted in place. Each row may be paired at most
// once, or the counts of unmatched rows in Finish go wrong.
void TCompareAccumulator::Pair(TCompareRow rowA, TCompareRow rowB, std::int64_t indexA)
{
    // Values are converted before they are subtracted, so a difference of temperatures never
    // picks up the scales' offset.
    ConvertRow(rowA, FUnitsA, FReporting);
    ConvertRow(rowB, FUnitsB, FReporting);
    TResultsComparison& result = FResult;
    ++result.Shared;
    TComparedPoint point;
    point.Inputs = InputsOf(rowA);
    const bool failedA = IsFailedPoint(rowA[rcMa], rowA[rcQt], rowA[rcQs]);
    const bool failedB = IsFailedPoint(rowB[rcMa], rowB[rcQt], rowB[rcQs]);
    for (int c : ResultsOutputColumns)
        point.Difference[static_cast<std::size_t>(c)] = rowB[static_cast<std::size_t>(c)] - rowA[static_cast<std::size_t>(c)];
    if (failedA || failedB) {
        // A failed point's zeros are no values: they stay out of the figures. Failing on one
        // side only is a change all the same.
        point.Status = failedA && failedB ? TComparedStatus::FailedBoth
                       : failedA          ? TComparedStatus::FailedA
                                          : TComparedStatus::FailedB;
        if (failedA && failedB)
            ++result.FailedBoth;
        else {
            failedA ? ++result.FailedA : ++result.FailedB;
            ++result.PointsOutside;
        }
        // Leaves before Compared and the sums are touched, so that the means are divided by rated
        // pairs only.
        Keep(point, indexA);
        return;
    }
    ++result.Compared;
    bool outside = false;
    for (int c : ResultsOutputColumns) {
        const auto col = static_cast<std::size_t>(c);
        TColumnDifference& d = result.Columns[col];
        const double abs = std::fabs(point.Difference[col]);
        FSums->Abs[col].Add(abs);
        // The earliest point of A among equal largest differences, in whatever order they come.
        if (abs > d.MaxAbs || (abs == d.MaxAbs && abs > 0 && indexA < FSums->MaxAt[col])) {
            d.MaxAbs = abs;
            d.MaxAbsAt = point.Inputs;
            FSums->MaxAt[col] = indexA;
        }
        // A zero in A has no relative difference, so RelPoints counts the divisor for MeanRel
        // separately. A = 200 and B = 190 add 0.05.
        if (rowA[col] != 0) {
            const double rel = abs / std::fabs(rowA[col]);
            FSums->Rel[col].Add(rel);
            ++d.RelPoints;
            d.MaxRel = std::max(d.MaxRel, rel);
        }
        const TCompareTolerance exact{};
        // The loop goes on after a miss so that each column gets its own Outside count, while the
        // point itself is counted once below.
        if (!WithinTolerance(rowA[col], rowB[col], FTolerances[col] ? *FTolerances[col] : exact)) {
            ++d.Outside;
            outside = true;
        }
    }
    if (outside) {
        point.Status = TComparedStatus::Outside;
        ++result.PointsOutside;
    }
    Keep(point, indexA);
}

void TCompareAccumulator::Keep(const TComparedPoint& point, std::int64_t indexA)
{
    if (!FKeepPoints)
        return;
    // FOrder runs parallel to the kept points. Rows 0, 1, 5 keep FSorted true; a following 3
    // clears it for good.
    FSorted = FSorted && (FOrder.empty() || FOrder.back() < indexA);
    FResult.Points.push_back(point);
    FOrder.push_back(indexA);
}

TResultsComparison TCompareAccumulator::Finish(std::int64_t rowsA, std::int64_t rowsB)
{
    TResultsComparison result = std::move(FResult);
    result.RowsA = rowsA;
    result.RowsB = rowsB;
    // With 10 rows in A and 8 shared, 2 are found only in A.
    result.OnlyA = rowsA - result.Shared;
    result.OnlyB = rowsB - result.Shared;
    for (int c : ResultsOutputColumns) {
        const auto col = static_cast<std::size_t>(c);
        TColumnDifference& d = result.Columns[col];
        if (result.Compared > 0)
            d.MeanAbs = FSums->Abs[col].Mean(result.Compared);
        if (d.RelPoints > 0)
            d.MeanRel = FSums->Rel[col].Mean(d.RelPoints);
    }
    if (!FSorted) {
        // Paired in B's order: the points go back to A's.
        std::vector<std::size_t> order(FOrder.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Sorts positions instead of points, because FOrder must stay aligned with the points
        // until they are copied in the new order.
        std::sort(order.begin(), order.end(), [this](std::size_t x, std::size_t y) { return FOrder[x] < FOrder[y]; });
        std::vector<TComparedPoint> points;
        points.reserve(order.size());
        for (std::size_t i : order)
            points.push_back(result.Points[i]);
        result.Points = std::move(points);
    }
    return result;
}

TResultsComparison CompareResults(const std::vector<TCompareRow>& a, const std::vector<TCompareRow>& b,
                                  const TCompareTolerances& tolerances)
{
    // Identical units throughout mean that keys are the values as read and nothing is converted.
    return CompareResultsInUnits(a, TResultsUnits(), b, TResultsUnits(), TResultsUnits(), tolerances);
}

TResultsComparison CompareResultsInUnits(std::vector<TCompareRow> a, const TResultsUnits& unitsA,
                                         std::vector<TCompareRow> b, const TResultsUnits& unitsB,
                                         const TResultsUnits& reporting, const TCompareTolerances& tolerances)
{
    const TComparePairing pairing(unitsA, unitsB);
    // B's lines by their inputs; the same text always reads as the same double, so exact keys
    // pair the lines whose inputs are written alike.
    std::map<TCompareInputs, std::size_t> inB;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (const auto [at, added] = inB.emplace(pairing.Key(b[i], true), i); !added)
            throw EDuplicatePoint(true, at->second, i);
    // Serves only to detect duplicates in A; the pairing below looks up B's map. Duplicates are
    // judged by key, and B's are reported before A's.
    std::map<TCompareInputs, std::size_t> inA;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const auto [at, added] = inA.emplace(pairing.Key(a[i], false), i); !added)
            throw EDuplicatePoint(false, at->second, i);
    TCompareAccumulator accumulator(unitsA, unitsB, reporting, tolerances, true);
    // Walking A in ascending order keeps the accumulator sorted, so Finish has nothing to reorder.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const auto found = inB.find(pairing.Key(a[i], false)); found != inB.end())
            accumulator.Pair(a[i], b[found->second], static_cast<std::int64_t>(i));
    return accumulator.Finish(static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()));
}
