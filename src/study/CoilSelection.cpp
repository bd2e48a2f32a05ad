#include "study/CoilSelection.h"

#include "engine/WideText.h"
#include "results/ResultsFormat.h"
#include "study/SolvePoint.h"
#include "study/LoopVariables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

std::string Fixed(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string ColumnName(int column)
{
    return std::string(ResultsColumns[static_cast<std::size_t>(column)].Name);
}

TPointResults RateAt(const TKoruCoil& coil, double vf, const TCoilSelectionRequest& at)
{
    coil.Set_Vfi(vf);
    coil.Set_DBi(at.DBi);
    coil.Set_WBi(at.WBi);
    coil.Set_te(at.te);
    return CalculatePoint(coil);
}

// Face velocities that the engine rates, found by a scan of the range: frost stops a coil at low
// velocities, an engine's validated range at high ones, and a selection must look past both.
struct TStretch {
    double Low = 0, High = 0;
    TPointResults AtLow{}, AtHigh{};
};

struct TRatedRange {
    std::vector<TStretch> Stretches; // in rising velocity
    // The velocities the engine refuses, each run of them with the reason it gave first.
    std::vector<std::string> Refusals;
};

// The scan's step: a rated stretch narrower than it could be missed, but frost and the validated
// range each cut the range once, into wide stretches; the step keeps a catalogue cheap to rank
// (some 50 ratings a coil, and a bisection of each edge).
constexpr double ScanStep = 0.1;    // m/s
constexpr double EdgeWidth = 1e-4;  // m/s, far below the two decimals written

TRatedRange ScanVelocities(const TKoruCoil& coil, const TCoilSelectionRequest& at, double low, double high,
                           const TShownValues& shown)
{
    TRatedRange range;
    const int samples = std::max(2, static_cast<int>(std::ceil((high - low) / ScanStep - 1e-9)) + 1);
    auto velocity = [&](int i) {
        return i == samples - 1 ? high : low + (high - low) * static_cast<double>(i) / static_cast<double>(samples - 1);
    };
    // Bisects between a velocity that rates and one that does not; returns one that rates.
    auto edge = [&](double rated, TPointResults& ratedLine, double refused) {
        while (std::abs(rated - refused) > EdgeWidth) {
            const double mid = 0.5 * (rated + refused);
            const TPointResults r = RateAt(coil, mid, at);
            if (r.CalcError) {
                refused = mid;
            } else {
                rated = mid;
                ratedLine = r;
            }
        }
        return rated;
    };
    std::optional<TStretch> open;
    // A run of refused velocities: after the rated edge it starts from (none at the range's start),
    // with the engine's reason at its first velocity.
    std::optional<double> refusedAfter;
    std::string refusedWhy;
    bool refusing = false;
    double previous = low;
    auto closeRefusal = [&](std::optional<double> ratedFrom) {
        std::string where;
        if (!refusedAfter && !ratedFrom)
            where = "from " + shown.Text(rcVfi, low, 2) + " to " + shown.WithUnit(rcVfi, high, 2);
        else if (!refusedAfter)
            where = "below " + shown.WithUnit(rcVfi, *ratedFrom, 2);
        else if (!ratedFrom)
            where = "above " + shown.WithUnit(rcVfi, *refusedAfter, 2);
        else
            where = "between " + shown.Text(rcVfi, *refusedAfter, 2) + " and " + shown.WithUnit(rcVfi, *ratedFrom, 2);
        range.Refusals.push_back("the engine cannot rate it " + where + ": " + refusedWhy);
        refusing = false;
    };
    for (int i = 0; i < samples; ++i) {
        const double v = velocity(i);
        const TPointResults r = RateAt(coil, v, at);
        if (!r.CalcError) {
            if (!open) {
                TStretch s;
                s.Low = v;
                s.AtLow = r;
                if (i > 0) {
                    s.Low = edge(v, s.AtLow, previous);
                    closeRefusal(s.Low);
                }
                open = s;
            }
            open->High = v;
            open->AtHigh = r;
        } else if (!refusing) {
            refusing = true;
            refusedWhy = coil.CalcErrorText(r.ErrorCode);
            refusedAfter.reset();
            if (open) {
                open->High = edge(open->High, open->AtHigh, v);
                range.Stretches.push_back(*open);
                refusedAfter = open->High;
                open.reset();
            }
        }
        previous = v;
    }
    if (open)
        range.Stretches.push_back(*open);
    if (refusing)
        closeRefusal(std::nullopt);
    return range;
}

// The lowest velocity of a rated stretch at which the need is met: a capacity at or above it, which
// Qt and Qs reach once as the face velocity rises. Nothing when the stretch does not reach it.
std::optional<double> VelocityFor(const TKoruCoil& coil, const TCoilNeed& need, const TStretch& s,
                                  const TShownValues& shown, std::string& failure)
{
    const auto column = static_cast<std::size_t>(need.Column);
    if (s.AtLow.Values[column] >= need.Value)
        return s.Low;
    if (s.AtHigh.Values[column] < need.Value)
        return std::nullopt;
    // Aimed a little above the need, so that the capacity found is never below it, not even by
    // less than the decimals written (a margin of "-0.000").
    const TResultsUnits* const units = shown.Units ? &*shown.Units : nullptr;
    const double tolerance = 0.5 * SolveTolerance(need.Column, units);
    TSolveSpec spec;
    spec.Variable = LoopVariableIndex("vf");
    spec.Low = s.Low;
    spec.High = s.High;
    spec.Column = need.Column;
    spec.Target = need.Value + tolerance;
    spec.Tolerance = tolerance;
    if (units)
        spec.Units = std::make_shared<const TResultsUnits>(*units);
    const TSolvedPoint p = SolvePoint(coil, spec);
    if (!p.Solved || p.Results.Values[column] < need.Value) {
        failure = p.Failure;
        return std::nullopt;
    }
    return p.Results.Values[rcVfi];
}

// The lowest velocity in [low, high] at which every need is met, rated there; or the reason.
bool ChooseVelocity(const TKoruCoil& coil, const TCoilSelectionRequest& request, double low, double high,
                    const TShownValues& shown, TCoilChoice& choice)
{
    const TRatedRange range = ScanVelocities(coil, request, low, high, shown);
    // Each refusal as a sentence of its own after the reason: ". The engine cannot rate it below ...".
    std::string refusals;
    for (std::string r : range.Refusals) {
        if (!r.ends_with('.'))
            r += '.';
        r[0] = 'T';
        refusals += (refusals.empty() ? ". " : " ") + r;
    }
    if (range.Stretches.empty()) {
        choice.Reason = range.Refusals.empty() ? "the engine rates it at no face velocity" : range.Refusals.front();
        for (std::size_t i = 1; i < range.Refusals.size(); ++i)
            choice.Reason += "; " + range.Refusals[i];
        return false;
    }
    std::string failure;
    for (const TStretch& s : range.Stretches) {
        // Capacities rise with the velocity: all needs are met at the highest of the velocities
        // that meet each.
        double vf = s.Low;
        bool all = true;
        for (const TCoilNeed& need : request.Needs) {
            const std::optional<double> v = VelocityFor(coil, need, s, shown, failure);
            if (!v) {
                all = false;
                break;
            }
            vf = std::max(vf, *v);
        }
        if (!all)
            continue;
        choice.Vf = vf;
        choice.Line = RateAt(coil, vf, request);
        if (choice.Line.CalcError) {
            choice.Reason = "the engine cannot rate it at " + shown.WithUnit(rcVfi, vf, 2) + ": " +
                            coil.CalcErrorText(choice.Line.ErrorCode);
            return false;
        }
        return true;
    }
    if (!failure.empty()) {
        choice.Reason = failure + refusals;
        return false;
    }
    // Short of a need everywhere: what the highest velocity rated gives.
    const TStretch& top = range.Stretches.back();
    for (const TCoilNeed& need : request.Needs) {
        const double most = top.AtHigh.Values[static_cast<std::size_t>(need.Column)];
        if (most < need.Value) {
            choice.Reason = "gives only " + shown.WithUnit(need.Column, most, 1) + " of " + CoilNeedText(need, shown) +
                            " at " + shown.WithUnit(rcVfi, top.High, 2) + ", the highest velocity rated" + refusals;
            return false;
        }
    }
    choice.Reason = "meets each need in a different stretch of velocities, none all at once" + refusals;
    return false;
}

} // namespace

