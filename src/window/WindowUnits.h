#pragma once
// The units the main window speaks: SI, the engine's own, or inch-pound as koru-sweep --units ip.
// The sweep variables and the set-up stay in the engine's SI whatever the choice, so that
// switching back and forth never changes a stored value; only what the edits show and take, the
// data file Loop writes and the coil dialog follow it.
#include "results/ResultsUnits.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

enum TUnitSystem { usSI, usIP };

class TRegistryIniFile;

// The data file's units: none in SI, so that the file stays the plain one it always was (as
// koru-sweep writes it without --units); the inch-pound set, named in the header, otherwise.
std::shared_ptr<const TResultsUnits> FileUnitsFor(TUnitSystem units);
// What koru-sweep --select is given with --units for the same choice.
std::optional<TResultsUnits> SelectionUnitsFor(TUnitSystem units);

// A results column's value between the engine's unit and the chosen one, through the same
// conversion as koru-sweep's options, so that a number typed here is the engine value that the
// same number on koru-sweep's command line gives.
double ShownValue(TUnitSystem units, int column, double engineValue);
double EngineValueOf(TUnitSystem units, int column, double shownValue);
// The unit's label, "m/s" or "°F".
QString UnitLabel(TUnitSystem units, int column);
// "27.00 °C": an engine value in the chosen unit, with the results file's decimals in that unit
// and the user's decimal separator, as every number the window shows.
QString ValueWithUnit(TUnitSystem units, int column, double engineValue);

// The choice kept beside the window's set-up in `section` of the settings store. A value that is
// missing or unknown reads as SI.
void WriteWindowUnits(TRegistryIniFile& store, const QString& section, TUnitSystem units);
TUnitSystem ReadWindowUnits(const QString& section);
