/*
 * Turns the callbacks of a running sweep into changes of the window's status text, model edit and
 * progress bar. Positions are kept as 64-bit counts and divided by one shared divisor before they
 * reach the bar. StepProgress only adds to the position; the bar catches up in UpdateBar, reached
 * from SetProgressPosition, ProcessMessages and RunFinished. SetProgressMax also starts the clock
 * and notes the first position for the time estimate, so a continued run has to set its position
 * before its maximum.
 */
#include "window/SweepProgress.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

#include <climits>
#include <cmath>
#include <utility>

TSweepProgress::TSweepProgress(QWidget* owner, std::function<void(const QString&)> setStatus, QLineEdit* model,
                               QProgressBar* bar, std::function<void(bool)> setRunning)
    : FOwner(owner), FSetStatus(std::move(setStatus)), FModel(model), FBar(bar), FSetRunning(std::move(setRunning)),
      FStart(std::chrono::steady_clock::now())
{
}

void TSweepProgress::RunStarted()
{
    FRunning = true;
    if (FSetRunning)
        FSetRunning(true);
}

void TSweepProgress::SetStatusText(const std::string& text)
{
    if (FSetStatus)
        FSetStatus(QString::fromStdString(text));
}

void TSweepProgress::SetModelText(const std::string& text)
{
    if (FModel)
        FModel->setText(QString::fromStdString(text));
}

void TSweepProgress::SetProgressStep(std::int64_t step)
{
    FStep = step;
}

void TSweepProgress::SetProgressPosition(std::int64_t position)
{
    FPosition = position;
    UpdateBar();
}

void TSweepProgress::SetProgressMin(std::int64_t min)
{
    FMin = min;
    if (FBar)
        FBar->setMinimum(Scaled(min));
}

void TSweepProgress::SetProgressMax(std::int64_t max)
{
    FMax = max;
    // The quotient rounds down, hence the + 1: a maximum of 3000000000 gives 1 + 1 = 2, and the
    // bar then ends at 1500000000, which fits an int.
    FDivisor = max > INT_MAX ? max / INT_MAX + 1 : 1;
    FStart = std::chrono::steady_clock::now();
    FFirst = FPosition;
    if (FBar) {
        // The minimum is set again because SetProgressMin scaled it with the divisor of the
        // previous maximum.
        FBar->setMinimum(Scaled(FMin));
        FBar->setMaximum(Scaled(max));
    }
}

int TSweepProgress::Scaled(std::int64_t value) const
{
    return static_cast<int>(value / FDivisor);
}

void TSweepProgress::RunFinished()
{
    // Steps taken since the last ProcessMessages are not on the bar yet.
    UpdateBar();
    FRunning = false;
    if (FSetRunning)
        FSetRunning(false);
}

void TSweepProgress::ShowMessage(const std::string& text)
{
    // Behind the box the window looks as it does between runs; a run that goes on after the box
    // gets its running state back, so that nothing can replace the engine under it.
    const bool wasRunning = std::exchange(FRunning, false);
    if (wasRunning && FSetRunning)
        FSetRunning(false);
    const std::string failure = FRun ? FRun->FailureText() : std::string();
    QMessageBox box(failure.empty() ? QMessageBox::Information : QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, FOwner);
    // The fixed text says what went wrong in general; the failure's own text says what to mend.
    if (!failure.empty())
        box.setInformativeText(QString::fromStdString(failure));
    box.exec();
    // exec ran an event loop of its own, so the run is asked afresh whether it still goes on.
    if (wasRunning && FRun && FRun->Running()) {
        FRunning = true;
        if (FSetRunning)
            FSetRunning(true);
    }
}

QString TSweepProgress::ProgressText() const
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    const std::int64_t done = FPosition - FMin;
    QString text = QStringLiteral("%1 / %2").arg(done).arg(FMax - FMin);
    const std::int64_t doneNow = FPosition - FFirst;
    if (doneNow > 0 && elapsed > 0) {
        // The pace counts only this run's points: begun at 400 of 1000 and now at 500 after 50 s,
        // it gives 50 * 500 / 100 = 250 s, shown as "4:10 left".
        const auto left = static_cast<long long>(std::llround(elapsed * static_cast<double>(FMax - FPosition) / static_cast<double>(doneNow)));
        text += QStringLiteral("  %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

void TSweepProgress::UpdateBar()
{
    if (!FBar)
        return;
    FBar->setValue(Scaled(FPosition));
    FBar->setFormat(ProgressText().replace(QLatin1Char('%'), QStringLiteral("%%")));
}

void TSweepProgress::ProcessMessages()
{
    // Comes before the events, so that a repaint among them shows the current position.
    UpdateBar();
    QCoreApplication::processEvents();
}
