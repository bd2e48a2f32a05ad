// The chart window's files: the results file it draws, and a second one, B, compared with it.
#include "plot/PlotForm.h"

#include "results/ResultsCompare.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include <stdexcept>

namespace {

// Reading a million lines takes a moment; the cursor says so.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. The destructor
    // gives it on every way out of the scope, an exception included; copying is deleted because a
    // copy would pop a second time.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

// The old table is dropped before the read starts, so two files' rows are not held at once. A
// failed read goes on through the same steps with an empty table, so that the inputs, the
// controls, the curves and the title all leave the previous file behind.
bool TPlotForm::LoadFile(const QString& fileName, const std::array<int, 4>& orders)
{
    FFileName = fileName;
    FOrders = orders;
    FLastError.clear();
    FTable = TPlotTable();
    FStats = {};
    bool ok = true;
    {
        const TWaitCursor wait;
        try {
            TPlotFile file = LoadPlotFile(QFile::encodeName(fileName).toStdString());
            FTable = std::move(file.Table);
            FStats = file.Stats;
        } catch (const std::exception& e) {
            FTable = TPlotTable();
            FLastError = QString::fromLocal8Bit(e.what());
            ok = false;
        }
        NameColumns();
        FInputs = SummarizeInputs(FTable);
        // A choice the user made is kept and fitted to the new file's inputs; otherwise the
        // sweep's nesting orders pick a fresh default.
        if (FUserChose)
            FitPlotChoice(FChoice, FInputs);
        else
            FChoice = DefaultPlotChoice(orders, FInputs);
        // A second file stays, to be compared with the new first one.
        SecondFileChanged();
    }
    return ok;
}

bool TPlotForm::AddSecondFile(const QString& fileName)
{
    const TWaitCursor wait;
    try {
        TResultsTable table = LoadResultsTable(QFile::encodeName(fileName).toStdString());
        // A file without rows is refused through the same catch as an unreadable one. Up to here
        // everything is in the local table, so a B already on show keeps its rows, units and name.
        if (table.Rows.empty())
            throw std::runtime_error(tr("%1 holds no results lines").arg(QDir::toNativeSeparators(fileName)).toStdString());
        FSecondRows = std::move(table.Rows);
        FSecondUnits = table.Stats.Units;
    } catch (const std::exception& e) {
        FLastError = QString::fromLocal8Bit(e.what());
        return false;
    }
    FSecondFileName = fileName;
    FLastError.clear();
    SecondFileChanged();
    return true;
}

void TPlotForm::RemoveSecondFile()
{
    FSecondFileName.clear();
    FSecondRows.clear();
    // clear() alone would keep the capacity, and the window lives for the program's whole run.
    FSecondRows.shrink_to_fit();
    FSecondInUnitsOfA.clear();
    FSecondInUnitsOfA.shrink_to_fit();
    FSecondUnits = {};
    DifferenceCheck->setChecked(false);
    SecondFileChanged();
}

bool TPlotForm::ShowsDifference() const
{
    return !FSecondFileName.isEmpty() && DifferenceCheck->isChecked();
}

// Works out again everything that depends on A and B together, whichever of the two changed: B's
// rows in A's units, its inputs, the differences, the title, and last the controls and the curves.
void TPlotForm::SecondFileChanged()
{
    const bool second = !FSecondFileName.isEmpty();
    // B is paired with A and drawn on A's axes in A's units, so that B - A means something.
    FSecondInUnitsOfA.clear();
    // The copy is made only when the units differ; otherwise SecondRows() hands out B's own rows
    // and no second set is held.
    if (second && FSecondUnits.Index != FStats.Units.Index) {
        FSecondInUnitsOfA = FSecondRows;
        ConvertRowsForDrawing(FSecondInUnitsOfA, FSecondUnits, FStats.Units);
    }
    FSecondInputs = SummarizeInputs(SecondRows());
    // B goes in as read, together with its own units, not as the converted copy. Without B an
    // empty comparison takes the same path, so the differences and the shared count of an earlier
    // B are replaced.
    const TResultsComparison comparison =
        second ? ComparePlotted(FTable.Rows(), FStats.Units, FSecondRows, FSecondUnits) : TResultsComparison{};
    FDifferenceRows = DifferenceRows(comparison);
    FDifferenceInputs = SummarizeInputs(FDifferenceRows, true);
    FSharedPoints = comparison.Shared;
    RemoveFileAction->setEnabled(second);
    DifferenceCheck->setEnabled(second);

    QString title = tr("Plot Results - %1").arg(QFileInfo(FFileName).fileName());
    if (second)
        title = tr("Plot Results - %1 and %2").arg(QFileInfo(FFileName).fileName(), QFileInfo(FSecondFileName).fileName());
    if (const QString constants = ConstantsText(); !constants.isEmpty())
        title += QStringLiteral(" (%1)").arg(constants);
    setWindowTitle(title);
    FillControls();
    Redraw();
}

// The test must match the one in SecondFileChanged: with equal units the converted rows are left
// empty, and picking them would lose B's curves.
const std::vector<TResultsRow>& TPlotForm::SecondRows() const
{
    return FSecondUnits.Index == FStats.Units.Index ? FSecondRows : FSecondInUnitsOfA;
}

void TPlotForm::AddSecondFileWithDialog()
{
    // Starts in the first file's folder. An empty name means that the user cancelled, which is no
    // error.
    const QString name = QFileDialog::getOpenFileName(this, tr("Add Second Results File"), QFileInfo(FFileName).path(),
                                                      tr("Results files (*.csv);;All files (*)"));
    if (name.isEmpty())
        return;
    if (!AddSecondFile(name))
        QMessageBox::warning(this, windowTitle(), FLastError);
    else
        statusBar()->showMessage(tr("Dashed: %1").arg(QDir::toNativeSeparators(name)), 5000);
}
