/*
 * Builds a sweep's point order from a table or a design, and turns single points into engine
 * inputs, results and lines. A grid holds its levels outermost first and a point count; WalkGrid,
 * in the header, takes each level's value and passes it to SetEngineInput. For a table the value
 * comes from the loop positions, for a design from the design itself. Failed points are tallied
 * apart from the grid, and tallies of consecutive stretches can be merged.
 */
#include "study/SweepGrid.h"

TSweepGrid TSweepGrid::FromTable(const TLoopVariables& vars, const std::array<double, LoopVariableCount>& steps)
{
    TSweepGrid grid;
    std::int64_t points = 1;
    // Each entry's Order leads to the next level inwards. The bound on FLevelCount keeps FLevels
    // from overrunning and ends the loop even if the entries lead back to one another.
    for (int index = IndexOfOrder(vars, 0); index >= 0 && grid.FLevelCount < LoopVariableCount;
         index = IndexOfOrder(vars, vars[static_cast<std::size_t>(index)].Order)) {
        const TLoopVariable& v = vars[static_cast<std::size_t>(index)];
        grid.FLevels[static_cast<std::size_t>(grid.FLevelCount++)] = {index, EngineInputOf(v.Name), v.Start,
                                                                       steps[static_cast<std::size_t>(index)], v.Count};
        // Four counts of at most 2^31 - 1 each would overflow; the callers refuse such grids, and
        // here the product stops growing rather than wrap.
        points = v.Count > 0 && points <= INT64_MAX / v.Count ? points * v.Count : (v.Count > 0 ? INT64_MAX : 0);
    }
    // With no levels the product is still its starting value of 1, which would promise a point
    // that WalkGrid never visits.
    grid.FPointCount = grid.FLevelCount == 0 ? 0 : points;
    return grid;
}

TSweepGrid TSweepGrid::FromDesign(std::shared_ptr<const TSweepDesign> design)
{
    TSweepGrid grid;
    for (int i = 0; i < design->InputCount() && i < LoopVariableCount; ++i) {
        const int index = design->InputIndex(i);
        // Start, step and count stay 0 because WalkGrid asks the design for values.
        grid.FLevels[static_cast<std::size_t>(grid.FLevelCount++)] = {index, SweepVariableInfo[static_cast<std::size_t>(index)].Input,
                                                                       0.0, 0.0, 0};
    }
    grid.FPointCount = grid.FLevelCount == 0 ? 0 : design->PointCount();
    grid.FDesign = std::move(design);
    return grid;
}

TSweepGrid::TPositions TSweepGrid::Positions(std::int64_t point) const
{
    TPositions pos{};
    // A design's levels have a count of 0, so the division below must not be reached.
    if (FDesign)
        return pos;
    // The innermost level changes fastest, so its position is the first remainder. With counts 3
    // and 4, point 7 gives 7 % 4 = 3, then 7 / 4 = 1, so the positions are 1 and 3.
    for (int l = FLevelCount - 1; l >= 0; --l) {
        const std::int32_t count = FLevels[static_cast<std::size_t>(l)].Count;
        pos[static_cast<std::size_t>(l)] = static_cast<std::int32_t>(point % count);
        point /= count;
    }
    return pos;
}

std::int64_t TSweepGrid::SliceStart(std::int64_t part, std::int64_t parts) const
{
    // part × points / parts without overflow: points < 2^63 and parts is small.
    const std::int64_t q = FPointCount / parts, r = FPointCount % parts;
    // Ten points in 3 parts give q = 3 and r = 1, so the starts are 0, 3, 6 and, for part 3, 10:
    // slices of 3, 3 and 4 points.
    return part * q + (part * r) / parts;
}

void SetEngineInput(const TKoruCoil& coil, TEngineInput input, double value)
{
    switch (input) {
    case eiVfi: coil.Set_Vfi(value); break;
    case eiDBi: coil.Set_DBi(value); break;
    case eiWBi: coil.Set_WBi(value); break;
    case eiTe: coil.Set_te(value); break;
    case eiNone: break;
    }
}

double GetEngineInput(const TKoruCoil& coil, TEngineInput input)
{
    switch (input) {
    case eiVfi: return coil.Get_Vfi();
    case eiDBi: return coil.Get_DBi();
    case eiWBi: return coil.Get_WBi();
    case eiTe: return coil.Get_te();
    case eiNone: break;
    }
    return 0;
}

TPointResults CalculatePoint(const TKoruCoil& coil)
{
    coil.Calculate();
    TPointResults r{};
    r.ErrorCode = coil.Get_CalcError();
    r.CalcError = r.ErrorCode != 0;
    r.Values = {coil.Get_ma(),  coil.Get_Qai(), coil.Get_Vfi(), coil.Get_DBi(), coil.Get_WBi(),
                coil.Get_te(),  coil.Get_Qt(),  coil.Get_Qs(),  coil.Get_DBo(), coil.Get_WBo()};
    return r;
}

std::string LineAtPoint(const TSweepGrid& grid, const TKoruCoil& coil, std::int64_t point,
                        const TPointCalculation& calculation)
{
    std::string line;
    WalkGrid(grid, coil, point, point + 1, [&](std::int64_t) {
        char text[MaxResultsLine];
        TPointResults r = CalculatePoint(coil, calculation);
        line.assign(text, FormatPointLine(grid.Units(), r, text));
        return true;
    });
    return line;
}

void TFailedPoints::Note(std::int64_t point, const TPointResults& r, const TKoruCoil& coil)
{
    if (Count++ == 0) {
        FirstPoint = point;
        FirstValues = r.Values;
        // TargetNotReached is set outside the engine, so its text is given here instead of asking
        // the coil.
        FirstReason = r.ErrorCode == TargetNotReached ? "the solve's range does not reach the target"
                                                      : coil.CalcErrorText(r.ErrorCode);
    }
}

void TFailedPoints::Add(const TFailedPoints& later)
{
    if (later.Count == 0)
        return;
    // The first failure of this tally stands, which is the earliest in grid order only if tallies
    // are added in that order.
    if (Count == 0) {
        FirstPoint = later.FirstPoint;
        FirstValues = later.FirstValues;
        FirstReason = later.FirstReason;
    }
    Count += later.Count;
}
