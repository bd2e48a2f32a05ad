#pragma once
// The formatted numeric edit: one number (or a/b pair, or a text) shown through a format string,
// optionally in an engineering unit other than the one it is held in, kept inside a range, and
// exchanged with the program as a QVariant in the held unit.
//
// Typed characters are filtered by the format; the text is cleaned, range-checked and formatted
// when the user presses Enter or leaves the edit. Escape restores the text the edit had when it
// got the focus. Qt works in Unicode: a character that takes several bytes in UTF-8 is one
// character here, inserted like any other where the format accepts every character.
#include "units/TxConv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

#include <cstdint>
#include <string>

Q_DECLARE_METATYPE(TUnitsType)

class TxCustomEdit : public QLineEdit {
    Q_OBJECT
    // Declared in the order in which a stored form sets them.
    Q_PROPERTY(QString FormatStr READ FormatStr WRITE SetFormatStr)
    Q_PROPERTY(TFormatType FormatType READ FormatType WRITE SetFormatType)
    Q_PROPERTY(int SigDigs READ SigDigs WRITE SetSigDigs)
    Q_PROPERTY(TUnitsType UnitsType READ UnitsType WRITE SetUnitsType)
    Q_PROPERTY(int UnitsBase READ UnitsBase WRITE SetUnitsBase)
    Q_PROPERTY(QLabel* UnitsLabel READ UnitsLabel WRITE SetUnitsLabel)
    Q_PROPERTY(int UnitsValue READ UnitsValue WRITE SetUnitsValue)
    Q_PROPERTY(double RangeHi READ RangeHi WRITE SetRangeHi)
    Q_PROPERTY(double RangeLo READ RangeLo WRITE SetRangeLo)
    Q_PROPERTY(QString Text READ text WRITE SetText)

public:
    enum TFormatType : std::uint8_t {
        ft_Auto,         // significant digits always
        ft_Fixed,        // FormatStr always
        ft_AutoOverride, // significant digits below 10^(2 - decimals of FormatStr), else FormatStr
        ft_Manual,       // FormatStr always, and units never replace it
    };
    Q_ENUM(TFormatType)

    explicit TxCustomEdit(QWidget* parent = nullptr);
    ~TxCustomEdit() override;

    QString FormatStr() const { return FFormatStr; }
    void SetFormatStr(const QString& value);
    TFormatType FormatType() const { return FFormatType; }
    void SetFormatType(TFormatType value);
    int SigDigs() const { return FSigDigs; }
    void SetSigDigs(int value);
    TUnitsType UnitsType() const { return FUnitsType; }
    void SetUnitsType(TUnitsType value);
    int UnitsBase() const { return FUnitsBase; }
    void SetUnitsBase(int value);
    QLabel* UnitsLabel() const { return FUnitsLabel; }
    void SetUnitsLabel(QLabel* value);
    int UnitsValue() const { return FUnitsValue; }
    void SetUnitsValue(int value);
    double RangeHi() const { return FRangeHi; }
    void SetRangeHi(double value) { FRangeHi = value; }
    double RangeLo() const { return FRangeLo; }
    void SetRangeLo(double value) { FRangeLo = value; }
    // The text property: in design mode a non-empty text is checked and formatted at once.
    void SetText(const QString& value);

    // Stands in for a form designer: setters then reformat the text at once, unless loading.
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool value) { FDesignMode = value; }
    bool Loading() const { return FLoading; }
    void SetLoading(bool value) { FLoading = value; }

    double Factor() const { return FFactor; }
    double Offset() const { return FOffset; }
    QString EntryText() const { return FEntryText; }

    // The value in the held unit: a double, a 32-bit integer (integer formats) or a text (text
    // formats, fractions, and whatever does not read as a number). Never raises.
    QVariant ReadValue() const;
    // Shows a value given in the held unit. Never raises; a value that does not fit leaves the
    // edit empty.
    void ShowValue(const QVariant& value);
    // Reads the units' label, format, factor and offset again and shows the held value anew.
    void ApplyUnits();
    void SetTextIfChanged(const QString& value);
    // Copies the format and units settings and the text of another edit, not its range.
    // Raises EConvertError for anything that is not a TxCustomEdit.
    void Assign(const QObject* source);

    virtual bool CanEditText();
    virtual void RevertText();
    // Cleans, range-checks and formats `text` and writes it back; false when a value was clamped.
    // Raises EFormatError only for a text format that does not take one text.
    virtual bool CheckText(const QString& text);
    virtual void CheckFailed();
    virtual void CommitText();

    // Keyboard handling, in the terms of characters (Unicode code points).
    bool HandleChar(char32_t c);
    bool AcceptChar(char32_t c);
    bool CheckChar(char32_t c);
    void RemoveSelection();
    void PlaceCaret(int position);
    void GetSelection(int& start, int& end) const;
    void SetSelection(int start, int end);

    // Keeps a display value inside the range, with half a percent of tolerance on a non-zero limit.
    bool ClampToRange(double& value) const;

signals:
    // The focus has left the edit; the text has been checked, clamped and formatted first.
    void Exit();

protected:
    // The system beep of a refused character and of the default CheckFailed.
    virtual void Beep();
    // An error that reached an event handler; shown in a message box once the event is done.
    virtual void ReportError(const QString& message);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    char DecimalSep() const;
    QString ZeroText() const; // "0.0" with the user's separator
    // Writes the text as the program does (not the user): the Modified flag stays as it was.
    void WriteText(const QString& value);
    std::string ChooseFormat(double value) const;
    void BackspaceDown();
    void DesignRefresh();
    static bool CommitsOn(Qt::FocusReason reason);
    // After a failed check on leaving: the focus comes back once the focus change is complete.
    void ReclaimFocus();

    QString FEntryText;
    double FRangeLo = 0;
    double FRangeHi = 0;
    TUnitsType FUnitsType = utNone;
    int FUnitsValue = 0;
    int FUnitsBase = 0;
    double FFactor = 1.0;
    double FOffset = 0.0;
    QPointer<QLabel> FUnitsLabel;
    int FFormatDecimals = 0;
    TFormatType FFormatType = ft_Fixed;
    int FSigDigs = 5;
    QString FFormatStr = QStringLiteral("%0.1f");
    bool FDesignMode = false;
    bool FLoading = false;
    bool FVisiting = false;     // between focus entry and a focus exit that commits
    bool FCommitFailed = false; // the last CommitText clamped a value
    bool FPassingThrough = false; // entered while another edit takes the focus back
};

// What a form places: the edit with its settings published, no behaviour of its own.
class TFmtEdit : public TxCustomEdit {
    Q_OBJECT
public:
    explicit TFmtEdit(QWidget* parent = nullptr) : TxCustomEdit(parent) {}
};
