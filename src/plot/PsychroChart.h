#pragma once
// The psychrometric chart of a results file, drawn with Qt Charts from the geometry of
// PsychroChartData: the saturation curve, relative-humidity and wet-bulb lines, enthalpy ticks,
// and each point's entering and leaving state joined by the coil's process line.
#include "plot/PsychroChartData.h"

#include <QChartView>

#include <vector>

class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;

class TPsychroChartView : public QChartView {
    Q_OBJECT
public:
    explicit TPsychroChartView(QWidget* parent = nullptr);

    // Draws the rows, in `units`; `shown` are the rows that the x–y chart draws (see
    // PsychroProcesses). The rows need not outlive the call. `fileRated`: the rated points of
    // the file when the rows are only a part of it, for the note; 0 when they are the file.
    void ShowData(const std::vector<std::array<double, ResultsColumnCount>>& rows, const std::vector<std::size_t>& shown,
                  const TResultsUnits& units, const QString& title, std::size_t fileRated = 0);
    void Clear(const QString& title);

    const TPsychroProcesses& Processes() const { return FProcesses; }
    // The states drawn, in the order of Processes().Lines; null before the first ShowData.
    QScatterSeries* Entering() const { return FEntering; }
    QScatterSeries* Leaving() const { return FLeaving; }
    // "200 of 6250000 points drawn", or empty when all are.
    QString Note() const;

private:
    QLineSeries* AddLine(const std::vector<TPsychroPoint>& points, const QPen& pen, const QString& name = {});
    void AddLabel(const TPsychroPoint& at, const QString& text, Qt::Alignment side);
    void PlaceLabels();

    struct TLabel {
        QGraphicsSimpleTextItem* Item;
        QPointF At;
        Qt::Alignment Side;
    };
    std::vector<TLabel> FLabels;
    TPsychroProcesses FProcesses;
    QScatterSeries* FEntering = nullptr;
    QScatterSeries* FLeaving = nullptr;
    QLineSeries* FSaturation = nullptr;
};
