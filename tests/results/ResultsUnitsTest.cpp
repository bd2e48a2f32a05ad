// The units of a results file: conversions checked against published factors (written here, not
// read from the units library), the header that names them, the spellings accepted for a unit,
// and the decimals each unit is written with.
#include "results/ResultsUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(ResultsUnits, ConvertByPublishedFactors)
{
    // 1 Btu(IT)/h = 0.29307107 W; 1 ft = 0.3048 m; 1 lb = 0.45359237 kg; °F = °C × 1.8 + 32.
    // The tolerances are those of the published figure as written; for Btu they also allow for the
    // table's Btu of 1055.056 J against the IT Btu's 1055.05585 J, 1.4e-7 apart, far below the
    // decimals a file writes (0.03 Btu/hr in 150 000).
    struct TCase {
        int Column;
        const char* Unit;
        double Si, Expected, Tolerance;
    } cases[] = {
        {rcQt, "MBh", 1.0, 3.412142, 1e-6},
        {rcQs, "Btu/hr", 45.0, 45.0 / 0.29307107 * 1000, 0.03},
        {rcQt, "W", 1.5, 1500, 1e-9},
        {rcDBi, "\u00B0F", 25.0, 77.0, 1e-12},
        {rcDBo, "\u00B0F", -40.0, -40.0, 1e-12},
        {rcWBo, "K", 19.0, 292.15, 1e-12},
        {rcVfi, "fpm", 2.54, 500.0, 1e-9},
        {rcQai, "cfm", 1.0, 60 / (0.3048 * 0.3048 * 0.3048), 1e-6},
        {rcMa, "lb/hr", 1.0, 3600 / 0.45359237, 1e-6},
        {rcMa, "kg/hr", 0.5, 1800, 1e-9},
    };
    for (const TCase& c : cases) {
        TResultsUnits units;
        SetResultsColumnUnit(units, std::string(ResultsColumns[static_cast<std::size_t>(c.Column)].Name) + "=" + c.Unit);
        EXPECT_NEAR(units.FromEngine(c.Column, c.Si), c.Expected, c.Tolerance) << c.Unit;
        EXPECT_NEAR(units.ToEngine(c.Column, c.Expected), c.Si, c.Tolerance) << c.Unit;
        // The other columns stay in the engine's units.
        const int other = c.Column == rcMa ? rcQt : rcMa;
        EXPECT_EQ(units.FromEngine(other, 12.5), 12.5) << c.Unit;
    }
}

TEST(ResultsUnits, HeaderNamesEveryColumnsUnitAndReadsBack)
{
    const TResultsUnits ip = TResultsUnits::Ip();
    EXPECT_EQ(ip.Header(), "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], "
                           "DBo [\u00B0F], WBo [\u00B0F]\r\n");
    EXPECT_EQ(ParseResultsHeader(ip.Header()), ip);
    // Without unit options the header is the plain one, and it reads as the engine's units.
    EXPECT_EQ(TResultsUnits().Header(), std::string(ResultsHeader));
    EXPECT_EQ(ParseResultsHeader(ResultsHeader), TResultsUnits());
    EXPECT_EQ(TResultsUnits::Si().Header(), "ma [kg/s], Qai [m\u00B3/s], Vfi [m/s], DBi [\u00B0C], WBi [\u00B0C], te [\u00B0C], "
                                            "Qt [kW], Qs [kW], DBo [\u00B0C], WBo [\u00B0C]\r\n");

    // Spacing is free, plain names and other spellings read too.
    const auto spaced = ParseResultsHeader("ma[lbperhr] ,Qai [ ft3permin ],Vfi [fpm],DBi [degF],WBi [F],te [deg F],"
                                           "Qt [mbh],Qs [MBh],DBo [\u00B0F],WBo [\xB0" "F]");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(*spaced, ip);

    for (const char* line : {
             "ma [kg/s], Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo",        // some columns named, some not
             "ma [kg/s], Qai [m3/s], Vfi [m/s], DBi [C], WBi [C], te [C], Qt [fpm], Qs [kW], DBo [C], WBo [C]", // wrong type
             "ma [kg/s, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo",
             "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo",
             "ma, Qai, Vfi, DBi, WBi, te, Qs, Qt, DBo, WBo",
         })
        EXPECT_FALSE(ParseResultsHeader(line)) << line;
}

TEST(ResultsUnits, ColumnUnitsAreSetByNameWithReasonsForWhatIsRefused)
{
    TResultsUnits units;
    SetResultsColumnUnit(units, "qt=Btu/hr");
    SetResultsColumnUnit(units, " DBo = F ");
    EXPECT_TRUE(units.Named);
    EXPECT_EQ(units.Label(rcQt), "Btu/hr");
    EXPECT_EQ(units.Label(rcDBo), "\u00B0F");
    EXPECT_EQ(units.Label(rcQs), "kW");

    struct TCase {
        const char* Spec;
        const char* Reason;
    } refused[] = {
        {"Qt=fpm", "Qt is in one of kW, W, Btu/hr, MBh, kcal/hr"},
        {"Qx=kW", "unknown column"},
        {"Qt", "expected COLUMN=UNIT"},
        {"DBi=", "DBi is in one of \u00B0C, \u00B0F, K"},
    };
    for (const TCase& c : refused) {
        try {
            SetResultsColumnUnit(units, c.Spec);
            ADD_FAILURE() << c.Spec << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ResultsUnitsSet("metric"), std::invalid_argument);
    EXPECT_EQ(ResultsUnitsSet("IP"), TResultsUnits::Ip());
}

TEST(ResultsUnits, DecimalsKeepAtLeastTheResolutionOfThePlainFile)
{
    // The plain file writes 0.01 K, 0.001 kW, 0.01 m/s, 0.001 m³/s and 0.001 kg/s. In IP units
    // those are 0.018 °F (two decimals), 0.0034 MBh (three), 1.97 fpm, 2.1 cfm and 7.9 lb/hr, so
    // the units' own display formats (one, three, one, two and no decimals) decide the last three.
    const TResultsUnits ip = TResultsUnits::Ip();
    const int expected[ResultsColumnCount] = {0, 2, 1, 2, 2, 2, 3, 3, 2, 2};
    for (int c = 0; c < ResultsColumnCount; ++c) {
        EXPECT_EQ(ip.Decimals(c), expected[c]) << ResultsColumns[static_cast<std::size_t>(c)].Name;
        // The engine's units, named, write what the plain file writes.
        EXPECT_EQ(TResultsUnits::Si().Decimals(c), ResultsColumns[static_cast<std::size_t>(c)].Decimals);
    }
}

} // namespace
