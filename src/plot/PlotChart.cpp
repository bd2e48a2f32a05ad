#include "plot/PlotChart.h"

#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace {

QString Name(int column)
{
    return QString::fromUtf8(ResultsColumns[column].Name.data(), qsizetype(ResultsColumns[column].Name.size()));
}

QString Unit(int column, const TResultsUnits& units)
{
    return QString::fromStdString(units.Label(column));
}

QString Quantity(int column)
{
    return QString::fromUtf8(ResultsColumns[column].Quantity.data(), qsizetype(ResultsColumns[column].Quantity.size()));
}

// Ordered values get ordered colours, blue for the lowest to red for the highest, so that the
// family reads at a glance; a single curve is plain blue.
QColor CurveColour(std::size_t index, std::size_t count)
{
    if (count <= 1)
        return QColor(0x20, 0x60, 0xC0);
    const double at = static_cast<double>(index) / static_cast<double>(count - 1);
    return QColor::fromHsvF(float((1.0 - at) * 240.0 / 360.0), 0.85f, 0.80f);
}

constexpr Qt::PenStyle YStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
constexpr QScatterSeries::MarkerShape YShapes[] = {QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle,
                                                   QScatterSeries::MarkerShapeTriangle, QScatterSeries::MarkerShapeStar,
                                                   QScatterSeries::MarkerShapePentagon};

// The chart's title is rich text; the window's titles come as plain lines.
QString TitleHtml(const QString& title)
{
    return title.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace

QString AxisTitle(const std::vector<int>& columns, const TResultsUnits& units)
{
    if (columns.empty())
        return {};
    if (columns.size() == 1)
        return QStringLiteral("%1 %2 (%3)").arg(Quantity(columns[0]), Name(columns[0]), Unit(columns[0], units));
    bool oneUnit = true;
    for (int c : columns)
        oneUnit = oneUnit && units.Label(c) == units.Label(columns[0]);
    QStringList parts;
    for (int c : columns)
        parts << (oneUnit ? Name(c) : QStringLiteral("%1 (%2)").arg(Name(c), Unit(c, units)));
    return oneUnit ? QStringLiteral("%1 (%2)").arg(parts.join(QStringLiteral(", ")), Unit(columns[0], units))
                   : parts.join(QStringLiteral(", "));
}

QString ColumnValueText(int column, double value, const TResultsUnits& units)
{
    // The user's decimal separator, and no thousands separator, as the program writes numbers.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStringLiteral("%1 %2").arg(locale.toString(value, 'f', units.Decimals(column)), Unit(column, units));
}

QString CurveName(const TPlotCurve& curve, int seriesColumn, bool severalY, const TResultsUnits& units)
{
    QString name;
    if (curve.Key && seriesColumn >= 0)
        name = QStringLiteral("%1 = %2").arg(Name(seriesColumn), ColumnValueText(seriesColumn, *curve.Key, units));
    if (severalY || name.isEmpty())
        name = name.isEmpty() ? Name(curve.YColumn) : QStringLiteral("%1, %2").arg(Name(curve.YColumn), name);
    return name;
}

TPlotChartView::TPlotChartView(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    // Drag a rectangle to zoom in; the right button steps back out.
    setRubberBand(QChartView::RectangleRubberBand);
    chart()->legend()->setAlignment(Qt::AlignRight);
    // Each entry drawn as its curve is: the line's colour and style, or the points' shape.
    chart()->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart()->legend()->setShowToolTips(true);
    chart()->setLocalizeNumbers(true);
}

void TPlotChartView::Clear(const QString& title)
{
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        chart()->removeAxis(axis); // which hands the axis back to us
        delete axis;
    }
    FSeriesRows.clear();
    FLegendEntries.clear();
    FMore = nullptr;
    chart()->setTitle(TitleHtml(title));
}

void TPlotChartView::ResetZoom()
{
    chart()->zoomReset();
}

