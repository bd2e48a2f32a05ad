#pragma once
// The chart window on the results file. The program keeps one for its whole run, so that the
// columns chosen for the axes and the series stay as the user left them between showings.
#include "plot/PlotData.h"

#include <QMainWindow>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QChartView;
class QTabWidget;
class TPlotChartView;
class TPsychroChartView;

class TPlotForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TPlotForm(QWidget* parent = nullptr);
    ~TPlotForm() override;

    // Reads the file and draws it. `orders` are the nesting orders of Vfi, DBi, WBi and te
    // (0 not swept, 1 outermost) that pick the default choice until the user makes one. False
    // when the file cannot be read: LastError() says why, and the chart shows nothing.
    bool LoadFile(const QString& fileName, const std::array<int, 4>& orders);
    QString FileName() const { return FFileName; }
    QString LastError() const { return FLastError; }

    const TPlotChoice& Choice() const { return FChoice; }
    // As if the user had chosen it in the controls.
    void SetChoice(const TPlotChoice& choice);
    // Back to the default family of curves for the file shown.
    void RestoreDefaults();

    // A second results file, B, drawn over the first for comparison; false when it cannot be
    // read (LastError says why), and the window stays as it was.
    bool AddSecondFile(const QString& fileName);
    void RemoveSecondFile();
    QString SecondFileName() const { return FSecondFileName; }
    // B's curves, in A's units; with the difference on, Data() holds B - A over the points the two
    // share.
    const TPlotData& SecondData() const { return FSecondData; }
    bool ShowsDifference() const;

    // The points in the units the axes show.
    const TPlotData& Data() const { return FData; }
    const TResultsReadStats& ReadStats() const { return FStats; }
    QString StatusText() const;
    TPlotChartView* ChartView() const { return FChartView; }
    // The psychrometric chart of the same rows, on the second tab; drawn when shown.
    TPsychroChartView* PsychroView() const { return FPsychroView; }
    void ShowPsychroChart(bool show);
    // Where the chart's title comes from: the choice and the held values, and on a second line
    // every column that holds one value throughout the file ("WBi 19.00 °C, te 5.00 °C").
    QString ChartTitle() const;
    // That second line alone; empty when no column is constant.
    QString ConstantsText() const;

    // Throw EPlotExportError when the file cannot be written.
    void ExportPng(const QString& fileName);
    void ExportSvg(const QString& fileName);
    void CopyToClipboard();

    QComboBox* XCombo;
    QComboBox* XUnitCombo; // the X column's units; the file's at first
    QListWidget* YList;
    QComboBox* YUnitCombo; // the units of the first Y column, for every Y column of its kind
    QComboBox* SeriesCombo;
    std::array<QComboBox*, ResultsColumnCount> HoldCombos{}; // the input columns' only
    QAction* SavePngAction;
    QAction* SaveSvgAction;
    QAction* CopyAction;
    QAction* ResetZoomAction;
    QAction* DefaultsAction;
    QAction* AddFileAction;
    QAction* RemoveFileAction;
    QCheckBox* DifferenceCheck;
    QTabWidget* ViewTabs; // the x–y chart and the psychrometric chart

    // Shrinks the window to the screen's available area and moves it onto it.
    void FitToScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateControls();
    void FillControls();
    void ControlsChanged();
    void UnitChanged(QComboBox* combo, const std::vector<int>& columns);
    void NameColumns();
    const std::vector<TResultsRow>& SecondRows() const;
    void Redraw();
    // What the curves are thinned to: the screen's width in pixels.
    TPlotBudget Budget() const;
    void ExportWithDialog(const QString& filter, const QString& suffix);
    void AddSecondFileWithDialog();
    void SecondFileChanged();
    // The chart on show, which the exports and the clipboard take.
    QChartView& ShownChart() const;
    void RedrawPsychro();
    void EnableExports();
    // Fits the window to the screen again, after the event, when its frame has grown past it.
    void FitOnceFramed();

    QString FFileName;
    QString FLastError;
    TPlotTable FTable; // the first file's rows
    TResultsReadStats FStats;
    TResultsInputs FInputs;
    TPlotChoice FChoice;
    TPlotData FData;
    std::array<int, 4> FOrders{};
    bool FUserChose = false; // until then the defaults follow each sweep
    bool FFitPending = false;
    QString FSecondFileName;
    std::vector<TResultsRow> FSecondRows; // as read, in B's units
    TResultsUnits FSecondUnits;
    std::vector<TResultsRow> FSecondInUnitsOfA; // B's rows in A's units; empty when those are B's own
    TResultsInputs FSecondInputs;
    TPlotData FSecondData;
    std::vector<TResultsRow> FDifferenceRows; // B - A at the points rated in both
    TResultsInputs FDifferenceInputs;
    std::int64_t FSharedPoints = 0; // points of A and B with the same inputs
    QLabel* FStatusText;
    TPlotChartView* FChartView;
    TPsychroChartView* FPsychroView;
    bool FPsychroStale = true;
};

// Opens the program's chart window on a results file that exists, reading it anew. A file that
// cannot be read is reported in a message box.
void ShowResultsPlot(QWidget* parent, const QString& fileName, const std::array<int, 4>& orders);
// The window that ShowResultsPlot uses; null before its first call.
TPlotForm* ResultsPlotForm();
