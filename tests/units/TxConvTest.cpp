#include "units/TxConv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

double ParseDouble(std::string_view text)
{
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << text;
    return v;
}

struct TypeRow {
    TUnitsType Type;
    int Ordinal;
    const char* Name;
    const char* Caption;
    std::size_t Units;
};

// The whole enumeration: the identifier, its ordinal and its row must line up.
const TypeRow TypeRows[] = {
    {utNone, 0, "utNone", "None", 0},
    {utAirFlowPrim, 1, "utAirFlowPrim", "Air Flow - Primary", 5},
    {utAirFlowSec, 2, "utAirFlowSec", "Air Flow - Secondary", 5},
    {utAirFlowSmall, 3, "utAirFlowSmall", "Air Flow - Small", 3},
    {utAirFlowRate, 4, "utAirFlowRate", "Air Flow Rate", 5},
    {utAirPressDrop, 5, "utAirPressDrop", "Air Pressure Drop", 8},
    {utAltitude, 6, "utAltitude", "Altitude", 2},
    {utAngularSpeed, 7, "utAngularSpeed", "Angular Speed", 3},
    {utArea, 8, "utArea", "Area", 5},
    {utCondensateRate, 9, "utCondensateRate", "Condensate Rate", 4},
    {utConductance, 10, "utConductance", "Conductance", 4},
    {utConductivity, 11, "utConductivity", "Conductivity", 4},
    {utDensity, 12, "utDensity", "Density", 3},
    {utDiameter, 13, "utDiameter", "Diameter", 5},
    {utDutyPrim, 14, "utDutyPrim", "Duty - Primary", 5},
    {utDutySec, 15, "utDutySec", "Duty - Secondary", 5},
    {utDutyRate, 16, "utDutyRate", "Duty Rate", 5},
    {utEnergy, 17, "utEnergy", "Energy", 5},
    {utEnthalpy, 18, "utEnthalpy", "Enthalpy", 2},
    {utFinDensity, 19, "utFinDensity", "Fin Density", 4},
    {utHeatOfRespir, 20, "utHeatOfRespir", "Heat of Respiration", 2},
    {utHeatTransCoeff, 21, "utHeatTransCoeff", "Heat Transfer Coefficient", 2},
    {utHumidity, 22, "utHumidity", "Humidity", 3},
    {utLengthBig, 23, "utLengthBig", "Length - Big", 2},
    {utLengthMeasure, 24, "utLengthMeasure", "Length - Measurement", 5},
    {utLengthPrim, 25, "utLengthPrim", "Length - Primary", 5},
    {utLengthSec, 26, "utLengthSec", "Length - Secondary", 5},
    {utLengthSmall, 27, "utLengthSmall", "Length - Small", 3},
    {utMass, 28, "utMass", "Mass", 3},
    {utMassFlow, 29, "utMassFlow", "MassFlow", 6},
    {utMassFlowGas, 30, "utMassFlowGas", "MassFlow - Refrig./Steam", 6},
    {utMassFlux, 31, "utMassFlux", "MassFlux", 6},
    {utMetRate, 32, "utMetRate", "Metabolic Rate", 2},
    {utPeopleDensity, 33, "utPeopleDensity", "People Density", 2},
    {utPower, 34, "utPower", "Power", 3},
    {utPressure, 35, "utPressure", "Pressure - Absolute or Gauge", 8},
    {utPressureBar, 36, "utPressureBar", "Pressure - Barometric", 6},
    {utPressureSteam, 37, "utPressureSteam", "Pressure - Steam", 8},
    {utPressureRateGas, 38, "utPressureRateGas", "Pressure Rate - Gas", 4},
    {utPressureRateLiquid, 39, "utPressureRateLiquid", "Pressure Rate - Liquid", 4},
    {utProportion, 40, "utProportion", "Proportion", 3},
    {utSpecificHeat, 41, "utSpecificHeat", "Specific Heat", 2},
    {utSpecificVol, 42, "utSpecificVol", "Specific Volume", 2},
    {utTemperature, 43, "utTemperature", "Temperature", 3},
    {utTemperatureChange, 44, "utTemperatureChange", "Temperature Change", 3},
    {utThermalCapacity, 45, "utThermalCapacity", "Thermal Capacity", 2},
    {utThermalResist, 46, "utThermalResist", "Thermal Resistance", 2},
    {utTime, 47, "utTime", "Time", 3},
    {utVelocity, 48, "utVelocity", "Velocity", 2},
    {utViscosity, 49, "utViscosity", "Viscosity", 7},
    {utVolume, 50, "utVolume", "Volume", 5},
    {utVolumeFluid, 51, "utVolumeFluid", "Fluid Volume", 4},
    {utWaterFlow, 52, "utWaterFlow", "Water Flow", 6},
    {utWaterPressDrop, 53, "utWaterPressDrop", "Water Pressure Drop", 8},};

