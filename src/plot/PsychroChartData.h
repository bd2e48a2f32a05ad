#pragma once
// The psychrometric chart's geometry without Qt: dry bulb along X and humidity ratio up Y, in the
// results file's units; the saturation curve, the lines of constant relative humidity and wet
// bulb, the enthalpy ticks, and each rated point's entering and leaving state. The states come
// from the psychrometric core module that the engine rates the coil with, at the coil's pressure.
#include "engine/sim/CoilRating.h"
#include "results/ResultsUnits.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class THumidityUnit { GramsPerKg, GrainsPerLb, PoundsPerPound };

struct TPsychroPoint {
    double X = 0; // dry bulb, in the unit of the file's DBi column
    double Y = 0; // humidity ratio, in the chart's humidity unit
};

struct TPsychroLine {
    // The line's constant: a relative humidity (0 to 1), a wet bulb (chart's temperature unit) or
    // an enthalpy (kJ/kg, or Btu/lb when the chart is in °F).
    double Value = 0;
    std::vector<TPsychroPoint> Points; // in the frame, X rising
};

// The area the chart shows, in its units; lines are cut at its edges.
struct TPsychroFrame {
    double XMin = 0, XMax = 50, YMin = 0, YMax = 30;
};

class TPsychroChart {
public:
    // Temperatures in the unit of `units`' DBi column; the humidity ratio in `humidity`.
    TPsychroChart(const TResultsUnits& units, THumidityUnit humidity, double pressure = CoilAirPressure);
    // Grains per pound beside °F, as inch-pound charts print it; grams per kilogram otherwise.
    static THumidityUnit DefaultHumidity(const TResultsUnits& units);

    // The state of air given by a dry bulb and a wet bulb, each in the file's unit of its column.
    // Throws Psychro::EPsychroError for air that cannot exist.
    TPsychroPoint State(double dryBulb, int dryColumn, double wetBulb, int wetColumn) const;

    // The default frame (0 to 50 °C, 0 to 30 g/kg) widened to take in the points.
    void Fit(const std::vector<TPsychroPoint>& points);
    const TPsychroFrame& Frame() const { return FFrame; }
    // Between wet-bulb lines and grid lines: 5 K, or 10 °F.
    double TemperatureStep() const { return FTemperatureStep; }
    // Between humidity grid lines: 5 g/kg, 35 gr/lb or 0.005 lb/lb.
    double HumidityStep() const { return ToY(0.005); }
    // Between enthalpy ticks: 10 kJ/kg, or 5 Btu/lb.
    double EnthalpyStep() const { return FFahrenheit ? 5.0 : 10.0; }

    TPsychroLine Saturation() const;
    TPsychroLine RelHumidityLine(double rh) const;
    std::vector<TPsychroLine> RelHumidityLines() const; // every 10 %, 10 % to 90 %
    // From the saturation curve down to dry air; the wet bulb in the chart's temperature unit.
    TPsychroLine WetBulbLine(double wetBulb) const;
    std::vector<TPsychroLine> WetBulbLines() const; // every TemperatureStep within the frame
    // A short stretch of the line of constant enthalpy from the saturation curve out over it (or
    // from the top edge, where the curve has left the frame, down into the chart); its first
    // point is on the curve or the edge.
    std::optional<TPsychroLine> EnthalpyTick(double enthalpy) const;
    std::vector<TPsychroLine> EnthalpyTicks() const; // every EnthalpyStep

    std::string TemperatureLabel() const; // "°C", UTF-8
    std::string HumidityLabel() const;    // "g/kg", "gr/lb", "lb/lb"
    std::string EnthalpyLabel() const;    // "kJ/kg", "Btu/lb"
    double Pressure() const { return FPressure; }

private:
    double ToX(double celsius) const;
    double ToCelsius(double x) const;
    double ToY(double w) const;
    double ToHumRatio(double y) const;
    double EnthalpyToSi(double enthalpy) const;
    template <class F>
    TPsychroLine Trace(double value, double from, F humRatioAt) const;

    TResultsUnits FUnits;
    THumidityUnit FHumidity;
    double FPressure;
    bool FFahrenheit;
    double FTemperatureStep;
    TPsychroFrame FFrame;
};

// The line's Y at x, straight between its points; none outside its span.
std::optional<double> LineYAt(const TPsychroLine& line, double x);

// One rated point's process: from the entering state to the leaving one.
struct TPsychroProcess {
    std::size_t Row = 0;
    TPsychroPoint In, Out;
};

struct TPsychroProcesses {
    std::vector<TPsychroProcess> Lines;
    std::size_t Rated = 0;   // rows that did not fail
    std::size_t Invalid = 0; // rows picked whose states cannot exist: not drawn
    bool Thinned = false;    // not every rated point picked
};

// The processes to draw: every rated point when there are at most `cap`; else those of `shown`
// (the rows the x–y chart draws, ascending; all rows when empty), evenly thinned to `cap`.
TPsychroProcesses PsychroProcesses(const TPsychroChart& chart, const std::vector<std::array<double, ResultsColumnCount>>& rows,
                                   const std::vector<std::size_t>& shown, std::size_t cap = 200);
