#pragma once
// Modeless find and replace dialogs with the options of the classic system dialogs. They only
// collect the text and options; the window does the searching when they signal.
#include <QDialog>
#include <QFlags>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

enum TFindOption {
    frDown = 0x01,
    frFindNext = 0x02,
    frMatchCase = 0x04,
    frWholeWord = 0x08,
    frReplace = 0x10,
    frReplaceAll = 0x20,
};
Q_DECLARE_FLAGS(TFindOptions, TFindOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFindOptions)

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent);

    QString FindText() const;
    void SetFindText(const QString& text);
    // The check boxes and direction, plus frFindNext, frReplace or frReplaceAll for the button
    // that was pressed last.
    TFindOptions Options() const;
    void SetOptions(TFindOptions options);

    QPushButton* FindNextButton() const { return FFindNext; }

signals:
    void Find();

protected:
    TFindDialog(QWidget* parent, bool withReplace);
    void SetLastButton(TFindOption button) { FLastButton = button; }
    virtual void UpdateButtons();

    QLineEdit* FReplaceEdit = nullptr;
    QPushButton* FReplace = nullptr;
    QPushButton* FReplaceAll = nullptr;

private:
    QLineEdit* FFindEdit;
    QCheckBox* FWholeWord;
    QCheckBox* FMatchCase;
    QRadioButton* FUp;
    QRadioButton* FDown;
    QPushButton* FFindNext;
    TFindOption FLastButton = frFindNext;
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    QPushButton* ReplaceButton() const { return FReplace; }
    QPushButton* ReplaceAllButton() const { return FReplaceAll; }

signals:
    void Replace();

protected:
    void UpdateButtons() override;
};