TEST(UnitTypes, EnumerationNamesCaptionsAndSetSizesLineUp)
{
    static_assert(sizeof(TUnitsType) == 1);
    ASSERT_EQ(std::size(TypeRows), std::size_t(UnitsTypeCount));
    for (const TypeRow& row : TypeRows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(int(row.Type), row.Ordinal);
        const TUnitsTypeInfo& info = UnitsTypeInfo(row.Type);
        EXPECT_EQ(info.Name, row.Name);
        EXPECT_EQ(info.Caption, row.Caption);
        EXPECT_EQ(info.Units.size(), row.Units);
    }
}

struct UnitRow {
    const char* LabelUtf8;
    const char* PlainName;
    const char* Format;
    const char* Factor; // as written in the table
};

struct SetRow {
    TUnitsType FirstType;
    std::size_t Size;
    UnitRow First;
    UnitRow Last;
};

// Each set once, by the first type that uses it: its size, first and last unit.
const SetRow SetRows[] = {
    {utAirFlowPrim, 5, {"m³/s", "cms", "%0.3f", "1"}, {"cfm", "ft3permin", "%0.2f", "2118.8800032893155"}},
    {utAirFlowSmall, 3, {"l/s", "l/s", "%0.1f", "1"}, {"cfm", "cfm", "%0.3f", "2.1188800032893154"}},
    {utAirFlowRate, 5, {"m³/s/m²", "m3/s/sqm", "%0.3f", "1"}, {"cfm/ft²", "cfm/sqft", "%0.2f", "196.8503937007874"}},
    {utAirPressDrop, 8, {"kPa", "kPa", "%0.3f", "1"}, {"mHead", "mHead", "%0.4f", "0.10197162129779283"}},
    {utAltitude, 2, {"m", "metres", "%0.1f", "1"}, {"ft", "feet", "%0.1f", "3.2808398950131235"}},
    {utAngularSpeed, 3, {"rpm", "revpermin", "%0.0f", "1"}, {"Rev/s", "revps", "%0.0f", "0.016666666666666666"}},
    {utArea, 5, {"m²", "sqm", "%0.1f", "1"}, {"ft²", "sqft", "%0.1f", "10.763910416709722"}},
    {utCondensateRate, 4, {"g/s", "GramPerSec", "%0.1f", "1"}, {"lb/hr", "lbperhr", "%0.3f", "7.936641438655593"}},
    {utConductance, 4, {"kW/°C", "kWperdegC", "%0.3f", "1"}, {"Btu/h°F", "BtuperhrdegF", "%0.0f", "1895.6339758268755"}},
    {utConductivity, 4, {"kW/mK", "kWpermK", "%0.6g", "1"}, {"Btu/hr·ft°F", "BtuperhrftdegF", "%0.6g", "577.7"}},
    {utDensity, 3, {"kg/m³", "kgperm3", "%0.5g", "1"}, {"lb/ft³", "lbperft3", "%0.4g", "0.06242796057614461"}},
    {utDiameter, 5, {"m", "metres", "%0.3f", "1"}, {"ft", "feet", "%0.3f", "3.2808398950131235"}},
    {utDutyPrim, 5, {"kW", "kiloWatts", "%0.3f", "1"}, {"kcal/hr", "kcalperhr", "%0.1f", "859.184"}},
    {utDutyRate, 5, {"W/m²", "W/sqm", "%0.1f", "1"}, {"kcal/hr·ft²", "kcal/hrsqft", "%0.1f", "0.07982080551936"}},
    {utEnergy, 5, {"kJ", "kJ", "%0.3f", "1"}, {"Btu", "Btu", "%0.5g", "0.9478169879134378"}},
    {utEnthalpy, 2, {"kJ/kg", "kJperkg", "%0.1f", "1"}, {"Btu/lb", "Btuperlb", "%0.1f", "0.4299226139294927"}},
    {utFinDensity, 4, {"fpi", "fpi", "%0.4f", "1"}, {"fins/ft", "fins/ft", "%0.3f", "12"}},
    {utHeatOfRespir, 2, {"kJ/kg/day", "kJperkgperday", "%0.2f", "1"}, {"Btu/lb/day", "Btuperlbperday", "%0.2f", "0.4299226139294927"}},
    {utHeatTransCoeff, 2, {"W/m²°C", "W/sqmdegC", "%0.5g", "1"}, {"Btu/hr·ft²°F", "Btu/hrsqftdegF", "%0.5g", "0.17611835153222966"}},
    {utHumidity, 3, {"kg/kg", "kgperkg", "%0.4f", "1"}, {"gr/lb", "grperlb", "%0.1f", "7000"}},
    {utLengthBig, 2, {"m", "metres", "%0.2f", "1"}, {"ft", "feet", "%0.1f", "3.2808398950131235"}},
    {utLengthMeasure, 5, {"m", "metres", "%0.3f", "1"}, {"ft", "feet", "%0.3f", "3.2808398950131235"}},
    {utLengthSmall, 3, {"mm", "millimetres", "%0.4f", "1"}, {"Thou\"", "Thousandths", "%0.3f", "39.37007874015748"}},
    {utMass, 3, {"kg", "kg", "%0.0f", "1"}, {"lb", "lb", "%0.1f", "2.2046226218487757"}},
    {utMassFlow, 6, {"kg/s", "kgpers", "%0.3f", "1"}, {"lb/hr", "lbperhr", "%0.0f", "7936.6414386555925"}},
    {utMassFlux, 6, {"kg/m²s", "kg/sqms", "%0.3f", "1"}, {"lb/ft²hr", "lb/sqfthr", "%0.0f", "737.3381170410781"}},
    {utMetRate, 2, {"W/P", "W/P", "%0.1f", "1"}, {"Btu/hr/P", "Btu/hr/P", "%0.0f", "3.412141156488376"}},
    {utPeopleDensity, 2, {"m²/P", "sqm/P", "%0.1f", "1"}, {"ft²/P", "sqft/P", "%0.2f", "10.763910416709722"}},
    {utPower, 3, {"kW", "kW", "%0.3f", "1"}, {"HP", "HP", "%0.2f", "1.341021858656296"}},
    {utPressureBar, 6, {"kPa", "kPa", "%0.3f", "1"}, {"mHead", "mHead", "%0.4f", "0.10197162129779283"}},
    {utPressureRateGas, 4, {"Pa/m", "Pa/m", "%0.2f", "1"}, {"Psi/ft", "Psi/ft", "%0.6f", "4.4207485104630184e-05"}},
    {utProportion, 3, {"fraction", "fraction", "%0.3f", "1"}, {"ratio", "ratio", "%0.3f", "1"}},
    {utSpecificHeat, 2, {"kJ/kg·K", "kJperkgK", "%0.4g", "1"}, {"Btu/lb°F", "BtuperlbdegF", "%0.4g", "0.23883448770002388"}},
    {utSpecificVol, 2, {"m³/kg", "m3perkg", "%0.3f", "1"}, {"ft³/lb", "ft3perlb", "%0.3f", "16.018463373960138"}},
    {utTemperature, 3, {"°C", "degC", "%0.1f", "1"}, {"K", "degK", "%0.2f", "1"}},
    {utThermalCapacity, 2, {"W-hr/m²°C", "W-hr/sqmdegC", "%0.1f", "1"}, {"Btu/ft²°F", "Btu/sqftdegF", "%0.1f", "0.17611015908160327"}},
    {utThermalResist, 2, {"m²°C/W", "sqmdegCperW", "%0.4f", "1"}, {"ft²·hr·°F/Btu", "sqfthrdegFperBtu", "%0.3f", "5.678264134306047"}},
    {utTime, 3, {"sec", "sec", "%0.0f", "1"}, {"hr", "hr", "%0.4f", "0.0002777777777777778"}},
    {utVelocity, 2, {"m/s", "mpers", "%0.2f", "1"}, {"fpm", "ftpm", "%0.1f", "196.8503937007874"}},
    {utViscosity, 7, {"kg/m·s", "kg/ms", "%0.6g", "1"}, {"lbf·hr/ft²", "lbfhr/sqft", "%0.6g", "5.8014e-06"}},
    {utVolume, 5, {"m³", "m3", "%0.4f", "1"}, {"inch³", "inch3", "%0.1f", "61023"}},
    {utVolumeFluid, 4, {"kl", "kilolitre", "%0.3f", "1"}, {"US Gal", "usgallon", "%0.5g", "264.1720523581484"}},
    {utWaterFlow, 6, {"l/s", "lps", "%0.3f", "1"}, {"usgpm", "usgpm", "%0.1f", "15.850323141488905"}},};

