#pragma once
// The grid of a sweep and its one order. Point k of the grid is the k-th point the nested loops
// visit (the outermost loop changes slowest); the serial run in the main window, the parallel
// run, --resume and --shard all count points this way, so that they write the same file. A design
// (sampled points, a list of points) is another map from point k to the inputs, walked the same way.
#include "engine/KoruCoil.h"
#include "results/ResultsFormat.h"
#include "results/ResultsUnits.h"
#include "study/SweepDesign.h"
#include "study/LoopVariables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TGridLevel {
    int Index;          // table entry
    TEngineInput Input; // what its value drives
    double Start;
    double Step;
    std::int32_t Count; // a count of 0 or less has no values, and the grid then no points

    // Value number i, worked out as the loops always have: i × step + start.
    double Value(std::int32_t i) const { return static_cast<double>(i) * Step + Start; }
};

class TSweepGrid {
public:
    // The nesting chain of the table as it stands, outermost first, with the given steps.
    static TSweepGrid FromTable(const TLoopVariables& vars, const std::array<double, LoopVariableCount>& steps);
    // The points of a design, in its order; one level per input of the design, in its order.
    static TSweepGrid FromDesign(std::shared_ptr<const TSweepDesign> design);

    // The design whose points these are; null for the nested loops of a table.
    const TSweepDesign* Design() const { return FDesign.get(); }

    int LevelCount() const { return FLevelCount; }
    const TGridLevel& Level(int level) const { return FLevels[static_cast<std::size_t>(level)]; }
    // Points the loops visit: the product of the counts; 0 without levels or with a count below 1.
    std::int64_t PointCount() const { return FPointCount; }

    // The loop positions of point `point` (0 <= point < PointCount()), outermost level first; all 0
    // for a design.
    using TPositions = std::array<std::int32_t, LoopVariableCount>;
    TPositions Positions(std::int64_t point) const;

    // Point `first` of a slice of `parts` near-equal contiguous slices (part 0 .. parts-1); the
    // slice of part p is [SliceStart(p), SliceStart(p + 1)).
    std::int64_t SliceStart(std::int64_t part, std::int64_t parts) const;

    // The units its lines are written in; null for the engine's, the plain file.
    void SetUnits(std::shared_ptr<const TResultsUnits> units) { FUnits = std::move(units); }
    const TResultsUnits* Units() const { return FUnits.get(); }

private:
    std::array<TGridLevel, LoopVariableCount> FLevels{};
    int FLevelCount = 0;
    std::int64_t FPointCount = 0;
    std::shared_ptr<const TSweepDesign> FDesign;
    std::shared_ptr<const TResultsUnits> FUnits;
};

// Sets one engine input; reads one.
void SetEngineInput(const TKoruCoil& coil, TEngineInput input, double value);
double GetEngineInput(const TKoruCoil& coil, TEngineInput input);

// The results column that reports an input (rcVfi for eiVfi ...), for its unit and decimals.
constexpr TResultsColumn InputColumn(TEngineInput input)
{
    return input == eiDBi ? rcDBi : input == eiWBi ? rcWBi : input == eiTe ? rcTe : rcVfi;
}

// One point's results, read after its calculation.
struct TPointResults {
    std::array<double, ResultsColumnCount> Values;
    bool CalcError;
    std::int32_t ErrorCode; // the engine's, 0 when calculated
};

// ErrorCode of a point whose solve for a target found none in its range (study/SolvePoint.h): the
// engine rated the point, the line is the failed-point line all the same.
inline constexpr std::int32_t TargetNotReached = INT32_MIN;

// The failed calculations among a run's points: how many, and the first with the engine's reason,
// so that a run can say which point failed and why, not only that one did.
struct TFailedPoints {
    std::int64_t Count = 0;
    std::int64_t FirstPoint = -1; // in grid order
    std::array<double, ResultsColumnCount> FirstValues{};
    std::string FirstReason;

    // Notes point `point`, whose calculation on `coil` just failed with r.
    void Note(std::int64_t point, const TPointResults& r, const TKoruCoil& coil);
    // Adds the tally of points that come after these.
    void Add(const TFailedPoints& later);
};

// Calculate, the error indicator, then the ten results in column order.
TPointResults CalculatePoint(const TKoruCoil& coil);

// How a point's line is made once the walker has set its inputs: empty for CalculatePoint, or
// another calculation such as a solve for a target. Called on the thread that owns the engine.
using TPointCalculation = std::function<TPointResults(const TKoruCoil&)>;

inline TPointResults CalculatePoint(const TKoruCoil& coil, const TPointCalculation& calculation)
{
    return calculation ? calculation(coil) : CalculatePoint(coil);
}

// A point's line in `units` (null: the engine's): its values are converted in place, so that what
// is reported of the point is in the units of the file.
inline std::size_t FormatPointLine(const TResultsUnits* units, TPointResults& r, char* out)
{
    if (!units)
        return FormatResultsLine(r.Values, out);
    units->FromEngine(r.Values);
    return FormatResultsLine(r.Values, units->AllDecimals(), out);
}

// The line that a run writes for point `point` of the grid, calculated with `coil` (and
// `calculation`, where the run makes its lines so); the swept inputs are left at the point's values.
std::string LineAtPoint(const TSweepGrid& grid, const TKoruCoil& coil, std::int64_t point,
                        const TPointCalculation& calculation = {});

// Walks the points [first, last) of a grid against one engine and makes the calls the nested
// loops make: on entering a level's value the input is set and the model name and Vfi are read
// and written back; a walk that starts inside the grid enters every level at its first point. Every
// point of a design enters every level, since each of its inputs may change from point to point.
// `point(k)` is called at each point once its inputs are set; when it returns false the walk ends.
template <class TPointFn>
void WalkGrid(const TSweepGrid& grid, const TKoruCoil& coil, std::int64_t first, std::int64_t last, TPointFn&& point)
{
    if (first >= last || grid.LevelCount() == 0)
        return;
    TSweepGrid::TPositions pos = grid.Positions(first);
    const TSweepDesign* const design = grid.Design();
    const int levels = grid.LevelCount();
    int changed = 0;
    for (std::int64_t k = first; k < last; ++k) {
        for (int l = changed; l < levels; ++l) {
            const TGridLevel& level = grid.Level(l);
            SetEngineInput(coil, level.Input, design ? design->Value(k, l) : level.Value(pos[static_cast<std::size_t>(l)]));
            coil.Set_CoilModel(coil.Get_CoilModel());
            coil.Set_Vfi(coil.Get_Vfi());
        }
        if (!point(k))
            return;
        if (design)
            continue;
        // Step the positions like an odometer; the levels from `changed` inwards took new values.
        int l = levels - 1;
        while (++pos[static_cast<std::size_t>(l)] == grid.Level(l).Count && l > 0) {
            pos[static_cast<std::size_t>(l)] = 0;
            --l;
        }
        changed = l;
    }
}
