/*
 * Shows the curves of a results file in a window, with controls for columns, units, series and
 * held values beside a chart tab and a psychrometric tab. FChoice is the state that links them: a
 * control's event is read into a new choice, SetChoice stores it, FillControls writes it back to
 * the controls and Redraw builds the curves from it. A second file can be drawn over the first or
 * have the first subtracted from it. The controls are written with the list's signals blocked, so
 * that filling them does not count as a user's edit. ShowResultsPlot keeps one window and loads
 * each new file into it.
 */
#include "plot/PlotForm.h"

#include "plot/PlotChart.h"
#include "plot/PlotExport.h"
#include "plot/PsychroChart.h"
#include "support/FormPlacement.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString ColumnText(int column, const TResultsUnits& units)
{
    const TResultsColumnInfo& info = ResultsColumns[column];
    return QStringLiteral("%1: %2 (%3)")
        .arg(QString::fromUtf8(info.Name.data(), qsizetype(info.Name.size())),
             QString::fromUtf8(info.Quantity.data(), qsizetype(info.Quantity.size())), QString::fromStdString(units.Label(column)));
}

// The columns that share the unit combo of the Y axis: those of the first one's kind.
std::vector<int> YColumnsOfOneKind(const std::vector<int>& y)
{
    // The first checked column decides the kind, and columns of other kinds keep their units. An
    // empty selection gives an empty result, because front() is read only inside the loop.
    std::vector<int> columns;
    for (int c : y)
        if (ResultsColumnUnitTypes[c] == ResultsColumnUnitTypes[y.front()])
            columns.push_back(c);
    return columns;
}

QString ColumnName(int column)
{
    return QString::fromUtf8(ResultsColumns[column].Name.data(), qsizetype(ResultsColumns[column].Name.size()));
}

QString Count(std::int64_t n, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

// Becomes null by itself when the window is destroyed, for instance along with its parent, so the
// next request builds a new one instead of using a dangling pointer.
QPointer<TPlotForm> PlotForm;

} // namespace

// The window flag keeps this a separate window even though it has a parent. The controls must
// exist before FillControls and Redraw use them, and the default size is set before the saved
// placement is restored, so that the placement can override it.
TPlotForm::TPlotForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PlotForm"));
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Plot Results"));
    CreateControls();
    resize(1100, 720);
    RestoreFormPlacement(this, false, true);
    FitToScreen();
    FillControls();
    Redraw();
}

TPlotForm::~TPlotForm() = default;

