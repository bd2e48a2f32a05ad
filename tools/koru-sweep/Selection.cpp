/*
 * Turns the coil options into requests and runs the modes that list the models or select coils.
 * Option texts are split by SplitPair, read by ParseValue and converted by EngineValue, so specs
 * and requests hold engine units, while messages and tables show the user's. Whatever cannot be
 * taken is thrown as TUsageError. CreateEngineFor supplies the coil for both modes; the model and
 * the inputs set on it stay there until they are set again, so the order of calls on a coil
 * matters.
 */
#include "Selection.h"

#include "engine/ComCreate.h"
#include "engine/WideText.h"
#include "engine/sim/CoilRating.h"
#include "results/ResultsFormat.h"
#include "ReportFile.h"
#include "study/CoilSelection.h"
#include "study/SolveReport.h"
#include "study/SweepGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The whole text must be one finite number. std::from_chars takes no leading "+", so one is
// removed first, and it does accept "inf" and "nan", which is why isfinite is tested as well. An
// empty text or a value beyond the range of double also fails. `what` opens the message and names
// the option.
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
    // An empty name is refused here, but an empty value passes and is left for ParseValue to
    // refuse. Only the first "=" splits.
    if (eq == std::string::npos || eq == 0)
        throw TUsageError(option + " " + text + ": expected " + form);
    return {text.substr(0, eq), text.substr(eq + 1)};
}

std::string ModelNames()
{
    std::string names;
    for (const TCoilSpec& c : CoilCatalogue())
        names += (names.empty() ? "" : ", ") + c.Name;
    return names;
}

// Calculates with the model last selected on the coil, so a caller that wants another one selects
// it first. The four inputs stay set afterwards.
TPointResults RateAt(const TKoruCoil& coil, double vf, double dbi, double wbi, double te)
{
    coil.Set_Vfi(vf);
    coil.Set_DBi(dbi);
    coil.Set_WBi(wbi);
    coil.Set_te(te);
    return CalculatePoint(coil);
}

} // namespace

// The engine itself decides whether it takes the name; its refusal is passed on as a usage error
// with its own reason.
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

// The order matters: the library is registered under the class id before the coil is created, and
// the model is set on the created coil. Without --model the engine's own initial model stays
// selected.
TKoruCoil CreateEngineFor(const TOptions& options)
{
    if (options.Engine)
        RegisterEngineLibrary(KoruEngineClassId(), *options.Engine, options.ThreadingModel);
    TKoruCoil coil = CoKoruCoil::Create();
    if (options.Model)
        SelectModel(coil, *options.Model);
    return coil;
}

namespace {

// The target as given, with the column's decimals at least: a target of 67.3855 kW that is not
// reached is told as 67.3855, not as 67.385, which is another target.
std::string TargetText(double value, int decimals)
{
    // Room for any finite double in fixed notation: the largest has 309 digits before the point,
    // the smallest needs 324 places after it.
    char text[400];
    // Without a precision, to_chars writes the shortest text that reads back as the same value, so
    // its decimals are those the value really needs.
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    const std::string_view shortest(text, static_cast<std::size_t>(end - text));
    const auto point = shortest.find('.');
    const int own = point == std::string_view::npos ? 0 : static_cast<int>(shortest.size() - point - 1);
    // Written again with the larger count of decimals: 45 needs none, so in a column of 3 decimals
    // it becomes "45.000".
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, std::max(own, decimals)).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

} // namespace