std::string TShownValues::Label(int column) const
{
    if (Units)
        return Units->Label(column);
    const std::string_view unit = ResultsColumns[static_cast<std::size_t>(column)].Unit;
    return unit == "\u00B0C" ? "C" : std::string(unit);
}

std::string TShownValues::Text(int column, double v, int plain) const
{
    return Fixed(Value(column, v), Decimals(column, plain));
}

int TCoilSelection::Met() const
{
    return static_cast<int>(std::count_if(Choices.begin(), Choices.end(), [](const TCoilChoice& c) { return c.Meets; }));
}

std::string CoilNeedText(const TCoilNeed& need, const TShownValues& shown)
{
    return ColumnName(need.Column) + " " + shown.WithUnit(need.Column, need.Value, 1);
}

void CheckCoilSelection(const TCoilSelectionRequest& request)
{
    if (request.Needs.empty())
        throw std::invalid_argument("give at least one need, Qt or Qs");
    const TShownValues shown{request.Units};
    for (std::size_t i = 0; i < request.Needs.size(); ++i) {
        const TCoilNeed& need = request.Needs[i];
        if (need.Column != rcQt && need.Column != rcQs)
            throw std::invalid_argument("a need is a capacity, Qt or Qs; not " + ColumnName(need.Column));
        if (!(need.Value > 0) || !std::isfinite(need.Value))
            throw std::invalid_argument(ColumnName(need.Column) + ": a capacity above 0 is needed");
        for (std::size_t j = 0; j < i; ++j)
            if (request.Needs[j].Column == need.Column)
                throw std::invalid_argument(ColumnName(need.Column) + " is needed twice; give each column one need");
    }
    if (!std::isfinite(request.DBi) || !std::isfinite(request.WBi) || !std::isfinite(request.te))
        throw std::invalid_argument("the entering conditions and the suction temperature must be numbers");
    if (!(request.MaxVf >= CoilMinFaceVelocity - 1e-9) || !std::isfinite(request.MaxVf))
        throw std::invalid_argument("the highest face velocity " + shown.Text(rcVfi, request.MaxVf, 2) +
                                    " is below the lowest face velocity rated, " +
                                    shown.WithUnit(rcVfi, CoilMinFaceVelocity, 2));
}