void TPlotForm::CreateControls()
{
    QToolBar* tools = addToolBar(tr("Chart"));
    tools->setObjectName(QStringLiteral("ChartToolBar"));
    tools->setMovable(false);
    SavePngAction = tools->addAction(tr("Save PNG..."), this, [this] { ExportWithDialog(tr("PNG images (*.png)"), QStringLiteral("png")); });
    SaveSvgAction = tools->addAction(tr("Save SVG..."), this, [this] { ExportWithDialog(tr("SVG drawings (*.svg)"), QStringLiteral("svg")); });
    CopyAction = tools->addAction(tr("Copy"), this, &TPlotForm::CopyToClipboard);
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setToolTip(tr("Copy the chart to the clipboard as a picture"));
    tools->addSeparator();
    ResetZoomAction = tools->addAction(tr("Reset Zoom"), this, [this] { FChartView->ResetZoom(); });
    ResetZoomAction->setToolTip(tr("Show the whole chart again (drag a rectangle to zoom in, right-click to zoom out)"));
    DefaultsAction = tools->addAction(tr("Default Curves"), this, &TPlotForm::RestoreDefaults);
    DefaultsAction->setToolTip(tr("The innermost swept variable along X, Qt up, a curve per value of the next outer one"));
    tools->addSeparator();
    AddFileAction = tools->addAction(tr("Add Second File..."), this, &TPlotForm::AddSecondFileWithDialog);
    AddFileAction->setShortcut(QKeySequence::Open);
    AddFileAction->setToolTip(tr("Draw a second results file over this one, dashed, to compare two runs"));
    RemoveFileAction = tools->addAction(tr("Remove Second File"), this, &TPlotForm::RemoveSecondFile);
    RemoveFileAction->setEnabled(false);

    auto* splitter = new QSplitter(this);
    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    auto* axes = new QFormLayout;
    XCombo = new QComboBox(side);
    XCombo->setObjectName(QStringLiteral("XCombo"));
    XUnitCombo = new QComboBox(side);
    XUnitCombo->setObjectName(QStringLiteral("XUnitCombo"));
    XUnitCombo->setToolTip(tr("The unit of the X axis"));
    YUnitCombo = new QComboBox(side);
    YUnitCombo->setObjectName(QStringLiteral("YUnitCombo"));
    YUnitCombo->setToolTip(tr("The unit of the Y axis, for each column of the first one's kind"));
    SeriesCombo = new QComboBox(side);
    SeriesCombo->setObjectName(QStringLiteral("SeriesCombo"));
    // Each item carries its column number as data. Because of this extra entry a column's position
    // in the list is one more than its number, so the code looks items up with findData and reads
    // currentData, never the bare index.
    SeriesCombo->addItem(tr("(none)"), -1);
    YList = new QListWidget(side);
    YList->setObjectName(QStringLiteral("YList"));
    for (int c = 0; c < ResultsColumnCount; ++c) {
        XCombo->addItem(ColumnText(c, FStats.Units), c);
        SeriesCombo->addItem(ColumnText(c, FStats.Units), c);
        auto* item = new QListWidgetItem(ColumnText(c, FStats.Units), YList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    // All ten columns on show, no scrolling, and no empty space below them.
    YList->setFixedHeight(YList->sizeHintForRow(0) * ResultsColumnCount + 2 * YList->frameWidth() + 4);
    axes->addRow(tr("&X axis:"), XCombo);
    axes->addRow(tr("X &unit:"), XUnitCombo);
    axes->addRow(tr("&Y axis:"), YList);
    axes->addRow(tr("Y u&nit:"), YUnitCombo);
    axes->addRow(tr("&Series:"), SeriesCombo);
    sideLayout->addLayout(axes);

    auto* holdBox = new QGroupBox(tr("Held values"), side);
    holdBox->setObjectName(QStringLiteral("HoldBox"));
    holdBox->setToolTip(tr("Swept variables that are neither on the X axis nor the series are shown at one value, or at all"));
    auto* holdLayout = new QFormLayout(holdBox);
    for (int c : ResultsInputColumns) {
        HoldCombos[c] = new QComboBox(holdBox);
        HoldCombos[c]->setObjectName(QStringLiteral("Hold") + ColumnName(c));
        holdLayout->addRow(ColumnName(c) + QLatin1Char(':'), HoldCombos[c]);
        connect(HoldCombos[c], &QComboBox::activated, this, &TPlotForm::ControlsChanged);
    }
    sideLayout->addWidget(holdBox);
    DifferenceCheck = new QCheckBox(tr("&Difference (B \u2212 A)"), side);
    DifferenceCheck->setObjectName(QStringLiteral("DifferenceCheck"));
    DifferenceCheck->setToolTip(tr("Plot the second file's values less the first's, at the points the two share"));
    DifferenceCheck->setEnabled(false);
    // toggled also fires when code changes the box, so unchecking it from the program redraws the
    // chart too.
    connect(DifferenceCheck, &QCheckBox::toggled, this, [this] { Redraw(); });
    sideLayout->addWidget(DifferenceCheck);
    sideLayout->addStretch(1);

    ViewTabs = new QTabWidget(splitter);
    ViewTabs->setObjectName(QStringLiteral("ViewTabs"));
    FChartView = new TPlotChartView(ViewTabs);
    FChartView->setObjectName(QStringLiteral("ChartView"));
    FPsychroView = new TPsychroChartView(ViewTabs);
    FPsychroView->setObjectName(QStringLiteral("PsychroView"));
    ViewTabs->addTab(FChartView, tr("&Chart"));
    ViewTabs->addTab(FPsychroView, tr("&Psychrometric Chart"));
    // Connected after both pages are in: adding the first page already emits currentChanged.
    connect(ViewTabs, &QTabWidget::currentChanged, this, [this] { RedrawPsychro(); });
    splitter->addWidget(side);
    splitter->addWidget(ViewTabs);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 840});
    setCentralWidget(splitter);

    FStatusText = new QLabel(this);
    FStatusText->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(FStatusText, 1);

    // The combos use activated, which only a user's pick emits, so FillControls can set them
    // freely. The list has no such signal: itemChanged fires for changes made by code as well,
    // which is why it is connected after the items are made and blocked wherever they are
    // rewritten.
    connect(XCombo, &QComboBox::activated, this, &TPlotForm::ControlsChanged);
    connect(SeriesCombo, &QComboBox::activated, this, &TPlotForm::ControlsChanged);
    connect(YList, &QListWidget::itemChanged, this, &TPlotForm::ControlsChanged);
    connect(XUnitCombo, &QComboBox::activated, this, [this] { UnitChanged(XUnitCombo, {FChoice.X}); });
    connect(YUnitCombo, &QComboBox::activated, this, [this] { UnitChanged(YUnitCombo, YColumnsOfOneKind(FChoice.Y)); });
}