// Returns nullopt when --solve is not given, and throws when only one of --solve and --target is
// there. The parts are checked first, then how they fit with the other options.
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
    // Both bounds are in the user's unit and are converted through the results column of the
    // variable. With °F chosen, a LOW of 68 for dbi is stored as 20 C.
    spec.Low = EngineValue(options, solved, ParseValue(std::string_view(range).substr(0, colon), "--solve " + *options.Solve + ": LOW"));
    spec.High = EngineValue(options, solved, ParseValue(std::string_view(range).substr(colon + 1), "--solve " + *options.Solve + ": HIGH"));
    // Compared after conversion; equal bounds leave no range to search and are refused too.
    if (!(spec.Low < spec.High))
        throw TUsageError("--solve " + *options.Solve + ": LOW must be below HIGH");
    const auto [column, value] = SplitPair(*options.Target, "--target", "COLUMN=VALUE");
    spec.Column = SolveTargetColumn(column);
    if (spec.Column < 0)
        throw TUsageError("--target " + *options.Target + ": \"" + column + "\" is not a result to aim at (use Qt, Qs, DBo or WBo)");
    const double target = ParseValue(value, "--target " + *options.Target);
    spec.Target = EngineValue(options, spec.Column, target);
    // Made from the number before conversion, with the decimals of the user's unit, so that
    // messages repeat the target as it was given.
    spec.TargetText = TargetText(target, options.Units ? options.Units->Decimals(spec.Column)
                                                       : ResultsColumns[static_cast<std::size_t>(spec.Column)].Decimals);
    // The spec gets its own copy of the units and does not depend on how long options lives.
    if (options.Units)
        spec.Units = std::make_shared<const TResultsUnits>(*options.Units);
    const std::string shortName(SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].ShortName);
    // One input cannot be both set by the grid and searched for by the solver.
    for (const auto& vary : options.Vary)
        if (vary.Index == spec.Variable)
            throw TUsageError("--solve " + shortName + ": " + shortName + " is also varied; vary the other inputs");
    // Without --vary or a design the grid is the default one, which varies the face velocity.
    if (options.Vary.empty() && !options.Design.Any() &&
        DefaultLoopVariables()[static_cast<std::size_t>(spec.Variable)].Checked)
        throw TUsageError("--solve " + shortName + ": give the points to solve at with --vary, e.g. --vary dbi=27:27:1");
    return spec;
}

// SolveSpecFrom compares the solved input with --vary only; the inputs that a design sets are
// compared here, once the design exists.
void CheckSolveAgainstDesign(const TSolveSpec& spec, const TSweepDesign& design)
{
    for (int i = 0; i < design.InputCount(); ++i)
        if (design.InputIndex(i) == spec.Variable) {
            const std::string name(SweepVariableInfo[static_cast<std::size_t>(spec.Variable)].ShortName);
            throw TUsageError("--solve " + name + ": the design gives " + name + " too; solve for an input it leaves out");
        }
}

// Writes only to standard error. The result is true when a point failed, not when all went well.
bool ReportSolve(const TPointSolver& solver)
{
    const TSolveReport report = MakeSolveReport(solver);
    for (const std::string& failure : report.Failures)
        std::fprintf(stderr, "koru-sweep: %s\n", failure.c_str());
    if (!report.More.empty())
        std::fprintf(stderr, "koru-sweep: %s\n", report.More.c_str());
    std::fprintf(stderr, "%s\n", report.Summary.c_str());
    return report.AnyFailed;
}

int RunListModels(const TOptions& options)
{
    TKoruCoil coil = CreateEngineFor(options);
    // Face area, rows and conductances are the built-in engine's catalogue, an extension of ours:
    // the engine interface has no operation that reports a model's data or lists the models. The
    // ratings are the engine's own; a model that the engine in use does not take is said so.
    std::printf("%-12s %9s %5s %11s %9s %9s %9s %7s %7s\n", "Model", "Face m2", "Rows", "UAa kW/K", "UAr kW/K",
                "Qt kW", "Qs kW", "DBo C", "WBo C");
    // Read before the loop, which selects one model after another on this same coil and would
    // otherwise lose the one to be marked.
    const std::string current = WideToUtf8(coil.Get_CoilModel().Wide());
    for (const TCoilSpec& c : CoilCatalogue()) {
        // Starts a line without ending it; each of the three outcomes below has to print the
        // newline.
        std::printf("%-12s %9.2f %5d %11.2f %9.2f", c.Name.c_str(), c.FaceArea, c.Rows, c.UAAir, c.UARef);
        try {
            coil.Set_CoilModel(TBStr(Utf8ToWide(c.Name)));
        } catch (const EOleException&) {
            std::printf("  not offered by the engine in use\n");
            continue;
        }
        // Every model is rated at the same conditions, which makes the capacities in the list
        // comparable.
        const TPointResults r = RateAt(coil, CoilRatingVfi, CoilRatingDBi, CoilRatingWBi, CoilRatingTe);
        if (r.CalcError)
            std::printf("  the engine reports a calculation error\n");
        else
            std::printf(" %9.1f %9.1f %7.1f %7.1f%s\n", r.Values[rcQt], r.Values[rcQs], r.Values[rcDBo], r.Values[rcWBo],
                        c.Name == current ? "  (default)" : "");
    }
    // The reference velocity is the first entry's, so the catalogue must not be empty, and the
    // sentence holds only while all entries share one VfRef.
    std::printf("UAa at the reference face velocity of %.1f m/s. Rated at %.1f m/s, DBi %.0f C, WBi %.0f C, te %.0f C.\n",
                CoilCatalogue().front().VfRef, CoilRatingVfi, CoilRatingDBi, CoilRatingWBi, CoilRatingTe);
    return 0;
}

