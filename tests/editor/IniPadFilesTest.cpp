/*
 * Tests what the editor window does with files: opening, saving, closing, dropping, encodings,
 * links, refused files and recovery copies. Each test works on real files in the fixture's
 * temporary folder and compares the bytes on disk as well as the window's text, caption and state.
 * Answers to dialogs are queued in Dialogs in the order they will be asked, before the command
 * that raises them. The helpers at the top provoke failures through Linux itself or through
 * replaced file operations, and their destructors undo this, so the scope each one lives in
 * matters.
 */
#include "IniPadFixture.h"
#include "UrlCatcher.h"

#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "support/RegistryIni.h"
#include "support/SafeSave.h"
#include "support/ProcessSignals.h"
#include "support/SafeWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lets the process write at most limit bytes to any one file: a full disk that root cannot
// bypass, unlike file permissions. SIGXFSZ is left as the program set it up.
class TFileSizeLimit {
public:
    // Lowers the soft limit alone. The hard limit stays, which is what lets an unprivileged
    // process raise the soft one again in the destructor.
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit low = FOld;
        low.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }

private:
    rlimit FOld{};
};

// A socket in the place of a file: it exists, but opening it fails for every user, root too.
class TSocketFile {
public:
    explicit TSocketFile(const QString& path) : FSocket(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        // Zeroed first, so that copying at most one byte less than the field holds leaves the name
        // terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        // A path too long for sun_path leaves Bound false instead of binding a cut-off name. Tests
        // must check Bound before they rely on the socket.
        Bound = FSocket >= 0 && name.size() < qsizetype(sizeof address.sun_path) &&
                bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the socket does not remove its name from the folder; that goes with the temporary
    // folder.
    ~TSocketFile()
    {
        if (FSocket >= 0)
            close(FSocket);
    }
    bool Bound = false;

private:
    int FSocket;
};

// Root without the right to override file permissions, for as long as this lives, so that a
// folder without write permission stops root too. Capabilities belong to the thread, and the
// effective one comes back from the permitted set afterwards.
class TNoPermissionOverride {
public:
    TNoPermissionOverride()
    {
        // This version of the interface passes 64 capability bits as two 32-bit halves, hence the
        // arrays of two.
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &FHeader, FOld) != 0)
            return;
        __user_cap_data_struct reduced[2] = {FOld[0], FOld[1]};
        // Both capabilities have numbers below 32, so their bits are in the first half. The
        // permitted set is left alone, because a capability dropped from there could not be taken
        // back.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Stays false when the capabilities could not be changed, and the destructor then has
        // nothing to put back. A test has to probe whether the folder really refuses it.
        FDropped = syscall(SYS_capset, &FHeader, reduced) == 0;
    }
    ~TNoPermissionOverride()
    {
        if (FDropped)
            syscall(SYS_capset, &FHeader, FOld);
    }

private:
    __user_cap_header_struct FHeader{};
    __user_cap_data_struct FOld[2]{};
    bool FDropped = false;
};

// The one writer's file operations with every cut to length failing: an in-place rewrite fails
// after the recovery copy is on disk and the file has been written over, as a crash or an I/O
// error midway leaves it.
class TFailingTruncate : public TFileOps {
public:
    // The replacement is global and the destructor sets nullptr, not the operations that were
    // there before, so two of these must not be nested.
    TFailingTruncate() { SetDefaultFileOps(this); }
    ~TFailingTruncate() override { SetDefaultFileOps(nullptr); }
    int Truncate(int, std::uint64_t) override
    {
        // A failing ftruncate reports itself this way, with -1 and the reason in errno. The other
        // operations are inherited and do their work.
        errno = EIO;
        return -1;
    }
};

