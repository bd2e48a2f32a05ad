#include "Selection.h"

#include "engine/ComCreate.h"
#include "engine/WideText.h"
#include "engine/sim/CoilRating.h"
#include "results/ResultsFormat.h"
#include "ReportFile.h"
#include "study/SweepGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rating point of the catalogue (docs/engine.md): where --list-models rates each model, and
// what --select assumes for what --at leaves out.
constexpr double RatingVfi = 2.5, RatingDBi = 27.0, RatingWBi = 19.0, RatingTe = 5.0;

// The usual limit for a wet coil against condensate blown off the fins (about 500 fpm; the README
// gives the sources).
constexpr double DefaultMaxVf = 2.5;

double ParseValue(std::string_view text, const std::string& what)
{
    double value = 0;
    std::string_view digits = text;
    if (digits.size() > 1 && digits[0] == '+')
        digits.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
        throw TUsageError(what + ": \"" + std::string(text) + "\" is not a number");
    return value;
}

// "NAME=VALUE" split at its "="; throws TUsageError naming the option.
std::pair<std::string, std::string> SplitPair(const std::string& text, const std::string& option, const char* form)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw TUsageError(option + " " + text + ": expected " + form);
    return {text.substr(0, eq), text.substr(eq + 1)};
}

std::string Fixed(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string ModelNames()
{
    std::string names;
    for (const TCoilSpec& c : CoilCatalogue())
        names += (names.empty() ? "" : ", ") + c.Name;
    return names;
}

TPointResults RateAt(const TKoruCoil& coil, double vf, double dbi, double wbi, double te)
{
    coil.Set_Vfi(vf);
    coil.Set_DBi(dbi);
    coil.Set_WBi(wbi);
    coil.Set_te(te);
    return CalculatePoint(coil);
}

} // namespace

void SelectModel(const TKoruCoil& coil, const std::string& name)
{
    try {
        coil.Set_CoilModel(TBStr(Utf8ToWide(name)));
    } catch (const EOleException& e) {
        // The names are the built-in engine's catalogue: the engine interface has no operation that
        // lists its models, so an engine of another maker may take others.
        throw TUsageError("--model: " + std::string(e.what()) + "; the built-in engine's models are " + ModelNames() +
                          " (koru-sweep --list-models shows them)");
    }
}

TKoruCoil CreateEngineFor(const TOptions& options)
{
    if (options.Engine)
        RegisterEngineLibrary(KoruEngineClassId(), *options.Engine, options.ThreadingModel);
    TKoruCoil coil = CoKoruCoil::Create();
    if (options.Model)
        SelectModel(coil, *options.Model);
    return coil;
}

std::optional<TSolveSpec> SolveSpecFrom(const TOptions& options)
{
    if (!options.Solve) {
        if (options.Target)
            throw TUsageError("--target goes with --solve");
        return std::nullopt;
    }
    if (!options.Target)
        throw TUsageError("--solve needs --target COLUMN=VALUE");
    TSolveSpec spec;
    const auto [name, range] = SplitPair(*options.Solve, "--solve", "NAME=LOW:HIGH");
    spec.Variable = LoopVariableIndex(name);
    if (spec.Variable < 0)
        throw TUsageError("--solve " + *options.Solve + ": unknown input \"" + name + "\" (use vf, dbi, wbi or te)");
    const auto colon = range.find(':');
    if (colon == std::string::npos)
        throw TUsageError("--solve " + *options.Solve + ": expected NAME=LOW:HIGH");
    const int solved = VariableColumn(spec.Variable);
    spec.Low = EngineValue(options, solved, ParseValue(std::string_view(range).substr(0, colon), "--solve " + *options.Solve + ": LOW"));
    spec.High = EngineValue(options, solved, ParseValue(std::string_view(range).substr(colon + 1), "--solve " + *options.Solve + ": HIGH"));
    if (!(spec.Low < spec.High))
        throw TUsageError("--solve " + *options.Solve + ": LOW must be below HIGH");
    const auto [column, value] = SplitPair(*options.Target, "--target", "COLUMN=VALUE");
    spec.Column = SolveTargetColumn(column);
    if (spec.Column < 0)
        throw TUsageError("--target " + *options.Target + ": \"" + column + "\" is not a result to aim at (use Qt, Qs, DBo or WBo)");
    spec.Target = EngineValue(options, spec.Column, ParseValue(value, "--target " + *options.Target));
    if (options.Units)
        spec.Units = std::make_shared<const TResultsUnits>(*options.Units);
    const std::string shortName(SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].ShortName);
    for (const auto& vary : options.Vary)
        if (vary.Index == spec.Variable)
            throw TUsageError("--solve " + shortName + ": " + shortName + " is also varied; vary the other inputs");
    // Without --vary or a design the grid is the default one, which varies the face velocity.
    if (options.Vary.empty() && !options.Design.Any() &&
        DefaultLoopVariables()[static_cast<std::size_t>(spec.Variable)].Checked)
        throw TUsageError("--solve " + shortName + ": give the points to solve at with --vary, e.g. --vary dbi=27:27:1");
    return spec;
}

