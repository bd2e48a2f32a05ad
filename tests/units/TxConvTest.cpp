/*
 * Checks the unit tables and conversion functions of units/TxConv.h two ways: row by row against
 * the golden listing, and against values written out here. The golden rows give each type's
 * ordinal and each unit's index, label, format, factor and offset; the tests read the same data
 * through the calls and compare. Later tests look at how types share unit sets, the bytes of the
 * labels, clamped indexes, and conversions between two units that are both not the reference.
 * Labels are held in Windows-1252, so they go through UnitsLabelToUtf8 before being compared with
 * UTF-8 text.
 */
#include "units/TxConv.h"

#include "UnitsGolden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// The enumerators in declaration order: a form names a unit type by its identifier, so each
// identifier must have its ordinal and its table row.
const TUnitsType Enumerators[] = {
    utNone, utAirFlowPrim, utAirFlowSec, utAirFlowSmall,
    utAirFlowRate, utAirPressDrop, utAltitude, utAngularSpeed,
    utArea, utCondensateRate, utConductance, utConductivity,
    utDensity, utDiameter, utDutyPrim, utDutySec,
    utDutyRate, utEnergy, utEnthalpy, utFinDensity,
    utHeatOfRespir, utHeatTransCoeff, utHumidity, utLengthBig,
    utLengthMeasure, utLengthPrim, utLengthSec, utLengthSmall,
    utMass, utMassFlow, utMassFlowGas, utMassFlux,
    utMetRate, utPeopleDensity, utPower, utPressure,
    utPressureBar, utPressureSteam, utPressureRateGas, utPressureRateLiquid,
    utProportion, utSpecificHeat, utSpecificVol, utTemperature,
    utTemperatureChange, utThermalCapacity, utThermalResist, utTime,
    utVelocity, utViscosity, utVolume, utVolumeFluid,
    utWaterFlow, utWaterPressDrop,
};

TEST(UnitTypes, EnumeratorsHaveTheirOrdinalsAndNames)
{
    static_assert(sizeof(TUnitsType) == 1);
    // Ties the list above to UnitsTypeCount: a type added to the enumeration but not to the list
    // stops the test here instead of going unchecked.
    ASSERT_EQ(std::size(Enumerators), std::size_t(UnitsTypeCount));
    const auto golden = GoldenUnits();
    for (std::size_t i = 0; i < std::size(Enumerators); ++i) {
        EXPECT_EQ(int(Enumerators[i]), int(i));
        const std::string name(UnitsTypeInfo(Enumerators[i]).Name);
        // utNone has no units and so no golden row; its name, caption and empty set are checked
        // directly, and the search below is skipped.
        if (i == 0) {
            EXPECT_EQ(name, "utNone");
            EXPECT_EQ(UnitsTypeInfo(utNone).Caption, "None");
            EXPECT_TRUE(UnitsTypeInfo(utNone).Units.empty());
            continue;
        }
        // The listing has one row per unit, so a type owns several; the first with this ordinal is
        // enough for the name, since the golden test below compares the name on each row.
        const auto row = std::find_if(golden.begin(), golden.end(), [&](const TGoldenUnit& g) { return g.Ordinal == int(i); });
        ASSERT_NE(row, golden.end()) << i;
        EXPECT_EQ(name, row->Name) << i;
    }
}

// Reads the whole text as one number, or fails the calling test. std::from_chars ignores the
// locale and gives the nearest double, which is what lets the golden factors and offsets be
// compared with EXPECT_EQ, without a tolerance. Text left over after the number counts as a
// failure too.
double ParseExact(const std::string& text)
{
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << "not a number: " << text;
    return v;
}