// The recovery copy that a save of path leaves behind when it is interrupted: a save by the one
// writer, rewriting in place (a second link), failed once its copy is on disk; the file is then
// put back as it was.
void LeaveRecoveryCopy(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE and ASSERT_EQ return from the function they stand in, which is why this one
    // returns void. The caller goes on after such a failure and must check for itself that a copy
    // exists.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const std::string name = QFile::encodeName(path).toStdString(), twin = name + ".twin";
    ASSERT_EQ(::link(name.c_str(), twin.c_str()), 0);
    {
        // Lives just for the save, so that later saves in the test have their normal file
        // operations back.
        const TFailingTruncate failing;
        EXPECT_THROW(SaveFile(name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                     EWriteError);
    }
    ::unlink(twin.c_str());
    // Writes into the existing file through QFile, not through SaveFile, because a successful save
    // there would remove the recovery copy this function is meant to leave.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(before);
}

QString StatusPanelText(QMainWindow& form, const char* name)
{
    auto* panel = form.findChild<QLabel*>(QLatin1String(name));
    // A missing panel gives a text that no expectation matches, so the test fails with a readable
    // message and does not crash on a null pointer.
    return panel ? panel->text() : QStringLiteral("<no panel>");
}

void DropFiles(QWidget* target, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    // A drop goes to the widget that accepted the drag when it entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and returns after the handler, so the events and the mime data
    // can live on the stack.
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

TEST_F(IniPadTest, StartsEmptyWithTheVersionCaptionAndTheDesignText)
{
    EXPECT_TRUE(Form->FileName.isEmpty());
    EXPECT_TRUE(Form->windowTitle().startsWith("KoruControl ")) << Form->windowTitle().toStdString();
    // Two dots here, but three after a load, a save or New: the state text also tells whether a
    // file operation has set it yet.
    EXPECT_EQ(StateText(), "Ready..");
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Dialogs.Shown(), 0);
}

TEST(IniPadCommandLine, JoinsParametersWithBlanksAndMakesThemAbsolute)
{
    const QString cwd = QDir::currentPath();
    // No parameters must give an empty name, not the current folder. Parameters are joined before
    // the path is made absolute, so "/data/My" and "Data/a.ini" become one absolute path, and
    // "sub/.." is resolved away.
    const struct {
        QStringList parameters;
        QString expected;
    } cases[] = {
        {{}, QString()},
        {{"a.ini"}, cwd + "/a.ini"},
        {{"/data/My", "Data/a.ini"}, "/data/My Data/a.ini"},
        {{"My", "Data", "x.txt"}, cwd + "/My Data x.txt"},
        {{"sub/../b.txt"}, cwd + "/b.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TIniPadForm::CommandLineFileName(c.parameters), c.expected)
            << c.parameters.join('|').toStdString();
}

TEST_F(IniPadTest, LoadsTheFileNamedOnTheCommandLineAcrossABlank)
{
    QDir().mkpath(PathOf("My Data"));
    WriteFile(PathOf("My Data/a.ini"), "[Coil]\r\nRows=4\r\n");
    // The constructor's parameters set just FileName; the text arrives with LoadCommandLineFile.
    auto form = MakeForm({PathOf("My"), "Data/a.ini"});
    EXPECT_EQ(form->FileName, PathOf("My Data/a.ini"));
    EXPECT_TRUE(form->LoadCommandLineFile());
    EXPECT_EQ(form->Editor()->text(), "[Coil]\r\nRows=4\r\n");
    EXPECT_EQ(form->windowTitle(), PathOf("My Data/a.ini"));
    EXPECT_FALSE(form->Modified());
}

TEST_F(IniPadTest, LoadFileWithAMissingOrEmptyNameChangesNothing)
{
    Type("kept");
    const QString caption = Form->windowTitle();
    for (const QString& name : {QString(), PathOf("missing.ini")}) {
        Form->FileName = name;
        // Nothing to load counts as success: LoadFile returns true, and the text, caption and
        // modified state stay as they were, without a message.
        EXPECT_TRUE(Form->LoadFile());
        EXPECT_EQ(Form->Editor()->text(), "kept");
        EXPECT_EQ(Form->windowTitle(), caption);
        EXPECT_EQ(StateText(), "Modified...");
    }
    EXPECT_EQ(Dialogs.Shown(), 0);
}

TEST_F(IniPadTest, EditsMarkTheTextModifiedUntilSavedAndUndoDoesNotClearIt)
{
    WriteFile(PathOf("a.ini"), "Key=1\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    EXPECT_EQ(StateText(), "Ready...");

    Type("x");
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(StateText(), "Modified...");
    // The text equals the file again, yet the state stays modified: it records that an edit took
    // place and is not worked out by comparing with the saved text.
    Form->Editor()->undo();
    EXPECT_EQ(Form->Editor()->text(), "Key=1\n");
    EXPECT_EQ(StateText(), "Modified...");

    Type("y");
    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "yKey=1\n");
    EXPECT_EQ(StateText(), "Ready...");
    EXPECT_EQ(Form->windowTitle(), PathOf("a.ini"));

    // Undoing what was saved is an edit too, and so is every edit after the state was reset.
    Form->Editor()->undo();
    EXPECT_EQ(StateText(), "Modified...");
    // Clears the state without a save; the next edit must still be noticed and set it again.
    Form->SetModified(false);
    Type("z");
    EXPECT_TRUE(Form->Modified());
}

TEST_F(IniPadTest, EditActionsFollowWhatTheEditorCanDo)
{
    // The clipboard is shared by the tests of this process, and Paste is expected to start
    // disabled.
    QApplication::clipboard()->clear();
    ShowAndFocus();
    EXPECT_FALSE(Action("EditCut1")->isEnabled());
    EXPECT_FALSE(Action("EditCopy1")->isEnabled());
    EXPECT_FALSE(Action("EditPaste1")->isEnabled());
    EXPECT_FALSE(Action("EditUndo1")->isEnabled());
    EXPECT_TRUE(Action("EditSelectAll1")->isEnabled());

    Type("Rows=4");
    // The undo state is waited for, because the action need not be up to date the moment typing
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Action("EditUndo1")->isEnabled(); }));
    Action("EditSelectAll1")->trigger();
    EXPECT_TRUE(Action("EditCut1")->isEnabled());
    Action("EditCopy1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Rows=4");
    EXPECT_TRUE(Action("EditPaste1")->isEnabled());
    Action("EditCut1")->trigger();
    EXPECT_EQ(Form->Editor()->length(), 0);
    Action("EditPaste1")->trigger();
    // Pastes twice so that the undo below shows that each paste is a step of its own: one of the
    // two must remain.
    Action("EditPaste1")->trigger();
    EXPECT_EQ(Form->Editor()->text(), "Rows=4Rows=4");
    Action("EditUndo1")->trigger();
    EXPECT_EQ(Form->Editor()->text(), "Rows=4");
}

TEST_F(IniPadTest, SaveWritesBackExactlyTheBytesThatWereRead)
{
    // Windows-1252 degree sign, CR LF line ends, a NUL: none of them may change on the way.
    const QByteArray original("Temp=20 \xb0" "C\r\nA=\0x\r\n", 15);
    WriteFile(PathOf("c.txt"), original);
    Form->FileName = PathOf("c.txt");
    ASSERT_TRUE(Form->LoadFile());
    Type("Z");
    // Return must insert the line end that the file uses. With "Z" typed at the top this gives
    // "Z", CR, LF in front of the original bytes.
    QTest::keyClick(Form->Editor(), Qt::Key_Return);
    ASSERT_TRUE(Form->SaveFile());
    EXPECT_EQ(ReadFile(PathOf("c.txt")), QByteArray("Z\r\n") + original);
}

