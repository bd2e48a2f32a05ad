#include "study/SolvePoint.h"

#include "results/ResultsFormat.h"

#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

std::string Number(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A value of a column as the messages show it: in the units of the file, with its decimals.
std::string Shown(const TResultsUnits* units, int column, double v)
{
    if (!units)
        return Number(v, ResultsColumns[static_cast<std::size_t>(column)].Decimals);
    return Number(units->FromEngine(column, v), units->Decimals(column));
}

// A difference of a column's values: the unit's scale only, never its offset (1 K is 1.8 °F).
double ShownDifference(const TResultsUnits* units, int column, double d)
{
    return units ? ConvertResultsDifference(column, d, 0, units->Index[static_cast<std::size_t>(column)]) : d;
}

std::string UnitLabel(const TResultsUnits* units, int column)
{
    return " " + (units ? units->Label(column) : std::string(ResultsColumns[static_cast<std::size_t>(column)].Unit));
}

// The point as its inputs: "vf 2.50, dbi 27.00, wbi 19.00" without the one solved for.
std::string DescribePoint(const TPointResults& r, int solved, const TResultsUnits* units)
{
    std::string text;
    for (int v = 0; v < LoopVariableCount; ++v) {
        if (v == solved)
            continue;
        const int column = ResultsInputColumns[static_cast<std::size_t>(v)];
        text += (text.empty() ? "" : ", ") + std::string(SweepVariableInfo[static_cast<std::size_t>(v)].ShortName) +
                " " + Shown(units, column, r.Values[static_cast<std::size_t>(column)]);
    }
    return text;
}

// What the sim engine writes for a calculation error, and what koru-sweep's readers take as a
// failed point: no flow, no capacity, the air leaving as it entered.
TPointResults FailedLine(TPointResults r)
{
    r.CalcError = true;
    r.ErrorCode = TargetNotReached;
    r.Values[rcMa] = r.Values[rcQai] = r.Values[rcQt] = r.Values[rcQs] = 0.0;
    r.Values[rcDBo] = r.Values[rcDBi];
    r.Values[rcWBo] = r.Values[rcWBi];
    return r;
}

struct TEngineRefused {
    TPointResults Results;
};

} // namespace

int SolveTargetColumn(std::string_view name)
{
    for (const int column : {rcQt, rcQs, rcDBo, rcWBo}) {
        const std::string_view n = ResultsColumns[static_cast<std::size_t>(column)].Name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return column;
    }
    return -1;
}

double SolveTolerance(int column, const TResultsUnits* units)
{
    if (!units)
        return 0.25 * std::pow(10.0, -ResultsColumns[static_cast<std::size_t>(column)].Decimals);
    return 0.25 * std::pow(10.0, -units->Decimals(column)) / ShownDifference(units, column, 1.0);
}

