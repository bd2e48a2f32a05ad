// Plot in a build made without Qt Charts and Qt SVG (Windows, where their sources were not to be
// had): the button says so instead of opening a chart, and the rest of the window is unchanged.
#include "plot/PlotForm.h"

#include <QMessageBox>

void ShowResultsPlot(QWidget* parent, const QString&, const std::array<int, 4>&)
{
    QMessageBox::information(parent, QStringLiteral("Plot"),
                             QStringLiteral("This build of KoruControl has no Plot window: it was made "
                                            "without Qt Charts. View opens the results file in the "
                                            "editor, and koru-sweep --summary sums it up."));
}

TPlotForm* ResultsPlotForm()
{
    return nullptr;
}
