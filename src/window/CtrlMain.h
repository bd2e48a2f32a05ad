#pragma once
// The main window: connect to the engine, choose and nest the sweep variables, run the sweep,
// view the results.
#include "engine/KoruCoil.h"
#include "study/LoopVariables.h"
#include "study/SweepRun.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class TCurrentPanel;
class TStudyBox;
struct TStudyPlan;
class TSweepProgress;

// The running program's folder with a trailing separator.
extern QString ProgramFolder;
// The folder of the results file, with a trailing separator: the program's folder when it can be
// written, else the user's data folder (made when a run needs it).
QString ResultsFolder();

class TControlForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TControlForm(QWidget* parent = nullptr);
    ~TControlForm() override;

    QWidget* Panel1;
    QPushButton* ConnectBtn;
    QPushButton* DiscBtn;
    QToolButton* ViewBtn;
    QToolButton* PlotBtn;
    QToolButton* ChooseCoilBtn; // "…": choose a coil from the catalogue
    QLineEdit* CoilModelEd;
    QPushButton* LoopBtn;
    QLineEdit* DataFileNameEd;
    QProgressBar* ProgressBar;
    QStatusBar* StatusBar;
    QListWidget* LoopList;
    QGroupBox* GroupBox1;
    TCurrentPanel* CurrentPanel;
    TStudyBox* StudyBox;

    int IndexOfOrder(int n) const { return ::IndexOfOrder(LoopVariables, n); }
    int CurrentIndex() const;
    void FillLoopList();

    void ConnectBtnClick();
    void DiscBtnClick();
    void ViewBtnClick();
    void PlotBtnClick();
    void LoopBtnClick();
    void LoopListClick();
    void LoopListClickCheck(QListWidgetItem* item);
    // Shows the selected variable's values in the current-variable panel.
    void ShowCurrent();

    QString StatusText() const;
    void SetStatusText(const QString& text);
    // The results file that Loop writes and View and Plot open.
    QString DataFileName() const;

    const TKoruCoil& Coil() const { return FCoil; }
    // Holds an engine created elsewhere, in place of one that Connect creates. Loop calculates
    // with it alone: workers could not make engines like it.
    void AttachCoil(TKoruCoil coil)
    {
        FCoil = std::move(coil);
        FCoilMadeHere = false;
        ReadFixedValues();
    }
    // How many workers Loop calculates with when the engine may be used from several threads;
    // 0, the default, gives one per processor this process may use, as koru-sweep does.
    void SetJobs(int jobs) { FJobs = jobs; }
    const TSweepRun& Run() const { return *FRun; }
    bool Running() const { return FRun->Running(); }
    const std::array<double, LoopVariableCount>& FStep() const { return FRun->Steps(); }
    bool FCalcError() const { return FRun->CalcError(); }

signals:
    // A run has ended, with its outcome.
    void SweepFinished(TSweepOutcome outcome);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void FormCreate();
    void SetRunning(bool running);
    template <class T>
    void StoreEdited(T TLoopVariable::*field, T value);
    // Says "File not found..." with the name when there is no such file.
    bool ResultsFileExists(const QString& name);
    // Before Loop writes `file` anew: when it holds an interrupted run of this study, asks whether
    // to continue it and sets the plan up to do so; otherwise asks before replacing what may be
    // worth keeping (AskToReplace). False when the user left the question, or the engine failed,
    // and nothing is to run.
    bool AskToContinue(TResultsFile& file, TSweepPlan& plan, const TStudyPlan& study);
    // A file that is no results file, or an unfinished run of another sweep: "Replace?".
    bool AskToReplace(const std::string& path);
    // After a run with failed calculations: their count and the first, in the status bar and a box,
    // with the values in the file's units (null: the engine's).
    void ReportFailedPoints(TSweepOutcome outcome, const std::string& path, const TResultsUnits* units, bool afterSolve);
    // Workers for the run, when the engine allows them.
    void PlanWorkers(TSweepPlan& plan);
    // The values the engine uses for variables that are not swept, shown as the list's tooltips.
    void ReadFixedValues();
    void ShowFixedValueTips();

    QLabel* FStatusText;
    TKoruCoil FCoil;
    std::unique_ptr<TSweepProgress> FProgress;
    std::unique_ptr<TSweepRun> FRun;
    bool FCloseAfterRun = false;
    bool FCoilMadeHere = false; // by Connect, so that workers can make engines like it
    int FJobs = 0;
    std::array<std::optional<double>, LoopVariableCount> FFixedValues;
};

class TIniPadForm;
extern TControlForm* ControlForm;
// The editor window that View shows; created hidden at start-up.
extern TIniPadForm* IniPadForm;