// The lists name each column's unit in the file.
void TPlotForm::NameColumns()
{
    // Setting an item's text emits itemChanged, which would run ControlsChanged as if the user had
    // edited the choice.
    const QSignalBlocker blockY(YList);
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const QString text = ColumnText(c, FStats.Units);
        XCombo->setItemText(XCombo->findData(c), text);
        SeriesCombo->setItemText(SeriesCombo->findData(c), text);
        YList->item(c)->setText(text);
    }
}

// Shows FChoice in the controls; the held-value lists follow the file and the choice.
void TPlotForm::FillControls()
{
    // Without the blocker the first setCheckState would enter ControlsChanged with the list half
    // filled, store that as the choice and come back here.
    const QSignalBlocker blockY(YList);
    XCombo->setCurrentIndex(XCombo->findData(FChoice.X));
    SeriesCombo->setCurrentIndex(SeriesCombo->findData(FChoice.Series));
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const bool on = std::find(FChoice.Y.begin(), FChoice.Y.end(), c) != FChoice.Y.end();
        YList->item(c)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    auto* holdBox = findChild<QGroupBox*>(QStringLiteral("HoldBox"));
    auto* holdLayout = static_cast<QFormLayout*>(holdBox->layout());
    bool anyHeld = false;
    for (int c : ResultsInputColumns) {
        QComboBox* combo = HoldCombos[c];
        combo->clear();
        combo->addItem(tr("(all values)"));
        // The text is rounded for reading, perhaps, but the item's data is the file's own number,
        // so the choice made from it can be matched against the rows.
        for (double v : FInputs.Values[c])
            combo->addItem(ColumnValueText(c, v, FStats.Units), v);
        // A held value missing from the list gives -1 from findData, which max turns into 0, the
        // entry for all values. A value found third in the file's list sits at index 3, after that
        // entry.
        combo->setCurrentIndex(FChoice.Hold[c] ? std::max(0, combo->findData(*FChoice.Hold[c])) : 0);
        const bool holdable = IsHoldable(c, FChoice, FInputs);
        holdLayout->setRowVisible(combo, holdable);
        anyHeld = anyHeld || holdable;
    }
    holdBox->setVisible(anyHeld);

    const TPlotUnits units = PlotUnits(FChoice, FStats.Units, false);
    // Refills a unit combo for one column, with the index of each unit as its data. With no Y
    // column there is nothing to measure, so the combo is left empty and disabled. Only the chosen
    // unit's index is read from units, so the difference flag does not matter here.
    const auto offerUnits = [&units](QComboBox* combo, int column) {
        combo->clear();
        combo->setEnabled(column >= 0);
        if (column < 0)
            return;
        const auto offered = UnitsTypeInfo(ResultsColumnUnitTypes[column]).Units;
        for (std::size_t i = 0; i < offered.size(); ++i)
            combo->addItem(QString::fromStdString(UnitsLabelToUtf8(offered[i].Label)), int(i));
        combo->setCurrentIndex(combo->findData(units.Shown.Index[column]));
    };
    offerUnits(XUnitCombo, FChoice.X);
    offerUnits(YUnitCombo, FChoice.Y.empty() ? -1 : FChoice.Y.front());
}

