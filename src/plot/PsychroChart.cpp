/*
 * Draws results rows as lines between entering and leaving air states on a psychrometric chart.
 * ShowData works out the processes, fits the chart's frame to their states, clears the old drawing
 * and then adds axes, background lines, processes and end points. The axes must come first,
 * because AddLine attaches a series to whatever axes the chart has at that moment. Labels are
 * graphics items kept beside the series in chart values, and PlaceLabels turns those into pixels
 * whenever the plot area changes, using the saturation line for the mapping.
 */
#include "plot/PsychroChart.h"

#include "psychro/Psychrometrics.h"

#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Uses the locale's decimal sign but no thousands separator.
QString Number(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString PressureText(const TPsychroChart& chart)
{
    // The temperature label decides between the two unit systems. The divisor is one psi in
    // pascals, about 6894.757, so 101325 Pa reads 14.696 psia, or 101.325 kPa otherwise.
    if (chart.TemperatureLabel() == "\u00B0F")
        return QStringLiteral("%1 psia").arg(Number(chart.Pressure() / (0.45359237 * 9.80665 / (0.0254 * 0.0254)), 3));
    return QStringLiteral("%1 kPa").arg(Number(chart.Pressure() / 1000, 3));
}

} // namespace

TPsychroChartView::TPsychroChartView(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setLocalizeNumbers(true);
    // Resizing the view or a change of title or axis texts can move the plot area, and the labels
    // have to move with it.
    connect(chart(), &QChart::plotAreaChanged, this, &TPsychroChartView::PlaceLabels);
}

void TPsychroChartView::Clear(const QString& title)
{
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        // removeAxis hands the axis back to the caller, so it is deleted here; removeAllSeries
        // deletes its series itself.
        chart()->removeAxis(axis);
        delete axis;
    }
    for (const TLabel& label : FLabels)
        delete label.Item;
    FLabels.clear();
    FProcesses = {};
    // The series these pointed to are gone. A null FSaturation also makes PlaceLabels do nothing
    // until ShowData has drawn the next saturation line.
    FEntering = FLeaving = nullptr;
    FSaturation = nullptr;
    // The title is shown as rich text. Escaping comes first, so that a file name with an ampersand
    // shows as written; done afterwards it would escape the line break too.
    chart()->setTitle(title.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

QLineSeries* TPsychroChartView::AddLine(const std::vector<TPsychroPoint>& points, const QPen& pen, const QString& name)
{
    auto* series = new QLineSeries;
    QList<QPointF> list;
    list.reserve(qsizetype(points.size()));
    for (const TPsychroPoint& p : points)
        list.append(QPointF(p.X, p.Y));
    // Replaces all points in one go, so the chart is told of one change and not of one for each
    // point.
    series->replace(list);
    series->setPen(pen);
    series->setName(name);
    chart()->addSeries(series);
    // A series can be attached to an axis only after it has been added to the chart.
    for (QAbstractAxis* axis : chart()->axes())
        series->attachAxis(axis);
    // A line without a name gets no legend entry. The other way round, a name with no points gives
    // an entry and draws nothing, which ShowData uses to name whole groups of lines.
    if (name.isEmpty())
        chart()->legend()->markers(series).front()->setVisible(false);
    return series;
}

void TPsychroChartView::AddLabel(const TPsychroPoint& at, const QString& text, Qt::Alignment side)
{
    auto* item = new QGraphicsSimpleTextItem(text, chart());
    QFont font = item->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    item->setFont(font);
    item->setBrush(QColor(90, 90, 90));
    // Keeps the point in chart values; the item has no place of its own until PlaceLabels runs.
    FLabels.push_back({item, QPointF(at.X, at.Y), side});
}

// Labels are no series: they follow the plot area by hand. Where lines crowd (near saturation,
// under the top edge) labels would print over each other: the first placed keeps its place, in
// the order relative humidity, wet bulb, enthalpy, and a later one that would overlap it is left
// out; its line is named by its neighbours.
void TPsychroChartView::PlaceLabels()
{
    if (!FSaturation)
        return;
    std::vector<QRectF> taken;
    for (const TLabel& label : FLabels) {
        // The mapping goes through a series because that tells Qt which axes to use; the
        // saturation line is attached to both.
        const QPointF at = chart()->mapToPosition(label.At, FSaturation);
        const QRectF box = label.Item->boundingRect();
        // By default the text stands 3 pixels right of its point, centred on its height. For a box
        // 20 by 10 at (100, 50) that is (103, 45). Left gives x 77, top gives y 40 and bottom y
        // 50; the tests are separate so that a side and a height can be combined.
        QPointF topLeft(at.x() + 3, at.y() - box.height() / 2);
        if (label.Side & Qt::AlignLeft)
            topLeft.setX(at.x() - box.width() - 3);
        if (label.Side & Qt::AlignTop)
            topLeft.setY(at.y() - box.height());
        if (label.Side & Qt::AlignBottom)
            topLeft.setY(at.y());
        label.Item->setPos(topLeft);
        const QRectF place(topLeft, box.size());
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(place); });
        label.Item->setVisible(free);
        // Only visible labels take up room, so a hidden one does not push out those after it.
        if (free)
            taken.push_back(place);
    }
}