// saveAsAccepted counts just for an unnamed document answered with Yes. fileAfter is the content
// of a.ini, which is on disk in every row, even where the window does not have it open.
struct TCloseCase {
    const char* name;
    bool edited;
    bool named;
    QMessageBox::StandardButton answer;
    bool saveAsAccepted;
    bool closes;
    QByteArray fileAfter;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class IniPadCloseTest : public IniPadTest, public testing::WithParamInterface<TCloseCase> {};

TEST_P(IniPadCloseTest, AsksBeforeClosingAndAnswersAsChosen)
{
    const TCloseCase& c = GetParam();
    WriteFile(PathOf("a.ini"), "old\n");
    if (c.named) {
        Form->FileName = PathOf("a.ini");
        ASSERT_TRUE(Form->LoadFile());
    }
    Form->show();
    if (c.edited)
        Type("new ");

    // Filled in when the dialog comes up during the trigger below, through the pointer that the
    // queued handler keeps.
    QString question;
    // Escape is pressed in the real dialog, so the dialog itself decides what the key means. The
    // other answers are returned without running it.
    if (c.edited && c.answer == QMessageBox::Escape)
        Dialogs.Expect(TDialogScript::PressKey(Qt::Key_Escape, &question));
    else if (c.edited)
        Dialogs.Expect(TDialogScript::Answer(c.answer, &question));
    // The queue must follow the order of the dialogs. For YesSaveAs these are the question whether
    // to save, the file dialog and the question whether to replace a.ini.
    if (c.edited && !c.named && c.answer == QMessageBox::Yes)
        Dialogs.Expect(c.saveAsAccepted ? TDialogScript::ChooseFile(PathOf("a.ini"))
                                        : TDialogScript::Cancel());
    // a.ini exists and is not the file being edited: replacing it is asked.
    if (c.edited && !c.named && c.answer == QMessageBox::Yes && c.saveAsAccepted)
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Yes));

    Action("Exit1")->trigger();

    EXPECT_EQ(Form->isVisible(), !c.closes);
    // The result stays 0 while the window is open, so a cancelled close must not have set it.
    EXPECT_EQ(Form->ModalResult(), c.closes ? int(QDialog::Accepted) : 0);
    if (c.edited) {
        // The question gives the bare file name without its folder, or "File" when the document
        // has no name.
        EXPECT_EQ(question, QString(c.named ? "a.ini" : "File") + " not saved.\nSave now?");
    }
    EXPECT_EQ(ReadFile(PathOf("a.ini")), c.fileAfter);
    // Whatever happened, the text is still in the window for the next showing.
    EXPECT_EQ(Form->Editor()->text(), QString(c.edited ? "new " : "") + (c.named ? "old\n" : ""));
}

// A close goes ahead when the text is unchanged, saved or given up with No. YesSaveAsCancelled
// stays open: Yes asked for a save that did not take place, and closing would lose the text.
INSTANTIATE_TEST_SUITE_P(
    Answers, IniPadCloseTest,
    testing::Values(
        TCloseCase{"Unchanged", false, true, QMessageBox::NoButton, false, true, "old\n"},
        TCloseCase{"Cancel", true, true, QMessageBox::Cancel, false, false, "old\n"},
        TCloseCase{"Escape", true, false, QMessageBox::Escape, false, false, "old\n"},
        TCloseCase{"No", true, true, QMessageBox::No, false, true, "old\n"},
        TCloseCase{"Yes", true, true, QMessageBox::Yes, false, true, "new old\n"},
        TCloseCase{"YesSaveAs", true, false, QMessageBox::Yes, true, true, "new "},
        TCloseCase{"YesSaveAsCancelled", true, false, QMessageBox::Yes, false, false, "old\n"}),
    [](const testing::TestParamInfo<TCloseCase>& info) { return info.param.name; });

TEST_F(IniPadTest, AFailedSaveKeepsTheFileOnDiskTheTextAndTheWindow)
{
    WriteFile(PathOf("a.ini"), "old\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    Form->show();
    // Makes the text larger than the 4096 bytes that the limit below lets through, so the write
    // has to fail partway.
    Form->Editor()->append(QString(8192, 'x'));

    // In a process of its own, with SIGXFSZ at its default and then set up as the program's main
    // sets it up: a write past the limit must not end the program and lose the text.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. Starting from it shows that
        // SetUpProcessSignals is what keeps the program alive, not a setting inherited from the
        // test runner.
        std::signal(SIGXFSZ, SIG_DFL);
        SetUpProcessSignals();
        QString error;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Yes));
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
        {
            // The limit covers the close and its save and is lifted before the checks and their
            // output.
            TFileSizeLimit sizeLimit(4096);
            Form->close();
        }
        const bool said = error.startsWith("Cannot save file \"" + PathOf("a.ini") + "\".") &&
                          error.contains("The file would pass the size limit for files.");
        // The window must hold the 8192 added characters plus the four of "old\n", and the folder
        // nothing but a.ini, so a temporary file left by the failed save shows up here.
        const bool kept = ReadFile(PathOf("a.ini")) == "old\n" && Form->isVisible() &&
                          StateText() == "Modified..." && Form->Editor()->text().size() == 8192 + 4 &&
                          QDir(DirPath()).entryList(QDir::Files) == QStringList{"a.ini"};
        // Failed expectations in the child do not reach the parent's test result, so the outcome
        // travels as the exit code, with the message printed for diagnosis. _exit skips the
        // destructors and exit handlers copied from the parent.
        if (!said || !kept)
            std::fprintf(stderr, "said: %s\n", qPrintable(error));
        ::_exit(!said ? 1 : !kept ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Looked at first, because an exit status has a meaning just for a process that was not ended
    // by a signal.
    ASSERT_FALSE(WIFSIGNALED(status)) << "the editor was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the size limit's message, 2: the file, the text or the window not kept";
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "old\n");
}

