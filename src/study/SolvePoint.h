#pragma once
// Solving for a target at the points of a grid: at each point, the value of one engine input
// within a range at which one result column reaches a target, and the point's ordinary results
// line rated there. The solve is a point calculation that the grid walker calls in place of a plain
// rating, so that serial and parallel runs, shards, --resume and --dry-run all work as for a grid.
#include "engine/KoruCoil.h"
#include "study/SweepGrid.h"
#include "study/LoopVariables.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TSolveSpec {
    int Variable = 0;   // index of the input solved for (Vfi, DBi, WBi, te), as in LoopVariables
    double Low = 0, High = 0;
    int Column = 0;     // results column to meet: rcQt, rcQs, rcDBo or rcWBo
    double Target = 0;
    // The units of the file the solved lines go to: the solve meets the target to the decimals
    // written there, and its messages speak them. Null: the engine's. The values above are always
    // in the engine's units.
    std::shared_ptr<const TResultsUnits> Units;
    // How far from the target a solved point may lie, in the engine's unit; 0 for the column's
    // SolveTolerance. A caller that needs the result on one side of a value aims past it by this.
    double Tolerance = 0;
    // The target as the messages show it, in the file's units; empty for the column's decimals.
    std::string TargetText{};
};

// The results columns that a solve can aim at; -1 for a name that is none of them (any case).
int SolveTargetColumn(std::string_view name);

// Largest distance from the target, in the engine's unit, that a solved point may keep: half a unit
// of the column's last written decimal (in `units`, null for the engine's), halved again so that
// the written value is the target whenever the target has no more decimals than the column.
double SolveTolerance(int column, const TResultsUnits* units = nullptr);

struct TSolvedPoint {
    TPointResults Results;
    bool Solved = false;
    int EngineCalls = 0; // Calculate calls made for this point, the written rating's included
    std::string Failure; // why the point was not solved: names the point and what the range covers
};

// Solves at the point whose other inputs are set on `coil`; leaves the solved input set. Where the
// range does not reach the target, or the engine cannot rate at its ends, the results are the
// failed-point line: the engine's line for a calculation error (ma, Qai, Qt and Qs 0, DBo and WBo
// the entering ones), with the solved input at the end of the range nearest the target.
TSolvedPoint SolvePoint(const TKoruCoil& coil, const TSolveSpec& spec);

// The solve as a grid's point calculation, shared by every worker of a run: it counts the points,
// the engine calls and the failures, and keeps the first few failure messages in grid order of
// completion.
class TPointSolver {
public:
    explicit TPointSolver(const TSolveSpec& spec) : FSpec(spec), FState(std::make_shared<TState>()) {}

    TPointResults operator()(const TKoruCoil& coil) const;

    std::int64_t Points() const { return FState->Points; }
    std::int64_t Failed() const { return FState->Failed; }
    std::int64_t EngineCalls() const { return FState->EngineCalls; }
    std::vector<std::string> FirstFailures() const;
    // Forgets the counts, for a run after checks that solved points of their own.
    void Reset() const;

    static constexpr std::size_t KeptFailures = 10;

private:
    struct TState {
        std::atomic<std::int64_t> Points{0}, Failed{0}, EngineCalls{0};
        mutable std::mutex Lock;
        std::vector<std::string> Failures;
    };
    TSolveSpec FSpec;
    std::shared_ptr<TState> FState;
};