void CheckSolveAgainstDesign(const TSolveSpec& spec, const TSweepDesign& design)
{
    for (int i = 0; i < design.InputCount(); ++i)
        if (design.InputIndex(i) == spec.Variable) {
            const std::string name(SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].ShortName);
            throw TUsageError("--solve " + name + ": the design gives " + name + " too; solve for an input it leaves out");
        }
}

bool ReportSolve(const TPointSolver& solver)
{
    const std::int64_t points = solver.Points(), failed = solver.Failed();
    for (const std::string& failure : solver.FirstFailures())
        std::fprintf(stderr, "koru-sweep: target not reached at %s\n", failure.c_str());
    if (failed > static_cast<std::int64_t>(TPointSolver::KeptFailures))
        std::fprintf(stderr, "koru-sweep: ... and %lld more points where it was not reached\n",
                     static_cast<long long>(failed - static_cast<std::int64_t>(TPointSolver::KeptFailures)));
    std::fprintf(stderr, "Solved %lld of %lld points, %.1f engine calls per point\n",
                 static_cast<long long>(points - failed), static_cast<long long>(points),
                 points > 0 ? static_cast<double>(solver.EngineCalls()) / static_cast<double>(points) : 0.0);
    return failed > 0;
}

int RunListModels(const TOptions& options)
{
    TKoruCoil coil = CreateEngineFor(options);
    // Face area, rows and conductances are the built-in engine's catalogue, an extension of ours:
    // the engine interface has no operation that reports a model's data or lists the models. The
    // ratings are the engine's own; a model that the engine in use does not take is said so.
    std::printf("%-12s %9s %5s %11s %9s %9s %9s %7s %7s\n", "Model", "Face m2", "Rows", "UAa kW/K", "UAr kW/K",
                "Qt kW", "Qs kW", "DBo C", "WBo C");
    const std::string current = WideToUtf8(coil.Get_CoilModel().Wide());
    for (const TCoilSpec& c : CoilCatalogue()) {
        std::printf("%-12s %9.2f %5d %11.2f %9.2f", c.Name.c_str(), c.FaceArea, c.Rows, c.UAAir, c.UARef);
        try {
            coil.Set_CoilModel(TBStr(Utf8ToWide(c.Name)));
        } catch (const EOleException&) {
            std::printf("  not offered by the engine in use\n");
            continue;
        }
        const TPointResults r = RateAt(coil, RatingVfi, RatingDBi, RatingWBi, RatingTe);
        if (r.CalcError)
            std::printf("  the engine reports a calculation error\n");
        else
            std::printf(" %9.1f %9.1f %7.1f %7.1f%s\n", r.Values[rcQt], r.Values[rcQs], r.Values[rcDBo], r.Values[rcWBo],
                        c.Name == current ? "  (default)" : "");
    }
    std::printf("UAa at the reference face velocity of %.1f m/s. Rated at %.1f m/s, DBi %.0f C, WBi %.0f C, te %.0f C.\n",
                CoilCatalogue().front().VfRef, RatingVfi, RatingDBi, RatingWBi, RatingTe);
    return 0;
}

