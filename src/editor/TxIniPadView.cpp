// The editor window's search, print and view commands.
#include "editor/TxIniPad.h"

#include "editor/EditorPrint.h"
#include "editor/EditorSearch.h"
#include "editor/FindDialogs.h"
#include "editor/IniEditor.h"
#include "editor/MacroRecorder.h"

#include <QColorDialog>
#include <QPageSetupDialog>

#include <Qsci/qsciprinter.h>

#include <exception>

namespace {

// Down is the dialog's flag and backwards is the search's, so direction is inverted while the
// other flags map straight across. frDown with frMatchCase gives just ssoMatchCase; an empty set
// gives ssoBackwards.
TSearchOptions SearchOptionsFromDialog(TFindOptions options)
{
    TSearchOptions result;
    if (!options.testFlag(frDown))
        result |= ssoBackwards;
    if (options.testFlag(frMatchCase))
        result |= ssoMatchCase;
    if (options.testFlag(frWholeWord))
        result |= ssoWholeWord;
    if (options.testFlag(frReplace))
        result |= ssoReplace;
    if (options.testFlag(frReplaceAll))
        result |= ssoReplaceAll;
    return result;
}

// Returns at once, leaving the editor usable beside the dialog. show() does nothing for a dialog
// that is already visible, so raise() and activateWindow() bring it forward and give it the
// keyboard.
void ShowModeless(QDialog* dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

// Call once, after the actions, both search dialogs, the editor and the macro recorder exist:
// connect() takes their pointers here, and a second call would run each slot twice per signal.
void TIniPadForm::ConnectViewActions()
{
    connect(FActions.SearchFind, &QAction::triggered, this, &TIniPadForm::SearchFindExecute);
    connect(FActions.SearchReplace, &QAction::triggered, this, &TIniPadForm::SearchReplaceExecute);
    connect(FFindDialog, &TFindDialog::Find, this, &TIniPadForm::FindDialog1Find);
    connect(FReplaceDialog, &TReplaceDialog::Find, this, &TIniPadForm::ReplaceDialog1Find);
    connect(FReplaceDialog, &TReplaceDialog::Replace, this, &TIniPadForm::ReplaceDialog1Replace);
    connect(FActions.FilePrint1, &QAction::triggered, this, &TIniPadForm::FilePrint1Execute);
    connect(FActions.FilePrintSetup1, &QAction::triggered, this, &TIniPadForm::FilePrintSetup1Execute);
    connect(FActions.Statistics1, &QAction::triggered, this, &TIniPadForm::Statistics1Click);
    connect(FActions.LineNumbers1, &QAction::triggered, this, &TIniPadForm::LineNumbers1Click);
    connect(FActions.ColorSelect1, &QAction::triggered, this, &TIniPadForm::ColorSelect1Execute);
    // The margin number and the modifier keys are dropped; only the line matters to the handler.
    connect(FEditor, &TIniEditor::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { SynEdit1GutterClick(line); });
    connect(FActions.MacroRecord, &QAction::triggered, FMacroRecorder, &TMacroRecorder::Record);
    connect(FActions.MacroPlayback, &QAction::triggered, FMacroRecorder, &TMacroRecorder::Playback);
    connect(FActions.ContextHelp, &QAction::triggered, this, &TIniPadForm::ContextHelpExecute);
}

// The other dialog's text is borrowed only when this one has none, so an earlier search text is
// kept.
void TIniPadForm::SearchFindExecute()
{
    if (FFindDialog->FindText().isEmpty())
        FFindDialog->SetFindText(FReplaceDialog->FindText());
    ShowModeless(FFindDialog);
}

void TIniPadForm::SearchReplaceExecute()
{
    if (FReplaceDialog->FindText().isEmpty())
        FReplaceDialog->SetFindText(FFindDialog->FindText());
    ShowModeless(FReplaceDialog);
}

// A plain find has no replacement, so the search text fills that argument too.
void TIniPadForm::FindDialog1Find()
{
    SearchReplace(*FEditor, FFindDialog->FindText(), FFindDialog->FindText(),
                  SearchOptionsFromDialog(FFindDialog->Options()));
}

void TIniPadForm::ReplaceDialog1Find()
{
    SearchReplace(*FEditor, FReplaceDialog->FindText(), FReplaceDialog->FindText(),
                  SearchOptionsFromDialog(FReplaceDialog->Options()));
}

// One handler serves both single and full replacement: the dialog's options carry frReplace or
// frReplaceAll, and the translated set tells SearchReplace which is wanted.
void TIniPadForm::ReplaceDialog1Replace()
{
    SearchReplace(*FEditor, FReplaceDialog->FindText(), FReplaceDialog->ReplaceText(),
                  SearchOptionsFromDialog(FReplaceDialog->Options()));
}

// Printing errors are turned into a message here because an exception must not escape a slot into
// Qt's event loop.
void TIniPadForm::FilePrint1Execute()
{
    try {
        FPrint->Print(*FEditor, FileName);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

void TIniPadForm::FilePrintSetup1Execute()
{
    // Page set-up only: a print dialog's Print button would print nothing here.
    QPageSetupDialog dialog(&FPrint->Printer(), this);
    dialog.setWindowTitle(tr("Print Setup"));
    // The result can be ignored: on acceptance the dialog itself writes the settings into FPrint's
    // printer, and on cancel it leaves them alone.
    RunDialog(dialog);
}

void TIniPadForm::Statistics1Click()
{
    ShowMessage(tr("Line Count: %1").arg(FEditor->LineCount()));
}

void TIniPadForm::LineNumbers1Click()
{
    // The checkable item has already inverted its check mark.
    FEditor->SetLineNumbersShown(FActions.LineNumbers1->isChecked());
}

// The dialog opens on the present background, and cancelling changes nothing.
void TIniPadForm::ColorSelect1Execute()
{
    QColorDialog dialog(FEditor->Background(), this);
    if (RunDialog(dialog) == QDialog::Accepted)
        ColorSelect1Accept(dialog.currentColor());
}

void TIniPadForm::ColorSelect1Accept(const QColor& color) { FEditor->SetBackground(color); }

void TIniPadForm::SynEdit1GutterClick(int line) { FEditor->ClearMarks(line); }

void TIniPadForm::ContextHelpExecute()
{
    QString text;
    // An action without a shortcut is left out. "&Find..." on Ctrl+F becomes "Ctrl+F", a tab, then
    // "Find". text() returns a copy, so stripping the mnemonic and dots leaves the menu label
    // intact.
    for (const QAction* action : FActions.All())
        if (!action->shortcut().isEmpty())
            text += action->shortcut().toString(QKeySequence::NativeText) + '\t' +
                    action->text().remove(QLatin1Char('&')).remove(QLatin1String("...")) + '\n';
    // These keys are written out by hand, after the list built from the actions; a change to them
    // must be repeated here.
    text += tr("Ctrl+Shift+0..9\tSet or remove a bookmark\n"
               "Ctrl+0..9\tGo to a bookmark\n"
               "Alt+Drag\tSelect a column");
    ShowMessage(text, tr("Keyboard Shortcuts"));
}
