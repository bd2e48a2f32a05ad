#include "editor/TxIniPad.h"

#include "editor/EditorPrint.h"
#include "editor/FindDialogs.h"
#include "editor/IniEditor.h"
#include "editor/MacroRecorder.h"
#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "support/SafeSave.h"
#include "support/TxVerInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

const QStringList KFileFilters = {QStringLiteral("Text Files (*.ini *.txt)"), QStringLiteral("Results (*.csv)"),
                                  QStringLiteral("All files (*)")};

int ExecDialog(QDialog& dialog) { return dialog.exec(); }

QString NativeName(const QString& name) { return QDir::toNativeSeparators(name); }

// What the editor must not read, in words, or empty for a regular file. A FIFO or a device
// would block the read or never end it, so the kind is found with stat before anything is
// opened.
QString SpecialFileKind(std::filesystem::file_type type)
{
    using std::filesystem::file_type;
    switch (type) {
    case file_type::regular: return {};
    case file_type::directory: return QCoreApplication::translate("TIniPadForm", "a folder");
    case file_type::fifo: return QCoreApplication::translate("TIniPadForm", "a named pipe (FIFO)");
    case file_type::socket: return QCoreApplication::translate("TIniPadForm", "a socket");
    case file_type::block:
    case file_type::character: return QCoreApplication::translate("TIniPadForm", "a device");
    default: return QCoreApplication::translate("TIniPadForm", "not a regular file");
    }
}

QString SizeText(qint64 bytes)
{
    return QStringLiteral("%1 (%2 bytes)").arg(QLocale().formattedDataSize(bytes), QLocale().toString(bytes));
}

} // namespace

TIniPadForm::TIniPadForm(QWidget* parent)
    : TIniPadForm(QCoreApplication::arguments().mid(1), ExecDialog, parent)
{
}

