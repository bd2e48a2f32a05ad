#pragma once
// The main window's study choice kept from one start to the next, beside the grid's set-up and in
// the same save of the settings file: which study, and each study's settings as they were typed,
// so that a value the user left unfinished comes back as it was.
#include "results/ResultsFormat.h"

#include <QString>

class TRegistryIniFile;

struct TStudySetup {
    int Kind = 0;       // TStudyKind: grid, design, point list, solve
    int DesignKind = 0; // TDesignKind: Latin hypercube, random, Sobol'
    QString Samples = QStringLiteral("100");
    QString Seed;       // empty: none
    QString PointsFile;
    int SolveFor = 0;   // table index of the input solved for
    int SolveColumn = rcQt;
    QString SolveTarget;
    bool operator==(const TStudySetup&) const = default;
};

// Writes the set-up to `section`, to be saved with the store's UpdateFile.
void WriteStudySetup(TRegistryIniFile& store, const QString& section, const TStudySetup& setup);
// What `section` holds; a missing or unknown choice keeps the default's.
TStudySetup ReadStudySetup(const QString& section);
