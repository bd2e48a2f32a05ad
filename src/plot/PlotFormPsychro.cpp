// The chart window's psychrometric chart: the rows of the x–y chart's file as air states.
#include "plot/PlotForm.h"

#include "plot/PlotChart.h"
#include "plot/PsychroChart.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

void TPlotForm::ShowPsychroChart(bool show)
{
    ViewTabs->setCurrentWidget(show ? static_cast<QWidget*>(FPsychroView) : FChartView);
}

QChartView& TPlotForm::ShownChart() const
{
    if (ViewTabs->currentWidget() == FPsychroView)
        return *FPsychroView;
    return *FChartView;
}

// Drawn only while on show: a large file's chart costs a moment, and most users never look.
void TPlotForm::RedrawPsychro()
{
    if (ViewTabs->currentWidget() == FPsychroView && FPsychroStale) {
        FPsychroStale = false;
        QString title = QFileInfo(FFileName).fileName();
        if (const QString constants = ConstantsText(); !constants.isEmpty())
            title += QLatin1Char('\n') + constants;
        if (FTable.Empty()) {
            FPsychroView->Clear(title);
        } else {
            // The points of the x–y chart's curves: the held values and the series chosen there.
            // Its differences are rows of another table, so then the whole file is spread.
            std::vector<std::size_t> shown;
            if (!ShowsDifference())
                for (const TPlotCurve& curve : FData.Curves)
                    for (const TPlotPiece& piece : curve.Pieces)
                        shown.insert(shown.end(), piece.Rows.begin(), piece.Rows.end());
            std::sort(shown.begin(), shown.end());
            shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
            // A file of millions of lines gives the chart only the rows it may pick: those of
            // the x-y chart, or an even spread of the file.
            constexpr std::size_t WholeFile = 200000;
            std::vector<TResultsRow> rows;
            if (FTable.Size() <= WholeFile) {
                rows = FTable.Rows();
            } else if (!shown.empty()) {
                for (std::size_t& r : shown) {
                    rows.push_back(FTable.Row(r));
                    r = rows.size() - 1;
                }
            } else {
                const std::size_t step = (FTable.Size() + WholeFile - 1) / WholeFile;
                for (std::size_t r = 0; r < FTable.Size(); r += step)
                    rows.push_back(FTable.Row(r));
            }
            // The note counts the file's rated points, whatever part of it the chart was given.
            FPsychroView->ShowData(rows, shown, FStats.Units, title, std::size_t(FStats.Rows - FInputs.Failed));
        }
    }
    FStatusText->setText(StatusText());
    EnableExports();
}

void TPlotForm::EnableExports()
{
    const bool psychro = ViewTabs->currentWidget() == FPsychroView;
    const bool drawn = psychro ? !FPsychroView->Processes().Lines.empty() : !FData.Curves.empty();
    SavePngAction->setEnabled(drawn);
    SaveSvgAction->setEnabled(drawn);
    CopyAction->setEnabled(drawn);
    ResetZoomAction->setEnabled(!psychro);
    DefaultsAction->setEnabled(!psychro);
}