// The combo's value is read before SetChoice, because FillControls clears and refills this same
// combo. Units of columns not listed stay as they were in the copied choice.
void TPlotForm::UnitChanged(QComboBox* combo, const std::vector<int>& columns)
{
    TPlotChoice choice = FChoice;
    for (int c : columns)
        choice.Unit[c] = combo->currentData().toInt();
    SetChoice(choice);
}

// Builds the choice afresh from the controls. Units have their own path through UnitChanged, so
// they are carried over from FChoice, as the unit combos still describe the old columns at this
// point.
void TPlotForm::ControlsChanged()
{
    TPlotChoice choice;
    choice.X = XCombo->currentData().toInt();
    choice.Series = SeriesCombo->currentData().toInt();
    choice.Y.clear();
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (YList->item(c)->checkState() == Qt::Checked)
            choice.Y.push_back(c);
    for (int c : ResultsInputColumns) {
        // A list not on show keeps its value for when it comes back.
        const QVariant held = HoldCombos[c]->currentData();
        // Asks about the old choice, since that is the one the lists on show were laid out for.
        // The entry for all values has no data, so its QVariant is invalid and becomes an empty
        // hold.
        if (IsHoldable(c, FChoice, FInputs))
            choice.Hold[c] = held.isValid() ? std::optional<double>(held.toDouble()) : std::nullopt;
        else
            choice.Hold[c] = FChoice.Hold[c];
    }
    choice.Unit = FChoice.Unit;
    SetChoice(choice);
}

// The choice is stored first because both calls below read it. FUserChose tells a choice made
// through the controls from the defaults that RestoreDefaults puts back.
void TPlotForm::SetChoice(const TPlotChoice& choice)
{
    FChoice = choice;
    FUserChose = true;
    FillControls();
    Redraw();
}

void TPlotForm::RestoreDefaults()
{
    FChoice = DefaultPlotChoice(FOrders, FInputs);
    FUserChose = false;
    FillControls();
    Redraw();
}

// Composes the title from the choice, as in "Qt against Vfi for each DBi at te = 7", with the
// constant columns on a second line. Held and constant values are given in the file's units, even
// when an axis shows another unit. With no rows the title is just the file name.
QString TPlotForm::ChartTitle() const
{
    if (FTable.Empty())
        return QFileInfo(FFileName).fileName();
    QStringList ys;
    for (int y : FChoice.Y)
        ys << ColumnName(y);
    QString title = tr("%1 against %2").arg(ys.join(QStringLiteral(", ")), ColumnName(FChoice.X));
    if (ShowsDifference())
        title = tr("%1 difference (B \u2212 A) against %2").arg(ys.join(QStringLiteral(", ")), ColumnName(FChoice.X));
    if (FChoice.Series >= 0 && FChoice.Series != FChoice.X)
        title += tr(" for each %1").arg(ColumnName(FChoice.Series));
    QStringList held;
    for (int c : ResultsInputColumns)
        if (IsHoldable(c, FChoice, FInputs) && FChoice.Hold[c])
            held << QStringLiteral("%1 = %2").arg(ColumnName(c), ColumnValueText(c, *FChoice.Hold[c], FStats.Units));
    if (!held.isEmpty())
        title += tr(" at ") + held.join(QStringLiteral(", "));
    // An exported chart must say at which wet bulb or suction it was made.
    if (const QString constants = ConstantsText(); !constants.isEmpty())
        title += QLatin1Char('\n') + constants;
    return title;
}

