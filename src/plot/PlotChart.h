#pragma once
// The chart of a results file: one colour per value of the series column, one line style per Y
// column, axis titles with the quantity and its unit, a tool tip with the values of the point
// under the mouse, and rubber-band zoom.
#include "plot/PlotData.h"

#include <QChartView>

#include <functional>
#include <optional>
#include <unordered_map>

class QLineSeries;
class QXYSeries;

// "Total capacity Qt (kW)" for one column; "Qt, Qs (kW)" or "Qt (kW), DBo (°C)" for several;
// each in its unit of `units`.
QString AxisTitle(const std::vector<int>& columns, const TResultsUnits& units);
// A column's value as a results file in `units` writes it, with its unit: "27.50 °C".
QString ColumnValueText(int column, double value, const TResultsUnits& units);
// "DBi = 25.00 °C", the series value in `units`; with more than one Y column the column leads:
// "Qs, DBi = 25.00 °C".
QString CurveName(const TPlotCurve& curve, int seriesColumn, bool severalY, const TResultsUnits& units);

class TPlotChartView : public QChartView {
    Q_OBJECT
public:
    explicit TPlotChartView(QWidget* parent = nullptr);

    // A row of the file by its index, as the curves' points name them.
    using TRowAt = std::function<TResultsRow(std::size_t)>;
    // Replaces what the chart shows. The rows of the points drawn are copied for the tool tips.
    // `second`, when given, is a second file's curves under the same choice: drawn dashed (its
    // points hollow), each in the colour of the first file's curve of the same Y and series value.
    // The curves' points are in `units.Shown`, the rows and the series values in `units.File`.
    struct TSecond {
        const TPlotData* Data;
        TRowAt RowAt;
        QString Suffix; // added to its legend names
    };
    void ShowData(const TPlotData& data, const TPlotChoice& choice, const TRowAt& rowAt,
                  const QString& title, const TPlotUnits& units, const std::optional<TSecond>& second = std::nullopt);
    void Clear(const QString& title);
    void ResetZoom();

    // The tool tip for the point of `series` nearest to `value`; empty when there is none.
    QString ToolTipAt(QXYSeries* series, const QPointF& value) const;

    // The legend entry that stands for the curves that do not fit ("+N more"), or null.
    QLineSeries* MoreEntry() const { return FMore; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Hovered(QXYSeries* series, const QPointF& value, bool state);
    // Shows the first legend entries that fit in the chart's height and one "+N more" entry,
    // whose marker runs through the colours of the curves it stands for.
    void FitLegend();

    struct TLegendEntry {
        QXYSeries* Series;
        QColor Colour;
    };
    std::vector<TLegendEntry> FLegendEntries;
    QLineSeries* FMore = nullptr;
    bool FFitPending = false;

    // The rows of each series' points.
    std::unordered_map<const QXYSeries*, std::vector<TResultsRow>> FSeriesRows;
    TPlotChoice FChoice;
    TPlotUnits FUnits;
};