TEST_F(IniPadTest, SavingOverAFolderOrAReadOnlyFileFailsWithAClearError)
{
    QDir().mkpath(PathOf("folder.ini"));
    WriteFile(PathOf("locked.ini"), "locked\n");
    QFile::setPermissions(PathOf("locked.ini"), QFile::ReadOwner);
    Type("text");

    QStringList targets{PathOf("folder.ini")};
    if (geteuid() != 0) // root writes read-only files anyway
        targets << PathOf("locked.ini");
    for (const QString& target : targets) {
        QString error;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
        // The name is set without a load, so the text typed above is what the save tries to put
        // there.
        Form->FileName = target;
        EXPECT_FALSE(Form->SaveFile());
        EXPECT_TRUE(error.startsWith("Cannot save file \"" + target + "\".")) << error.toStdString();
        EXPECT_EQ(StateText(), "Modified...");
    }
    // Still a folder: the failed save must not have put a file in its place.
    EXPECT_TRUE(QFileInfo(PathOf("folder.ini")).isDir());
    EXPECT_EQ(ReadFile(PathOf("locked.ini")), "locked\n");
}

TEST_F(IniPadTest, OpenStartsAtTheCurrentFileAndLoadsTheChosenOne)
{
    WriteFile(PathOf("a.ini"), "A=1\n");
    WriteFile(PathOf("b.txt"), "B=2\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());

    // The inspection runs before ChooseFile selects b.txt, so selectedFiles shows what the window
    // itself had preselected.
    Dialogs.Expect(TDialogScript::ChooseFile(PathOf("b.txt"), [this](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{"Text Files (*.ini *.txt)", "Results (*.csv)", "All files (*)"}));
        EXPECT_EQ(dialog.directory().absolutePath(), DirPath());
        EXPECT_EQ(dialog.selectedFiles(), QStringList{PathOf("a.ini")});
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    }));
    Action("FileOpen1")->trigger();
    EXPECT_EQ(Form->FileName, PathOf("b.txt"));
    EXPECT_EQ(Form->Editor()->text(), "B=2\n");
    EXPECT_EQ(Form->windowTitle(), PathOf("b.txt"));
}

TEST_F(IniPadTest, OpeningANameThatDoesNotExistMakesItTheFileTheNextSaveCreates)
{
    WriteFile(PathOf("a.ini"), "A=1\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());

    Dialogs.Expect(TDialogScript::ChooseFile(PathOf("new.ini")));
    Action("FileOpen1")->trigger();
    // Loading a missing name changes neither text nor caption, so the window still shows a.ini's
    // text and caption while FileName already points to the new file.
    EXPECT_EQ(Form->FileName, PathOf("new.ini"));
    EXPECT_EQ(Form->Editor()->text(), "A=1\n");
    EXPECT_EQ(Form->windowTitle(), PathOf("a.ini"));

    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("new.ini")), "A=1\n");
    // The save must go to the new name alone and leave the file that the text came from as it was.
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "A=1\n");
}

TEST_F(IniPadTest, OpenNewAndDropAskFirstWhenTheTextIsModified)
{
    WriteFile(PathOf("b.txt"), "B=2\n");
    Type("unsaved");
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"Open", [this] { Action("FileOpen1")->trigger(); }},
        {"New", [this] { Action("FileNew1")->trigger(); }},
        {"Drop", [this] { DropFiles(Form->Editor()->viewport(), {PathOf("b.txt")}); }},
    };
    // Cancel leaves the text modified and unnamed, so the same unsaved text serves for each
    // command in turn.
    for (const auto& c : commands) {
        QString question;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Cancel, &question));
        c.command();
        EXPECT_EQ(question, "File not saved.\nSave now?") << c.name;
        EXPECT_EQ(Form->Editor()->text(), "unsaved") << c.name;
    }
    // No throws the edits away and goes on.
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    // After No the drop goes straight on to load the file; a second question would find no answer
    // queued and fail the test.
    DropFiles(Form->Editor()->viewport(), {PathOf("b.txt")});
    EXPECT_EQ(Form->Editor()->text(), "B=2\n");
}

TEST_F(IniPadTest, DroppingSeveralFilesLoadsOnlyTheFirst)
{
    WriteFile(PathOf("1.ini"), "one\n");
    WriteFile(PathOf("2.ini"), "two\n");
    WriteFile(PathOf("3.ini"), "three\n");
    DropFiles(Form->Editor()->viewport(), {PathOf("1.ini"), PathOf("2.ini"), PathOf("3.ini")});
    // The name has to belong to the text shown, or the next save would write one file's text into
    // another.
    EXPECT_EQ(Form->FileName, PathOf("1.ini"));
    EXPECT_EQ(Form->Editor()->text(), "one\n");
    EXPECT_EQ(StateText(), "Ready...");
}

// New used to keep the file name, so that the next Save wrote the new text over the file that had
// been open; a new document has no name until Save asks for one.
TEST_F(IniPadTest, NewStartsAnUntitledDocumentThatSaveAsksToName)
{
    WriteFile(PathOf("a.ini"), "A=1\nB=2\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    Form->Editor()->markerAdd(1, TIniEditor::mkBookmark0 + 3);
    Form->Editor()->markerAdd(0, TIniEditor::mkMark);

    Action("FileNew1")->trigger();
    EXPECT_EQ(Form->Editor()->length(), 0);
    // With the history gone, undo cannot bring the old file's text back into the untitled
    // document.
    EXPECT_FALSE(Form->Editor()->isUndoAvailable());
    EXPECT_EQ(Form->Editor()->markersAtLine(0), 0u);
    EXPECT_EQ(Form->Editor()->BookmarkLine(3), -1);
    EXPECT_TRUE(Form->FileName.isEmpty());
    EXPECT_EQ(Form->windowTitle(), "Untitled");
    EXPECT_EQ(StateText(), "Ready...");

    Type("C=3");
    // A Save whose dialog is cancelled writes nothing anywhere.
    Dialogs.Expect(TDialogScript::Cancel());
    // The cancelled dialog must leave the text modified; otherwise a later close would drop it
    // without asking.
    Action("FileSave1")->trigger();
    EXPECT_EQ(StateText(), "Modified...");

    Dialogs.Expect(TDialogScript::ChooseFile(PathOf("c.ini"), [](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    }));
    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("c.ini")), "C=3");
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "A=1\nB=2\n");
    EXPECT_EQ(Form->FileName, PathOf("c.ini"));
    EXPECT_EQ(Form->windowTitle(), PathOf("c.ini"));
    EXPECT_EQ(StateText(), "Ready...");
    // The exact list shows that neither save left another file behind.
    EXPECT_EQ(QDir(DirPath()).entryList(QDir::Files), (QStringList{"a.ini", "c.ini"}));
}