TCoilSelection SelectCoils(const TKoruCoil& coil, const TCoilSelectionRequest& request)
{
    CheckCoilSelection(request);
    TCoilSelection selection;
    selection.Request = request;
    const TShownValues shown = selection.Shown();
    const double maxVf = request.MaxVf;
    // Up to the engine's highest velocity at least: a need met only beyond the limit is still found,
    // so that the reason can say how far beyond it lies.
    const double low = CoilMinFaceVelocity, high = std::max(maxVf, CoilMaxFaceVelocity);
    for (const TCoilSpec& c : CoilCatalogue()) {
        TCoilChoice choice;
        choice.Coil = &c;
        try {
            coil.Set_CoilModel(TBStr(Utf8ToWide(c.Name)));
        } catch (const EOleException&) {
            choice.Reason = "not offered by the engine in use";
            selection.Choices.push_back(choice);
            continue;
        }
        if (ChooseVelocity(coil, request, low, high, shown, choice)) {
            if (choice.Vf > maxVf + 1e-9)
                choice.Reason = "needs " + shown.WithUnit(rcVfi, choice.Vf, 2) + " > " + shown.Text(rcVfi, maxVf, 2);
            else
                choice.Meets = true;
            // A margin is shown as the difference of the shown values: one below 0 there, "-0.000"
            // included, is a need not met.
            for (const TCoilNeed& n : request.Needs) {
                const double given = choice.Line.Values[static_cast<std::size_t>(n.Column)];
                const double shownMargin = shown.Value(n.Column, given) - shown.Value(n.Column, n.Value);
                if (choice.Meets && std::signbit(shownMargin)) {
                    choice.Meets = false;
                    choice.Reason = "gives " + shown.WithUnit(n.Column, given, 3) + ", below " + CoilNeedText(n, shown);
                }
            }
        }
        selection.Choices.push_back(choice);
    }
    // Smallest coil first: by face area, then by rows.
    std::stable_sort(selection.Choices.begin(), selection.Choices.end(), [](const TCoilChoice& a, const TCoilChoice& b) {
        return a.Coil->FaceArea != b.Coil->FaceArea ? a.Coil->FaceArea < b.Coil->FaceArea : a.Coil->Rows < b.Coil->Rows;
    });
    return selection;
}