QString TPlotForm::ConstantsText() const
{
    QStringList constants;
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (FInputs.Constant[c])
            constants << QStringLiteral("%1 %2").arg(ColumnName(c), ColumnValueText(c, FInputs.ConstantValue[c], FStats.Units));
    return constants.join(QStringLiteral(", "));
}

// Rebuilds everything drawn from FChoice: nothing, the differences, or the first file with an
// optional second one. In each drawn case the curves are built in the file's units, where the held
// values match the rows, and only then converted to the units on the axes.
void TPlotForm::Redraw()
{
    FSecondData = {};
    // The function returned keeps a reference to the vector, not a copy, so the rows must outlive
    // the view's use of it. It lets the view look up a point's full row by number.
    const auto rowsOf = [](const std::vector<TResultsRow>& rows) { return [&rows](std::size_t r) { return rows[r]; }; };
    if (FTable.Empty() || FChoice.Y.empty()) {
        FData = {};
        FChartView->Clear(ChartTitle());
    } else if (ShowsDifference()) {
        // The flag makes a result convert by its factor alone: a temperature difference of 18 °F
        // becomes 10 °C, where converting it as a reading would give -7.8.
        const TPlotUnits units = PlotUnits(FChoice, FStats.Units, true);
        FData = BuildPlotData(FDifferenceRows, FDifferenceInputs, FChoice, Budget());
        ShowInUnits(FData, FChoice.X, units);
        FChartView->ShowData(FData, FChoice, rowsOf(FDifferenceRows), ChartTitle(), units);
    } else {
        const TPlotUnits units = PlotUnits(FChoice, FStats.Units, false);
        FData = BuildPlotData(FTable, FInputs, FChoice, Budget());
        ShowInUnits(FData, FChoice.X, units);
        std::optional<TPlotChartView::TSecond> second;
        if (!FSecondFileName.isEmpty()) {
            // The second file goes through the same choice and the same units as the first, so its
            // rows must already be in the first file's units here. The view receives the address
            // of FSecondData, which is why that is a member and not a local.
            FSecondData = BuildPlotData(SecondRows(), FSecondInputs, FChoice, Budget());
            ShowInUnits(FSecondData, FChoice.X, units);
            second = TPlotChartView::TSecond{&FSecondData, rowsOf(SecondRows()), tr(" (B)")};
        }
        FChartView->ShowData(FData, FChoice, [this](std::size_t r) { return FTable.Row(r); }, ChartTitle(), units, second);
    }
    // The psychrometric chart is marked out of date before it is asked to redraw. The status text
    // comes after, because it can include that chart's note.
    FPsychroStale = true;
    RedrawPsychro();
    FStatusText->setText(StatusText());
    EnableExports();
}

// Allows one column for each physical pixel of the screen's width, and at least 640: a width of
// 1536 at ratio 1.25 gives 1920. The whole screen is counted, not the window, so enlarging the
// window needs no rebuild. Without a screen the default budget stands.
TPlotBudget TPlotForm::Budget() const
{
    TPlotBudget budget;
    if (const QScreen* shown = screen())
        budget.Columns = std::max<std::size_t>(
            640, static_cast<std::size_t>(std::ceil(shown->geometry().width() * shown->devicePixelRatio())));
    return budget;
}

