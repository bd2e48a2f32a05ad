#include "psychro/Psychrometrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Psychro;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(Psychro, SaturationPressureMatchesHandbookTable)
{
    // The handbook's table comes from the IAPWS formulation; the Hyland–Wexler correlations
    // reproduce it to about 0.02 %.
    struct Case {
        double t, pws;
    };
    for (const Case c : {Case{5.0, 872.6}, Case{25.0, 3169.7}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(SatPressure(c.t), c.pws, 3e-4 * c.pws);
    }
}

TEST(Psychro, SaturationPressureIceAndWaterMeetAtFreezing)
{
    // Both correlations give the triple-point pressure, about 611.2 Pa; a swapped or mistyped
    // coefficient shows up as a step here.
    EXPECT_NEAR(SatPressure(-1e-9), 611.2, 0.5);
    EXPECT_NEAR(SatPressure(0.0), 611.2, 0.5);
    EXPECT_LT(SatPressure(-10.0), SatPressure(-5.0));
}

TEST(Psychro, HumidityRatioAndEnthalpyFromDryAndWetBulb)
{
    const double w = HumRatio(25.0, 18.0);
    EXPECT_NEAR(w, 0.0100177, 5e-7);
    EXPECT_NEAR(Enthalpy(25.0, w), 50.67, 0.005);
    // Saturated air: the wet bulb equals the dry bulb.
    EXPECT_DOUBLE_EQ(HumRatio(20.0, 20.0), SatHumRatio(20.0));
}

TEST(Psychro, SpecificVolumeOfDryAirMatchesItsKnownDensity)
{
    // Dry air at 101 325 Pa: 1.2922 kg/m³ at 0 °C, 1.2041 kg/m³ at 20 °C.
    EXPECT_NEAR(1.0 / SpecificVolume(0.0, 0.0), 1.2922, 5e-4);
    EXPECT_NEAR(1.0 / SpecificVolume(20.0, 0.0), 1.2041, 5e-4);
    // Water vapour is lighter than air: moist air takes more room per kg of dry air.
    EXPECT_GT(SpecificVolume(25.0, 0.01), SpecificVolume(25.0, 0.0));
    // A lower pressure gives a larger volume in proportion.
    EXPECT_NEAR(SpecificVolume(25.0, 0.01, StandardPressure / 2), 2 * SpecificVolume(25.0, 0.01), 1e-12);
}

TEST(Psychro, DewPointOfSaturatedAirIsItsTemperature)
{
    for (const double t : {-60.0, -20.0, -0.5, 0.0, 0.5, 5.0, 12.3, 25.0, 45.0, 80.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(DewPoint(SatHumRatio(t)), t, 1e-6);
        EXPECT_NEAR(WetBulb(t, SatHumRatio(t)), t, 1e-6);
    }
    // At half the pressure the same humidity ratio has half the vapour pressure.
    EXPECT_NEAR(DewPoint(SatHumRatio(10.0, 50000.0), 50000.0), 10.0, 1e-6);
}

TEST(Psychro, WetBulbRoundTrip)
{
    // Wet bulb from (DB, W(DB, WB)) gives WB back, above and below freezing, from saturated air
    // down to nearly dry air.
    struct Case {
        double db;
        std::vector<double> wbs;
    };
    const Case cases[] = {
        {-30.0, {-30.0, -30.3, -30.6}}, {-5.0, {-5.0, -6.0, -9.0}},  {2.0, {2.0, 1.0, 0.0, -1.0, -4.5}},
        {10.0, {10.0, 7.0, 3.0, 1.0}},  {20.0, {20.0, 17.0, 12.0, 7.0}}, {27.0, {27.0, 19.0, 12.0, 10.0}},
        {35.0, {35.0, 28.0, 20.0, 14.0}}, {50.0, {50.0, 40.0, 25.0, 20.0}}, {85.0, {85.0, 60.0, 40.0, 30.0}},
    };
    for (const Case& c : cases) {
        for (const double wb : c.wbs) {
            SCOPED_TRACE("db " + std::to_string(c.db) + " wb " + std::to_string(wb));
            EXPECT_NEAR(WetBulb(c.db, HumRatio(c.db, wb)), wb, 1e-6);
        }
    }
}

TEST(Psychro, WetBulbJustBelowFreezingSatisfiesTheHumidityRatio)
{
    // A frozen wick just below 0 °C gives a humidity ratio that a wet wick just above 0 °C gives
    // too; either answer must reproduce the humidity ratio, and the water one is taken.
    const double w = HumRatio(2.0, -0.1);
    const double wb = WetBulb(2.0, w);
    EXPECT_NEAR(HumRatio(2.0, wb), w, 1e-12);
    EXPECT_GE(wb, 0.0);
    EXPECT_LT(wb, 0.3);
}

TEST(Psychro, SaturationTemperatureFromEnthalpy)
{
    for (const double t : {-40.0, -1.0, 0.0, 7.5, 30.0, 70.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(SatTemperature(Enthalpy(t, SatHumRatio(t))), t, 1e-6);
    }
}

TEST(Psychro, StatesThatDoNotExistRaiseClearErrors)
{
    struct Case {
        const char* what;
        double (*call)();
        const char* mentions;
    };
    const Case cases[] = {
        {"wet bulb above dry bulb", [] { return HumRatio(20.0, 21.0); }, "above the dry bulb"},
        {"wet bulb of air drier than dry", [] { return HumRatio(40.0, 5.0); }, "below that of dry air"},
        {"temperature past the correlations", [] { return SatPressure(250.0); }, "outside"},
        {"temperature not a number", [] { return SatPressure(NaN); }, "not a finite number"},
        {"saturation above boiling", [] { return SatHumRatio(120.0); }, "boiling point"},
        {"negative humidity ratio", [] { return DewPoint(-0.001); }, "below 0"},
        {"zero humidity ratio has no dew point", [] { return DewPoint(0.0); }, "dew point"},
        {"supersaturated air", [] { return WetBulb(20.0, 0.05); }, "above saturation"},
        {"pressure of 0", [] { return SatHumRatio(20.0, 0.0); }, "pressure"},
        {"absolute zero", [] { return SpecificVolume(-300.0, 0.0); }, "absolute zero"},
        {"enthalpy below saturated air at -100 °C", [] { return SatTemperature(-500.0); }, "enthalpy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const double v = c.call();
            ADD_FAILURE() << "no error, returned " << v;
        } catch (const EPsychroError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(Psychro, RelativeHumidityLines)
{
    // From the handbook's saturation pressure at 25 °C, 3169.7 Pa: half of it as the vapour's
    // partial pressure gives W = 0.621945 pw / (p - pw) = 0.0098827 kg/kg.
    EXPECT_NEAR(HumRatioFromRelHumidity(25.0, 0.5), 0.0098827, 2e-6);
    EXPECT_NEAR(RelHumidity(25.0, 0.0098827), 0.5, 2e-4);
    // The 100 % line is the saturation curve, the 0 % line dry air, at any pressure.
    for (const double t : {-20.0, 0.0, 12.5, 40.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(HumRatioFromRelHumidity(t, 1.0), SatHumRatio(t), 1e-15);
        EXPECT_NEAR(HumRatioFromRelHumidity(t, 1.0, 80000.0), SatHumRatio(t, 80000.0), 1e-15);
        EXPECT_EQ(HumRatioFromRelHumidity(t, 0.0), 0.0);
        EXPECT_NEAR(RelHumidity(t, HumRatioFromRelHumidity(t, 0.3)), 0.3, 1e-12);
    }
    EXPECT_THROW(HumRatioFromRelHumidity(25.0, 1.2), EPsychroError);
    EXPECT_THROW(RelHumidity(25.0, -0.001), EPsychroError);
}

TEST(Psychro, DryBulbOnAnEnthalpyLine)
{
    // Dry air: h = 1.006 t. Moist air: back to the state the enthalpy was taken from.
    EXPECT_NEAR(DryBulbFromEnthalpy(50.0, 0.0), 50.0 / 1.006, 1e-12);
    for (const double t : {-10.0, 5.0, 25.0, 40.0}) {
        SCOPED_TRACE(t);
        const double w = HumRatioFromRelHumidity(t, 0.6);
        EXPECT_NEAR(DryBulbFromEnthalpy(Enthalpy(t, w), w), t, 1e-12);
    }
    EXPECT_THROW(DryBulbFromEnthalpy(50.0, -0.01), EPsychroError);
}
