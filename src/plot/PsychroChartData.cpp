/*
 * Turns humid-air formulas into points for a chart. A TPsychroChart fixes its units, pressure and
 * default frame when built; Fit may then widen the frame, and it has to run before the lines are
 * asked for, because Trace, WetBulbLines and the enthalpy ticks all read FFrame. Inside,
 * temperatures pass through °C and humidity through kg/kg, and ToX and ToY convert back for
 * display. PsychroProcesses picks rows, has the chart place both states of each, and counts those
 * that the psychrometric functions refuse by throwing.
 */
#include "plot/PsychroChartData.h"

#include "psychro/Psychrometrics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double GrainsPerPound = 7000.0; // the grain's definition

// Inch-pound enthalpy counts from dry air at 0 °F, SI from dry air at 0 °C: 0.240 Btu/lb·°F ×
// 32 °F apart, to within 0.03 Btu/lb over the chart. 1 Btu/lb is 2.326 kJ/kg (IT Btu).
constexpr double KjPerKgPerBtuPerLb = 2.326;
constexpr double IpEnthalpyOffset = 0.240 * 32.0;

// The part of segment a–b inside the frame (Liang–Barsky); none when it misses it.
std::optional<std::pair<TPsychroPoint, TPsychroPoint>> Clip(TPsychroPoint a, TPsychroPoint b, const TPsychroFrame& f)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    double t0 = 0, t1 = 1;
    // Handles one frame edge: p is how fast the segment moves towards the edge and q how far
    // inside it point a lies. A negative p means entering, which raises t0; a positive p means
    // leaving, which lowers t1. For a.X = 45, b.X = 55 and XMax = 50, p = 10 and q = 5, so t1
    // becomes 0.5.
    const auto edge = [&](double p, double q) {
        // Parallel to this edge: the segment is wholly inside or outside it, and dividing by p has
        // to be avoided.
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, a.X - f.XMin) || !edge(dx, f.XMax - a.X) || !edge(-dy, a.Y - f.YMin) || !edge(dy, f.YMax - a.Y))
        return std::nullopt;
    return std::pair{TPsychroPoint{a.X + t0 * dx, a.Y + t0 * dy}, TPsychroPoint{a.X + t1 * dx, a.Y + t1 * dy}};
}

} // namespace

TPsychroChart::TPsychroChart(const TResultsUnits& units, THumidityUnit humidity, double pressure)
    : FUnits(units), FHumidity(humidity), FPressure(pressure),
      FFahrenheit(units.Index[rcDBi] == FindUnit(utTemperature, "degF")), FTemperatureStep(FFahrenheit ? 10.0 : 5.0)
{
    // ToX and ToY already work here because FUnits and FHumidity are declared ahead of FFrame.
    // Outside °F the left edge is 0 °C rounded down to a step: 0 to 50 in °C, while a unit that
    // put 0 °C at 273.15 would get 270 to 320.
    if (FFahrenheit) {
        FFrame.XMin = 30;
        FFrame.XMax = 120;
    } else {
        FFrame.XMin = std::floor(ToX(0) / FTemperatureStep) * FTemperatureStep;
        FFrame.XMax = FFrame.XMin + 50;
    }
    FFrame.YMax = ToY(0.030);
}

THumidityUnit TPsychroChart::DefaultHumidity(const TResultsUnits& units)
{
    return units.Index[rcDBi] == FindUnit(utTemperature, "degF") ? THumidityUnit::GrainsPerLb : THumidityUnit::GramsPerKg;
}

double TPsychroChart::ToX(double celsius) const
{
    return FUnits.FromEngine(rcDBi, celsius);
}

double TPsychroChart::ToCelsius(double x) const
{
    return FUnits.ToEngine(rcDBi, x);
}

double TPsychroChart::ToY(double w) const
{
    // A ratio of 0.010 gives 10 g/kg, 70 gr/lb or 0.010 lb/lb.
    switch (FHumidity) {
    case THumidityUnit::GramsPerKg:
        return w * 1000.0;
    case THumidityUnit::GrainsPerLb:
        return w * GrainsPerPound;
    case THumidityUnit::PoundsPerPound:
        break;
    }
    return w;
}