// Joins the facts that apply, so 100 rows with 4 failed begin "96 points read; 4 failed points
// left out". A last error replaces all of them.
QString TPlotForm::StatusText() const
{
    QStringList parts;
    if (!FLastError.isEmpty())
        return FLastError;
    // Failed points are neither drawn nor counted as read.
    const std::int64_t points = FStats.Rows - FInputs.Failed;
    if (FStats.Rows == 0)
        parts << tr("No results lines in the file");
    else
        parts << Count(points, tr("point read"), tr("points read"));
    if (FInputs.Failed > 0)
        parts << Count(FInputs.Failed, tr("failed point left out"), tr("failed points left out"));
    if (FStats.Skipped > 0)
        parts << tr("%1 that could not be read skipped (the first is line %2)")
                     .arg(Count(FStats.Skipped, tr("line"), tr("lines")))
                     .arg(FStats.FirstSkippedLine);
    if (FStats.Rows > 0 && FChoice.Y.empty())
        parts << tr("choose a column for the Y axis");
    // The row count is mentioned only when the held values leave some rows out. The reasons for
    // drawing points are tested from the most basic down, so a file that is no grid is not also
    // reported as having too many lines.
    if (!FData.Curves.empty()) {
        // The difference is drawn from the points rated in both files, not from the first's.
        if (FData.Rows != (ShowsDifference() ? FDifferenceRows.size() : std::size_t(points)))
            parts << tr("%1 at the held values").arg(FData.Rows);
        if (FData.SeriesThinned) {
            // Each Y column has its own set of curves, so only those of the first curve's column
            // are counted. Two Y columns with 50 series values each make 100 curves but count as
            // 50 values.
            std::size_t curves = 0;
            for (const TPlotCurve& curve : FData.Curves)
                curves += curve.YColumn == FData.Curves.front().YColumn;
            parts << tr("curves for %1 of the %2 values of %3").arg(curves).arg(FData.SeriesValues).arg(ColumnName(FChoice.Series));
        }
        if (!FInputs.Grid)
            parts << tr("the inputs form no grid: points only");
        else if (FData.Scatter)
            parts << tr("too many separate lines: points only");
        else if (FData.Decimated)
            parts << tr("thinned for drawing");
    }
    if (ViewTabs->currentWidget() == FPsychroView && !FPsychroView->Note().isEmpty())
        parts << FPsychroView->Note();
    if (!FSecondFileName.isEmpty()) {
        // With 120 points in A, 100 in B and 90 shared, 30 are only in A and 10 only in B. The
        // sizes are made signed before subtracting.
        const std::int64_t onlyA = std::int64_t(FTable.Size()) - FSharedPoints;
        const std::int64_t onlyB = std::int64_t(FSecondRows.size()) - FSharedPoints;
        QString second = tr("B %1: %2, %3 shared with A")
                             .arg(QFileInfo(FSecondFileName).fileName(), Count(std::int64_t(FSecondRows.size()), tr("point"), tr("points")))
                             .arg(FSharedPoints);
        if (onlyA > 0 || onlyB > 0)
            second += tr(" (%1 only in A, %2 only in B)").arg(onlyA).arg(onlyB);
        if (FSecondUnits.Index != FStats.Units.Index)
            second += tr(", converted to A's units");
        parts << second;
        if (ShowsDifference())
            parts << tr("differences at %1 rated in both").arg(Count(std::int64_t(FDifferenceRows.size()), tr("point"), tr("points")));
    }
    return parts.join(QStringLiteral("; "));
}

void TPlotForm::ExportPng(const QString& fileName)
{
    SaveChartPng(ShownChart(), fileName);
}

void TPlotForm::ExportSvg(const QString& fileName)
{
    // The title goes into the SVG's own title element, where the line break of a chart title is
    // replaced by a semicolon.
    const QString title = ViewTabs->currentWidget() == FPsychroView ? tr("Psychrometric chart of %1").arg(QFileInfo(FFileName).fileName())
                                                                    : ChartTitle();
    SaveChartSvg(ShownChart(), fileName, QString(title).replace(QLatin1Char('\n'), QStringLiteral("; ")));
}

void TPlotForm::CopyToClipboard()
{
    CopyChartToClipboard(ShownChart());
    statusBar()->showMessage(tr("Chart copied to the clipboard"), 3000);
}

