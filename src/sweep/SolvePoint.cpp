#include "sweep/SolvePoint.h"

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

// The point as its inputs: "vf 2.50, dbi 27.00, wbi 19.00" without the one solved for.
std::string DescribePoint(const TPointResults& r, int solved)
{
    std::string text;
    for (int v = 0; v < LoopVariableCount; ++v) {
        if (v == solved)
            continue;
        const int column = ResultsInputColumns[static_cast<std::size_t>(v)];
        text += (text.empty() ? "" : ", ") + std::string(SweepVariableInfo[static_cast<std::size_t>(v)].ShortName) +
                " " + Number(r.Values[static_cast<std::size_t>(column)], ResultsColumns[static_cast<std::size_t>(column)].Decimals);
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

double SolveTolerance(int column)
{
    return 0.25 * std::pow(10.0, -ResultsColumns[static_cast<std::size_t>(column)].Decimals);
}

TSolvedPoint SolvePoint(const TKoruCoil& coil, const TSolveSpec& spec)
{
    const TEngineInput input = SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].Input;
    const auto column = static_cast<std::size_t>(spec.Column);
    const double tolerance = SolveTolerance(spec.Column);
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
    const int decimals = ResultsColumns[column].Decimals;
    const std::string unit = std::string(" ") + std::string(ResultsColumns[column].Unit);
    const std::string range = name + " from " + Number(spec.Low, 2) + " to " + Number(spec.High, 2);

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
        out.Failure = "point " + DescribePoint(e.Results, spec.Variable) + ": the engine cannot rate at " + name + " " +
                      Number(e.Results.Values[ResultsInputColumns[static_cast<std::size_t>(spec.Variable)]], 2) +
                      ": " + coil.CalcErrorText(e.Results.ErrorCode) + " So " + range + " cannot be searched for " + target +
                      " " + Number(spec.Target, decimals) + unit + ".";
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
        out.Failure = "point " + DescribePoint(lowLine, spec.Variable) + ": " + target + " runs from " +
                      Number(lowValue, decimals) + " to " + Number(highValue, decimals) + unit + " over " + range +
                      ", and never reaches " + Number(spec.Target, decimals) + unit;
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
        out.Failure = "point " + DescribePoint(e.Results, spec.Variable) + ": the engine cannot rate at " + name + " " +
                      Number(e.Results.Values[ResultsInputColumns[static_cast<std::size_t>(spec.Variable)]], 2) +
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
        out.Failure = "point " + DescribePoint(out.Results, spec.Variable) + ": " + target + " came no closer than " +
                      Number(bestDistance, decimals + 1) + unit + " to " + Number(spec.Target, decimals) + unit +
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
