#include "window/CtrlMain.h"

#include "editor/TxIniPad.h"
#include "engine/ComCreate.h"
#include "numedit/TxFmtEdit.h"
#include "plot/PlotForm.h"
#include "plot/PlotIcon.h"
#include "support/FormPlacement.h"
#include "support/TxVerInfo.h"
#include "study/InterruptedRun.h"
#include "study/SolveReport.h"
#include "study/WorkerCount.h"
#include "study/WorkerThreads.h"
#include "window/CoilSelectDialog.h"
#include "window/CurrentPanel.h"
#include "window/EntryKeys.h"
#include "window/StudyBox.h"
#include "study/FailedPointsText.h"
#include "window/ExceptionReport.h"
#include "window/SweepProgress.h"
#include "window/SweepSetup.h"
#include "window/ViewIcon.h"
#include "window/WindowUnits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

QString ProgramFolder;
TControlForm* ControlForm = nullptr;
TIniPadForm* IniPadForm = nullptr;

namespace {

constexpr int ClientWidth = 293;
constexpr int ClientHeight = 380;
constexpr int PanelHeight = 188;
constexpr int StatusHeight = 19;
constexpr int ListWidth = 137;
constexpr int StudyHeight = 92; // the study choice, below the list and the panel

// A labeled edit: the edit, with its caption just above it.
QLineEdit* LabeledEdit(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name) + QLatin1String("Label"));
    label->setGeometry(place.x(), place.y() - 16, place.width(), 14);
    label->setBuddy(edit);
    return edit;
}

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void UseButtonFace(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

TControlForm::TControlForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ControlForm"));
    setWindowTitle(QStringLiteral("Koru Controller"));
    CreateControls();
    FProgress = std::make_unique<TSweepProgress>(this, [this](const QString& text) { SetStatusText(text); }, CoilModelEd, ProgressBar,
                                                 [this](bool running) { SetRunning(running); });
    FRun = std::make_unique<TSweepRun>(*FProgress);
    FProgress->Watch(FRun.get());
    // A failure in the creation handler is reported and ends the handler, as for any handler.
    Guarded(this, [this] { FormCreate(); });
}

TControlForm::~TControlForm()
{
    // FormDestroy: the engine reference goes with the window.
    FCoil.Release();
    if (ControlForm == this)
        ControlForm = nullptr;
}