// Proposes the results file's name in its own folder: run.v2.csv gives run.v2.png, as only the
// last ending is dropped. A name typed without an ending gets the suffix, and cancelling the
// dialog does nothing. The suffix passed in picks the format, whatever ending was typed. Export
// failures arrive as exceptions and are shown here.
void TPlotForm::ExportWithDialog(const QString& filter, const QString& suffix)
{
    const QFileInfo results(FFileName);
    const QString proposed = results.dir().filePath(results.completeBaseName() + QLatin1Char('.') + suffix);
    QString name = QFileDialog::getSaveFileName(this, tr("Save Chart"), proposed, filter);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    try {
        if (suffix == QLatin1String("svg"))
            ExportSvg(name);
        else
            ExportPng(name);
        statusBar()->showMessage(tr("Chart saved as %1").arg(QDir::toNativeSeparators(name)), 5000);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromLocal8Bit(e.what()));
    }
}

void TPlotForm::closeEvent(QCloseEvent* event)
{
    // Saved while the window still has the geometry the user left it with, before the accepted
    // close hides it.
    SaveFormPlacement(this);
    event->accept();
}

// Shrinks the window to the room left inside the frame, then moves it wholly onto the available
// area. A maximized or full-screen window is left alone, since its size is not its own.
void TPlotForm::FitToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect available = screen->availableGeometry();
    // The frame is known only once a window manager has framed the window; until then it counts
    // as none, and the check after the frame comes catches the rest.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = available.size() - frame;
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    QRect outer = frameGeometry();
    if (!available.contains(outer)) {
        // Right and bottom are pulled in first, left and top last, so that if the window is still
        // too large its top left corner, with the title bar, stays visible. On a screen spanning 0
        // to 1919, a window 800 wide at 1500 ends at 2299; moving its right edge to 1919 puts its
        // left edge at 1120.
        outer.moveRight(std::min(outer.right(), available.right()));
        outer.moveBottom(std::min(outer.bottom(), available.bottom()));
        outer.moveLeft(std::max(outer.left(), available.left()));
        outer.moveTop(std::max(outer.top(), available.top()));
        move(outer.topLeft());
    }
}

void TPlotForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FitToScreen();
}

void TPlotForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitOnceFramed();
}

void TPlotForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A window manager that frames the window moves it without resizing it: the frame itself
    // may take it past the screen.
    FitOnceFramed();
}

void TPlotForm::FitOnceFramed()
{
    // A saved placement is applied again once the window manager has framed the window; it
    // must not take the window past the screen either.
    if (!isVisible() || FFitPending || !screen())
        return;
    // Only a frame larger than the screen: a window the user moves partly off it stays there.
    if (frameGeometry().width() > screen()->availableGeometry().width() ||
        frameGeometry().height() > screen()->availableGeometry().height()) {
        // The fit waits for the event loop, so the window is not resized from within its own
        // resize or move event, and the flag merges a burst of events into one fit. It is cleared
        // before fitting, so that events the fit itself causes can ask for another.
        FFitPending = true;
        QTimer::singleShot(0, this, [this] {
            FFitPending = false;
            FitToScreen();
        });
    }
}

// Reuses the one window if it still exists. The file is loaded before the window is shown, and a
// failure is reported over the parent without showing or raising the plot window, which remains
// for the next call.
void ShowResultsPlot(QWidget* parent, const QString& fileName, const std::array<int, 4>& orders)
{
    if (!PlotForm)
        PlotForm = new TPlotForm(parent);
    if (!PlotForm->LoadFile(fileName, orders)) {
        QMessageBox::warning(parent, QApplication::applicationName(), PlotForm->LastError());
        return;
    }
    PlotForm->FitToScreen();
    PlotForm->show();
    PlotForm->raise();
    PlotForm->activateWindow();
}

// Null until the first plot is asked for, and again after the window is destroyed.
TPlotForm* ResultsPlotForm()
{
    return PlotForm;
}
