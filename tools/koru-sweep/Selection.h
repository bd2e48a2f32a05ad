#pragma once
// koru-sweep's coil selection: the list of models, a solve for a target at the points of a grid,
// and the ranking of the catalogue's coils that meet a need.
#include "engine/KoruCoil.h"
#include "study/CoilSelection.h"
#include "study/SolvePoint.h"
#include "study/SweepDesign.h"
#include "study/LoopVariables.h"

#include "Options.h"

#include <optional>

// The engine the options ask for (--engine, --model); an unknown --model is a usage error that
// lists the names the engine takes.
TKoruCoil CreateEngineFor(const TOptions& options);

// Sets the model on `coil`; throws TUsageError naming the models when the engine refuses it.
void SelectModel(const TKoruCoil& coil, const std::string& name);

// --solve and --target checked against the grid's varied inputs; nothing when --solve is not
// given. Throws TUsageError.
std::optional<TSolveSpec> SolveSpecFrom(const TOptions& options);

// A design that sets the solved input itself is a usage error.
void CheckSolveAgainstDesign(const TSolveSpec& spec, const TSweepDesign& design);

// After a run with a solve: the failed points on standard error, and whether any failed.
bool ReportSolve(const TPointSolver& solver);

// --need, --at and --max-vf checked and in the engine's units; throws TUsageError.
TCoilSelectionRequest SelectionRequestFrom(const TOptions& options);

int RunListModels(const TOptions& options);
int RunSelect(const TOptions& options);