std::string CoilSelectionHeadline(const TCoilSelection& selection)
{
    const TShownValues shown = selection.Shown();
    const TCoilSelectionRequest& r = selection.Request;
    std::string needText;
    for (const TCoilNeed& n : r.Needs)
        needText += (needText.empty() ? "" : " and ") + ColumnName(n.Column) + " >= " + shown.WithUnit(n.Column, n.Value, 1);
    const std::string temperature = shown.Label(rcDBi);
    return "Coils that meet " + needText + " at DBi " + shown.Text(rcDBi, r.DBi, 2) + " " + temperature + ", WBi " +
           shown.Text(rcWBi, r.WBi, 2) + " " + temperature + ", te " + shown.Text(rcTe, r.te, 2) + " " + temperature +
           ", face velocity up to " + shown.WithUnit(rcVfi, r.MaxVf, 2) + ":";
}

std::vector<std::string> CoilSelectionHeadings(const TCoilSelection& selection)
{
    const TShownValues shown = selection.Shown();
    auto heading = [&](const char* name, int column) { return std::string(name) + " (" + shown.Label(column) + ")"; };
    return {"Model", "Face area (m2)", "Rows", "Meets", heading("Vfi", rcVfi), heading("Qt", rcQt), heading("Qs", rcQs),
            heading("Qt margin", rcQt), heading("Qs margin", rcQs), heading("DBo", rcDBo), heading("WBo", rcWBo), "Reason"};
}

std::vector<std::vector<std::string>> CoilSelectionCells(const TCoilSelection& selection)
{
    const TShownValues shown = selection.Shown();
    // A margin is a difference of capacities, which have no offset: the difference of the shown values.
    auto margin = [&](const TCoilChoice& c, int column) -> std::string {
        for (const TCoilNeed& n : selection.Request.Needs)
            if (n.Column == column)
                return Fixed(shown.Value(column, c.Line.Values[static_cast<std::size_t>(column)]) - shown.Value(column, n.Value),
                             shown.Decimals(column, 3));
        return "";
    };
    auto value = [&](const TCoilChoice& c, int column, int plain) {
        return shown.Text(column, c.Line.Values[static_cast<std::size_t>(column)], plain);
    };
    std::vector<std::vector<std::string>> rows;
    for (const TCoilChoice& c : selection.Choices) {
        std::vector<std::string> row(CoilSelectionCellCount);
        row[scModel] = c.Coil->Name;
        row[scFaceArea] = Fixed(c.Coil->FaceArea, 2);
        row[scRows] = std::to_string(c.Coil->Rows);
        row[scMeets] = c.Meets ? "yes" : "no";
        if (c.Meets) {
            row[scVf] = shown.Text(rcVfi, c.Vf, 2);
            row[scQt] = value(c, rcQt, 3);
            row[scQs] = value(c, rcQs, 3);
            row[scQtMargin] = margin(c, rcQt);
            row[scQsMargin] = margin(c, rcQs);
            row[scDBo] = value(c, rcDBo, 2);
            row[scWBo] = value(c, rcWBo, 2);
        } else {
            row[scReason] = c.Reason;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CoilSelectionCsv(const TCoilSelection& selection)
{
    std::string csv;
    auto line = [&](const std::vector<std::string>& cells, bool quoteReason) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += i == scReason && quoteReason ? "\"" + cells[i] + "\"" : cells[i];
        }
        csv += "\r\n";
    };
    line(CoilSelectionHeadings(selection), false);
    const auto rows = CoilSelectionCells(selection);
    for (std::size_t i = 0; i < rows.size(); ++i)
        line(rows[i], !selection.Choices[i].Meets);
    return csv;
}