// Save As used to replace an existing file without a word. The file being edited, under any of
// its names, is saved over without a question; any other existing file asks first.
TEST_F(IniPadTest, SaveAsAsksBeforeReplacingAnotherFile)
{
    // Asked says whether a question about replacing must come up, Answer what it is told, and
    // Written whether the target ends up with the edited text.
    const struct {
        const char* Name;
        const char* Target;
        bool Asked;
        QMessageBox::StandardButton Answer;
        bool Written;
    } cases[] = {
        {"another file, No", "b.ini", true, QMessageBox::No, false},
        {"another file, Escape", "b.ini", true, QMessageBox::Escape, false},
        {"another file, Yes", "b.ini", true, QMessageBox::Yes, true},
        {"the file itself", "a.ini", false, QMessageBox::NoButton, true},
        {"a symbolic link to it", "link.ini", false, QMessageBox::NoButton, true},
        {"a hard link to it", "hard.ini", false, QMessageBox::NoButton, true},
        {"a new name", "new.ini", false, QMessageBox::NoButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row starts from the same files. The list is complete before the first removal, so
        // link.ini is removed even after the a.ini it points to has gone.
        for (const QString& name : QDir(DirPath()).entryList(QDir::Files | QDir::System))
            QFile::remove(PathOf(name.toStdString()));
        WriteFile(PathOf("a.ini"), "A=1\n");
        WriteFile(PathOf("b.ini"), "B=2\r\n");
        std::filesystem::create_symlink(Dir / "a.ini", Dir / "link.ini");
        std::filesystem::create_hard_link(Dir / "a.ini", Dir / "hard.ini");
        Form->FileName = PathOf("a.ini");
        ASSERT_TRUE(Form->LoadFile());
        Type("x");

        QString question;
        Dialogs.Expect(TDialogScript::ChooseFile(PathOf(c.Target)));
        if (c.Answer == QMessageBox::Escape)
            Dialogs.Expect(TDialogScript::PressKey(Qt::Key_Escape, &question));
        else if (c.Asked)
            Dialogs.Expect(TDialogScript::Answer(c.Answer, &question));
        Action("FileSaveAs1")->trigger();
        // An answer left in the queue means that a question did not come, and it would be used up
        // by the next row's dialogs.
        EXPECT_TRUE(Dialogs.AllAnswered());

        if (c.Asked) {
            EXPECT_EQ(question, "\"" + PathOf(c.Target) + "\" already exists.\nReplace it?");
        }
        // Reading through the target's own name covers the links too: link.ini and hard.ini must
        // show "xA=1\n" once the save has gone through.
        EXPECT_EQ(ReadFile(PathOf(c.Target)), c.Written ? "xA=1\n" : std::string(c.Target) == "b.ini" ? "B=2\r\n" : "A=1\n");
        if (std::string(c.Target) != "b.ini") {
            EXPECT_EQ(ReadFile(PathOf("b.ini")), "B=2\r\n");
        }
        // The window takes the name that was chosen, not the file it leads to: after saving to
        // link.ini, FileName is link.ini's path.
        EXPECT_EQ(Form->FileName, PathOf(c.Written ? c.Target : "a.ini"));
        EXPECT_EQ(StateText(), c.Written ? "Ready..." : "Modified...");
    }
}

TEST_F(IniPadTest, SaveAsOfAnUntitledDocumentOntoAnExistingFileAsksToo)
{
    // An untitled document whose Save As is answered No keeps its text and no name.
    WriteFile(PathOf("b.ini"), "B=2\n");
    Action("FileNew1")->trigger();
    Type("new");
    Dialogs.Expect(TDialogScript::ChooseFile(PathOf("b.ini")));
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    // Without a name Save behaves like Save As, which is why a file dialog and the question about
    // replacing are queued for it.
    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("b.ini")), "B=2\n");
    EXPECT_TRUE(Form->FileName.isEmpty());
    EXPECT_EQ(Form->Editor()->text(), "new");
    EXPECT_EQ(StateText(), "Modified...");
}

TEST_F(IniPadTest, AFileThatCannotBeReadIsReportedAndTheOldNameKept)
{
    WriteFile(PathOf("a.ini"), "A=1\n");
    const TSocketFile socket(PathOf("s.ini"));
    ASSERT_TRUE(socket.Bound);
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());

    QString error;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
    // The text is unmodified, so the drop asks nothing first and the error is the one dialog to
    // expect.
    DropFiles(Form->Editor()->viewport(), {PathOf("s.ini")});
    EXPECT_EQ(error, "\"" + PathOf("s.ini") + "\" is a socket, not a file that the editor can open.");
    EXPECT_EQ(Form->FileName, PathOf("a.ini"));
    EXPECT_EQ(Form->Editor()->text(), "A=1\n");
}

