#pragma once
// Ranking the catalogue's coils against a need: for each model, the lowest face velocity at which
// every need is met at the entering conditions, or the reason it cannot be; smallest coil first.
// koru-sweep --select and the window's coil dialog both rank through here, so that their tables
// and their CSV are the same.
#include "engine/KoruCoil.h"
#include "engine/sim/CoilRating.h"
#include "results/ResultsUnits.h"
#include "study/SweepGrid.h"

#include <optional>
#include <string>
#include <vector>

// The rating point of the catalogue (docs/engine.md): where a model is rated, and what a selection
// assumes for the entering conditions it is not given.
constexpr double CoilRatingVfi = 2.5, CoilRatingDBi = 27.0, CoilRatingWBi = 19.0, CoilRatingTe = 5.0;

// The usual limit for a wet coil against condensate blown off the fins (about 500 fpm; the README
// gives the sources).
constexpr double DefaultMaxFaceVelocity = 2.5;

// All values in the engine's units.
struct TCoilNeed {
    int Column; // rcQt or rcQs
    double Value;
};

struct TCoilSelectionRequest {
    std::vector<TCoilNeed> Needs; // one per column, each above 0
    double DBi = CoilRatingDBi, WBi = CoilRatingWBi, te = CoilRatingTe;
    double MaxVf = DefaultMaxFaceVelocity; // not below CoilMinFaceVelocity
    // The units the table, the CSV and the reasons speak; nullopt for the engine's, with plain labels.
    std::optional<TResultsUnits> Units;
};

struct TCoilChoice {
    const TCoilSpec* Coil = nullptr;
    bool Meets = false;
    double Vf = 0;
    TPointResults Line{};
    std::string Reason;
};

// Values as the table, the CSV and the reasons show them: in the chosen units, or in the engine's
// as they always were.
struct TShownValues {
    std::optional<TResultsUnits> Units;

    double Value(int column, double v) const { return Units ? Units->FromEngine(column, v) : v; }
    std::string Label(int column) const;
    int Decimals(int column, int plain) const { return Units ? Units->Decimals(column) : plain; }
    std::string Text(int column, double v, int plain) const;
    std::string WithUnit(int column, double v, int plain) const { return Text(column, v, plain) + " " + Label(column); }
};

struct TCoilSelection {
    TCoilSelectionRequest Request;
    std::vector<TCoilChoice> Choices; // every model, smallest first
    TShownValues Shown() const { return {Request.Units}; }
    int Met() const;
};

// "Qt 45.0 kW" and the like, as the reasons name a need.
std::string CoilNeedText(const TCoilNeed& need, const TShownValues& shown);

// Checks a request; throws std::invalid_argument with the reason (a column other than Qt and Qs, a
// need twice, a capacity not above 0, a limit below the lowest velocity rated).
void CheckCoilSelection(const TCoilSelectionRequest& request);

// Ranks every model of the catalogue with `coil`, which is left set to the last model tried. A
// model the engine does not take is listed with that reason.
TCoilSelection SelectCoils(const TKoruCoil& coil, const TCoilSelectionRequest& request);

// The line above the table: "Coils that meet Qt >= 45.0 kW at DBi 27.00 C, ... up to 2.50 m/s:".
std::string CoilSelectionHeadline(const TCoilSelection& selection);

// The table's cells, as the CSV writes them: a line per model in the ranked order, the values of a
// model that does not meet the need left empty and its reason in the last cell.
enum ECoilSelectionCell { scModel, scFaceArea, scRows, scMeets, scVf, scQt, scQs, scQtMargin, scQsMargin, scDBo, scWBo, scReason,
                          CoilSelectionCellCount };
std::vector<std::string> CoilSelectionHeadings(const TCoilSelection& selection);
std::vector<std::vector<std::string>> CoilSelectionCells(const TCoilSelection& selection);

// The CSV: the headings and a line per model, CR LF after each, the reason quoted.
std::string CoilSelectionCsv(const TCoilSelection& selection);