namespace {

// Sets only the temperatures that are named; the others keep the values the request came with.
void ParseAt(const TOptions& options, const std::string& text, TCoilSelectionRequest& request)
{
    std::size_t from = 0;
    std::vector<int> seen;
    // The "<=" gives a trailing comma one more, empty item: in "dbi=27," from becomes 7, the
    // text's length, and SplitPair refuses the item. After "te=5" from is 5, past the length of 4,
    // and the loop ends.
    while (from <= text.size()) {
        const auto comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        const auto [key, value] = SplitPair(item, "--at", "dbi=D,wbi=W,te=T");
        const int index = LoopVariableIndex(key);
        // Repeats are found by variable index. An unknown name has a negative index and is left to
        // the switch below, which names it in its message.
        if (index >= 0 && std::find(seen.begin(), seen.end(), index) != seen.end())
            throw TUsageError("--at " + text + ": " + std::string(SweepVariableInfo[static_cast<std::size_t>(index)].ShortName) +
                              " given twice");
        seen.push_back(index);
        // An unknown name has no column to convert by, so its value is not read. vf has one and is
        // read, but then ends in the default case as well.
        const double v = index < 0 ? 0.0 : EngineValue(options, VariableColumn(index), ParseValue(value, "--at " + item));
        switch (index < 0 ? eiNone : SweepVariableInfo[static_cast<std::size_t>(index)].Input) {
        case eiDBi: request.DBi = v; break;
        case eiWBi: request.WBi = v; break;
        case eiTe: request.te = v; break;
        default:
            throw TUsageError("--at " + item + ": \"" + key + "\" is not dbi, wbi or te (the face velocity is what --select finds)");
        }
        from = comma + 1;
    }
}

} // namespace

// Gathers and checks all that a selection needs without touching the engine. Since only Qt and Qs
// are taken, each once, a request holds one or two needs.
TCoilSelectionRequest SelectionRequestFrom(const TOptions& options)
{
    if (options.Needs.empty())
        throw TUsageError("--select needs at least one --need, e.g. --need Qt=45");
    TCoilSelectionRequest request;
    for (const std::string& text : options.Needs) {
        const auto [column, value] = SplitPair(text, "--need", "Qt=VALUE or Qs=VALUE");
        const int c = SolveTargetColumn(column);
        if (c != rcQt && c != rcQs)
            throw TUsageError("--need " + text + ": \"" + column + "\" is not Qt or Qs");
        const double v = EngineValue(options, c, ParseValue(value, "--need " + text));
        // Zero or a negative capacity would be no requirement at all.
        if (!(v > 0))
            throw TUsageError("--need " + text + ": a capacity above 0 is needed");
        for (const TCoilNeed& before : request.Needs)
            if (before.Column == c)
                throw TUsageError("--need " + text + ": " + std::string(ResultsColumns[static_cast<std::size_t>(c)].Name) +
                                  " is needed twice; give each column one need");
        request.Needs.push_back({c, v});
    }
    if (options.At)
        ParseAt(options, *options.At, request);
    request.MaxVf = options.MaxVf ? EngineValue(options, rcVfi, ParseValue(*options.MaxVf, "--max-vf")) : DefaultMaxFaceVelocity;
    request.Units = options.Units;
    const TShownValues shown{options.Units};
    // The small allowance lets a limit equal to the minimum pass when unit conversion has rounded
    // it slightly below.
    if (!(request.MaxVf >= CoilMinFaceVelocity - 1e-9))
        throw TUsageError("--max-vf " + shown.Text(rcVfi, request.MaxVf, 2) + ": below the lowest face velocity rated, " +
                          shown.WithUnit(rcVfi, CoilMinFaceVelocity, 2));
    if (options.Model)
        throw TUsageError("--select ranks every model; --model does not go with it");
    // These are refused rather than silently ignored. A shard of 1/1 passes, as it is the same as
    // none.
    if (!options.Vary.empty() || options.Solve || options.Resume || options.Shard.Count > 1)
        throw TUsageError("--select takes --need, --at, --max-vf and -o; not a grid, --solve, --resume or --shard");

    return request;
}