void ExpectUnit(const TUnitDef& unit, const UnitRow& row)
{
    EXPECT_EQ(UnitsLabelToUtf8(unit.Label), row.LabelUtf8);
    EXPECT_EQ(unit.PlainName, row.PlainName);
    EXPECT_EQ(unit.Format, row.Format);
    EXPECT_EQ(unit.Factor, ParseDouble(row.Factor)) << row.Factor;
}

TEST(UnitSets, EverySetHasItsSizeFirstAndLastUnit)
{
    ASSERT_EQ(std::size(SetRows), 43u);
    for (const SetRow& row : SetRows) {
        const auto units = UnitsTypeInfo(row.FirstType).Units;
        SCOPED_TRACE(UnitsTypeInfo(row.FirstType).Name);
        ASSERT_EQ(units.size(), row.Size);
        ExpectUnit(units.front(), row.First);
        ExpectUnit(units.back(), row.Last);
    }
}

TEST(UnitSets, FortyThreeSetsOf162UnitsEachStartingAtFactorOne)
{
    std::set<const TUnitDef*> sets;
    std::size_t units = 0;
    for (int t = 0; t < UnitsTypeCount; ++t) {
        const auto set = UnitsTypeInfo(TUnitsType(t)).Units;
        if (set.empty())
            continue;
        EXPECT_EQ(set[0].Factor, 1.0) << UnitsTypeInfo(TUnitsType(t)).Name;
        EXPECT_GE(set.size(), 2u);
        EXPECT_LE(set.size(), 8u);
        if (sets.insert(set.data()).second)
            units += set.size();
    }
    EXPECT_EQ(sets.size(), 43u);
    EXPECT_EQ(units, 162u);
}

