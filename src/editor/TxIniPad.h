#pragma once
// The editor window: a small editor for INI and text files with an INI highlighter, search and
// replace, printing and a macro recorder. The program creates it hidden at start-up and shows it
// modally on the results file.
#include "editor/IniPadActions.h"
#include "editor/TextEncoding.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QLabel;
class QsciPrinter;
class TEditorPrint;
class TFindDialog;
class TIniEditor;
class TMacroRecorder;
class TReplaceDialog;

class TIniPadForm : public QMainWindow {
    Q_OBJECT
public:
    // Shows a dialog modally and returns its result. Tests answer the dialogs through it.
    using TDialogRunner = std::function<int(QDialog&)>;

    // Takes the file name from the program's command line.
    explicit TIniPadForm(QWidget* parent = nullptr);
    TIniPadForm(const QStringList& parameters, TDialogRunner runDialog, QWidget* parent = nullptr);
    ~TIniPadForm() override;

    // Full path of the current file; empty when there is none.
    QString FileName;

    // Larger files are refused before a byte is read: the editor holds the text several times
    // over while loading (the bytes, the decoded text, Scintilla's text and its style bytes).
    // A results file of a million points (some 70 MB) still opens; a bigger sweep belongs in
    // the Plot window.
    static constexpr qint64 MaxFileSize = qint64(128) << 20;

    // Loads FileName when it names an existing file; does nothing otherwise. Returns false when
    // the file exists but could not be read, or is refused (a folder, a FIFO, a socket, a
    // device, or more than MaxFileSize bytes); the message has been shown.
    bool LoadFile();
    // The load that creation leaves for later: the file named on the command line. False when
    // there is none or it was refused, which also clears FileName.
    bool LoadCommandLineFile();
    // Start-up: shows the main window, then, once the event loop runs, loads the command-line
    // file and shows this window modally on it. Nothing read from the command line, nor any
    // message about it, comes before the main window.
    void ShowWithCommandLineFile(QWidget& mainWindow);
    // Writes the text to FileName; on failure the error is shown and the file on disk is unchanged.
    bool SaveFile();
    void SetModified(bool value);
    bool Modified() const { return FModified; }
    // Asks before changes are thrown away; true when they may be.
    bool QuerySave();

    // The caption of a document that New started and no Save has named yet.
    static QString UntitledCaption();

    // All parameters joined by single blanks, made absolute against the current folder.
    static QString CommandLineFileName(const QStringList& parameters);

    // Shows the window application-modal until it closes; returns the modal result.
    int ShowModal();
    int ModalResult() const { return FModalResult; }

    TIniEditor* Editor() const { return FEditor; }
    TMacroRecorder* MacroRecorder() const { return FMacroRecorder; }
    QsciPrinter& Printer() const;
    QString BrowseAddress() const { return FBrowseAddress; }

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& parameters);
    void ConnectFileActions();
    void ConnectViewActions();
    int RunDialog(QDialog& dialog);
    void ShowError(const QString& message);
    void ShowMessage(const QString& message, const QString& title = {});
    void UpdateEditActions();
    void UpdateEncodingPanel();
    // A character the file's encoding cannot hold: true to save as UTF-8, false to go back.
    bool AskSaveAsUtf8(const TEncodeResult& encoded);
    // When a save of FileName was interrupted and left a recovery copy that differs from the
    // file's bytes, asks which to open; the copy's bytes when the user takes them, else null.
    QByteArray OfferInterruptedSave(const QByteArray& fileBytes);
    // Save As onto an existing file other than the one being edited asks first.
    bool MayReplace(const QString& name);

    // Files and modified state.
    void EditorChange();
    void Exit1Click();
    bool FileSave1Execute();
    bool FileSaveAs1Execute();
    void FileSaveAs1BeforeExecute(QFileDialog& dialog) const;
    bool FileSaveAs1Accept(const QString& name);
    void FileOpen1Execute();
    void FileOpen1BeforeExecute(QFileDialog& dialog) const;
    void FileOpen1Accept(const QString& name);
    void FileNew1Execute();
    void SynEdit1DropFiles(const QStringList& files);
    void LoadOtherFile(const QString& name);
    void BrowseURL1Execute();

    // Search, print and view.
    void SearchFindExecute();
    void SearchReplaceExecute();
    void FindDialog1Find();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void FilePrint1Execute();
    void FilePrintSetup1Execute();
    void Statistics1Click();
    void LineNumbers1Click();
    void ColorSelect1Execute();
    void ColorSelect1Accept(const QColor& color);
    void SynEdit1GutterClick(int line);
    void ContextHelpExecute();

    TIniEditor* FEditor;
    TIniPadActions FActions;
    QLabel* FStatePanel;
    QLabel* FEncodingPanel;
    TFindDialog* FFindDialog;
    TReplaceDialog* FReplaceDialog;
    TMacroRecorder* FMacroRecorder;
    std::unique_ptr<TEditorPrint> FPrint;
    TDialogRunner FRunDialog;
    QString FBrowseAddress;
    bool FModified = false;
    // Loading and New replace the text without it counting as an edit.
    bool FIgnoreChanges = false;
    int FModalResult = 0;
};