// Returns 0 when at least one coil meets the needs, 1 when none does, or SaveReport's 2 or 3 when
// the file cannot be written. The options are checked before the engine is created, so a usage
// error costs no engine start.
int RunSelect(const TOptions& options)
{
    const TCoilSelectionRequest request = SelectionRequestFrom(options);
    const TShownValues shown{options.Units};
    TKoruCoil coil = CreateEngineFor(options);
    const TCoilSelection selection = SelectCoils(coil, request);
    const auto cells = CoilSelectionCells(selection);

    // With the CSV on standard output, the table goes to standard error.
    std::FILE* const table = options.OutputGiven && options.Output == "-" ? stderr : stdout;
    std::fprintf(table, "%s\n", CoilSelectionHeadline(selection).c_str());
    // printf pads by bytes; a label such as "°F" is one byte wider than it shows.
    auto heading = [&](const char* name, int column) {
        const std::string text = std::string(name) + " " + shown.Label(column);
        // Counts UTF-8 continuation bytes, those whose top bits are 10. "DBo °F" has 7 bytes but
        // shows 6 characters; the one space added makes it fill its column of 7.
        const auto wide = std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        return std::string(static_cast<std::size_t>(wide), ' ') + text;
    };
    std::fprintf(table, "%-12s %7s %4s %7s %9s %9s %9s %9s %7s %7s\n", "Model", "Face m2", "Rows", heading("Vf", rcVfi).c_str(),
                 heading("Qt", rcQt).c_str(), heading("Qs", rcQs).c_str(), "Qt margin", "Qs margin",
                 heading("DBo", rcDBo).c_str(), heading("WBo", rcWBo).c_str());
    const int met = selection.Met();
    // The rows are gone through twice: first the coils that meet the needs, with their figures,
    // then the others, with the reason only.
    for (const auto& row : cells) {
        if (row[scMeets] != "yes")
            continue;
        auto cell = [&](int i) { return row[static_cast<std::size_t>(i)].c_str(); };
        std::fprintf(table, "%-12s %7s %4s %7s %9s %9s %9s %9s %7s %7s\n", cell(scModel), cell(scFaceArea), cell(scRows),
                     cell(scVf), cell(scQt), cell(scQs), cell(scQtMargin), cell(scQsMargin), cell(scDBo), cell(scWBo));
    }
    if (met == 0)
        std::fprintf(table, "(none)\n");
    if (met < static_cast<int>(cells.size())) {
        std::fprintf(table, "Coils that cannot meet it:\n");
        for (const auto& row : cells)
            if (row[scMeets] != "yes")
                std::fprintf(table, "%-12s %s\n", row[scModel].c_str(), row[scReason].c_str());
    }

    // Output has a default name, so OutputGiven, not Output, tells whether a CSV was asked for.
    if (options.OutputGiven) {
        const std::string csv = CoilSelectionCsv(selection);
        if (options.Output == "-") {
            std::fwrite(csv.data(), 1, csv.size(), stdout);
        } else {
            // A failed save outranks the result of the selection, and SaveReport has already told
            // the reason.
            if (const int status = SaveReport(options.Output, csv, "selection"))
                return status;
            std::fprintf(stderr, "Selection written to %s\n", options.Output.c_str());
        }
    }
    return met > 0 ? 0 : 1;
}
