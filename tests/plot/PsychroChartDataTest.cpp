#include "plot/PsychroChartData.h"

#include "psychro/Psychrometrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// 1 lbf/in² in Pa, from 1 lb = 0.45359237 kg, 1 in = 0.0254 m and g = 9.80665 m/s².
constexpr double PaPerPsi = 0.45359237 * 9.80665 / (0.0254 * 0.0254);
constexpr double GrainsPerPound = 7000.0;

TPsychroChart SiChart(double pressure = CoilAirPressure)
{
    return TPsychroChart(TResultsUnits::Si(), THumidityUnit::GramsPerKg, pressure);
}

TPsychroChart IpChart(THumidityUnit humidity = THumidityUnit::GrainsPerLb, double pressure = CoilAirPressure)
{
    return TPsychroChart(TResultsUnits::Ip(), humidity, pressure);
}

const TPsychroLine& LineOf(const std::vector<TPsychroLine>& lines, double value)
{
    const auto it = std::find_if(lines.begin(), lines.end(), [value](const TPsychroLine& l) { return std::abs(l.Value - value) < 1e-9; });
    EXPECT_NE(it, lines.end()) << "no line for " << value;
    static const TPsychroLine none;
    return it == lines.end() ? none : *it;
}

double YAt(const TPsychroLine& line, double x)
{
    const auto y = LineYAt(line, x);
    EXPECT_TRUE(y.has_value()) << "the line does not reach x = " << x;
    return y.value_or(-1.0);
}

} // namespace

// The saturation curve at 101 325 Pa through the humidity ratios worked from the saturation
// pressures of the ASHRAE Handbook—Fundamentals (2017), ch. 1, Table 3 (872.6 Pa at 5 °C = 41 °F,
// 3169.7 Pa at 25 °C = 77 °F) by W = 0.621945 pws / (p − pws) (eq. 23): 0.0054027 and 0.0200844
// kg/kg, within the 300 ppm by which the Handbook's correlation may differ from its table.
// Table 2 of that chapter prints Ws = 0.005425 and 0.020173 (as PsychroLib's tests quote them,
// tests/test_psychrolib_si.py, test_GetSatHumRatio); those include the enhancement factor (about
// 1.004) that the core module, like PsychroLib, leaves out, so they hold to PsychroLib's 0.5 %.
TEST(PsychroChart, SaturationCurveFollowsHandbookTables)
{
    struct TCase {
        double Celsius, Fahrenheit, W, Table2;
    };
    for (const TCase& c : {TCase{5.0, 41.0, 0.0054027, 0.005425}, TCase{25.0, 77.0, 0.0200844, 0.020173}}) {
        SCOPED_TRACE(c.Celsius);
        const double tolerance = 3e-4 * c.W;
        EXPECT_NEAR(YAt(SiChart().Saturation(), c.Celsius), 1000 * c.W, 1000 * tolerance);
        EXPECT_NEAR(YAt(IpChart().Saturation(), c.Fahrenheit), GrainsPerPound * c.W, GrainsPerPound * tolerance);
        EXPECT_NEAR(YAt(IpChart(THumidityUnit::PoundsPerPound).Saturation(), c.Fahrenheit), c.W, tolerance);
        EXPECT_NEAR(YAt(SiChart().Saturation(), c.Celsius), 1000 * c.Table2, 1000 * 0.005 * c.Table2);
    }
    // PsychroLib's HumRatioFromVapPres test: 3169.7 Pa at 95 461 Pa gives 0.0213603998 kg/kg.
    EXPECT_NEAR(YAt(SiChart(95461.0).Saturation(), 25.0), 21.3604, 21.3604 * 3e-4);
    // The curve spans the frame from its left edge and leaves it through the top.
    const TPsychroChart chart = SiChart();
    const TPsychroLine saturation = chart.Saturation();
    EXPECT_EQ(saturation.Points.front().X, chart.Frame().XMin);
    EXPECT_NEAR(saturation.Points.back().Y, chart.Frame().YMax, 1e-9);
    EXPECT_LT(saturation.Points.back().X, 32.0); // 30 g/kg is reached near 31.3 °C
}

// Relative humidity lines through states worked from the saturation pressure of Table 3 of the
// same chapter, 3169.7 Pa at 25 °C (77 °F), by W = 0.621945 φ pws / (p − φ pws) (eqs. 20 and 22):
// 0.0098826 kg/kg at 50 % and 0.0159643 at 80 %, at 101 325 Pa; within the correlation's 300 ppm.
TEST(PsychroChart, RelHumidityLinesThroughTabulatedStates)
{
    const std::vector<TPsychroLine> si = SiChart().RelHumidityLines();
    const std::vector<TPsychroLine> ip = IpChart().RelHumidityLines();
    ASSERT_EQ(si.size(), 9u);
    EXPECT_DOUBLE_EQ(si.front().Value, 0.1);
    EXPECT_DOUBLE_EQ(si.back().Value, 0.9);
    struct TCase {
        double Rh, W;
    };
    for (const TCase& c : {TCase{0.5, 0.0098826}, TCase{0.8, 0.0159643}}) {
        SCOPED_TRACE(c.Rh);
        const double tolerance = 3e-4 * c.W;
        EXPECT_NEAR(YAt(LineOf(si, c.Rh), 25.0), 1000 * c.W, 1000 * tolerance);
        EXPECT_NEAR(YAt(LineOf(ip, c.Rh), 77.0), GrainsPerPound * c.W, GrainsPerPound * tolerance);
    }
}

