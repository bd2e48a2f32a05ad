/*
 * Converts between engine values and the units the window shows, and keeps the choice in the
 * settings store. Numbers and labels go through the one set that Chosen picks, so a value, its
 * decimals and its label always agree. A choice other than usIP is treated as SI throughout.
 */
#include "window/WindowUnits.h"

#include "support/FormPlacement.h"
#include "support/RegistryIni.h"

#include <QLocale>

namespace {

const QString UnitsName = QStringLiteral("Units");

const TResultsUnits& Chosen(TUnitSystem units)
{
    // Both sets are built at the first call and kept, so the returned reference stays valid for
    // later callers.
    static const TResultsUnits si = TResultsUnits::Si(), ip = TResultsUnits::Ip();
    return units == usIP ? ip : si;
}

} // namespace

std::shared_ptr<const TResultsUnits> FileUnitsFor(TUnitSystem units)
{
    return units == usIP ? std::make_shared<const TResultsUnits>(TResultsUnits::Ip()) : nullptr;
}

std::optional<TResultsUnits> SelectionUnitsFor(TUnitSystem units)
{
    return units == usIP ? std::optional<TResultsUnits>(TResultsUnits::Ip()) : std::nullopt;
}

double ShownValue(TUnitSystem units, int column, double engineValue)
{
    return Chosen(units).FromEngine(column, engineValue);
}

double EngineValueOf(TUnitSystem units, int column, double shownValue)
{
    return Chosen(units).ToEngine(column, shownValue);
}

QString UnitLabel(TUnitSystem units, int column)
{
    return QString::fromStdString(Chosen(units).Label(column));
}

QString ValueWithUnit(TUnitSystem units, int column, double engineValue)
{
    QLocale locale;
    // Keeps 1234.5 from being shown with a thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(ShownValue(units, column, engineValue), 'f', Chosen(units).Decimals(column)) + QLatin1Char(' ') +
           UnitLabel(units, column);
}

void WriteWindowUnits(TRegistryIniFile& store, const QString& section, TUnitSystem units)
{
    store.WriteString(section, UnitsName, units == usIP ? QStringLiteral("IP") : QStringLiteral("SI"));
}

TUnitSystem ReadWindowUnits(const QString& section)
{
    const TRegistryIniFile store(ProgramRegistryKey());
    // Spaces around the text and its case do not matter, so " ip " still reads as inch-pound; an
    // empty text falls to SI.
    return store.ReadString(section, UnitsName, QString()).trimmed().compare(QLatin1String("IP"), Qt::CaseInsensitive) == 0
               ? usIP
               : usSI;
}