TSolvedPoint SolvePoint(const TKoruCoil& coil, const TSolveSpec& spec)
{
    const TEngineInput input = SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].Input;
    const auto column = static_cast<std::size_t>(spec.Column);
    const TResultsUnits* const units = spec.Units.get();
    const double tolerance = spec.Tolerance > 0 ? spec.Tolerance : SolveTolerance(spec.Column, units);
    TSolvedPoint out;
    auto rate = [&](double x) {
        SetEngineInput(coil, input, x);
        ++out.EngineCalls;
        TPointResults r = CalculatePoint(coil);
        if (r.CalcError)
            throw TEngineRefused{r};
        return r;
    };
    const std::string name(SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].ShortName);
    const std::string target(ResultsColumns[column].Name);
    const int solvedColumn = ResultsInputColumns[static_cast<std::size_t>(spec.Variable)];
    const std::string unit = UnitLabel(units, spec.Column);
    auto value = [&](double v) { return Shown(units, spec.Column, v); };
    const std::string targetText = spec.TargetText.empty() ? value(spec.Target) : spec.TargetText;
    const std::string range = name + " from " + Shown(units, solvedColumn, spec.Low) + " to " +
                              Shown(units, solvedColumn, spec.High) + UnitLabel(units, solvedColumn);

    double lowValue = 0, highValue = 0;
    TPointResults lowLine{}, highLine{};
    try {
        lowLine = rate(spec.Low);
        lowValue = lowLine.Values[column];
        if (std::abs(lowValue - spec.Target) <= tolerance) {
            out.Results = lowLine;
            out.Solved = true;
            return out;
        }
        highLine = rate(spec.High);
        highValue = highLine.Values[column];
        if (std::abs(highValue - spec.Target) <= tolerance) {
            out.Results = highLine;
            out.Solved = true;
            return out;
        }
    } catch (const TEngineRefused& e) {
        out.Results = e.Results;
        out.Failure = "point " + DescribePoint(e.Results, spec.Variable, units) + ": the engine cannot rate at " + name + " " +
                      Shown(units, solvedColumn, e.Results.Values[static_cast<std::size_t>(solvedColumn)]) +
                      ": " + coil.CalcErrorText(e.Results.ErrorCode) + " So " + range + " cannot be searched for " + target +
                      " " + targetText + unit + ".";
        return out;
    }

    // The solve brackets the target between the range's ends and relies on the column changing
    // monotonically with the input over the range, as it does for the built-in engine where it
    // counts: Qt, Qs, DBo and WBo rise with the face velocity (more air, less cooled), Qt and Qs
    // fall and DBo and WBo rise with the suction temperature, and Qt rises with the entering wet
    // bulb. Where the column is not monotonic (Qt against the entering dry bulb at a fixed wet
    // bulb dips and rises again where the coil turns dry), a range whose ends lie on the same side
    // of the target is reported as not reaching it even if its middle does, and a range that
    // crosses the target more than once gives one of the crossings.
    if ((lowValue - spec.Target) * (highValue - spec.Target) > 0.0) {
        const bool lowNearer = std::abs(lowValue - spec.Target) <= std::abs(highValue - spec.Target);
        out.Results = FailedLine(lowNearer ? lowLine : highLine);
        out.Failure = "point " + DescribePoint(lowLine, spec.Variable, units) + ": " + target + " runs from " +
                      value(lowValue) + " to " + value(highValue) + unit + " over " + range +
                      ", and never reaches " + targetText + unit;
        return out;
    }

    // TOMS 748 from Boost.Math: it stops once the best point seen meets the tolerance, which is on
    // the column, not on the input.
    double bestX = spec.Low, bestDistance = std::abs(lowValue - spec.Target);
    double lastX = spec.High;
    TPointResults lastLine{};
    if (std::abs(highValue - spec.Target) < bestDistance) {
        bestX = spec.High;
        bestDistance = std::abs(highValue - spec.Target);
    }
    try {
        const auto f = [&](double x) {
            lastLine = rate(x);
            lastX = x;
            const double d = lastLine.Values[column] - spec.Target;
            if (std::abs(d) < bestDistance) {
                bestDistance = std::abs(d);
                bestX = x;
            }
            return d;
        };
        const auto done = [&](double a, double b) {
            return bestDistance <= tolerance || std::abs(b - a) <= 1e-12 * (1.0 + std::abs(a));
        };
        std::uintmax_t iterations = 60;
        boost::math::tools::toms748_solve(f, spec.Low, spec.High, lowValue - spec.Target, highValue - spec.Target, done,
                                          iterations);
    } catch (const TEngineRefused& e) {
        out.Results = e.Results;
        out.Failure = "point " + DescribePoint(e.Results, spec.Variable, units) + ": the engine cannot rate at " + name + " " +
                      Shown(units, solvedColumn, e.Results.Values[static_cast<std::size_t>(solvedColumn)]) +
                      " within " + range + ": " + coil.CalcErrorText(e.Results.ErrorCode);
        return out;
    }
    // The written line is a plain rating at the best value found: mostly the last one made.
    if (lastX == bestX && bestX != spec.High) {
        out.Results = lastLine;
    } else {
        SetEngineInput(coil, input, bestX);
        ++out.EngineCalls;
        out.Results = CalculatePoint(coil);
    }
    out.Solved = !out.Results.CalcError && bestDistance <= tolerance;
    if (!out.Solved) {
        out.Results = FailedLine(out.Results);
        out.Failure = "point " + DescribePoint(out.Results, spec.Variable, units) + ": " + target + " came no closer than " +
                      Number(ShownDifference(units, spec.Column, bestDistance),
                             (units ? units->Decimals(spec.Column) : ResultsColumns[column].Decimals) + 1) + unit + " to " + targetText + unit +
                      " within " + range + " (the engine's results jump there)";
    }
    return out;
}

TPointResults TPointSolver::operator()(const TKoruCoil& coil) const
{
    TSolvedPoint p = SolvePoint(coil, FSpec);
    ++FState->Points;
    FState->EngineCalls += p.EngineCalls;
    if (!p.Solved) {
        ++FState->Failed;
        std::lock_guard lock(FState->Lock);
        if (FState->Failures.size() < KeptFailures)
            FState->Failures.push_back(std::move(p.Failure));
    }
    return p.Results;
}

std::vector<std::string> TPointSolver::FirstFailures() const
{
    std::lock_guard lock(FState->Lock);
    return FState->Failures;
}

void TPointSolver::Reset() const
{
    std::lock_guard lock(FState->Lock);
    FState->Points = 0;
    FState->Failed = 0;
    FState->EngineCalls = 0;
    FState->Failures.clear();
}