// Files that would block the read, never end it, or not fit: each is refused with a message
// that names it, after the main window has come up, and a later Save does not write there.
TEST_F(IniPadTest, SpecialFilesOnTheCommandLineAreRefusedOnceTheMainWindowShows)
{
    // Opening a named pipe to read normally waits until somebody opens it to write, and nobody
    // does here. A form that did so would hang instead of showing its message.
    ASSERT_EQ(mkfifo(QFile::encodeName(PathOf("pipe.ini")).constData(), 0600), 0);
    const TSocketFile socket(PathOf("socket.ini"));
    ASSERT_TRUE(socket.Bound);
    QDir().mkpath(PathOf("folder.ini"));
    {
        QFile big(PathOf("big.csv"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit: 128 MiB are 134,217,728 bytes, and the message must give
        // 134,217,729. This also checks that the size in MiB is rounded and the one in bytes
        // exact.
        ASSERT_TRUE(big.resize(TIniPadForm::MaxFileSize + 1)); // sparse: no disk space taken
    }
    const struct {
        QString Path;
        QString Message;
    } cases[] = {
        {PathOf("pipe.ini"), "\"" + PathOf("pipe.ini") + "\" is a named pipe (FIFO), not a file that the editor can open."},
        {"/dev/zero", "\"/dev/zero\" is a device, not a file that the editor can open."},
        {PathOf("folder.ini"), "\"" + PathOf("folder.ini") + "\" is a folder, not a file that the editor can open."},
        {PathOf("socket.ini"), "\"" + PathOf("socket.ini") + "\" is a socket, not a file that the editor can open."},
        {PathOf("big.csv"), "\"" + PathOf("big.csv") + "\" is too large to edit: 128.00 MiB (134,217,729 bytes). "
                            "The editor opens files of up to 128 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QMainWindow mainWindow;
        auto form = MakeForm({c.Path});
        QString message;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &message));
        // Dialogs counts over the whole test, so the number before the call is kept to see whether
        // the call itself shows anything.
        const int shownBefore = Dialogs.Shown();
        form->ShowWithCommandLineFile(mainWindow);
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_EQ(Dialogs.Shown(), shownBefore) << "a message before the main window";
        // The message comes from the event loop after ShowWithCommandLineFile has returned, so the
        // loop has to run here. The queued handler writes into this round's local message, which
        // must still exist then.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Dialogs.AllAnswered(); }, 5000));
        EXPECT_EQ(message, c.Message);
        EXPECT_FALSE(form->isVisible());
        // With no name left, a later save has to ask for one and cannot write to the refused path.
        EXPECT_TRUE(form->FileName.isEmpty());
        EXPECT_TRUE(form->Editor()->text().isEmpty());
    }
}

TEST_F(IniPadTest, SpecialFilesChosenInOpenAreRefusedAndTheOldFileKept)
{
    WriteFile(PathOf("a.ini"), "A=1\n");
    ASSERT_EQ(mkfifo(QFile::encodeName(PathOf("pipe.ini")).constData(), 0600), 0);
    QDir().mkpath(PathOf("folder.ini"));
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    // Each round needs two answers, one for the file dialog and one for the message that refuses
    // the choice.
    for (const char* name : {"pipe.ini", "folder.ini"}) {
        QString message;
        Dialogs.Expect(TDialogScript::ChooseFile(PathOf(name)));
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &message));
        Action("FileOpen1")->trigger();
        EXPECT_TRUE(message.startsWith("\"" + PathOf(name) + "\" is a ")) << message.toStdString();
        EXPECT_EQ(Form->FileName, PathOf("a.ini"));
        EXPECT_EQ(Form->Editor()->text(), "A=1\n");
    }
}

TEST_F(IniPadTest, ShowModalReturnsOkWhenTheWindowCloses)
{
    // ShowModal does not return before the window closes, so the command to close it is queued
    // first and runs once its event loop has started.
    QTimer::singleShot(0, Form.get(), [this] { Action("Exit1")->trigger(); });
    EXPECT_EQ(Form->ShowModal(), int(QDialog::Accepted));
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(IniPadTest, ClosingStoresThePlacementThatTheNextWindowRestores)
{
    const QString section = "IniPadForm";
    // Clears any stored placement, so that a section found later can only come from a close in
    // this test.
    TRegistryIniFile(ProgramRegistryKey()).EraseSection(section);
    Form->show();
    Form->resize(640, 480);
    Type("x");

    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Cancel));
    Form->close();
    // A close that was cancelled must store nothing.
    EXPECT_FALSE(TRegistryIniFile(ProgramRegistryKey()).SectionExists(section));

    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    Form->close();
    // Opened after the close, to read what was stored by then.
    const TRegistryIniFile store(ProgramRegistryKey());
    const QSize stored(store.ReadInteger(section, "Width", 0), store.ReadInteger(section, "Height", 0));
    // The stored size is that of the whole frame, not of the area inside it, and the next window
    // must come up with the same frame.
    EXPECT_EQ(stored, Form->frameGeometry().size());
    EXPECT_EQ(MakeForm()->frameGeometry().size(), stored);
}

TEST_F(IniPadTest, TheWebAddressIsTheMakersOne)
{
    TRegistryIniFile("Software\\").WriteString("Corvane", "web", "https://coils.example.org/koru");
    InitMakerInfo();
    // Built while the maker's data is loaded. The data and the key are gone before the action is
    // triggered, so the form must have kept the address for itself.
    auto form = MakeForm();
    DoneMakerInfo();
    TRegistryIniFile("Software\\").DeleteKey("Corvane", "web");

    const TUrlCatcher browser("https");
    form->findChild<QAction*>("BrowseURL1")->trigger();
    EXPECT_EQ(browser.Opened, QList<QUrl>{QUrl("https://coils.example.org/koru")});
}

// The bytes are a QByteArray because the UTF-16 rows contain NULs. encoding is the exact text
// expected in the status bar.
struct TFileEncodingCase {
    const char* name;
    QByteArray bytes;
    const char* encoding;
};

class IniPadEncodingTest : public IniPadTest, public testing::WithParamInterface<TFileEncodingCase> {};

TEST_P(IniPadEncodingTest, AnUneditedFileSavesByteForByteAndTheStatusBarNamesItsEncoding)
{
    const TFileEncodingCase& c = GetParam();
    WriteFile(PathOf("e.txt"), c.bytes);
    Form->FileName = PathOf("e.txt");
    ASSERT_TRUE(Form->LoadFile());
    EXPECT_EQ(StatusPanelText(*Form, "EncodingPanel"), c.encoding);
    // Writes the file although nothing was edited, so the text really goes through decoding and
    // encoding again.
    ASSERT_TRUE(Form->SaveFile());
    EXPECT_EQ(ReadFile(PathOf("e.txt")), c.bytes);
}

