#pragma once
// The selected sweep variable's Start, End, Count and Order in four formatted numeric edits.
// The window hands the variable in; a value typed into an edit goes out by signal when the focus
// leaves it, so that the panel knows nothing of the window or the table behind it.
#include "sweep/LoopVariables.h"

#include <QObject>

#include <cstdint>

class QGroupBox;
class QLabel;
class QWidget;
class TFmtEdit;

class TCurrentPanel : public QObject {
    Q_OBJECT
public:
    explicit TCurrentPanel(QGroupBox* box);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    TFmtEdit* StartEd;
    TFmtEdit* EndEd;
    TFmtEdit* CountEd;
    TFmtEdit* OrderEd;

    void ShowCurrent(const TLoopVariable& v);
    void SetTabOrderAfter(QWidget* previous);

    // Read the edit's value and send it on; text that is no number raises EConvertError.
    void StartEdExit();
    void EndEdExit();
    void CountEdExit();

signals:
    void StartEdited(double value);
    void EndEdited(double value);
    void CountEdited(std::int32_t value);

private:
    QGroupBox* FBox;
};