void TControlForm::CreateControls()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);

    Panel1 = Named(new QWidget(client), "Panel1");
    Panel1->setGeometry(0, 0, ClientWidth, PanelHeight);

    // Every control is a tab stop with a key of its own; the picture buttons take theirs as
    // shortcuts, named in their tooltips.
    ConnectBtn = Named(new QPushButton(tr("&Connect"), Panel1), "ConnectBtn");
    ConnectBtn->setGeometry(16, 16, 71, 25);
    DiscBtn = Named(new QPushButton(tr("&Disconnect"), Panel1), "DiscBtn");
    DiscBtn->setGeometry(92, 16, 71, 25);

    ViewBtn = Named(new QToolButton(Panel1), "ViewBtn");
    ViewBtn->setGeometry(216, 16, 40, 40);
    ViewBtn->setAutoRaise(true);
    ViewBtn->setIcon(ViewResultsIcon());
    ViewBtn->setIconSize(QSize(32, 32));
    ViewBtn->setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
    ViewBtn->setToolTip(tr("View results in text editor (Alt+V)"));

    PlotBtn = Named(new QToolButton(Panel1), "PlotBtn");
    PlotBtn->setGeometry(170, 16, 40, 40);
    PlotBtn->setAutoRaise(true);
    PlotBtn->setIcon(PlotResultsIcon());
    PlotBtn->setIconSize(QSize(32, 32));
    PlotBtn->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    PlotBtn->setToolTip(tr("Plot results (Alt+P)"));

    CoilModelEd = LabeledEdit(Panel1, "CoilModelEd", tr("Coil &Model"), QRect(16, 64, 241, 21));
    CoilModelEd->setReadOnly(true);
    UseButtonFace(CoilModelEd);
    ChooseCoilBtn = Named(new QToolButton(Panel1), "ChooseCoilBtn");
    auto* chooseCoil = ChooseCoilBtn;
    chooseCoil->setGeometry(262, 63, 23, 23);
    chooseCoil->setFocusPolicy(Qt::StrongFocus);
    chooseCoil->setText(QStringLiteral("\u2026"));
    chooseCoil->setShortcut(QKeySequence(Qt::ALT | Qt::Key_H));
    chooseCoil->setToolTip(tr("Choose a coil from the catalogue (Alt+H)"));
    connect(chooseCoil, &QToolButton::clicked, this,
            [this] { Guarded(this, [this] { TCoilSelectDialog(this, CurrentPanel->Units()).exec(); }); });

    LoopBtn = Named(new QPushButton(tr("&Loop"), Panel1), "LoopBtn");
    LoopBtn->setGeometry(16, 117, 65, 25);
    DataFileNameEd = LabeledEdit(Panel1, "DataFileNameEd", tr("Data &File Name (*.csv)"), QRect(96, 119, 161, 21));
    DataFileNameEd->setText(QStringLiteral("Results"));

    ProgressBar = Named(new QProgressBar(Panel1), "ProgressBar");
    ProgressBar->setGeometry(16, 154, 240, 12);
    ProgressBar->setTextVisible(false);
    ProgressBar->setValue(0);

    LoopList = Named(new QListWidget(client), "LoopList");
    LoopList->setGeometry(0, PanelHeight, ListWidth, ClientHeight - PanelHeight - StatusHeight);
    LoopList->setSelectionMode(QAbstractItemView::SingleSelection);

    GroupBox1 = Named(new QGroupBox(tr("Current"), client), "GroupBox1");
    GroupBox1->setGeometry(ListWidth, PanelHeight, ClientWidth - ListWidth, ClientHeight - PanelHeight - StatusHeight);
    CurrentPanel = new TCurrentPanel(GroupBox1);
    StudyBox = new TStudyBox(client);
    StudyBox->setGeometry(0, ClientHeight - StatusHeight, ClientWidth, StudyHeight);

    StatusBar = Named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(StatusHeight);
    FStatusText = Named(new QLabel(StatusBar), "StatusText");
    FStatusText->setWordWrap(true); // a long status takes more lines: SetStatusText
    StatusBar->addWidget(FStatusText, 1);
    setStatusBar(StatusBar);

    client->setFixedSize(ClientWidth, ClientHeight - StatusHeight + StudyHeight);
    setFixedSize(ClientWidth, ClientHeight + StudyHeight);
    SetTabOrder();

    connect(ConnectBtn, &QPushButton::clicked, this, [this] { Guarded(this, [this] { ConnectBtnClick(); }); });
    connect(DiscBtn, &QPushButton::clicked, this, [this] { DiscBtnClick(); });
    connect(ViewBtn, &QToolButton::clicked, this, [this] { Guarded(this, [this] { ViewBtnClick(); }); });
    connect(PlotBtn, &QToolButton::clicked, this, [this] { Guarded(this, [this] { PlotBtnClick(); }); });
    connect(LoopBtn, &QPushButton::clicked, this, [this] { Guarded(this, [this] { LoopBtnClick(); }); });
    connect(LoopList, &QListWidget::currentRowChanged, this, [this] { LoopListClick(); });
    connect(LoopList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { LoopListClickCheck(item); });
    // A typed value goes to the variable selected while it was typed: the focus leaves the edit,
    // and the value is stored, before the list changes its selection.
    connect(CurrentPanel, &TCurrentPanel::StartEdited, this, [this](double v) { StoreEdited(&TLoopVariable::Start, v); });
    connect(CurrentPanel, &TCurrentPanel::EndEdited, this, [this](double v) { StoreEdited(&TLoopVariable::End, v); });
    connect(CurrentPanel, &TCurrentPanel::CountEdited, this, [this](std::int32_t v) { StoreEdited(&TLoopVariable::Count, v); });
    connect(CurrentPanel, &TCurrentPanel::UnitsChanged, this, [this] { ShowCurrent(); ShowFixedValueTips(); });
    connect(StudyBox, &TStudyBox::Modified, this, [this] { SetStatusText(QStringLiteral("Modified...")); });
    qApp->installEventFilter(this);
}

