#pragma once
// The selected sweep variable's Start, End, Count and Order in four formatted numeric edits, and
// the window's choice of units, in which Start and End are shown and typed.
// The window hands the variable in; a value typed into an edit goes out by signal when the focus
// leaves it, always in the engine's unit, so that the panel knows nothing of the window or the
// table behind it.
#include "study/LoopVariables.h"
#include "window/WindowUnits.h"

#include <QObject>

#include <cstdint>

class QComboBox;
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
    QLabel* StartUnit;
    QLabel* EndUnit;
    QLabel* UnitsLabel;
    QComboBox* UnitsBox;

    void ShowCurrent(const TLoopVariable& v);
    void SetTabOrderAfter(QWidget* previous);

    TUnitSystem Units() const { return FUnits; }
    // Sets the choice as the user's would, without the signal: the caller shows the variable anew.
    void SetUnits(TUnitSystem units);

    // Read the edit's value and send it on; text that is no number raises EConvertError.
    void StartEdExit();
    void EndEdExit();
    void CountEdExit();

signals:
    void StartEdited(double value);
    void EndEdited(double value);
    void CountEdited(std::int32_t value);
    // The user chose other units; the variable is to be shown again.
    void UnitsChanged(TUnitSystem units);

private:
    // What an edit was last given to show: its text, and the engine value behind it.
    struct TShown {
        QString Text;
        double Value = 0;
    };
    // The engine value an exit stores: the one shown when the text is still what was shown, so
    // that leaving an edit untouched never rounds a value to the digits on display (which, in
    // inch-pound, would move a value typed in SI at each pass); else the typed number converted.
    double EditedValue(const TFmtEdit* edit, TShown& shown);
    void ShowInUnits(TFmtEdit* edit, QLabel* unit, TShown& shown, double value);

    QGroupBox* FBox;
    TUnitSystem FUnits = usSI;
    int FColumn = -1; // the results column of the variable shown; -1: none known, no conversion
    TShown FStart, FEnd;
};