double TPsychroChart::ToHumRatio(double y) const
{
    // ToY(1.0) is the bare scale factor, so this inverts ToY only as long as ToY stays a pure
    // multiplication with no offset.
    return y / ToY(1.0);
}

double TPsychroChart::EnthalpyToSi(double enthalpy) const
{
    // 30 Btu/lb becomes (30 − 7.68) × 2.326, about 51.9 kJ/kg. The display lambda in EnthalpyTicks
    // is the inverse, so the two have to change together.
    return FFahrenheit ? (enthalpy - IpEnthalpyOffset) * KjPerKgPerBtuPerLb : enthalpy;
}

TPsychroPoint TPsychroChart::State(double dryBulb, int dryColumn, double wetBulb, int wetColumn) const
{
    // Each column may have its own unit, so both readings go to °C first; ToX then puts the state
    // on the axis in the DBi column's unit, even when it came from the DBo column.
    const double tdb = FUnits.ToEngine(dryColumn, dryBulb);
    const double w = Psychro::HumRatio(tdb, FUnits.ToEngine(wetColumn, wetBulb), FPressure);
    return {ToX(tdb), ToY(w)};
}

void TPsychroChart::Fit(const std::vector<TPsychroPoint>& points)
{
    if (points.empty())
        return;
    const double step = FTemperatureStep;
    const double yStep = ToY(0.005);
    // The frame only grows, and its edges stay on whole steps. With a step of 5, X = −3 moves XMin
    // to −5. Y gets a tenth of headroom: 28 g/kg becomes 30.8 and rounds up to 35. YMin stays at
    // 0.
    for (const TPsychroPoint& p : points) {
        FFrame.XMin = std::min(FFrame.XMin, std::floor(p.X / step) * step);
        FFrame.XMax = std::max(FFrame.XMax, std::ceil(p.X / step) * step);
        FFrame.YMax = std::max(FFrame.YMax, std::ceil(p.Y * 1.1 / yStep) * yStep);
    }
}

// Samples the line from `from` to the frame's right edge on a grid fine enough that straight
// pieces stay within the curves' printed digits, and cuts it at the frame. The line ends where
// humRatioAt has no value (air past boiling) or where it has gone below the frame.
template <class F>
TPsychroLine TPsychroChart::Trace(double value, double from, F humRatioAt) const
{
    TPsychroLine line{value, {}};
    // 0.125 for a step of 5, 0.25 for a step of 10.
    const double step = FTemperatureStep / 40;
    std::vector<TPsychroPoint> samples;
    // The first sample is `from` itself and the rest are whole multiples of the step, computed
    // from k so that rounding does not add up: from 18.3 with step 0.125 the next is 147 × 0.125 =
    // 18.375. The half step of slack with the clamp to XMax lets the last sample land on the right
    // edge despite rounding.
    for (double x = from, k = std::floor(from / step) + 1; x <= FFrame.XMax + step / 2; x = k++ * step) {
        double w;
        try {
            w = humRatioAt(ToCelsius(std::min(x, FFrame.XMax)));
        } catch (const Psychro::EPsychroError&) {
            break;
        }
        // Stored before the test below, so that the sample under the frame is there for Clip to
        // cut the last piece exactly at the bottom edge.
        samples.push_back({std::min(x, FFrame.XMax), ToY(w)});
        if (ToY(w) < FFrame.YMin)
            break;
    }
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto piece = Clip(samples[i - 1], samples[i], FFrame);
        if (!piece)
            continue;
        // Neighbouring pieces share a sample, so a start equal to the last point kept is not added
        // again.
        if (line.Points.empty() || line.Points.back().X != piece->first.X || line.Points.back().Y != piece->first.Y)
            line.Points.push_back(piece->first);
        line.Points.push_back(piece->second);
    }
    return line;
}

TPsychroLine TPsychroChart::Saturation() const
{
    // The checked function is used on purpose: its exception at the boiling point ends the trace.
    // A frame that starts below MinTemperature makes the first sample throw and gives an empty
    // line.
    return Trace(1.0, FFrame.XMin, [this](double t) { return Psychro::SatHumRatio(t, FPressure); });
}