// Wet-bulb lines through PsychroLib's published test states (tests/test_psychrolib_si.py and
// _ip.py, test_HumRatio_TWetBulb, worked with the Handbook's ideal-gas equations 23 and 35):
// 30 °C dry bulb, 25 °C wet bulb, 95 461 Pa: W = 0.0192281 kg/kg, within PsychroLib's 0.03 %;
// 86 °F, 77 °F, 14.175 psia: 0.0187193 lb/lb, within 0.05 % (the Handbook's IP form of eq. 35
// rounds its constants: 1093, 0.556, 1061, 0.444 against 2501, 2.326, 1.006, 1.86, 4.186).
// And through the Handbook's Example 1 (2017, ch. 1): 40 °C, 20 °C, 101.325 kPa, W = 0.0065; in
// IP 100 °F, 65 °F, 14.696 psia, W = 0.00523; the example takes Ws from Table 2, enhancement
// factor included, so within 0.0001, as PsychroLib checks it (test_AllPsychrometrics).
TEST(PsychroChart, WetBulbLinesThroughPublishedStates)
{
    const TPsychroChart si = SiChart();
    const std::vector<TPsychroLine> siLines = si.WetBulbLines();
    EXPECT_NEAR(YAt(SiChart(95461.0).WetBulbLine(25.0), 30.0), 19.2281, 19.2281 * 3e-4);
    EXPECT_NEAR(YAt(IpChart(THumidityUnit::PoundsPerPound, 14.175 * PaPerPsi).WetBulbLine(77.0), 86.0), 0.0187193,
                0.0187193 * 5e-4);
    EXPECT_NEAR(YAt(LineOf(siLines, 20.0), 40.0), 6.5, 0.1);
    EXPECT_NEAR(YAt(IpChart(THumidityUnit::PoundsPerPound).WetBulbLine(65.0), 100.0), 0.00523, 0.0001);

    // Every 5 K across the frame, every 10 °F in inch-pound; each starts on the saturation curve
    // and runs down to dry air.
    std::vector<double> values;
    for (const TPsychroLine& line : siLines)
        values.push_back(line.Value);
    EXPECT_EQ(values, (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35})); // 35 enters through the top
    const TPsychroLine& ten = LineOf(siLines, 10.0);
    EXPECT_NEAR(ten.Points.front().Y, YAt(si.Saturation(), 10.0), 1e-9);
    EXPECT_EQ(ten.Points.back().Y, 0.0);
    EXPECT_GT(ten.Points.back().X, 25.0);
    EXPECT_NEAR(LineOf(siLines, 35.0).Points.front().Y, si.Frame().YMax, 1e-9);
    values.clear();
    for (const TPsychroLine& line : IpChart().WetBulbLines())
        values.push_back(line.Value);
    EXPECT_EQ(values, (std::vector<double>{30, 40, 50, 60, 70, 80, 90}));
}

// Each enthalpy tick starts on the saturation curve (or on the top edge past it) at the enthalpy
// it is labelled with, by the Handbook's moist-air enthalpy (2017, ch. 1, eq. 32):
// h = 1.006 t + W (2501 + 1.86 t) kJ/kg in SI, h = 0.240 t + W (1061 + 0.444 t) Btu/lb in IP.
TEST(PsychroChart, EnthalpyTicksStartAtTheirEnthalpy)
{
    const TPsychroChart si = SiChart();
    const std::vector<TPsychroLine> siTicks = si.EnthalpyTicks();
    ASSERT_GE(siTicks.size(), 8u);
    EXPECT_EQ(siTicks.front().Value, 10.0);
    for (const TPsychroLine& tick : siTicks) {
        SCOPED_TRACE(tick.Value);
        ASSERT_EQ(tick.Points.size(), 2u);
        const double t = tick.Points[0].X, w = tick.Points[0].Y / 1000;
        EXPECT_NEAR(1.006 * t + w * (2501 + 1.86 * t), tick.Value, 0.01);
        if (tick.Points[0].Y < si.Frame().YMax) {
            EXPECT_NEAR(tick.Points[0].Y, YAt(si.Saturation(), t), 0.01);
        }
        // Out over the curve, or down from the top edge.
        EXPECT_NE(tick.Points[1].X > tick.Points[0].X, tick.Points[1].Y > tick.Points[0].Y);
    }
    const std::vector<TPsychroLine> ipTicks = IpChart().EnthalpyTicks();
    ASSERT_GE(ipTicks.size(), 8u);
    EXPECT_EQ(std::fmod(ipTicks.front().Value, 5.0), 0.0);
    for (const TPsychroLine& tick : ipTicks) {
        SCOPED_TRACE(tick.Value);
        const double t = tick.Points[0].X, w = tick.Points[0].Y / GrainsPerPound;
        EXPECT_NEAR(0.240 * t + w * (1061 + 0.444 * t), tick.Value, 0.05);
    }
}