TEST(UnitSets, SharedSetsAreTheSameUnits)
{
    const std::vector<std::vector<TUnitsType>> groups = {
        {utAirFlowPrim, utAirFlowSec},
        {utDutyPrim, utDutySec},
        {utLengthMeasure, utLengthPrim, utLengthSec},
        {utMassFlow, utMassFlowGas},
        {utPressureRateGas, utPressureRateLiquid},
        {utTemperature, utTemperatureChange},
        {utAirPressDrop, utPressure, utPressureSteam, utWaterPressDrop},
    };
    for (const auto& group : groups)
        for (TUnitsType t : group)
            EXPECT_EQ(UnitsTypeInfo(t).Units.data(), UnitsTypeInfo(group[0]).Units.data())
                << UnitsTypeInfo(t).Name;
    // Types that merely look alike keep their own sets.
    EXPECT_NE(UnitsTypeInfo(utPressureBar).Units.data(), UnitsTypeInfo(utPressure).Units.data());
    EXPECT_NE(UnitsTypeInfo(utLengthBig).Units.data(), UnitsTypeInfo(utLengthPrim).Units.data());
}

TEST(UnitLabels, HoldWindows1252Bytes)
{
    struct Row {
        TUnitsType Type;
        int Index;
        std::string Bytes;
    };
    const Row rows[] = {
        {utAirFlowPrim, 0, "m\xB3/s"},
        {utArea, 0, std::string("m\xB2")},
        {utTemperature, 0, std::string("\xB0") + "C"},
        {utConductivity, 3, std::string("Btu/hr\xB7") + "ft\xB0" + "F"},
        {utViscosity, 2, std::string("\xB5") + "Pa\xB7" + "s"},
        {utDiameter, 3, "1/8\""},
        {utLengthSmall, 2, "Thou\""},
        {utPressureRateGas, 2, "iwg/100'"},
        {utMass, 1, "ton SI"},
        {utVolumeFluid, 2, "IP Gal"},
    };
    std::string label;
    for (const Row& row : rows) {
        GetUnitsLabel(row.Type, row.Index, label);
        EXPECT_EQ(label, row.Bytes) << UnitsTypeInfo(row.Type).Name << " " << row.Index;
    }
    // Only these five bytes lie outside ASCII anywhere in the tables.
    const std::string allowed("\xB0\xB2\xB3\xB5\xB7");
    for (int t = 0; t < UnitsTypeCount; ++t)
        for (const TUnitDef& unit : UnitsTypeInfo(TUnitsType(t)).Units)
            for (char c : unit.Label) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    EXPECT_NE(allowed.find(c), std::string::npos) << unit.PlainName;
                }
            }
}