// The UTF-16 rows give their length, since a plain literal would end at its first NUL: 12 bytes
// are the two of the byte order mark and five characters of two bytes each. The marks have to come
// back on saving as well.
INSTANTIATE_TEST_SUITE_P(
    Files, IniPadEncodingTest,
    testing::Values(
        TFileEncodingCase{"Utf8", "T=20 \xc2\xb0" "C\r\n", "UTF-8"},
        TFileEncodingCase{"Utf8Bom", "\xEF\xBB\xBF" "T=20 \xc2\xb0" "C\n", "UTF-8 with BOM"},
        TFileEncodingCase{"Utf16LE", QByteArray("\xFF\xFE" "T\0=\0\xb0\0\r\0\n\0", 12), "UTF-16 LE"},
        TFileEncodingCase{"Utf16BE", QByteArray("\xFE\xFF\0T\0=\0\xb0", 8), "UTF-16 BE"},
        // The five bytes the code page leaves undefined come back too.
        TFileEncodingCase{"Windows1252", "\x80\x81\x8d\x8f\x90\x9d\x9f \xb0" "C\r\n", "Windows-1252"}),
    [](const testing::TestParamInfo<TFileEncodingCase>& info) { return info.param.name; });

TEST_F(IniPadTest, TypedTextIsSavedInTheFilesEncoding)
{
    WriteFile(PathOf("p.ini"), "Price=5 \xe9\r\n");
    Form->FileName = PathOf("p.ini");
    ASSERT_TRUE(Form->LoadFile());
    // Position 7 is right behind the 5 of "Price=5". The euro sign typed there must become the
    // single byte \x80 of Windows-1252, and the \xe9 further on must stay one byte.
    Form->Editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 7L);
    Type(QString::fromUtf8("\xe2\x82\xac")); // €
    ASSERT_TRUE(Form->SaveFile());
    EXPECT_EQ(ReadFile(PathOf("p.ini")), "Price=5\x80 \xe9\r\n");
}

TEST_F(IniPadTest, ACharacterTheEncodingLacksAsksToSaveAsUtf8OrGoBack)
{
    WriteFile(PathOf("p.ini"), "Name=\xe9\n");
    Form->FileName = PathOf("p.ini");
    ASSERT_TRUE(Form->LoadFile());
    Form->Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    Type(QString::fromUtf8("\xc5\x91")); // ő, which Windows-1252 lacks

    QString question;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Cancel, &question));
    // Going back counts as a failed save: the file, the modified state and the encoding all stay
    // as they were.
    EXPECT_FALSE(Form->SaveFile());
    EXPECT_TRUE(question.contains(QString::fromUtf8("\xc5\x91")) && question.contains("line 2") &&
                question.contains("UTF-8"))
        << question.toStdString();
    EXPECT_EQ(ReadFile(PathOf("p.ini")), "Name=\xe9\n");
    EXPECT_EQ(StateText(), "Modified...");
    EXPECT_EQ(StatusPanelText(*Form, "EncodingPanel"), "Windows-1252");

    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Yes));
    EXPECT_TRUE(Form->SaveFile());
    // The whole text changes its encoding, not just the new character: the é that was the byte
    // \xe9 is now \xc3\xa9.
    EXPECT_EQ(ReadFile(PathOf("p.ini")), "Name=\xc3\xa9\n\xc5\x91");
    EXPECT_EQ(StatusPanelText(*Form, "EncodingPanel"), "UTF-8");
    EXPECT_EQ(StateText(), "Ready...");
}

