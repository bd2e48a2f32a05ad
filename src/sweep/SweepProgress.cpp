/*
 * Shows a sweep's progress in Qt widgets: status and model text, a progress bar and message boxes.
 * Positions are 64-bit and are divided by FDivisor to fit the bar's int range. SetProgressMax sets
 * that divisor and restarts the clock from which ProgressText estimates the time left.
 */
#include "sweep/SweepProgress.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

#include <climits>
#include <cmath>

TSweepProgress::TSweepProgress(QWidget* owner, QLabel* status, QLineEdit* model, QProgressBar* bar)
    : FOwner(owner), FStatus(status), FModel(model), FBar(bar), FStart(std::chrono::steady_clock::now())
{
}

void TSweepProgress::SetStatusText(const std::string& text)
{
    // Each of the three widgets may be null, and its updates are then skipped.
    if (FStatus)
        FStatus->setText(QString::fromStdString(text));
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
    // A max of 5000000000 gives 5000000000 / 2147483647 + 1 = 3, so the bar runs to 1666666666.
    FDivisor = max > INT_MAX ? max / INT_MAX + 1 : 1;
    FStart = std::chrono::steady_clock::now();
    if (FBar) {
        // The minimum is set again because the divisor may have changed since SetProgressMin.
        FBar->setMinimum(Scaled(FMin));
        FBar->setMaximum(Scaled(max));
    }
}

int TSweepProgress::Scaled(std::int64_t value) const
{
    return static_cast<int>(value / FDivisor);
}

void TSweepProgress::ShowMessage(const std::string& text)
{
    QMessageBox::information(FOwner, QApplication::applicationName(), QString::fromStdString(text));
}

QString TSweepProgress::ProgressText() const
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    const std::int64_t done = FPosition - FMin;
    QString text = QStringLiteral("%1 / %2").arg(done).arg(FMax - FMin);
    if (done > 0 && elapsed > 0) {
        // With 25 of 100 done after 50 s, 50 * 75 / 25 = 150 s remain, shown as 2:30.
        const auto left = static_cast<long long>(std::llround(elapsed * static_cast<double>(FMax - FPosition) / static_cast<double>(done)));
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
    UpdateBar();
    // Event handlers run inside this call, while the sweep is still under way.
    QCoreApplication::processEvents();
}