void TPsychroChartView::ShowData(const std::vector<std::array<double, ResultsColumnCount>>& rows, const std::vector<std::size_t>& shown,
                                 const TResultsUnits& units, const QString& title, std::size_t fileRated)
{
    TPsychroChart geometry(units, TPsychroChart::DefaultHumidity(units));
    TPsychroProcesses processes = PsychroProcesses(geometry, rows, shown);
    // The caller may pass only part of a large file. The count is then raised to the file's own,
    // so that Note() compares the lines drawn with all rated points and not just with the rows
    // given.
    if (fileRated > processes.Rated) {
        processes.Rated = fileRated;
        processes.Thinned = true;
    }
    std::vector<TPsychroPoint> states;
    for (const TPsychroProcess& p : processes.Lines) {
        states.push_back(p.In);
        states.push_back(p.Out);
    }
    // The frame has to be fitted before it is read for the axes and before the background lines
    // are asked for.
    geometry.Fit(states);
    Clear(tr("Psychrometric chart at %1").arg(PressureText(geometry)) + (title.isEmpty() ? QString() : QLatin1Char('\n') + title));
    // Moved in only now, because Clear empties FProcesses.
    FProcesses = std::move(processes);

    const TPsychroFrame& frame = geometry.Frame();
    auto* x = new QValueAxis;
    x->setRange(frame.XMin, frame.XMax);
    // Ticks are one more than the steps: a range of 50 in steps of 10 has 6. Rounding absorbs a
    // quotient such as 4.9999, which a plain cast would cut to 4.
    x->setTickCount(int(std::lround((frame.XMax - frame.XMin) / geometry.TemperatureStep())) + 1);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setTitleText(tr("Dry bulb (%1)").arg(Utf8(geometry.TemperatureLabel())));
    auto* y = new QValueAxis;
    y->setRange(frame.YMin, frame.YMax);
    y->setTickCount(int(std::lround((frame.YMax - frame.YMin) / geometry.HumidityStep())) + 1);
    // Ratios in lb/lb are small fractions and would all print as 0 without decimals.
    y->setLabelFormat(geometry.HumidityLabel() == "lb/lb" ? QStringLiteral("%.3f") : QStringLiteral("%.0f"));
    y->setTitleText(tr("Humidity ratio (%1)").arg(Utf8(geometry.HumidityLabel())));
    chart()->addAxis(x, Qt::AlignBottom);
    chart()->addAxis(y, Qt::AlignRight);
    const TPsychroChart& framed = geometry;

    const QColor grid(150, 150, 150);
    QPen rhPen(grid, 0.8);
    for (const TPsychroLine& line : framed.RelHumidityLines()) {
        AddLine(line.Points, rhPen);
        // The label below may need the line's last point, which an empty line does not have.
        if (line.Points.empty())
            continue;
        // Where the lines have fanned out: near the right edge, or under the top edge where
        // they leave the chart before.
        const double labelX = frame.XMin + 0.9 * (frame.XMax - frame.XMin);
        // The value is a fraction, so 0.6 is labelled 60%.
        const QString text = QStringLiteral("%1%").arg(std::lround(line.Value * 100));
        if (const auto y = LineYAt(line, labelX))
            AddLabel({labelX, *y}, text, Qt::AlignTop);
        else
            AddLabel(line.Points.back(), text, Qt::AlignLeft | Qt::AlignBottom);
    }
    QPen wbPen(QColor(90, 130, 170), 0.8, Qt::DashLine);
    for (const TPsychroLine& line : framed.WetBulbLines()) {
        AddLine(line.Points, wbPen);
        AddLabel(line.Points.front(), Number(line.Value, 0), Qt::AlignLeft);
    }
    const QPen tickPen(Qt::black, 1.0);
    for (const TPsychroLine& tick : framed.EnthalpyTicks()) {
        AddLine(tick.Points, tickPen);
        // A tick that rises from its first point to its second has its label above and to the left
        // of the far end, any other below it.
        const bool outward = tick.Points[1].Y > tick.Points[0].Y;
        AddLabel(tick.Points.back(), Number(tick.Value, 0), outward ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignBottom);
    }
    // Added after the thin lines, and kept because PlaceLabels needs it.
    FSaturation = AddLine(framed.Saturation().Points, QPen(Qt::black, 2.0), tr("Saturation"));
    // The legend names what the thin lines are.
    AddLine({}, rhPen, tr("RH (%)"));
    AddLine({}, wbPen, tr("Wet bulb (%1)").arg(Utf8(framed.TemperatureLabel())));
    AddLine({}, tickPen, tr("Enthalpy (%1)").arg(Utf8(framed.EnthalpyLabel())));

    // Partly transparent, so that places where many processes overlap look darker.
    const QPen processPen(QColor(40, 90, 160, 150), 1.2);
    for (const TPsychroProcess& p : FProcesses.Lines)
        AddLine({p.In, p.Out}, processPen);
    if (!FProcesses.Lines.empty())
        AddLine({}, processPen, tr("Process"));
    FEntering = new QScatterSeries;
    FEntering->setName(tr("Entering"));
    FLeaving = new QScatterSeries;
    FLeaving->setName(tr("Leaving"));
    for (auto [series, colour] : {std::pair{FEntering, QColor(200, 60, 40)}, std::pair{FLeaving, QColor(30, 90, 200)}}) {
        series->setMarkerSize(7);
        series->setColor(colour);
        series->setBorderColor(colour);
    }
    for (const TPsychroProcess& p : FProcesses.Lines) {
        FEntering->append(p.In.X, p.In.Y);
        FLeaving->append(p.Out.X, p.Out.Y);
    }
    // Added last, so the markers lie on top of the lines. AddLine is not used here, as these are
    // scatter series and attach to the same two axes by hand.
    for (QScatterSeries* series : {FEntering, FLeaving}) {
        chart()->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // Called directly because the plot area may be just as it was before, and then no signal would
    // place the new labels.
    PlaceLabels();
}

// Empty when every rated point is drawn and none was invalid. With 500 lines for 1200 rated points
// the first part reads "500 of 1200 points".
QString TPsychroChartView::Note() const
{
    QStringList parts;
    if (FProcesses.Thinned)
        parts << tr("%1 of %2 points on the psychrometric chart").arg(FProcesses.Lines.size()).arg(FProcesses.Rated);
    if (FProcesses.Invalid > 0)
        parts << tr("%1 with states that cannot exist left off the chart").arg(FProcesses.Invalid);
    return parts.join(QStringLiteral("; "));
}