// Every unit of every type, checked against the golden listing through the operations that the
// formatted edit calls, one field at a time.
TEST(UnitTables, EveryUnitMatchesTheGoldenListing)
{
    const auto golden = GoldenUnits();
    ASSERT_EQ(golden.size(), 219u);
    // Rows seen so far for each ordinal. It gives the index the next row of a type must have, and
    // after the loop the number of units the type must hold.
    std::array<int, UnitsTypeCount> units{};
    for (const TGoldenUnit& row : golden) {
        SCOPED_TRACE(row.Name + " unit " + std::to_string(row.Index) + " " + row.Label);
        // Must come before the ordinal is used: it indexes the units array and is cast to
        // TUnitsType below.
        ASSERT_TRUE(row.Ordinal > 0 && row.Ordinal < UnitsTypeCount) << "malformed golden row: " << row.Name;
        const auto type = TUnitsType(row.Ordinal);
        const TUnitsTypeInfo& info = UnitsTypeInfo(type);
        EXPECT_EQ(info.Name, row.Name);
        EXPECT_EQ(UnitsLabelToUtf8(info.Caption), row.Caption);
        // Compares, then counts: a type's rows must come as 0, 1, 2 and so on, so a repeated or
        // skipped index stops the test.
        ASSERT_EQ(row.Index, units[row.Ordinal]++) << "golden rows out of order";
        ASSERT_LT(std::size_t(row.Index), info.Units.size());
        EXPECT_EQ(info.Units[row.Index].PlainName, row.PlainName);

        std::string label, format;
        GetUnitsLabel(type, row.Index, label);
        EXPECT_EQ(UnitsLabelToUtf8(label), row.Label);
        GetUnitsFormat(type, row.Index, format);
        EXPECT_EQ(format, row.Format);
        // From the reference unit, whose factor is 1, the factor is the unit's own.
        double factor = -7, offset = -7;
        GetUnitsConversion(type, row.Index, 0, label, factor, offset, format);
        EXPECT_EQ(factor, ParseExact(row.Factor)) << "factor " << row.Factor;
        EXPECT_EQ(offset, ParseExact(row.Offset)) << "offset " << row.Offset;
        EXPECT_EQ(UnitsLabelToUtf8(label), row.Label);
        EXPECT_EQ(format, row.Format);
    }
    for (int t = 1; t < UnitsTypeCount; ++t) {
        const auto type = TUnitsType(t);
        EXPECT_EQ(UnitsTypeInfo(type).Units.size(), std::size_t(units[t])) << UnitsTypeInfo(type).Name;
        // An index far too large comes back as the last one: a type of 8 units gives 7.
        EXPECT_EQ(LimitUnitsIndex(type, 1000), units[t] - 1) << UnitsTypeInfo(type).Name;
    }
}

TEST(UnitSets, FortyThreeSetsOf162UnitsEachStartingAtFactorOne)
{
    // Keyed by the address of a set's first unit, so types that share a set add it once. The 53
    // types other than utNone, less the 10 repeats in the groups of the next test, leave 43.
    std::set<const TUnitDef*> sets;
    std::size_t units = 0;
    for (int t = 0; t < UnitsTypeCount; ++t) {
        const auto set = UnitsTypeInfo(TUnitsType(t)).Units;
        if (set.empty())
            continue;
        // Unit 0 is the reference of its set; the golden test relies on this when it passes base 0
        // and expects the unit's own factor.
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
    // Compares addresses, not contents: two sets with equal units stored twice would fail.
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
    // Some literals are split because a hex escape takes in every hex digit that follows: \xB0
    // directly before C or F would be read as one longer escape.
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
                // Plain char may be signed, and 0xB0 would then be negative and pass for ASCII;
                // the cast prevents that.
                if (static_cast<unsigned char>(c) >= 0x80) {
                    EXPECT_NE(allowed.find(c), std::string::npos) << unit.PlainName;
                }
            }
}

TEST(UnitLabels, Windows1252ToUtf8)
{
    // The bytes 0x80 to 0x9F are where Windows-1252 parts from Latin-1, hence the euro sign for
    // 0x80. The last row gives its length, 3, because a string built from the bare literal would
    // end at the zero byte.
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
    // The factor is the display unit's over the base unit's: l/s to cfm is 2118.88 / 1000 =
    // 2.11888. Temperature and temperature change share one set, yet only the first gets the
    // offset 32, so the offset depends on the type and not on the unit alone.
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
        // Starting values that no row expects, so an output the call leaves unwritten shows up as
        // a failure.
        std::string label = "old", format = "old";
        double factor = -7, offset = -7;
        GetUnitsConversion(row.Type, row.Display, row.Base, label, factor, offset, format);
        EXPECT_EQ(UnitsLabelToUtf8(label), row.Label);
        EXPECT_EQ(format, row.Format);
        // Allows a few units in the last place, since a factor may be a rounded quotient.
        EXPECT_DOUBLE_EQ(factor, row.Factor);
        EXPECT_DOUBLE_EQ(offset, row.Offset);
    }
}

TEST(UnitConversion, NoneKeepsFactorAndOffsetButSetsLabelAndFormat)
{
    // 200 lies past the 54 types and must be treated like utNone: the caller's factor and offset
    // stay as they were.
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
    // With K as base the offset becomes 32 - 273.15 × 1.8 = -459.67, so 373.15 × 1.8 - 459.67 =
    // 212.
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
    // A type with n units clamps to 0 to n - 1; utNone has no range to clamp to, so its index
    // comes back unchanged, even when negative.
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
    // 0.25 and 25 are exact in binary, so these two can be compared for equality; the temperatures
    // below need a tolerance because 1.8 is not.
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
                    // Rounded to double between the two steps, as a value kept in a double would
                    // be.
                    const auto shown = static_cast<double>(ToDisplayUnits(held, factor, offset));
                    const auto back = static_cast<double>(FromDisplayUnits(shown, factor, offset));
                    // Relative above 1 and absolute below it. An offset costs small values their
                    // last digits: 1e-7 K shown in °F is about -459.67, where neighbouring doubles
                    // lie some 6e-14 apart.
                    EXPECT_NEAR(back, held, 1e-12 * std::max(1.0, std::fabs(held)) + 1e-13)
                        << UnitsTypeInfo(type).Name << " " << d << "/" << b;
                }
            }
    }
}

} // namespace