namespace {

struct TNeed {
    int Column; // rcQt or rcQs
    double Value;
};

struct TChoice {
    const TCoilSpec* Coil = nullptr;
    bool Meets = false;
    double Vf = 0;
    TPointResults Line{};
    std::string Reason;
};

// Values as the table, the CSV and the reasons show them: in the options' units, or in the
// engine's as they always were.
struct TShown {
    std::optional<TResultsUnits> Units;

    double Value(int column, double v) const { return Units ? Units->FromEngine(column, v) : v; }
    std::string Label(int column) const
    {
        if (Units)
            return Units->Label(column);
        const std::string_view unit = ResultsColumns[static_cast<std::size_t>(column)].Unit;
        return unit == "\u00B0C" ? "C" : std::string(unit);
    }
    int Decimals(int column, int plain) const { return Units ? Units->Decimals(column) : plain; }
    std::string Text(int column, double v, int plain) const { return Fixed(Value(column, v), Decimals(column, plain)); }
    std::string WithUnit(int column, double v, int plain) const { return Text(column, v, plain) + " " + Label(column); }
};

struct TAt {
    double DBi = RatingDBi, WBi = RatingWBi, te = RatingTe;
};

TAt ParseAt(const TOptions& options, const std::string& text)
{
    TAt at;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        const auto [key, value] = SplitPair(item, "--at", "dbi=D,wbi=W,te=T");
        const int index = LoopVariableIndex(key);
        const double v = index < 0 ? 0.0 : EngineValue(options, VariableColumn(index), ParseValue(value, "--at " + item));
        switch (index < 0 ? eiNone : SweepVariableInfo[static_cast<std::size_t>(index)].Input) {
        case eiDBi: at.DBi = v; break;
        case eiWBi: at.WBi = v; break;
        case eiTe: at.te = v; break;
        default:
            throw TUsageError("--at " + item + ": \"" + key + "\" is not dbi, wbi or te (the face velocity is what --select finds)");
        }
        from = comma + 1;
    }
    return at;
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

TRatedRange ScanVelocities(const TKoruCoil& coil, const TAt& at, double low, double high, const TShown& shown)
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
            const TPointResults r = RateAt(coil, mid, at.DBi, at.WBi, at.te);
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
        const TPointResults r = RateAt(coil, v, at.DBi, at.WBi, at.te);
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
std::optional<double> VelocityFor(const TKoruCoil& coil, const TNeed& need, const TStretch& s, const TShown& shown,
                                  std::string& failure)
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

std::string NeedText(const TNeed& need, const TShown& shown)
{
    return std::string(ResultsColumns[static_cast<std::size_t>(need.Column)].Name) + " " + shown.WithUnit(need.Column, need.Value, 1);
}

// The lowest velocity in [low, high] at which every need is met, rated there; or the reason.
bool ChooseVelocity(const TKoruCoil& coil, const std::vector<TNeed>& needs, const TAt& at, double low, double high,
                    const TShown& shown, TChoice& choice)
{
    const TRatedRange range = ScanVelocities(coil, at, low, high, shown);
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
        for (const TNeed& need : needs) {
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
        choice.Line = RateAt(coil, vf, at.DBi, at.WBi, at.te);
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
    for (const TNeed& need : needs) {
        const double most = top.AtHigh.Values[static_cast<std::size_t>(need.Column)];
        if (most < need.Value) {
            choice.Reason = "gives only " + shown.WithUnit(need.Column, most, 1) + " of " + NeedText(need, shown) + " at " +
                            shown.WithUnit(rcVfi, top.High, 2) + ", the highest velocity rated" + refusals;
            return false;
        }
    }
    choice.Reason = "meets each need in a different stretch of velocities, none all at once" + refusals;
    return false;
}

} // namespace

int RunSelect(const TOptions& options)
{
    if (options.Needs.empty())
        throw TUsageError("--select needs at least one --need, e.g. --need Qt=45");
    std::vector<TNeed> needs;
    for (const std::string& text : options.Needs) {
        const auto [column, value] = SplitPair(text, "--need", "Qt=VALUE or Qs=VALUE");
        const int c = SolveTargetColumn(column);
        if (c != rcQt && c != rcQs)
            throw TUsageError("--need " + text + ": \"" + column + "\" is not Qt or Qs");
        const double v = EngineValue(options, c, ParseValue(value, "--need " + text));
        if (!(v > 0))
            throw TUsageError("--need " + text + ": a capacity above 0 is needed");
        for (const TNeed& before : needs)
            if (before.Column == c)
                throw TUsageError("--need " + text + ": " + std::string(ResultsColumns[static_cast<std::size_t>(c)].Name) +
                                  " is needed twice; give each column one need");
        needs.push_back({c, v});
    }
    const TAt at = options.At ? ParseAt(options, *options.At) : TAt{};
    const double maxVf = options.MaxVf ? EngineValue(options, rcVfi, ParseValue(*options.MaxVf, "--max-vf")) : DefaultMaxVf;
    const TShown shown{options.Units};
    if (!(maxVf >= CoilMinFaceVelocity - 1e-9))
        throw TUsageError("--max-vf " + shown.Text(rcVfi, maxVf, 2) + ": below the lowest face velocity rated, " +
                          shown.WithUnit(rcVfi, CoilMinFaceVelocity, 2));
    if (options.Model)
        throw TUsageError("--select ranks every model; --model does not go with it");
    if (!options.Vary.empty() || options.Solve || options.Resume || options.Shard.Count > 1)
        throw TUsageError("--select takes --need, --at, --max-vf and -o; not a grid, --solve, --resume or --shard");

    TKoruCoil coil = CreateEngineFor(options);
    std::vector<TChoice> choices;
    // Up to the engine's highest velocity at least: a need met only beyond the limit is still found,
    // so that the reason can say how far beyond it lies.
    const double low = CoilMinFaceVelocity, high = std::max(maxVf, CoilMaxFaceVelocity);
    for (const TCoilSpec& c : CoilCatalogue()) {
        TChoice choice;
        choice.Coil = &c;
        try {
            coil.Set_CoilModel(TBStr(Utf8ToWide(c.Name)));
        } catch (const EOleException&) {
            choice.Reason = "not offered by the engine in use";
            choices.push_back(choice);
            continue;
        }
        if (ChooseVelocity(coil, needs, at, low, high, shown, choice)) {
            if (choice.Vf > maxVf + 1e-9)
                choice.Reason = "needs " + shown.WithUnit(rcVfi, choice.Vf, 2) + " > " + shown.Text(rcVfi, maxVf, 2);
            else
                choice.Meets = true;
            // A margin is shown as the difference of the shown values: one below 0 there, "-0.000"
            // included, is a need not met.
            for (const TNeed& n : needs) {
                const double shownMargin = shown.Value(n.Column, choice.Line.Values[static_cast<std::size_t>(n.Column)]) -
                                           shown.Value(n.Column, n.Value);
                if (choice.Meets && std::signbit(shownMargin)) {
                    choice.Meets = false;
                    choice.Reason = "gives " + shown.WithUnit(n.Column, choice.Line.Values[static_cast<std::size_t>(n.Column)], 3) +
                                    ", below " + NeedText(n, shown);
                }
            }
        }
        choices.push_back(choice);
    }
    // Smallest coil first: by face area, then by rows.
    std::stable_sort(choices.begin(), choices.end(), [](const TChoice& a, const TChoice& b) {
        return a.Coil->FaceArea != b.Coil->FaceArea ? a.Coil->FaceArea < b.Coil->FaceArea : a.Coil->Rows < b.Coil->Rows;
    });

    // With the CSV on standard output, the table goes to standard error.
    std::FILE* const table = options.OutputGiven && options.Output == "-" ? stderr : stdout;
    std::string needText;
    for (const TNeed& n : needs)
        needText += (needText.empty() ? "" : " and ") + std::string(ResultsColumns[static_cast<std::size_t>(n.Column)].Name) +
                    " >= " + shown.WithUnit(n.Column, n.Value, 1);
    const std::string temperature = shown.Label(rcDBi);
    std::fprintf(table, "Coils that meet %s at DBi %s %s, WBi %s %s, te %s %s, face velocity up to %s:\n", needText.c_str(),
                 shown.Text(rcDBi, at.DBi, 2).c_str(), temperature.c_str(), shown.Text(rcWBi, at.WBi, 2).c_str(),
                 temperature.c_str(), shown.Text(rcTe, at.te, 2).c_str(), temperature.c_str(),
                 shown.WithUnit(rcVfi, maxVf, 2).c_str());
    // printf pads by bytes; a label such as "°F" is one byte wider than it shows.
    auto heading = [&](const char* name, int column) {
        const std::string text = std::string(name) + " " + shown.Label(column);
        const auto wide = std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        return std::string(static_cast<std::size_t>(wide), ' ') + text;
    };
    std::fprintf(table, "%-12s %7s %4s %7s %9s %9s %9s %9s %7s %7s\n", "Model", "Face m2", "Rows", heading("Vf", rcVfi).c_str(),
                 heading("Qt", rcQt).c_str(), heading("Qs", rcQs).c_str(), "Qt margin", "Qs margin",
                 heading("DBo", rcDBo).c_str(), heading("WBo", rcWBo).c_str());
    // A margin is a difference of capacities, which have no offset: the difference of the shown values.
    auto margin = [&](const TChoice& c, int column) -> std::string {
        for (const TNeed& n : needs)
            if (n.Column == column)
                return Fixed(shown.Value(column, c.Line.Values[static_cast<std::size_t>(column)]) - shown.Value(column, n.Value),
                             shown.Decimals(column, 3));
        return "";
    };
    auto value = [&](const TChoice& c, int column, int plain) {
        return shown.Text(column, c.Line.Values[static_cast<std::size_t>(column)], plain);
    };
    int met = 0;
    for (const TChoice& c : choices) {
        if (!c.Meets)
            continue;
        ++met;
        std::fprintf(table, "%-12s %7.2f %4d %7s %9s %9s %9s %9s %7s %7s\n", c.Coil->Name.c_str(), c.Coil->FaceArea,
                     c.Coil->Rows, shown.Text(rcVfi, c.Vf, 2).c_str(), value(c, rcQt, 3).c_str(), value(c, rcQs, 3).c_str(),
                     margin(c, rcQt).c_str(), margin(c, rcQs).c_str(), value(c, rcDBo, 2).c_str(), value(c, rcWBo, 2).c_str());
    }
    if (met == 0)
        std::fprintf(table, "(none)\n");
    if (met < static_cast<int>(choices.size())) {
        std::fprintf(table, "Coils that cannot meet it:\n");
        for (const TChoice& c : choices)
            if (!c.Meets)
                std::fprintf(table, "%-12s %s\n", c.Coil->Name.c_str(), c.Reason.c_str());
    }

    if (options.OutputGiven) {
        auto csvHeading = [&](const char* name, int column) { return std::string(name) + " (" + shown.Label(column) + ")"; };
        std::string csv = "Model,Face area (m2),Rows,Meets," + csvHeading("Vfi", rcVfi) + "," + csvHeading("Qt", rcQt) + "," +
                          csvHeading("Qs", rcQs) + "," + csvHeading("Qt margin", rcQt) + "," + csvHeading("Qs margin", rcQs) +
                          "," + csvHeading("DBo", rcDBo) + "," + csvHeading("WBo", rcWBo) + ",Reason\r\n";
        for (const TChoice& c : choices) {
            csv += c.Coil->Name + "," + Fixed(c.Coil->FaceArea, 2) + "," + std::to_string(c.Coil->Rows) + "," +
                   (c.Meets ? "yes" : "no") + ",";
            if (c.Meets)
                csv += shown.Text(rcVfi, c.Vf, 2) + "," + value(c, rcQt, 3) + "," + value(c, rcQs, 3) + "," + margin(c, rcQt) +
                       "," + margin(c, rcQs) + "," + value(c, rcDBo, 2) + "," + value(c, rcWBo, 2) + ",";
            else
                csv += ",,,,,,,\"" + c.Reason + "\"";
            csv += "\r\n";
        }
        if (options.Output == "-") {
            std::fwrite(csv.data(), 1, csv.size(), stdout);
        } else {
            if (const int status = SaveReport(options.Output, csv, "selection"))
                return status;
            std::fprintf(stderr, "Selection written to %s\n", options.Output.c_str());
        }
    }
    return met > 0 ? 0 : 1;
}