TPsychroLine TPsychroChart::RelHumidityLine(double rh) const
{
    return Trace(rh, FFrame.XMin, [this, rh](double t) { return Psychro::HumRatioFromRelHumidity(t, rh, FPressure); });
}

std::vector<TPsychroLine> TPsychroChart::RelHumidityLines() const
{
    std::vector<TPsychroLine> lines;
    // Counting in whole percent gives exactly nine lines, with no drift from adding 0.1.
    for (int percent = 10; percent < 100; percent += 10)
        lines.push_back(RelHumidityLine(percent / 100.0));
    return lines;
}

TPsychroLine TPsychroChart::WetBulbLine(double wetBulb) const
{
    const double twb = ToCelsius(wetBulb);
    // The raw formula below checks nothing, so the range is tested here. The trace starts at a dry
    // bulb equal to the wet bulb, which is the line's point on the saturation curve.
    if (twb < Psychro::MinTemperature || twb > Psychro::MaxTemperature)
        return {wetBulb, {}};
    // Unchecked: the line runs on past dry air, to be cut at the chart's bottom edge.
    return Trace(wetBulb, wetBulb, [this, twb](double t) { return Psychro::Raw::HumRatio(t, twb, FPressure); });
}

std::vector<TPsychroLine> TPsychroChart::WetBulbLines() const
{
    std::vector<TPsychroLine> lines;
    // Lines with fewer than two points are dropped, such as those of high wet bulbs that stay
    // above the top edge.
    for (double x = std::ceil(FFrame.XMin / FTemperatureStep) * FTemperatureStep; x < FFrame.XMax; x += FTemperatureStep)
        if (TPsychroLine line = WetBulbLine(x); line.Points.size() >= 2)
            lines.push_back(std::move(line));
    return lines;
}

std::optional<TPsychroLine> TPsychroChart::EnthalpyTick(double enthalpy) const
{
    const double h = EnthalpyToSi(enthalpy);
    TPsychroPoint anchor;
    try {
        const double t = Psychro::SatTemperature(h, FPressure);
        anchor = {ToX(t), ToY(Psychro::SatHumRatio(t, FPressure))};
        // The curve has passed the top edge, so the anchor moves along the same enthalpy to where
        // it meets that edge.
        if (anchor.Y > FFrame.YMax)
            anchor = {ToX(Psychro::DryBulbFromEnthalpy(h, ToHumRatio(FFrame.YMax))), FFrame.YMax};
    } catch (const Psychro::EPsychroError&) {
        return std::nullopt;
    }
    if (anchor.X < FFrame.XMin || anchor.X > FFrame.XMax)
        return std::nullopt;
    // Out over the curve, where nothing else is drawn; down into the chart from the top edge.
    const double length = 0.04 * (FFrame.YMax - FFrame.YMin);
    const auto endAt = [&](double y) { return TPsychroPoint{ToX(Psychro::DryBulbFromEnthalpy(h, ToHumRatio(y))), y}; };
    TPsychroPoint end = endAt(anchor.Y + length);
    // At constant enthalpy more humidity means a lower dry bulb, so an upward tick leans left and
    // can leave by the top or the left. An anchor on the top edge always turns down here. The
    // clamp to YMin keeps the ratio from going below 0, which DryBulbFromEnthalpy refuses.
    if (end.Y > FFrame.YMax || end.X < FFrame.XMin)
        end = endAt(std::max(FFrame.YMin, anchor.Y - length));
    return TPsychroLine{enthalpy, {anchor, end}};
}

std::vector<TPsychroLine> TPsychroChart::EnthalpyTicks() const
{
    const double step = EnthalpyStep();
    const auto display = [this](double hSi) { return FFahrenheit ? hSi / KjPerKgPerBtuPerLb + IpEnthalpyOffset : hSi; };
    // Dry air at the left edge and the top right corner bracket the enthalpies in the frame;
    // EnthalpyTick drops values whose anchor falls outside.
    const double low = display(Psychro::Raw::Enthalpy(ToCelsius(FFrame.XMin), 0.0));
    const double high = display(Psychro::Raw::Enthalpy(ToCelsius(FFrame.XMax), ToHumRatio(FFrame.YMax)));
    std::vector<TPsychroLine> ticks;
    for (double h = std::ceil(low / step) * step; h <= high; h += step)
        if (auto tick = EnthalpyTick(h))
            ticks.push_back(std::move(*tick));
    return ticks;
}

