#pragma once
// The main window's view of a running sweep: status text, model name, progress bar with points
// done, total and time left, and message boxes. The bar is brought up to date when the run lets
// the screen breathe, not after every point.
#include "study/SweepRun.h"

#include <QPointer>

#include <chrono>
#include <functional>

class QLineEdit;
class QString;
class QProgressBar;
class QWidget;

class TSweepProgress final : public TSweepObserver {
public:
    // `setStatus` shows the status text; `setRunning` puts the window into its running state
    // (true) or back (false).
    TSweepProgress(QWidget* owner, std::function<void(const QString&)> setStatus, QLineEdit* model, QProgressBar* bar,
                   std::function<void(bool)> setRunning);

    // The run whose failure text a message box gives as its detail.
    void Watch(const TSweepRun* run) { FRun = run; }

    void SetStatusText(const std::string& text) override;
    void SetModelText(const std::string& text) override;
    void SetProgressStep(std::int64_t step) override;
    void SetProgressPosition(std::int64_t position) override;
    void SetProgressMin(std::int64_t min) override;
    void SetProgressMax(std::int64_t max) override;
    void StepProgress() override { FPosition += FStep; }
    // The window is shown as it is between runs while the box is up.
    void ShowMessage(const std::string& text) override;
    void ProcessMessages() override;
    void RunStarted() override;

    // Shows the position the run reached and the window as it is between runs; called once the
    // run has returned.
    void RunFinished();
    void UpdateBar();
    // Points done, total and time left, as the bar shows them while a run goes on.
    QString ProgressText() const;

private:
    int Scaled(std::int64_t value) const;

    QPointer<QWidget> FOwner;
    std::function<void(const QString&)> FSetStatus;
    QPointer<QLineEdit> FModel;
    QPointer<QProgressBar> FBar;
    std::function<void(bool)> FSetRunning;
    const TSweepRun* FRun = nullptr;
    bool FRunning = false;
    std::int64_t FStep = 1;
    std::int64_t FPosition = 0;
    std::int64_t FMin = 0;
    std::int64_t FMax = 100;
    std::int64_t FFirst = 0; // where this run began: a continued run's earlier points took no time
    std::int64_t FDivisor = 1; // a bar counts in int; millions of points times four loops may not fit
    std::chrono::steady_clock::time_point FStart;
};