TEST(UnitLabels, Windows1252ToUtf8)
{
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"kPa", "kPa"},
        {"\xB0" "C", "°C"},
        {"\xB5" "Pa\xB7" "s", "µPa·s"},
        {"\x80", "€"},
        {"\x9F", "Ÿ"},
        {"\x81", "\xC2\x81"}, // undefined in the code page
        {"\xFF", "ÿ"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(UnitsLabelToUtf8(in), out);
}

TEST(UnitConversion, LabelFormatFactorAndOffset)
{
    struct Row {
        TUnitsType Type;
        int Display;
        int Base;
        const char* Label;
        const char* Format;
        double Factor;
        double Offset;
    };
    const Row rows[] = {
        {utTemperature, 1, 0, "°F", "%0.1f", 1.8, 32},
        {utTemperature, 2, 0, "K", "%0.2f", 1, 273.15},
        {utTemperature, 1, 1, "°F", "%0.1f", 1, 0},
        {utTemperatureChange, 1, 0, "°F", "%0.1f", 1.8, 0},
        {utTemperatureChange, 2, 0, "K", "%0.2f", 1, 0},
        {utAirFlowPrim, 4, 3, "cfm", "%0.2f", 2118.8800032893155 / 1000, 0},
        {utAirFlowPrim, 3, 3, "l/s", "%0.0f", 1, 0},
        {utProportion, 1, 0, "%", "%0.1f", 100, 0},
        {utProportion, 2, 0, "ratio", "%0.3f", 1, 0},
        {utLengthBig, 0, 0, "m", "%0.2f", 1, 0},
        {utAltitude, 0, 1, "m", "%0.1f", 1 / 3.2808398950131235, 0},
        // Indexes past the set are clamped, never read out of bounds.
        {utTemperature, 9, -4, "K", "%0.2f", 1, 273.15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(UnitsTypeInfo(row.Type).Name) + " " + std::to_string(row.Display) +
                     "/" + std::to_string(row.Base));
        std::string label = "old", format = "old";
        double factor = -7, offset = -7;
        GetUnitsConversion(row.Type, row.Display, row.Base, label, factor, offset, format);
        EXPECT_EQ(UnitsLabelToUtf8(label), row.Label);
        EXPECT_EQ(format, row.Format);
        EXPECT_DOUBLE_EQ(factor, row.Factor);
        EXPECT_DOUBLE_EQ(offset, row.Offset);
    }
}

