/*
 * Stores a study set-up as text entries of one settings section and reads it back. Choices go out
 * as names and are looked up again on reading, while typed values pass through unparsed in both
 * directions. Both functions must use the same keys and the same name tables, or a saved choice
 * falls back to its default.
 */
#include "window/StudySetup.h"

#include "results/ResultsFormat.h"
#include "study/SolvePoint.h"
#include "study/StudyPlan.h"
#include "study/SweepDesign.h"
#include "support/FormPlacement.h"
#include "support/RegistryIni.h"
#include "study/LoopVariables.h"

#include <algorithm>
#include <array>

namespace {

// Names rather than numbers in the file, so that it reads and survives a reordering of the choices.
const std::array<QString, 4> KindNames{QStringLiteral("Grid"), QStringLiteral("Design"), QStringLiteral("PointList"),
                                       QStringLiteral("Solve")};

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void WriteStudySetup(TRegistryIniFile& store, const QString& section, const TStudySetup& setup)
{
    // at() throws std::out_of_range for an index outside the table; a Kind of -1 becomes a huge
    // size_t and is caught that way too.
    store.WriteString(section, QStringLiteral("Study"), KindNames.at(static_cast<std::size_t>(setup.Kind)));
    store.WriteString(section, QStringLiteral("DesignKind"), Latin1(DesignKindName(static_cast<TDesignKind>(setup.DesignKind))));
    store.WriteString(section, QStringLiteral("DesignSamples"), setup.Samples);
    store.WriteString(section, QStringLiteral("DesignSeed"), setup.Seed);
    store.WriteString(section, QStringLiteral("PointList"), setup.PointsFile);
    store.WriteString(section, QStringLiteral("SolveFor"),
                      Latin1(SweepVariableInfo.at(static_cast<std::size_t>(setup.SolveFor)).ShortName));
    // This key holds the target column's name; the number typed for it goes under
    // SolveTargetValue.
    store.WriteString(section, QStringLiteral("SolveTarget"),
                      Latin1(ResultsColumns.at(static_cast<std::size_t>(setup.SolveColumn)).Name));
    store.WriteString(section, QStringLiteral("SolveTargetValue"), setup.SolveTarget);
}

TStudySetup ReadStudySetup(const QString& section)
{
    const TRegistryIniFile store(ProgramRegistryKey());
    // Starts from the defaults, so each entry below only has to replace what it can read.
    TStudySetup setup;
    const auto read = [&](const char* name, const QString& otherwise) {
        return store.ReadString(section, QLatin1String(name), otherwise);
    };
    // The position in KindNames is the kind: "Solve" gives 3. A name not found leaves Kind at 0,
    // the grid.
    const auto kind = std::find(KindNames.begin(), KindNames.end(), read("Study", {}));
    if (kind != KindNames.end())
        setup.Kind = static_cast<int>(kind - KindNames.begin());
    if (const auto design = DesignKindOf(read("DesignKind", {}).toStdString()))
        setup.DesignKind = static_cast<int>(*design);
    setup.Samples = read("DesignSamples", setup.Samples);
    setup.Seed = read("DesignSeed", setup.Seed);
    setup.PointsFile = read("PointList", setup.PointsFile);
    // A negative index means that the name is not known, and the default stays; the target column
    // below follows the same rule.
    if (const int index = LoopVariableIndex(read("SolveFor", {}).toStdString()); index >= 0)
        setup.SolveFor = index;
    if (const int column = SolveTargetColumn(read("SolveTarget", {}).toStdString()); column >= 0)
        setup.SolveColumn = column;
    setup.SolveTarget = read("SolveTargetValue", setup.SolveTarget);
    return setup;
}
