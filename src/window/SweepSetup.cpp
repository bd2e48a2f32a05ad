#include "window/SweepSetup.h"

#include "study/SweepGrid.h"
#include "support/FormPlacement.h"
#include "support/RegistryIni.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Value names after the results column of the input a variable drives: "VfiStart", "teCount".
QString ValueName(int index, const char* what)
{
    const TEngineInput input = SweepVariableInfo[static_cast<std::size_t>(index)].Input;
    const std::string_view column = ResultsColumns[static_cast<std::size_t>(InputColumn(input))].Name;
    return QString::fromLatin1(column.data(), static_cast<qsizetype>(column.size())) + QLatin1String(what);
}

const QString NestingName = QStringLiteral("SweepNesting");
const QString FileName = QStringLiteral("DataFileName");

// The shortest text that reads back as the same double, with a point whatever the locale, so
// that a value typed as 7.3 is stored as 7.3.
QString DoubleText(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, end - text);
}

bool ReadDouble(const TRegistryIniFile& store, const QString& section, const QString& name, double& value)
{
    const QByteArray text = store.ReadString(section, name, QString()).trimmed().toLatin1();
    double read = 0;
    const auto [ptr, ec] = std::from_chars(text.constData(), text.constData() + text.size(), read);
    if (text.isEmpty() || ec != std::errc() || ptr != text.constData() + text.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

void WriteSweepSetup(TRegistryIniFile& store, const QString& section, const TLoopVariables& vars, const QString& dataFileName)
{
    store.WriteString(section, NestingName, QString::fromStdString(NestingText(vars)));
    for (int k = 0; k < LoopVariableCount; ++k) {
        const TLoopVariable& v = vars[static_cast<std::size_t>(k)];
        store.WriteString(section, ValueName(k, "Start"), DoubleText(v.Start));
        store.WriteString(section, ValueName(k, "End"), DoubleText(v.End));
        store.WriteInteger(section, ValueName(k, "Count"), v.Count);
    }
    store.WriteString(section, FileName, dataFileName);
}

void SaveSweepSetup(const QString& section, const TLoopVariables& vars, const QString& dataFileName)
{
    try {
        TRegistryIniFile store(ProgramRegistryKey());
        WriteSweepSetup(store, section, vars, dataFileName);
        store.UpdateFile();
    } catch (const ERegistryIniError& e) {
        std::fprintf(stderr, "The sweep set-up of window \"%s\" was not saved: %s\n", section.toLocal8Bit().constData(),
                     e.what());
    }
}

void RestoreSweepSetup(const QString& section, TLoopVariables& vars, QString& dataFileName, const TSetupRanges& ranges)
{
    const TRegistryIniFile store(ProgramRegistryKey());
    for (int k = 0; k < LoopVariableCount; ++k) {
        TLoopVariable& v = vars[static_cast<std::size_t>(k)];
        double value = 0;
        if (ReadDouble(store, section, ValueName(k, "Start"), value) && ranges.Start(value))
            v.Start = value;
        if (ReadDouble(store, section, ValueName(k, "End"), value) && ranges.End(value))
            v.End = value;
        // A count that is no whole number reads as 0, which no Count edit takes.
        const int count = store.ReadInteger(section, ValueName(k, "Count"), 0);
        if (count > 0 && ranges.Count(count))
            v.Count = count;
    }
    // The default is no nesting text at all, so that a first run keeps the table's check marks.
    const QString unset = QStringLiteral("\n");
    const QString nesting = store.ReadString(section, NestingName, unset);
    if (nesting != unset)
        SetNesting(vars, nesting.toStdString());
    dataFileName = store.ReadString(section, FileName, dataFileName);
}
