#include "study/InterruptedRun.h"

TResumeState FindInterruptedRun(const std::string& path, const TSweepGrid& grid, const TKoruCoil& coil)
{
    const std::int64_t points = grid.PointCount();
    if (points <= 0)
        return {};
    const double vfi = coil.Get_Vfi(), dbi = coil.Get_DBi(), wbi = coil.Get_WBi(), te = coil.Get_te();
    TResumeState state;
    try {
        state = ExamineResultsFile(path, true, points, [&](std::int64_t i) { return LineAtPoint(grid, coil, i); });
    } catch (const EResumeRefused&) {
        state = {};
    }
    coil.Set_Vfi(vfi);
    coil.Set_DBi(dbi);
    coil.Set_WBi(wbi);
    coil.Set_te(te);
    coil.Calculate();
    if (state.Lines <= 0 || state.Lines >= points)
        return {};
    return state;
}
