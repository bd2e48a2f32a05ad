#include "results/ResultsCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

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
    const auto [ptr, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), tolerance.Limit);
    if (limit.empty() || ec != std::errc() || ptr != limit.data() + limit.size() || !std::isfinite(tolerance.Limit) ||
        tolerance.Limit < 0)
        throw std::invalid_argument("\"" + arg + "\": the limit \"" + std::string(text.substr(eq + 1)) +
                                    "\" is not a number of 0 or more");
    return {column, tolerance};
}

bool WithinTolerance(double a, double b, const TCompareTolerance& tolerance)
{
    const double diff = std::fabs(b - a);
    // The files hold decimals that binary numbers only approach: 20.10 - 20.00 comes out a hair
    // above 0.1. A limit is meant as written, so its edge gets that hair.
    constexpr double Slack = 1e-9;
    if (!tolerance.Percent)
        return diff <= tolerance.Limit * (1 + Slack) + 1e-12;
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

// Lines are paired on keyA(i) and keyB(j): their inputs, in one set of units.
template <class TKeyA, class TKeyB>
TResultsComparison CompareKeyed(const std::vector<TCompareRow>& a, const std::vector<TCompareRow>& b, TKeyA keyA,
                                TKeyB keyB, const TCompareTolerances& tolerances)
{
    TResultsComparison result;
    result.RowsA = static_cast<std::int64_t>(a.size());
    result.RowsB = static_cast<std::int64_t>(b.size());

    // B's lines by their inputs; the same text always reads as the same double, so exact keys
    // pair the lines whose inputs are written alike.
    std::map<TCompareInputs, std::size_t> inB;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (const auto [at, added] = inB.emplace(keyB(i), i); !added)
            throw EDuplicatePoint(true, at->second, i);
    std::map<TCompareInputs, std::size_t> inA;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (const auto [at, added] = inA.emplace(keyA(i), i); !added)
            throw EDuplicatePoint(false, at->second, i);

    std::array<double, ResultsColumnCount> sumAbs{}, sumRel{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TCompareRow& rowA = a[i];
        const TCompareInputs key = keyA(i);
        const auto found = inB.find(key);
        if (found == inB.end()) {
            ++result.OnlyA;
            continue;
        }
        const TCompareRow& rowB = b[found->second];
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
            result.Points.push_back(point);
            continue;
        }
        ++result.Compared;
        bool outside = false;
        for (int c : ResultsOutputColumns) {
            const auto col = static_cast<std::size_t>(c);
            TColumnDifference& d = result.Columns[col];
            const double abs = std::fabs(point.Difference[col]);
            sumAbs[col] += abs;
            if (abs > d.MaxAbs) {
                d.MaxAbs = abs;
                d.MaxAbsAt = point.Inputs;
            }
            if (rowA[col] != 0) {
                const double rel = abs / std::fabs(rowA[col]);
                sumRel[col] += rel;
                ++d.RelPoints;
                d.MaxRel = std::max(d.MaxRel, rel);
            }
            const TCompareTolerance exact{};
            if (!WithinTolerance(rowA[col], rowB[col], tolerances[col] ? *tolerances[col] : exact)) {
                ++d.Outside;
                outside = true;
            }
        }
        if (outside) {
            point.Status = TComparedStatus::Outside;
            ++result.PointsOutside;
        }
        result.Points.push_back(point);
    }
    result.OnlyB = result.RowsB - result.Shared;
    for (int c : ResultsOutputColumns) {
        const auto col = static_cast<std::size_t>(c);
        TColumnDifference& d = result.Columns[col];
        if (result.Compared > 0)
            d.MeanAbs = sumAbs[col] / static_cast<double>(result.Compared);
        if (d.RelPoints > 0)
            d.MeanRel = sumRel[col] / static_cast<double>(d.RelPoints);
    }
    return result;
}

} // namespace

TResultsComparison CompareResults(const std::vector<TCompareRow>& a, const std::vector<TCompareRow>& b,
                                  const TCompareTolerances& tolerances)
{
    return CompareKeyed(
        a, b, [&](std::size_t i) { return InputsOf(a[i]); }, [&](std::size_t i) { return InputsOf(b[i]); }, tolerances);
}

TResultsComparison CompareResultsInUnits(std::vector<TCompareRow> a, const TResultsUnits& unitsA,
                                         std::vector<TCompareRow> b, const TResultsUnits& unitsB,
                                         const TResultsUnits& reporting, const TCompareTolerances& tolerances)
{
    // Each input's pairing unit: the coarser file's, whose written values round to themselves.
    struct TPairing {
        int Index = 0;
        double Scale = 0; // 10^decimals; 0 to take the values as written
    };
    std::array<TPairing, ResultsInputColumns.size()> pairing{};
    for (std::size_t i = 0; i < pairing.size(); ++i) {
        const int c = ResultsInputColumns[i];
        const int indexA = unitsA.Index[static_cast<std::size_t>(c)], indexB = unitsB.Index[static_cast<std::size_t>(c)];
        if (indexA == indexB) {
            pairing[i] = {indexA, 0};
            continue;
        }
        auto step = [c](const TResultsUnits& units, int index) {
            return ConvertResultsDifference(c, std::pow(10.0, -units.Decimals(c)), index, 0);
        };
        const bool coarserA = step(unitsA, indexA) >= step(unitsB, indexB);
        pairing[i] = {coarserA ? indexA : indexB, std::pow(10.0, (coarserA ? unitsA : unitsB).Decimals(c))};
    }
    auto keysOf = [&pairing](const std::vector<TCompareRow>& rows, const TResultsUnits& units) {
        std::vector<TCompareInputs> keys(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t i = 0; i < pairing.size(); ++i) {
                const int c = ResultsInputColumns[i];
                const double value = rows[r][static_cast<std::size_t>(c)];
                if (pairing[i].Scale == 0) {
                    keys[r][i] = value;
                    continue;
                }
                const double converted = ConvertResultsValue(c, value, units.Index[static_cast<std::size_t>(c)], pairing[i].Index);
                keys[r][i] = std::round(converted * pairing[i].Scale);
            }
        return keys;
    };
    const std::vector<TCompareInputs> keysA = keysOf(a, unitsA), keysB = keysOf(b, unitsB);
    // Values are converted before they are subtracted, so a difference of temperatures never
    // picks up the scales' offset.
    ConvertResultsRows(a, unitsA, reporting);
    ConvertResultsRows(b, unitsB, reporting);
    return CompareKeyed(
        a, b, [&](std::size_t i) { return keysA[i]; }, [&](std::size_t i) { return keysB[i]; }, tolerances);
}