// A state is read in the units of its own column; the frame widens to a state outside it.
TEST(PsychroChart, StatesInTheFilesUnits)
{
    // PsychroLib's states above.
    const TPsychroPoint si = SiChart(95461.0).State(30.0, rcDBi, 25.0, rcWBi);
    EXPECT_DOUBLE_EQ(si.X, 30.0);
    EXPECT_NEAR(si.Y, 19.2281, 19.2281 * 3e-4);
    const TPsychroPoint ip = IpChart(THumidityUnit::GrainsPerLb, 14.175 * PaPerPsi).State(86.0, rcDBo, 77.0, rcWBo);
    EXPECT_NEAR(ip.X, 86.0, 1e-9);
    EXPECT_NEAR(ip.Y, 0.0187193 * GrainsPerPound, 0.0187193 * GrainsPerPound * 5e-4);

    // A file with only its leaving wet bulb in °F.
    TResultsUnits mixed = TResultsUnits::Si();
    mixed.SetUnit(rcWBo, FindUnit(utTemperature, "degF"));
    const TPsychroChart chart(mixed, THumidityUnit::GramsPerKg, 95461.0);
    EXPECT_NEAR(chart.State(30.0, rcDBo, 77.0, rcWBo).Y, 19.2281, 19.2281 * 3e-4);

    EXPECT_THROW(SiChart().State(20.0, rcDBi, 25.0, rcWBi), Psychro::EPsychroError);

    TPsychroChart wide = SiChart();
    wide.Fit({{-7.0, 2.0}, {61.0, 40.0}});
    EXPECT_EQ(wide.Frame().XMin, -10.0);
    EXPECT_EQ(wide.Frame().XMax, 65.0);
    EXPECT_EQ(wide.Frame().YMax, 45.0);
    EXPECT_EQ(wide.WetBulbLines().front().Value, -10.0);
}

// What is drawn of a large file is capped, taken from the rows the x–y chart shows, and never
// includes failed points or states that cannot exist.
TEST(PsychroChart, ProcessesCappedAndPicked)
{
    using TRow = std::array<double, ResultsColumnCount>;
    const TRow good{1.0, 0.8, 2.5, 27.0, 19.0, 6.0, 10.0, 7.0, 13.0, 11.5};
    TRow failed{};
    failed[rcDBi] = 27.0;
    failed[rcWBi] = 19.0;
    TRow impossible = good;
    impossible[rcWBi] = 30.0; // wet bulb above dry bulb

    const TPsychroChart chart = SiChart();
    const TPsychroProcesses few = PsychroProcesses(chart, {good, failed, impossible, good}, {3});
    EXPECT_EQ(few.Rated, 3u);
    EXPECT_EQ(few.Invalid, 1u);
    ASSERT_EQ(few.Lines.size(), 2u); // all, as they are few; not only the one shown
    EXPECT_EQ(few.Lines[0].Row, 0u);
    EXPECT_EQ(few.Lines[1].Row, 3u);
    EXPECT_FALSE(few.Thinned);
    EXPECT_NEAR(few.Lines[0].In.X, 27.0, 1e-12);
    EXPECT_NEAR(few.Lines[0].Out.X, 13.0, 1e-12);
    EXPECT_GT(few.Lines[0].In.Y, few.Lines[0].Out.Y);

    const std::vector<TRow> many(5000, good);
    std::vector<std::size_t> shown;
    for (std::size_t i = 1000; i < 2000; ++i)
        shown.push_back(i);
    const TPsychroProcesses capped = PsychroProcesses(chart, many, shown, 200);
    EXPECT_EQ(capped.Rated, 5000u);
    EXPECT_TRUE(capped.Thinned);
    ASSERT_EQ(capped.Lines.size(), 200u);
    EXPECT_EQ(capped.Lines.front().Row, 1000u);
    EXPECT_EQ(capped.Lines.back().Row, 1995u);

    const TPsychroProcesses spread = PsychroProcesses(chart, many, {}, 200);
    EXPECT_LE(spread.Lines.size(), 200u);
    EXPECT_GE(spread.Lines.size(), 190u);
    EXPECT_GT(spread.Lines.back().Row, 4900u);
}