void TControlForm::SetTabOrder()
{
    // Panel1 first, left to right and down, then the list, then the current-variable panel.
    QWidget* order[] = {ConnectBtn, DiscBtn, PlotBtn, ViewBtn, CoilModelEd, ChooseCoilBtn, LoopBtn, DataFileNameEd, LoopList};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    CurrentPanel->SetTabOrderAfter(LoopList);
    StudyBox->SetTabOrderAfter(CurrentPanel->UnitsBox);
}

void TControlForm::FormCreate()
{
    RestoreFormPlacement(this, false, true);
    // The set-up of the last close, each value only where its edit would take it.
    const auto accepts = [](const TFmtEdit* edit) { return [edit](double v) { return edit->ClampToRange(v); }; };
    QString dataFileName = DataFileNameEd->text();
    RestoreSweepSetup(objectName(), LoopVariables, dataFileName,
                      {accepts(CurrentPanel->StartEd), accepts(CurrentPanel->EndEd), accepts(CurrentPanel->CountEd)});
    DataFileNameEd->setText(dataFileName);
    CurrentPanel->SetUnits(ReadWindowUnits(objectName())); // after the set-up, whose ranges are SI
    StudyBox->SetSetup(ReadStudySetup(objectName()));
    ProgramFolder = QApplication::applicationDirPath() + QLatin1Char('/');
    setWindowTitle(QString::fromStdString(VersionCaption(QApplication::applicationFilePath().toStdString())));
    FillLoopList();
    LoopListClick();
    SetStatusText(QStringLiteral("Ready..."));
}