std::string TPsychroChart::TemperatureLabel() const
{
    return FUnits.Label(rcDBi);
}

std::string TPsychroChart::HumidityLabel() const
{
    switch (FHumidity) {
    case THumidityUnit::GramsPerKg:
        return "g/kg";
    case THumidityUnit::GrainsPerLb:
        return "gr/lb";
    case THumidityUnit::PoundsPerPound:
        break;
    }
    return "lb/lb";
}

std::string TPsychroChart::EnthalpyLabel() const
{
    return FFahrenheit ? "Btu/lb" : "kJ/kg";
}

std::optional<double> LineYAt(const TPsychroLine& line, double x)
{
    const auto& p = line.Points;
    // The binary search needs X rising. Between (10, 7.6) and (20, 14.6), x = 12 gives 7.6 + 7 × 2
    // / 10 = 9.0.
    const auto after = std::lower_bound(p.begin(), p.end(), x, [](const TPsychroPoint& a, double v) { return a.X < v; });
    if (after == p.end() || (after == p.begin() && after->X != x))
        return std::nullopt;
    // An exact hit returns here, so the step back to the previous point cannot go before the first
    // one.
    if (after->X == x)
        return after->Y;
    const TPsychroPoint& a = *(after - 1);
    return a.Y + (after->Y - a.Y) * (x - a.X) / (after->X - a.X);
}

TPsychroProcesses PsychroProcesses(const TPsychroChart& chart, const std::vector<std::array<double, ResultsColumnCount>>& rows,
                                   const std::vector<std::size_t>& shown, std::size_t cap)
{
    TPsychroProcesses result;
    const auto rated = [&rows](std::size_t i) { return !IsFailedPoint(rows[i][rcMa], rows[i][rcQt], rows[i][rcQs]); };
    // Counted over all rows first, since the way of picking depends on the total.
    for (std::size_t i = 0; i < rows.size(); ++i)
        result.Rated += rated(i);

    std::vector<std::size_t> picked;
    if (result.Rated <= cap || shown.empty()) {
        // Every rated point, or an even spread of them; no list of millions of indices.
        const std::size_t stride = result.Rated <= cap ? 1 : (rows.size() + cap - 1) / cap;
        // The stride is rounded up, so at most `cap` rows are visited: 1001 rows with a cap of 200
        // give a stride of 6. A failed row on the stride is passed over, not replaced by a
        // neighbour.
        for (std::size_t i = 0; i < rows.size(); i += stride)
            if (rated(i))
                picked.push_back(i);
    } else {
        std::vector<std::size_t> candidates;
        for (std::size_t i : shown)
            if (i < rows.size() && rated(i))
                candidates.push_back(i);
        const std::size_t n = std::min(cap, candidates.size());
        // Spreads n picks over the candidates without repeats, since n is at most their number:
        // 500 candidates and n = 200 take 0, 2, 5, 7 and so on up to 497.
        for (std::size_t k = 0; k < n; ++k)
            picked.push_back(candidates[k * candidates.size() / n]);
    }
    // Set before the states are worked out, so rows refused below count as Invalid and not as
    // thinning.
    result.Thinned = picked.size() < result.Rated;

    for (std::size_t i : picked) {
        // Both states are computed before anything is added, so a row with one impossible state
        // leaves no half process behind.
        try {
            const auto& row = rows[i];
            result.Lines.push_back({i, chart.State(row[rcDBi], rcDBi, row[rcWBi], rcWBi), chart.State(row[rcDBo], rcDBo, row[rcWBo], rcWBo)});
        } catch (const Psychro::EPsychroError&) {
            ++result.Invalid;
        }
    }
    return result;
}
