/*
 * Builds the find dialog and its replace variant from one shared constructor, which creates the
 * replace widgets when asked and leaves their signals to the derived class. Each action button
 * records itself and then emits, so a handler that calls Options() during the signal learns which
 * button was pressed. The action buttons stay disabled while the search text is empty.
 */
#include "editor/FindDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget* parent, bool withReplace) : QDialog(parent)
{
    setWindowTitle(withReplace ? tr("Replace") : tr("Find"));
    setModal(false);

    FFindEdit = new QLineEdit(this);
    FWholeWord = new QCheckBox(tr("Match &whole word only"), this);
    FMatchCase = new QCheckBox(tr("Match &case"), this);
    FUp = new QRadioButton(tr("&Up"), this);
    FDown = new QRadioButton(tr("&Down"), this);
    FDown->setChecked(true);
    FFindNext = new QPushButton(tr("&Find Next"), this);
    FFindNext->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Fi&nd what:"), FFindEdit);
    if (withReplace) {
        FReplaceEdit = new QLineEdit(this);
        fields->addRow(tr("Re&place with:"), FReplaceEdit);
    }

    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    // The layout belongs to the group box, so adding the radio buttons makes them its children.
    // Sharing that parent is what keeps Up and Down exclusive.
    directionLayout->addWidget(FUp);
    directionLayout->addWidget(FDown);

    auto* checks = new QVBoxLayout;
    checks->addWidget(FWholeWord);
    checks->addWidget(FMatchCase);
    auto* optionRow = new QHBoxLayout;
    optionRow->addLayout(checks);
    optionRow->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(optionRow);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FFindNext);
    if (withReplace) {
        FReplace = new QPushButton(tr("&Replace"), this);
        FReplaceAll = new QPushButton(tr("Replace &All"), this);
        buttons->addWidget(FReplace);
        buttons->addWidget(FReplaceAll);
    }
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(FFindEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(FFindNext, &QPushButton::clicked, this, [this] {
        SetLastButton(frFindNext);
        emit Find();
    });
    // Hiding keeps the dialog object with its text and options, ready to be shown again.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    // During construction this call reaches TFindDialog's own version, even when a TReplaceDialog
    // is being built; that class calls it again for its own buttons.
    UpdateButtons();
}

QString TFindDialog::FindText() const { return FFindEdit->text(); }

void TFindDialog::SetFindText(const QString& text) { FFindEdit->setText(text); }

TFindOptions TFindDialog::Options() const
{
    // Starts with the last button and adds the widget states: after Replace All with Down and
    // Match case checked, the result is 0x20 | 0x01 | 0x04 = 0x25.
    TFindOptions options = FLastButton;
    if (FDown->isChecked())
        options |= frDown;
    if (FMatchCase->isChecked())
        options |= frMatchCase;
    if (FWholeWord->isChecked())
        options |= frWholeWord;
    return options;
}

// A missing frDown selects Up. The button flags are ignored, so a value from Options() can be
// passed back without changing the last button.
void TFindDialog::SetOptions(TFindOptions options)
{
    (options.testFlag(frDown) ? FDown : FUp)->setChecked(true);
    FMatchCase->setChecked(options.testFlag(frMatchCase));
    FWholeWord->setChecked(options.testFlag(frWholeWord));
}

void TFindDialog::UpdateButtons() { FFindNext->setEnabled(!FFindEdit->text().isEmpty()); }

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent, true)
{
    connect(FReplace, &QPushButton::clicked, this, [this] {
        SetLastButton(frReplace);
        emit Replace();
    });
    connect(FReplaceAll, &QPushButton::clicked, this, [this] {
        SetLastButton(frReplaceAll);
        emit Replace();
    });
    UpdateButtons();
}

QString TReplaceDialog::ReplaceText() const { return FReplaceEdit->text(); }

void TReplaceDialog::SetReplaceText(const QString& text) { FReplaceEdit->setText(text); }

void TReplaceDialog::UpdateButtons()
{
    // The base runs first, because the state it gives Find Next is read back below and copied to
    // the other two buttons.
    TFindDialog::UpdateButtons();
    const bool hasText = FindNextButton()->isEnabled();
    if (FReplace) {
        FReplace->setEnabled(hasText);
        FReplaceAll->setEnabled(hasText);
    }
}
