#pragma once
// The sweep set-up kept from one start to the next, beside the window's placement: the check
// marks in their nesting order, each variable's Start, End and Count, and the data file name.
#include "study/LoopVariables.h"

#include <QString>

#include <functional>

// Whether a stored value is one the panel's edit would take as it stands.
struct TSetupRanges {
    std::function<bool(double)> Start, End, Count;
};

class TRegistryIniFile;

// Writes the set-up to `section` of the store, to be saved with the store's UpdateFile (the window
// saves it with its placement, in one save of the settings file).
void WriteSweepSetup(TRegistryIniFile& store, const QString& section, const TLoopVariables& vars, const QString& dataFileName);
// The same, saved now in a store of its own; a failure is reported on standard error.
void SaveSweepSetup(const QString& section, const TLoopVariables& vars, const QString& dataFileName);

// Reads what `section` holds into the table and the name. A value that is missing, unreadable or
// outside its edit's range leaves what the table (or name) holds, which at start-up is its
// initial value; so does a nesting that names an unknown variable or one twice.
void RestoreSweepSetup(const QString& section, TLoopVariables& vars, QString& dataFileName, const TSetupRanges& ranges);