void TControlForm::FillLoopList()
{
    const QSignalBlocker block(LoopList);
    LoopList->clear();
    for (const auto& v : LoopVariables) {
        auto* item = new QListWidgetItem(QString::fromStdString(v.Name), LoopList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(v.Checked ? Qt::Checked : Qt::Unchecked);
    }
    LoopList->setCurrentRow(0);
}

int TControlForm::CurrentIndex() const
{
    return LoopList->currentRow();
}

void TControlForm::LoopListClick()
{
    const int index = CurrentIndex();
    if (index < 0 || index >= LoopVariableCount)
        return;
    GroupBox1->setTitle(LoopList->item(index)->text());
    ShowCurrent();
}

void TControlForm::ShowCurrent()
{
    const int index = CurrentIndex();
    if (index >= 0 && index < LoopVariableCount)
        CurrentPanel->ShowCurrent(LoopVariables[index]);
}

template <class T>
void TControlForm::StoreEdited(T TLoopVariable::*field, T value)
{
    const int index = CurrentIndex();
    if (index < 0 || index >= LoopVariableCount)
        return;
    LoopVariables[index].*field = value;
    SetStatusText(QStringLiteral("Modified..."));
}

void TControlForm::LoopListClickCheck(QListWidgetItem* item)
{
    const int index = LoopList->row(item);
    if (index < 0 || index >= LoopVariableCount)
        return;
    // The toggled item is the one renumbered; it becomes the selected one, as a click makes it.
    if (CurrentIndex() != index)
        LoopList->setCurrentRow(index);
    if (item->checkState() == Qt::Checked)
        RenumberOnCheck(LoopVariables, index);
    else
        RenumberOnUncheck(LoopVariables, index);
    ShowFixedValueTips();
    ShowCurrent();
    SetStatusText(QStringLiteral("Modified..."));
}

QString TControlForm::StatusText() const
{
    return FStatusText->text();
}

void TControlForm::SetStatusText(const QString& text)
{
    FStatusText->setText(text);
    // The window is of fixed size: it grows downwards by the lines the text needs beyond one,
    // and back, so that no status is cut.
    const int lines = FStatusText->heightForWidth(FStatusText->width());
    const int height = std::max(StatusHeight, lines + StatusHeight - FStatusText->fontMetrics().height());
    if (height != StatusBar->height()) {
        StatusBar->setFixedHeight(height);
        setFixedSize(ClientWidth, ClientHeight - StatusHeight + StudyHeight + height);
    }
}

QString ResultsFolder()
{
    // An installed program's folder is not the user's to write, even when it is writable (for
    // root below /usr): the results go to the user's data folder then.
    const QFileInfo program(ProgramFolder);
    if (program.isDir() && program.isWritable() && !ProgramFolder.startsWith(QLatin1String("/usr/")))
        return ProgramFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
}

QString TControlForm::DataFileName() const
{
    return QString::fromStdString(ResultsFileName(ResultsFolder().toStdString(), DataFileNameEd->text().toStdString()));
}

void TControlForm::ConnectBtnClick()
{
    TKoruCoil coil = CoKoruCoil::Create(); // on failure the engine held before stays
    FCoil = std::move(coil);
    FCoilMadeHere = true;
    ReadFixedValues();
    CoilModelEd->setText(QString::fromStdString(FCoil.Get_CoilModel().Utf8()));
}

void TControlForm::DiscBtnClick()
{
    FCoil.Release();
    ReadFixedValues();
    CoilModelEd->setText(QStringLiteral("Not connected..."));
}

void TControlForm::ReadFixedValues()
{
    FFixedValues = {};
    if (FCoil) {
        try {
            for (int k = 0; k < LoopVariableCount; ++k)
                FFixedValues[k] = GetEngineInput(FCoil, SweepVariableInfo[k].Input);
        } catch (const std::exception&) {
            // An engine that cannot say gets no tooltips; Loop reports its failure.
            FFixedValues = {};
        }
    }
    ShowFixedValueTips();
}

void TControlForm::ShowFixedValueTips()
{
    // A new tooltip is an item change too, and the list's handler takes changes for check marks.
    const QSignalBlocker block(LoopList);
    for (int k = 0; k < LoopVariableCount && k < LoopList->count(); ++k) {
        QListWidgetItem* item = LoopList->item(k);
        QString tip;
        if (item->checkState() != Qt::Checked && FFixedValues[k])
            tip = tr("Not swept: the engine uses %1")
                      .arg(ValueWithUnit(CurrentPanel->Units(), InputColumn(SweepVariableInfo[k].Input), *FFixedValues[k]));
        item->setToolTip(tip);
    }
}

bool TControlForm::ResultsFileExists(const QString& name)
{
    if (QFileInfo(name).isFile())
        return true;
    QMessageBox::information(this, QApplication::applicationName(), QStringLiteral("File not found...\n\r") + name);
    return false;
}

void TControlForm::ViewBtnClick()
{
    const QString name = DataFileName();
    if (!ResultsFileExists(name) || !IniPadForm)
        return;
    IniPadForm->FileName = name;
    if (IniPadForm->LoadFile())
        IniPadForm->ShowModal();
}

void TControlForm::PlotBtnClick()
{
    const QString name = DataFileName();
    if (!ResultsFileExists(name))
        return;
    std::array<int, 4> orders{};
    for (int i = 0; i < LoopVariableCount; ++i)
        orders[i] = LoopList->item(i)->checkState() == Qt::Checked ? LoopVariables[i].Order : 0;
    ShowResultsPlot(this, name, orders);
}

void TControlForm::LoopBtnClick()
{
    if (FRun->Running()) { // the button reads Stop while a run goes on
        FRun->RequestStop();
        return;
    }
    std::array<bool, LoopVariableCount> checked{};
    for (int i = 0; i < LoopVariableCount; ++i)
        checked[i] = LoopList->item(i)->checkState() == Qt::Checked;
    // The window takes its running state only once the run really starts (the observer's
    // RunStarted), so that a refused Loop leaves it as it was.
    TResultsFile file(DataFileName().toStdString());
    TSweepPlan plan;
    plan.Units = FileUnitsFor(CurrentPanel->Units());
    TStudyPlan study; // the grid when not connected, which Run refuses
    study.Vars = LoopVariables;
    study.Checked = checked;
    if (FCoil) {
        if (!StudyBox->Plan(LoopVariables, checked, file.Path(), study, plan.Units))
            return;
        QDir().mkpath(ResultsFolder()); // a failure shows when the file cannot be created
        if (!AskToContinue(file, plan, study))
            return;
        PlanWorkers(plan);
    }
    plan.Design = study.Design;
    plan.Calculate = study.Calculation();
    if (study.Solver)
        study.Solver->Reset(); // the check of the file solved points of its own
    const std::shared_ptr<const TResultsUnits> units = plan.Units; // the file's, for the failed-point values
    FRun->SetPlan(std::move(plan));
    FStatusText->setToolTip({});
    const TSweepOutcome outcome = FRun->Run(FCoil, study.Vars, study.Checked, file);
    FProgress->RunFinished();
    if (study.Solver && outcome != TSweepOutcome::soError)
        SetStatusText(StatusText() + QLatin1Char(' ') + QString::fromStdString(MakeSolveReport(*study.Solver).Summary));
    ReportFailedPoints(outcome, file.Path(), units.get(), study.Solver.has_value());
    // A run that failed leaves the engine's inputs at its last point.
    ReadFixedValues();
    emit SweepFinished(outcome);
    if (FCloseAfterRun)
        close();
}

bool TControlForm::AskToContinue(TResultsFile& file, TSweepPlan& plan, const TStudyPlan& study)
{
    TSweepGrid grid = study.Grid();
    grid.SetUnits(plan.Units);
    TResumeState state;
    try {
        state = FindInterruptedRun(file.Path(), grid, FCoil, study.Calculation());
    } catch (const std::exception& e) {
        // Nothing is written: a file that could have been continued stays as it is.
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                        QStringLiteral("Data file or connection error..."), QMessageBox::Ok, this);
        box.setInformativeText(QString::fromStdString(e.what()));
        box.exec();
        SetStatusText(QStringLiteral("Error..."));
        return false;
    }
    if (!state.Exists) // a finished run of this study is written anew to the same bytes
        return (state.Lines > 0 && state.Lines == grid.PointCount()) || AskToReplace(file.Path());

    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    tr("%1 holds %2 of the %3 points of this sweep, from a run that did not finish.")
                        .arg(QFileInfo(QString::fromStdString(file.Path())).fileName())
                        .arg(state.Lines)
                        .arg(grid.PointCount()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setInformativeText(tr("Continue after its last complete line, or start over and write the file anew?"));
    box.button(QMessageBox::Yes)->setText(tr("Continue"));
    box.button(QMessageBox::No)->setText(tr("Start over"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        file.ResumeAt(state.Keep);
        plan.HeaderPresent = state.HeaderPresent;
        plan.Done = state.Lines;
        return true;
    case QMessageBox::No:
        return true;
    default: // Esc, Cancel or the box closed: nothing changes
        return false;
    }
}

bool TControlForm::AskToReplace(const std::string& path)
{
    const TReplaceCheck check = CheckBeforeReplacing(path);
    if (check.Risk == TReplaceRisk::rkNone)
        return true;
    const QString name = QString::fromStdString(path);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    tr("Replace %1?").arg(QFileInfo(name).fileName()), QMessageBox::Yes | QMessageBox::Cancel, this);
    box.setInformativeText(
        check.Risk == TReplaceRisk::rkNotResults
            ? tr("\"%1\" is not a results file: its first line is neither the results header nor a line of "
                 "results. Replacing it loses what it holds.")
                  .arg(QDir::toNativeSeparators(name))
            : tr("\"%1\" holds %2 of another sweep, from a run that may not have finished and could "
                 "still be continued with that sweep's settings. Replacing it loses them.")
                  .arg(QDir::toNativeSeparators(name),
                       // A file that could not be read through, or in units unknown here, has no count.
                       check.Points > 0 ? tr("%1 points").arg(check.Points) : tr("results")));
    box.button(QMessageBox::Yes)->setText(tr("Replace"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

void TControlForm::ReportFailedPoints(TSweepOutcome outcome, const std::string& path, const TResultsUnits* units,
                                      bool afterSolve)
{
    const TFailedPoints& failed = FRun->FailedPoints();
    if (failed.Count == 0 || outcome == TSweepOutcome::soError)
        return;
    // The window writes the whole grid, header first; the words are koru-sweep's, which gives
    // them a line of their own after a solve's summary.
    const QString text = QString::fromStdString(FailedPointsText(failed, 0, true, path, units));
    SetStatusText(StatusText() + (afterSolve ? QStringLiteral("; ") : QStringLiteral(" ")) + text);
    FStatusText->setToolTip(text);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), StatusText(), QMessageBox::Ok, this);
    box.exec();
}

void TControlForm::PlanWorkers(TSweepPlan& plan)
{
    const int jobs = FJobs > 0 ? FJobs : DefaultWorkerCount().Count;
    if (jobs <= 1 || !FCoilMadeHere || !EngineAllowsThreads(KoruEngineClassId()))
        return;
    // Each worker's engine starts as the window's stands: its model, and the inputs that the
    // variables not swept keep, so that the file is the one the window's engine would write.
    std::wstring model;
    std::array<double, 4> inputs{};
    try {
        model = FCoil.Get_CoilModel().Wide();
        inputs = {FCoil.Get_Vfi(), FCoil.Get_DBi(), FCoil.Get_WBi(), FCoil.Get_te()};
    } catch (const std::exception&) {
        return; // the run meets the failure on its own thread and reports it
    }
    plan.Jobs = jobs;
    plan.Workers.EnterThread = EnterWorkerThread;
    plan.Workers.CreateEngine = [model, inputs] {
        TKoruCoil coil = CoKoruCoil::Create();
        coil.Set_CoilModel(TBStr(model));
        coil.Set_Vfi(inputs[0]);
        coil.Set_DBi(inputs[1]);
        coil.Set_WBi(inputs[2]);
        coil.Set_te(inputs[3]);
        return coil;
    };
}

void TControlForm::SetRunning(bool running)
{
    LoopBtn->setText(running ? tr("S&top") : tr("&Loop"));
    ConnectBtn->setEnabled(!running);
    DiscBtn->setEnabled(!running);
    ViewBtn->setEnabled(!running);
    PlotBtn->setEnabled(!running);
    ProgressBar->setTextVisible(running);
}

void TControlForm::closeEvent(QCloseEvent* event)
{
    if (FRun->Running()) {
        event->ignore();
        const auto answer = QMessageBox::question(this, QApplication::applicationName(),
                                                  tr("A sweep is running. Stop it and close?"));
        if (answer == QMessageBox::Yes) {
            FCloseAfterRun = true;
            FRun->RequestStop();
        }
        return;
    }
    // FormClose: the placement and the sweep set-up are kept for the next start, in one save.
    SaveFormPlacement(this, [this](TRegistryIniFile& store) {
        WriteSweepSetup(store, objectName(), LoopVariables, DataFileNameEd->text());
        WriteWindowUnits(store, objectName(), CurrentPanel->Units());
        WriteStudySetup(store, objectName(), StudyBox->Setup());
    });
    event->accept();
}

bool TControlForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window sees Enter, Down and Up before its edits do.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        int key = static_cast<QKeyEvent*>(event)->key();
        HandleEntryKey(this, key, static_cast<QKeyEvent*>(event)->modifiers());
        if (key == 0)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
