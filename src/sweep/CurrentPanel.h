#pragma once
// The selected sweep variable's Start, End, Count and Order in four formatted numeric edits;
// a value typed into one is stored back into the table when the focus leaves it.
#include <QObject>

class QGroupBox;
class QLabel;
class QWidget;
class TControlForm;
class TFmtEdit;

class TCurrentPanel : public QObject {
    Q_OBJECT
public:
    TCurrentPanel(TControlForm* form, QGroupBox* box);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    TFmtEdit* StartEd;
    TFmtEdit* EndEd;
    TFmtEdit* CountEd;
    TFmtEdit* OrderEd;

    void ShowCurrent();
    void SetTabOrderAfter(QWidget* previous);

    void StartEdExit();
    void EndEdExit();
    void CountEdExit();

private:
    TControlForm* FForm;
};