TEST_F(IniPadTest, AFileInAFolderThatTakesNoNewFilesIsWrittenInPlace)
{
    QDir().mkpath(PathOf("locked"));
    WriteFile(PathOf("locked/a.ini"), "old\n");
    Form->FileName = PathOf("locked/a.ini");
    ASSERT_TRUE(Form->LoadFile());
    Type("new ");
    // Declared outside the block so that the results are checked after the capabilities and the
    // folder's permissions are back.
    bool saved = false;
    QStringList left;
    {
        // The folder can still be listed and entered, and the file in it written, but no name can
        // be added or removed. That rules out saving to a new file and renaming it.
        QFile::setPermissions(PathOf("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const TNoPermissionOverride asAUser;
        // Make sure the folder really refuses new files before relying on it.
        if (QFile probe(PathOf("locked/probe")); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            // Skipping leaves the test at once, so the write permission is given back first;
            // without it the folder could not be cleared away.
            QFile::setPermissions(PathOf("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            GTEST_SKIP() << "this process may create files in a folder without write permission";
        }
        saved = Form->SaveFile();
        left = QDir(PathOf("locked")).entryList(QDir::Files);
    }
    // Must come before the checks and on every way out, for the same reason as before the skip.
    QFile::setPermissions(PathOf("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(PathOf("locked/a.ini")), "new old\n");
    EXPECT_EQ(left, QStringList{"a.ini"});
}

// A save through one name of a hard-linked file reaches every name; a symbolic link stays a link.
TEST_F(IniPadTest, SavingKeepsHardLinksAndSymbolicLinks)
{
    WriteFile(PathOf("a.ini"), "Rows=4\r\n");
    std::filesystem::create_hard_link(Dir / "a.ini", Dir / "b.ini");
    std::filesystem::create_symlink(Dir / "a.ini", Dir / "c.ini");
    // The first round saves through a hard-linked name and the second through the symbolic link.
    // Each puts one "x" in front, which gives "xxRows=4" at the end.
    for (const char* name : {"a.ini", "c.ini"}) {
        SCOPED_TRACE(name);
        Form->FileName = PathOf(name);
        ASSERT_TRUE(Form->LoadFile());
        Type("x");
        ASSERT_TRUE(Form->SaveFile());
        const QByteArray expected = ReadFile(PathOf(name));
        EXPECT_TRUE(expected.startsWith("x")) << expected.toStdString();
        EXPECT_EQ(ReadFile(PathOf("a.ini")), expected);
        EXPECT_EQ(ReadFile(PathOf("b.ini")), expected);
        // A save that replaced a.ini by a new file would leave its link count at 1 and b.ini with
        // the old text.
        EXPECT_EQ(std::filesystem::hard_link_count(Dir / "a.ini"), 2u);
        EXPECT_TRUE(std::filesystem::is_symlink(Dir / "c.ini"));
    }
    EXPECT_EQ(ReadFile(PathOf("b.ini")), "xxRows=4\r\n");
    EXPECT_EQ(QDir(DirPath()).entryList(QDir::Files | QDir::System), (QStringList{"a.ini", "b.ini", "c.ini"}));
}

TEST_F(IniPadTest, FirstOpensAtItsDesignedPlace)
{
    // A stored placement would take the place of the designed one.
    TRegistryIniFile(ProgramRegistryKey()).EraseSection("IniPadForm");
    EXPECT_EQ(MakeForm()->pos(), QPoint(294, 205));
}

// A save that fails midway names the recovery copy; opening the file offers that copy, whose text
// stays in the window as an edit until a save succeeds, which removes the copy.
TEST_F(IniPadTest, AnInterruptedSavesCopyIsNamedThenOfferedAndTakingItLoadsItsText)
{
    WriteFile(PathOf("a.ini"), "Rows=4\r\nCols=8\r\n");
    // Two hard links: the file is rewritten in place, after its recovery copy.
    std::filesystem::create_hard_link(Dir / "a.ini", Dir / "b.ini");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    // With everything selected, typing replaces the whole text. The new one is shorter than the
    // file, so rewriting in place has to cut the file, which is the step made to fail below.
    Form->Editor()->selectAll();
    Type("R=1");

    QString error;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
    {
        // Ends before the second form saves, which has to succeed with the normal file operations.
        const TFailingTruncate failing;
        EXPECT_FALSE(Form->SaveFile());
    }
    const QString copy = InterruptedSaveOf(PathOf("a.ini"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(error.startsWith("Cannot save file \"" + PathOf("a.ini") + "\".")) << error.toStdString();
    EXPECT_TRUE(error.contains("\"" + copy + "\"")) << error.toStdString();
    // Written over but not cut: the file holds neither text, the copy the new one.
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "R=1s=4\r\nCols=8\r\n");
    EXPECT_EQ(ReadFile(copy), "R=1");

    // A second window stands for a new start of the program after the interruption.
    auto form = MakeForm();
    QString offer;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Yes, &offer));
    form->FileName = PathOf("a.ini");
    ASSERT_TRUE(form->LoadFile());
    EXPECT_TRUE(offer.contains("A save of \"" + PathOf("a.ini") + "\" was interrupted")) << offer.toStdString();
    EXPECT_TRUE(offer.contains(copy)) << offer.toStdString();
    EXPECT_EQ(form->Editor()->text(), "R=1");
    // The copy's text is not in the file yet, so closing now must ask about saving.
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->windowTitle(), PathOf("a.ini"));
    // Taking the text does not use up the copy: until a save succeeds it is the one place on disk
    // that holds the new text.
    EXPECT_TRUE(QFileInfo::exists(copy));

    ASSERT_TRUE(form->SaveFile());
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "R=1");
    EXPECT_EQ(ReadFile(PathOf("b.ini")), "R=1");
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(InterruptedSaveOf(PathOf("a.ini")).isEmpty());
}

// What each answer leaves of the copy; a copy that holds what the file holds is not worth a word.
TEST_F(IniPadTest, TheRecoveryCopyGoesOnlyWhenLetGoOrWhenItIsWhatTheFileHolds)
{
    // Answer is ignored where Asked is false. Text is what the window shows after loading, and
    // CopyKept whether the copy is still on disk then.
    const struct {
        const char* Name;
        QByteArray Copy;
        bool Asked;
        QMessageBox::StandardButton Answer;
        QString Text;
        bool CopyKept;
    } cases[] = {
        {"as it is", "new\n", true, QMessageBox::No, "old\n", true},
        {"escape", "new\n", true, QMessageBox::Escape, "old\n", true},
        {"discarded", "new\n", true, QMessageBox::Discard, "old\n", false},
        {"an empty copy taken", "", true, QMessageBox::Yes, "", true},
        {"the same bytes", "old\n", false, QMessageBox::NoButton, "old\n", false},
    };
    WriteFile(PathOf("a.ini"), "old\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew in each round, because the round before may have removed its copy.
        LeaveRecoveryCopy(PathOf("a.ini"), c.Copy);
        const QString copy = InterruptedSaveOf(PathOf("a.ini"));
        ASSERT_FALSE(copy.isEmpty());
        // Escape must come out like "as it is", keeping the copy: a key pressed in haste must not
        // discard the text.
        if (c.Answer == QMessageBox::Escape)
            Dialogs.Expect(TDialogScript::PressKey(Qt::Key_Escape));
        else if (c.Asked)
            Dialogs.Expect(TDialogScript::Answer(c.Answer));
        auto form = MakeForm({PathOf("a.ini")});
        ASSERT_TRUE(form->LoadCommandLineFile());
        EXPECT_TRUE(Dialogs.AllAnswered());
        EXPECT_EQ(form->Editor()->text(), c.Text);
        // Taking the copy is the one answer that makes the text an edit. This holds for the empty
        // copy too, where the window is empty but the file is not.
        EXPECT_EQ(form->Modified(), c.Answer == QMessageBox::Yes);
        EXPECT_EQ(QFileInfo::exists(copy), c.CopyKept);
        // Loading leaves the file alone whatever the answer was; just a save may write the copy's
        // text into it.
        EXPECT_EQ(ReadFile(PathOf("a.ini")), "old\n");
        // Removes a copy that the answer kept, so that the next round finds its own. Where the
        // copy has already gone, this does nothing.
        QFile::remove(copy);
    }
}