void TPlotChartView::ShowData(const TPlotData& data, const TPlotChoice& choice, const TRowAt& rowAt,
                              const QString& title, const TPlotUnits& units, const std::optional<TSecond>& second)
{
    Clear(title);
    FChoice = choice;
    FUnits = units;

    auto* xAxis = new QValueAxis;
    auto* yAxis = new QValueAxis;
    xAxis->setTitleText(AxisTitle({choice.X}, units.Shown));
    std::vector<int> yColumns;
    for (const TPlotCurve& curve : data.Curves)
        if (std::find(yColumns.begin(), yColumns.end(), curve.YColumn) == yColumns.end())
            yColumns.push_back(curve.YColumn);
    if (second)
        for (const TPlotCurve& curve : second->Data->Curves)
            if (std::find(yColumns.begin(), yColumns.end(), curve.YColumn) == yColumns.end())
                yColumns.push_back(curve.YColumn);
    yAxis->setTitleText(AxisTitle(yColumns, units.Shown));
    chart()->addAxis(xAxis, Qt::AlignBottom);
    chart()->addAxis(yAxis, Qt::AlignLeft);

    // Curves come grouped by Y column, each group in the series column's order.
    const auto yIndexOf = [&yColumns](int column) {
        return std::size_t(std::find(yColumns.begin(), yColumns.end(), column) - yColumns.begin());
    };
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    // The first file's colours, by Y column and series value, for the second file's curves.
    std::vector<std::pair<const TPlotCurve*, QColor>> firstColours;
    const auto addCurves = [&](const TPlotData& curves, const TRowAt& rows, bool dashed,
                               const QString& suffix) {
        std::vector<std::size_t> ownPerY(yColumns.size()), ownSeen(yColumns.size());
        for (const TPlotCurve& curve : curves.Curves)
            ++ownPerY[yIndexOf(curve.YColumn)];
        for (const TPlotCurve& curve : curves.Curves) {
            const std::size_t yIndex = yIndexOf(curve.YColumn);
            QColor colour = CurveColour(ownSeen[yIndex]++, ownPerY[yIndex]);
            if (dashed) {
                for (const auto& [first, firstColour] : firstColours)
                    if (first->YColumn == curve.YColumn && first->Key == curve.Key)
                        colour = firstColour;
            } else
                firstColours.emplace_back(&curve, colour);
            const QString name =
                CurveName(curve, choice.Series == choice.X ? -1 : choice.Series, yColumns.size() > 1, units.File) + suffix;
            bool first = true;
            for (const TPlotPiece& piece : curve.Pieces) {
                QList<QPointF> points;
                points.reserve(qsizetype(piece.X.size()));
                for (std::size_t k = 0; k < piece.X.size(); ++k) {
                    points.append(QPointF(piece.X[k], piece.Y[k]));
                    minX = std::min(minX, piece.X[k]);
                    maxX = std::max(maxX, piece.X[k]);
                    minY = std::min(minY, piece.Y[k]);
                    maxY = std::max(maxY, piece.Y[k]);
                }
                QXYSeries* series;
                if (curves.Scatter) {
                    auto* scatter = new QScatterSeries;
                    scatter->setMarkerShape(YShapes[yIndex % std::size(YShapes)]);
                    scatter->setMarkerSize(dashed ? 8 : 6);
                    scatter->setColor(dashed ? QColor(Qt::transparent) : colour);
                    scatter->setBorderColor(dashed ? colour : colour.darker(130));
                    series = scatter;
                } else {
                    series = new QLineSeries;
                    // The first file's Y columns take the styles from solid on; the second's
                    // are all dashed, and where the first also has a dashed column, finer.
                    QPen pen(colour, 2, YStyles[yIndex % std::size(YStyles)]);
                    if (dashed) {
                        pen.setStyle(Qt::CustomDashLine);
                        pen.setDashPattern(yIndex == 0 ? QList<qreal>{5, 3} : QList<qreal>{2, 2});
                    }
                    series->setPen(pen);
                    // Markers show where the sweep's points are, while they are few enough to see.
                    series->setPointsVisible(piece.X.size() <= 60);
                }
                series->setName(name);
                series->replace(points);
                chart()->addSeries(series);
                series->attachAxis(xAxis);
                series->attachAxis(yAxis);
                // The lines of one curve share one legend entry.
                if (!first)
                    for (QLegendMarker* marker : chart()->legend()->markers(series))
                        marker->setVisible(false);
                else
                    FLegendEntries.push_back({series, colour});
                first = false;
                std::vector<TResultsRow>& seriesRows = FSeriesRows[series];
                seriesRows.reserve(piece.Rows.size());
                for (std::size_t row : piece.Rows)
                    seriesRows.push_back(rows(row));
                connect(series, &QXYSeries::hovered, this,
                        [this, series](const QPointF& point, bool state) { Hovered(series, point, state); });
            }
        }
    };
    addCurves(data, rowAt, false, {});
    if (second)
        addCurves(*second->Data, second->RowAt, true, second->Suffix);
    if (minX <= maxX) {
        // A single value still needs an axis with some length.
        const auto pad = [](double& lo, double& hi) {
            if (hi - lo < 1e-12) {
                const double d = std::max(1e-3, std::abs(lo) * 0.05);
                lo -= d;
                hi += d;
            }
        };
        pad(minX, maxX);
        pad(minY, maxY);
        xAxis->setRange(minX, maxX);
        yAxis->setRange(minY, maxY);
        xAxis->applyNiceNumbers();
        yAxis->applyNiceNumbers();
        // A point at an axis' end would have half its marker cut off by the plot's frame: the
        // axis then reaches a tick further on that side.
        const auto clearEnds = [](QValueAxis* axis, double lo, double hi) {
            double min = axis->min(), max = axis->max();
            int ticks = axis->tickCount();
            const double step = (max - min) / std::max(1, ticks - 1), near = 0.02 * (max - min);
            if (lo - min < near) {
                min -= step;
                ++ticks;
            }
            if (max - hi < near) {
                max += step;
                ++ticks;
            }
            axis->setRange(min, max);
            axis->setTickCount(ticks);
        };
        clearEnds(xAxis, minX, maxX);
        clearEnds(yAxis, minY, maxY);
    }
    chart()->legend()->setVisible(data.Curves.size() > 1 || choice.Series >= 0 || second);
    FitLegend();
}

void TPlotChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // Once the chart has laid itself out at the new size.
    if (!FFitPending && FLegendEntries.size() > 2) {
        FFitPending = true;
        QTimer::singleShot(0, this, [this] {
            FFitPending = false;
            FitLegend();
        });
    }
}

void TPlotChartView::FitLegend()
{
    QLegend* legend = chart()->legend();
    // A hidden view has no size of its own yet; it fits its legend when it shows.
    if (FLegendEntries.size() < 3 || !isVisible())
        return;
    const auto showEntry = [legend](QXYSeries* series, bool visible) {
        for (QLegendMarker* marker : legend->markers(series))
            marker->setVisible(visible);
    };
    for (const TLegendEntry& entry : FLegendEntries)
        showEntry(entry.Series, true);
    if (FMore)
        showEntry(FMore, false);
    chart()->layout()->activate();
    // Qt Charts cuts a legend that is too long for the chart, through an entry; it neither
    // scrolls nor wraps a vertical one. Its preferred size is that of one entry, and all
    // entries have the height of one line of its font.
    qreal left, top, right, bottom;
    legend->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const qreal perEntry = legend->effectiveSizeHint(Qt::PreferredSize).height() - top - bottom;
    const qreal room = legend->geometry().height() - top - bottom;
    const std::size_t count = FLegendEntries.size();
    if (perEntry <= 0 || room <= 0 || perEntry * static_cast<qreal>(count) <= room)
        return;
    const auto fit = std::max<std::size_t>(2, static_cast<std::size_t>(room / perEntry));
    if (fit >= count)
        return;
    const std::size_t shown = fit - 1;
    QLinearGradient scale(0, 0, 1, 0);
    scale.setCoordinateMode(QGradient::ObjectBoundingMode);
    for (std::size_t i = shown; i < count; ++i) {
        showEntry(FLegendEntries[i].Series, false);
        scale.setColorAt(count - shown == 1 ? 0.5 : static_cast<qreal>(i - shown) / static_cast<qreal>(count - 1 - shown),
                         FLegendEntries[i].Colour);
    }
    if (!FMore) {
        // Last in the legend, and drawn nowhere: it has no points.
        FMore = new QLineSeries;
        FMore->setObjectName(QStringLiteral("MoreCurves"));
        chart()->addSeries(FMore);
    }
    FMore->setName(tr("+%1 more, to %2").arg(count - shown).arg(FLegendEntries.back().Series->name()));
    showEntry(FMore, true);
    for (QLegendMarker* marker : legend->markers(FMore)) {
        marker->setBrush(QBrush(scale));
        marker->setPen(QPen(Qt::gray));
    }
}

QString TPlotChartView::ToolTipAt(QXYSeries* series, const QPointF& value) const
{
    const auto found = FSeriesRows.find(series);
    if (found == FSeriesRows.end() || series->count() == 0)
        return {};
    // The nearest point on screen, since the axes' scales can differ by orders of magnitude.
    const QPointF at = chart()->mapToPosition(value, series);
    qsizetype best = 0;
    double bestDistance = INFINITY;
    const QList<QPointF> points = series->points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF d = chart()->mapToPosition(points[i], series) - at;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (std::size_t(best) >= found->second.size())
        return {};
    const TResultsRow& row = found->second[std::size_t(best)];
    QStringList lines;
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const bool chosen = c == FChoice.X || c == FChoice.Series ||
                            std::find(FChoice.Y.begin(), FChoice.Y.end(), c) != FChoice.Y.end();
        // Each value as the axes show it: the columns on them in their chosen unit.
        const QString text =
            QStringLiteral("%1 = %2").arg(Name(c), ColumnValueText(c, FUnits.Show(c, row[c]), FUnits.Shown).toHtmlEscaped());
        lines << (chosen ? QStringLiteral("<b>%1</b>").arg(text) : text);
    }
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(QStringLiteral("<br>")));
}

void TPlotChartView::Hovered(QXYSeries* series, const QPointF& value, bool state)
{
    if (!state) {
        QToolTip::hideText();
        return;
    }
    const QString text = ToolTipAt(series, value);
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, this);
}