TEST(UnitConversion, NoneKeepsFactorAndOffsetButSetsLabelAndFormat)
{
    for (const TUnitsType type : {utNone, static_cast<TUnitsType>(200)}) {
        std::string label = "old", format = "old";
        double factor = 2.5, offset = 7;
        GetUnitsConversion(type, 3, 1, label, factor, offset, format);
        EXPECT_EQ(label, "");
        EXPECT_EQ(format, "%0.1f");
        EXPECT_EQ(factor, 2.5);
        EXPECT_EQ(offset, 7);
    }
}

TEST(UnitConversion, TemperatureHeldOutsideCelsiusStillConverts)
{
    // K held, °F shown: the base unit's own offset is taken out as well.
    std::string label, format;
    double factor = 1, offset = 0;
    GetUnitsConversion(utTemperature, 1, 2, label, factor, offset, format);
    EXPECT_NEAR(static_cast<double>(ToDisplayUnits(373.15, factor, offset)), 212.0, 1e-9);
    GetUnitsConversion(utTemperature, 0, 1, label, factor, offset, format);
    EXPECT_NEAR(static_cast<double>(ToDisplayUnits(212.0, factor, offset)), 100.0, 1e-9);
}

TEST(UnitConversion, LimitUnitsIndex)
{
    struct Row {
        TUnitsType Type;
        int In;
        int Out;
    };
    const Row rows[] = {
        {utTemperature, 5, 2}, {utTemperature, -3, 0}, {utTemperature, 1, 1},
        {utAirPressDrop, 7, 7}, {utAirPressDrop, 8, 7}, {utNone, 42, 42},
        {utNone, -1, -1},       {utViscosity, INT32_MAX, 6}, {utViscosity, INT32_MIN, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LimitUnitsIndex(row.Type, row.In), row.Out)
            << UnitsTypeInfo(row.Type).Name << " " << row.In;
}

TEST(UnitConversion, DisplayAndBackAreInverse)
{
    EXPECT_EQ(ToDisplayUnits(0.25L, 100, 0), 25.0L);
    EXPECT_EQ(FromDisplayUnits(25, 100, 0), 0.25L);
    EXPECT_NEAR(static_cast<double>(ToDisplayUnits(100, 1.8, 32)), 212.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(FromDisplayUnits(212, 1.8, 32)), 100.0, 1e-12);
    // Every pair of units of every type gets a held value back as a double.
    std::string label, format;
    for (int t = 1; t < UnitsTypeCount; ++t) {
        const auto type = TUnitsType(t);
        const int n = static_cast<int>(UnitsTypeInfo(type).Units.size());
        for (int d = 0; d < n; ++d)
            for (int b = 0; b < n; ++b) {
                double factor = 1, offset = 0;
                GetUnitsConversion(type, d, b, label, factor, offset, format);
                for (const double held : {0.0, 1.0, -40.0, 123.456789, 1e-7}) {
                    const auto shown = static_cast<double>(ToDisplayUnits(held, factor, offset));
                    const auto back = static_cast<double>(FromDisplayUnits(shown, factor, offset));
                    EXPECT_NEAR(back, held, 1e-12 * std::max(1.0, std::fabs(held)) + 1e-13)
                        << UnitsTypeInfo(type).Name << " " << d << "/" << b;
                }
            }
    }
}

} // namespace