TIniPadForm::TIniPadForm(const QStringList& parameters, TDialogRunner runDialog, QWidget* parent)
    : QMainWindow(parent),
      FEditor(new TIniEditor(this)),
      FPrint(std::make_unique<TEditorPrint>()),
      FRunDialog(std::move(runDialog))
{
    Q_INIT_RESOURCE(editor);
    setObjectName(QStringLiteral("IniPadForm"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    setCentralWidget(FEditor);
    FActions = CreateIniPadActions(this, FEditor);

    FStatePanel = new QLabel(tr("Ready.."), this);
    FStatePanel->setFixedWidth(120);
    auto* secondPanel = new QLabel(this);
    secondPanel->setFixedWidth(50);
    statusBar()->addWidget(FStatePanel);
    statusBar()->addWidget(secondPanel);
    // Which encoding a save writes matters as much as whether there is anything to save.
    FEncodingPanel = new QLabel(this);
    FEncodingPanel->setObjectName(QStringLiteral("EncodingPanel"));
    statusBar()->addPermanentWidget(FEncodingPanel);
    UpdateEncodingPanel();

    FFindDialog = new TFindDialog(this);
    FFindDialog->setObjectName(QStringLiteral("FindDialog1"));
    FFindDialog->SetOptions(frDown);
    FReplaceDialog = new TReplaceDialog(this);
    FReplaceDialog->setObjectName(QStringLiteral("ReplaceDialog1"));
    FReplaceDialog->SetOptions(frDown);
    FMacroRecorder = new TMacroRecorder(FEditor);

    // Designed at 294, 205 with a client area of 503 by 334 pixels below the menu; a saved
    // placement wins.
    move(294, 205);
    resize(503, 334 + menuBar()->sizeHint().height());
    ConnectFileActions();
    ConnectViewActions();
    UpdateEditActions();
    FormCreate(parameters);
}

TIniPadForm::~TIniPadForm() = default;

void TIniPadForm::FormCreate(const QStringList& parameters)
{
    RestoreFormPlacement(this, false, true);
    try {
        setWindowTitle(QString::fromStdString(
            VersionCaption(QCoreApplication::applicationFilePath().toStdString())));
    } catch (const std::exception& e) {
        // The rest of the set-up is skipped, but edits must still count as changes, or closing
        // the window would throw them away without a question.
        ShowError(QString::fromStdString(e.what()));
        connect(FEditor, &TIniEditor::Changed, this, &TIniPadForm::EditorChange);
        return;
    }
    // A sizable frame is what a QMainWindow has anyway.
    connect(FEditor, &TIniEditor::Changed, this, &TIniPadForm::EditorChange);
    FBrowseAddress = MakerInfo().web;
    // Loaded by LoadCommandLineFile once the main window is up: whatever the name turns out to
    // be, and whatever has to be said about it, must not keep the program from showing.
    FileName = CommandLineFileName(parameters);
}

bool TIniPadForm::LoadCommandLineFile()
{
    if (FileName.isEmpty())
        return false;
    if (LoadFile())
        return true;
    // The text does not belong to that name: a Save must not write it there (into a FIFO or
    // over a file that could not be read), so the next Save asks for a name.
    FileName.clear();
    return false;
}

void TIniPadForm::ShowWithCommandLineFile(QWidget& mainWindow)
{
    mainWindow.show();
    QTimer::singleShot(0, this, [this] {
        if (LoadCommandLineFile())
            ShowModal();
    });
}

void TIniPadForm::ConnectFileActions()
{
    connect(FActions.FileNew1, &QAction::triggered, this, &TIniPadForm::FileNew1Execute);
    connect(FActions.FileOpen1, &QAction::triggered, this, &TIniPadForm::FileOpen1Execute);
    connect(FActions.FileSave1, &QAction::triggered, this, &TIniPadForm::FileSave1Execute);
    connect(FActions.FileSaveAs1, &QAction::triggered, this, &TIniPadForm::FileSaveAs1Execute);
    connect(FActions.Exit1, &QAction::triggered, this, &TIniPadForm::Exit1Click);
    connect(FActions.BrowseURL1, &QAction::triggered, this, &TIniPadForm::BrowseURL1Execute);
    connect(FEditor, &TIniEditor::FilesDropped, this, &TIniPadForm::SynEdit1DropFiles);

    // The editor carries out the edit commands itself; the actions follow what it can do.
    connect(FActions.EditCut1, &QAction::triggered, FEditor, &TIniEditor::cut);
    connect(FActions.EditCopy1, &QAction::triggered, FEditor, &TIniEditor::copy);
    connect(FActions.EditPaste1, &QAction::triggered, FEditor, &TIniEditor::paste);
    connect(FActions.EditSelectAll1, &QAction::triggered, FEditor, [this] { FEditor->selectAll(); });
    connect(FActions.EditUndo1, &QAction::triggered, FEditor, &TIniEditor::undo);
    connect(FEditor, &TIniEditor::copyAvailable, this, &TIniPadForm::UpdateEditActions);
    connect(FEditor, &TIniEditor::ContentChanged, this, &TIniPadForm::UpdateEditActions);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TIniPadForm::UpdateEditActions);
}

void TIniPadForm::UpdateEditActions()
{
    const bool selected = FEditor->hasSelectedText();
    FActions.EditCut1->setEnabled(selected);
    FActions.EditCopy1->setEnabled(selected);
    FActions.EditPaste1->setEnabled(!QApplication::clipboard()->text().isEmpty());
    FActions.EditUndo1->setEnabled(FEditor->isUndoAvailable());
}

QString TIniPadForm::CommandLineFileName(const QStringList& parameters)
{
    if (parameters.isEmpty())
        return {};
    return QDir::cleanPath(QDir::current().absoluteFilePath(parameters.join(QLatin1Char(' '))));
}

bool TIniPadForm::LoadFile()
{
    if (FileName.isEmpty())
        return true;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(QFileInfo(FileName).filesystemFilePath(), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (ec) {
        ShowError(tr("Cannot open file \"%1\". %2").arg(NativeName(FileName), QString::fromStdString(ec.message())));
        return false;
    }
    if (const QString kind = SpecialFileKind(status.type()); !kind.isEmpty()) {
        ShowError(tr("\"%1\" is %2, not a file that the editor can open.").arg(NativeName(FileName), kind));
        return false;
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(tr("Cannot open file \"%1\". %2").arg(NativeName(FileName), file.errorString()));
        return false;
    }
    // The size of the file as opened, before a byte is read; checked again after the read in
    // case the file grew meanwhile.
    const auto refuseSize = [this](qint64 size) {
        ShowError(tr("\"%1\" is too large to edit: %2. The editor opens files of up to %3.")
                      .arg(NativeName(FileName), SizeText(size), QLocale().formattedDataSize(MaxFileSize, 0)));
        return false;
    };
    if (file.size() > MaxFileSize)
        return refuseSize(file.size());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ShowError(tr("Cannot read file \"%1\". %2").arg(NativeName(FileName), file.errorString()));
        return false;
    }
    if (bytes.size() > MaxFileSize)
        return refuseSize(bytes.size());
    const QByteArray recovered = OfferInterruptedSave(bytes);
    FIgnoreChanges = true;
    FEditor->SetBytes(recovered.isNull() ? bytes : recovered);
    FIgnoreChanges = false;
    UpdateEditActions();
    UpdateEncodingPanel();
    setWindowTitle(FileName);
    SetModified(false);
    // The recovered text is not what the file holds: it counts as an edit until saved.
    if (!recovered.isNull())
        SetModified(true);
    return true;
}

QByteArray TIniPadForm::OfferInterruptedSave(const QByteArray& fileBytes)
{
    const QString copy = InterruptedSaveOf(FileName);
    if (copy.isEmpty())
        return {};
    // Not weighed by its time against the file's: a rewrite cut short leaves the file newer than
    // the copy made before it. The time is shown for the user to judge.
    const QDateTime copyTime = QFileInfo(copy).lastModified();
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return {}; // a copy that cannot be read is left where it is, for the user to look at
    const QByteArray copyBytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    file.close();
    // The rewrite reached the disk and only the copy's removal was missed: nothing to offer.
    if (copyBytes == fileBytes) {
        DiscardInterruptedSave(FileName);
        return {};
    }
    QMessageBox box(QMessageBox::Warning, tr("Interrupted save"),
                    tr("A save of \"%1\" was interrupted; its text was kept in \"%2\" at %3.\n"
                       "The file may hold only part of that text.")
                        .arg(NativeName(FileName), NativeName(copy),
                             QLocale().toString(copyTime, QLocale::ShortFormat)),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard, this);
    box.setInformativeText(tr("Open the recovered text, or the file as it is? The recovered text is kept "
                              "until the file is saved or you discard it."));
    box.button(QMessageBox::Yes)->setText(tr("Open the recovered text"));
    box.button(QMessageBox::No)->setText(tr("Open the file as it is"));
    box.button(QMessageBox::Discard)->setText(tr("Discard the recovered text"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    switch (RunDialog(box)) {
    case QMessageBox::Yes:
        // Kept until a save succeeds: the text is in the window only until then.
        return copyBytes.isNull() ? QByteArray("") : copyBytes;
    case QMessageBox::Discard:
        DiscardInterruptedSave(FileName);
        return {};
    default:
        return {};
    }
}

bool TIniPadForm::SaveFile()
{
    TTextEncoding encoding = FEditor->Encoding();
    TEncodeResult encoded = FEditor->Bytes(encoding);
    if (!encoded.Ok) {
        if (!AskSaveAsUtf8(encoded))
            return false;
        encoding = teUtf8;
        encoded = FEditor->Bytes(encoding);
    }
    // A full disk or a refused write leaves the old file as it was; a file with several hard
    // links is rewritten in place, so that every link sees the new text.
    try {
        SaveFileKeepingLinks(FileName, encoded.Bytes);
    } catch (const ESafeSaveError& e) {
        QString reason = QString::fromStdString(e.what());
        // The writer names the copy where the file may be damaged; the user must learn of it
        // whatever the reason's wording.
        if (!e.RecoveryCopy().isEmpty() && !reason.contains(e.RecoveryCopy()))
            reason += QLatin1Char(' ') + tr("The new text is kept in \"%1\".").arg(e.RecoveryCopy());
        ShowError(tr("Cannot save file \"%1\". %2").arg(NativeName(FileName), reason));
        return false;
    }
    // A recovery copy left by an earlier save, offered when the file was opened, is now stale.
    DiscardInterruptedSave(FileName);
    FEditor->SetEncoding(encoding);
    UpdateEncodingPanel();
    setWindowTitle(FileName);
    SetModified(false);
    return true;
}

bool TIniPadForm::AskSaveAsUtf8(const TEncodeResult& encoded)
{
    const int line = static_cast<int>(FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                             static_cast<unsigned long>(encoded.Offset))) + 1;
    const QString character = QString::fromUcs4(&encoded.Unencodable, 1);
    QMessageBox box(QMessageBox::Warning, tr("Save"),
                    tr("%1 cannot hold the character \u201c%2\u201d (U+%3) in line %4, nor perhaps others.\n"
                       "Save the file as UTF-8 instead?")
                        .arg(EncodingName(FEditor->Encoding()), character)
                        .arg(uint(encoded.Unencodable), 4, 16, QLatin1Char('0'))
                        .arg(line),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(tr("Save as UTF-8"));
    box.button(QMessageBox::Cancel)->setText(tr("Go back"));
    box.setDefaultButton(QMessageBox::Cancel);
    return RunDialog(box) == QMessageBox::Yes;
}

void TIniPadForm::UpdateEncodingPanel() { FEncodingPanel->setText(EncodingName(FEditor->Encoding())); }

void TIniPadForm::SetModified(bool value)
{
    // The editor reports only the first edit after its save point.
    if (!value)
        FEditor->SetSavePoint();
    FModified = value;
    FStatePanel->setText(value ? tr("Modified...") : tr("Ready..."));
}

void TIniPadForm::EditorChange()
{
    if (!FIgnoreChanges)
        SetModified(true);
}

bool TIniPadForm::QuerySave()
{
    if (!FModified)
        return true;
    QString name = QFileInfo(FileName).fileName();
    if (name.isEmpty())
        name = tr("File");
    QMessageBox box(QMessageBox::Question, tr("Confirm"), name + tr(" not saved.") + '\n' + tr("Save now?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    switch (RunDialog(box)) {
    case QMessageBox::Yes:
        // A save that fails or a Save As that is cancelled keeps the window and its text.
        return FileSave1Execute();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TIniPadForm::closeEvent(QCloseEvent* event)
{
    if (!QuerySave()) {
        event->ignore();
        return;
    }
    SaveFormPlacement(this);
    FModalResult = QDialog::Accepted;
    event->accept();
    emit Closed();
}

int TIniPadForm::ShowModal()
{
    FModalResult = QDialog::Rejected;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &TIniPadForm::Closed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    setWindowModality(Qt::NonModal);
    return FModalResult;
}

void TIniPadForm::Exit1Click() { close(); }

bool TIniPadForm::FileSave1Execute()
{
    if (!FileName.isEmpty())
        return SaveFile();
    return FileSaveAs1Execute();
}

bool TIniPadForm::FileSaveAs1Execute()
{
    QFileDialog dialog(this, tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(KFileFilters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    FileSaveAs1BeforeExecute(dialog);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return FileSaveAs1Accept(dialog.selectedFiles().constFirst());
}

void TIniPadForm::FileSaveAs1BeforeExecute(QFileDialog& dialog) const
{
    if (FileName.isEmpty())
        return;
    dialog.setDirectory(QFileInfo(FileName).absolutePath());
    dialog.selectFile(FileName);
}

bool TIniPadForm::FileSaveAs1Accept(const QString& name)
{
    if (!MayReplace(name))
        return false;
    const QString previous = FileName;
    FileName = name;
    if (SaveFile())
        return true;
    FileName = previous;
    return false;
}

bool TIniPadForm::MayReplace(const QString& name)
{
    std::error_code ec;
    const std::filesystem::path target = QFileInfo(name).filesystemFilePath();
    if (!std::filesystem::exists(target, ec))
        return true;
    // The file being edited is saved over without a question, whichever of its names (a link,
    // another hard link) was chosen.
    if (!FileName.isEmpty() && std::filesystem::equivalent(target, QFileInfo(FileName).filesystemFilePath(), ec))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Save As"),
                    tr("\"%1\" already exists.\nReplace it?").arg(NativeName(name)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return RunDialog(box) == QMessageBox::Yes;
}

void TIniPadForm::FileOpen1Execute()
{
    if (!QuerySave())
        return;
    QFileDialog dialog(this, tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet may be typed: the next Save creates that file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(KFileFilters);
    FileOpen1BeforeExecute(dialog);
    if (RunDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FileOpen1Accept(dialog.selectedFiles().constFirst());
}

void TIniPadForm::FileOpen1BeforeExecute(QFileDialog& dialog) const
{
    if (FileName.isEmpty())
        return;
    dialog.setDirectory(QFileInfo(FileName).absolutePath());
    dialog.selectFile(FileName);
}

void TIniPadForm::FileOpen1Accept(const QString& name) { LoadOtherFile(name); }

void TIniPadForm::SynEdit1DropFiles(const QStringList& files)
{
    if (files.isEmpty() || !QuerySave())
        return;
    LoadOtherFile(files.constFirst());
}

void TIniPadForm::LoadOtherFile(const QString& name)
{
    // When the file cannot be read the text still belongs to the old name; a Save must not
    // write it over the file that failed to load.
    const QString previous = FileName;
    FileName = name;
    if (!LoadFile())
        FileName = previous;
}

void TIniPadForm::FileNew1Execute()
{
    if (!QuerySave())
        return;
    FIgnoreChanges = true;
    FEditor->ClearAll();
    FIgnoreChanges = false;
    // A new document has no file yet: a Save asks for a name instead of writing the new text over
    // the file that was open.
    FileName.clear();
    setWindowTitle(UntitledCaption());
    UpdateEditActions();
    SetModified(false);
}

QString TIniPadForm::UntitledCaption() { return tr("Untitled"); }

void TIniPadForm::BrowseURL1Execute()
{
    if (!FBrowseAddress.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(FBrowseAddress));
}

int TIniPadForm::RunDialog(QDialog& dialog) { return FRunDialog(dialog); }

void TIniPadForm::ShowError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, this);
    RunDialog(box);
}

void TIniPadForm::ShowMessage(const QString& message, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon,
                    title.isEmpty() ? QCoreApplication::applicationName() : title, message,
                    QMessageBox::Ok, this);
    RunDialog(box);
}

QsciPrinter& TIniPadForm::Printer() const { return FPrint->Printer(); }
