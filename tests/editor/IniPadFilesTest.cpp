#include "IniPadFixture.h"

#include "support/FormPlacement.h"
#include "support/MakerInfo.h"
#include "support/RegistryIni.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lets the process write at most limit bytes to any one file: a full disk that root cannot
// bypass, unlike file permissions.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = FOld;
        low.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

void DropFiles(QWidget* target, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    // A drop goes to the widget that accepted the drag when it entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

} // namespace

TEST_F(IniPadTest, StartsEmptyWithTheVersionCaptionAndTheDesignText)
{
    EXPECT_TRUE(Form->FileName.isEmpty());
    EXPECT_TRUE(Form->windowTitle().startsWith("KoruControl ")) << Form->windowTitle().toStdString();
    EXPECT_EQ(StateText(), "Ready..");
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Dialogs.Shown(), 0);
}

TEST(IniPadCommandLine, JoinsParametersWithBlanksAndMakesThemAbsolute)
{
    const QString cwd = QDir::currentPath();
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
    auto form = MakeForm({PathOf("My"), "Data/a.ini"});
    EXPECT_EQ(form->FileName, PathOf("My Data/a.ini"));
    EXPECT_EQ(form->Editor()->text(), "[Coil]\r\nRows=4\r\n");
    EXPECT_EQ(form->windowTitle(), PathOf("My Data/a.ini"));
    EXPECT_FALSE(form->Modified());
}

TEST_F(IniPadTest, LoadFileWithAMissingOrEmptyNameChangesNothing)
{
    Type("kept");
    const QString caption = Form->windowTitle();
    for (const QString& name : {QString(), PathOf("missing.ini"), PathOf("")}) {
        Form->FileName = name;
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
    Form->SetModified(false);
    Type("z");
    EXPECT_TRUE(Form->Modified());
}

TEST_F(IniPadTest, EditActionsFollowWhatTheEditorCanDo)
{
    QApplication::clipboard()->clear();
    ShowAndFocus();
    EXPECT_FALSE(Action("EditCut1")->isEnabled());
    EXPECT_FALSE(Action("EditCopy1")->isEnabled());
    EXPECT_FALSE(Action("EditPaste1")->isEnabled());
    EXPECT_FALSE(Action("EditUndo1")->isEnabled());
    EXPECT_TRUE(Action("EditSelectAll1")->isEnabled());

    Type("Rows=4");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Action("EditUndo1")->isEnabled(); }));
    Action("EditSelectAll1")->trigger();
    EXPECT_TRUE(Action("EditCut1")->isEnabled());
    Action("EditCopy1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Rows=4");
    EXPECT_TRUE(Action("EditPaste1")->isEnabled());
    Action("EditCut1")->trigger();
    EXPECT_EQ(Form->Editor()->length(), 0);
    Action("EditPaste1")->trigger();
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
    QTest::keyClick(Form->Editor(), Qt::Key_Return);
    ASSERT_TRUE(Form->SaveFile());
    EXPECT_EQ(ReadFile(PathOf("c.txt")), QByteArray("Z\r\n") + original);
}

struct TCloseCase {
    const char* name;
    bool edited;
    bool named;
    QMessageBox::StandardButton answer;
    bool saveAsAccepted;
    bool closes;
    QByteArray fileAfter;
};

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

    QString question;
    if (c.edited && c.answer == QMessageBox::Escape)
        Dialogs.Expect(TDialogScript::PressKey(Qt::Key_Escape, &question));
    else if (c.edited)
        Dialogs.Expect(TDialogScript::Answer(c.answer, &question));
    if (c.edited && !c.named && c.answer == QMessageBox::Yes)
        Dialogs.Expect(c.saveAsAccepted ? TDialogScript::ChooseFile(PathOf("a.ini"))
                                        : TDialogScript::Cancel());

    Action("Exit1")->trigger();

    EXPECT_EQ(Form->isVisible(), !c.closes);
    EXPECT_EQ(Form->ModalResult(), c.closes ? int(QDialog::Accepted) : 0);
    if (c.edited) {
        EXPECT_EQ(question, QString(c.named ? "a.ini" : "File") + " not saved.\nSave now?");
    }
    EXPECT_EQ(ReadFile(PathOf("a.ini")), c.fileAfter);
    // Whatever happened, the text is still in the window for the next showing.
    EXPECT_EQ(Form->Editor()->text(), QString(c.edited ? "new " : "") + (c.named ? "old\n" : ""));
}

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
    Form->Editor()->append(QString(8192, 'x'));

    QString error;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Yes));
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
    {
        TFileSizeLimit diskFull(4096);
        Form->close();
    }
    EXPECT_TRUE(error.startsWith("Cannot save file \"" + PathOf("a.ini") + "\".")) << error.toStdString();
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "old\n");
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(StateText(), "Modified...");
    EXPECT_EQ(Form->Editor()->text().size(), 8192 + 4);
    EXPECT_EQ(QDir(DirPath()).entryList(QDir::Files),
              QStringList{"a.ini"});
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
        Form->FileName = target;
        EXPECT_FALSE(Form->SaveFile());
        EXPECT_TRUE(error.startsWith("Cannot save file \"" + target + "\".")) << error.toStdString();
        EXPECT_EQ(StateText(), "Modified...");
    }
    EXPECT_TRUE(QFileInfo(PathOf("folder.ini")).isDir());
    EXPECT_EQ(ReadFile(PathOf("locked.ini")), "locked\n");
}

TEST_F(IniPadTest, OpenStartsAtTheCurrentFileAndLoadsTheChosenOne)
{
    WriteFile(PathOf("a.ini"), "A=1\n");
    WriteFile(PathOf("b.txt"), "B=2\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());

    Dialogs.Expect(TDialogScript::ChooseFile(PathOf("b.txt"), [this](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Text Files (*.ini *.txt)"});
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
    EXPECT_EQ(Form->FileName, PathOf("new.ini"));
    EXPECT_EQ(Form->Editor()->text(), "A=1\n");
    EXPECT_EQ(Form->windowTitle(), PathOf("a.ini"));

    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("new.ini")), "A=1\n");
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
    for (const auto& c : commands) {
        QString question;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Cancel, &question));
        c.command();
        EXPECT_EQ(question, "File not saved.\nSave now?") << c.name;
        EXPECT_EQ(Form->Editor()->text(), "unsaved") << c.name;
    }
    // No throws the edits away and goes on.
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    DropFiles(Form->Editor()->viewport(), {PathOf("b.txt")});
    EXPECT_EQ(Form->Editor()->text(), "B=2\n");
}

TEST_F(IniPadTest, DroppingSeveralFilesLoadsOnlyTheFirst)
{
    WriteFile(PathOf("1.ini"), "one\n");
    WriteFile(PathOf("2.ini"), "two\n");
    WriteFile(PathOf("3.ini"), "three\n");
    DropFiles(Form->Editor()->viewport(), {PathOf("1.ini"), PathOf("2.ini"), PathOf("3.ini")});
    EXPECT_EQ(Form->FileName, PathOf("1.ini"));
    EXPECT_EQ(Form->Editor()->text(), "one\n");
    EXPECT_EQ(StateText(), "Ready...");
}

TEST_F(IniPadTest, NewClearsTextMarksAndUndoButKeepsTheFileForTheNextSave)
{
    WriteFile(PathOf("a.ini"), "A=1\nB=2\n");
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());
    Form->Editor()->markerAdd(1, TIniEditor::mkBookmark0 + 3);
    Form->Editor()->markerAdd(0, TIniEditor::mkMark);

    Action("FileNew1")->trigger();
    EXPECT_EQ(Form->Editor()->length(), 0);
    EXPECT_FALSE(Form->Editor()->isUndoAvailable());
    EXPECT_EQ(Form->Editor()->markersAtLine(0), 0u);
    EXPECT_EQ(Form->Editor()->BookmarkLine(3), -1);
    EXPECT_EQ(Form->FileName, PathOf("a.ini"));
    EXPECT_EQ(Form->windowTitle(), PathOf("a.ini"));
    EXPECT_EQ(StateText(), "Ready...");

    Action("FileSave1")->trigger();
    EXPECT_EQ(ReadFile(PathOf("a.ini")), "");
}

TEST_F(IniPadTest, AFileThatCannotBeReadIsReportedAndTheOldNameKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteFile(PathOf("a.ini"), "A=1\n");
    WriteFile(PathOf("secret.ini"), "S=1\n");
    QFile::setPermissions(PathOf("secret.ini"), QFileDevice::Permissions());
    Form->FileName = PathOf("a.ini");
    ASSERT_TRUE(Form->LoadFile());

    QString error;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
    DropFiles(Form->Editor()->viewport(), {PathOf("secret.ini")});
    EXPECT_TRUE(error.startsWith("Cannot open file \"" + PathOf("secret.ini") + "\".")) << error.toStdString();
    EXPECT_EQ(Form->FileName, PathOf("a.ini"));
    EXPECT_EQ(Form->Editor()->text(), "A=1\n");
}

TEST_F(IniPadTest, ShowModalReturnsOkWhenTheWindowCloses)
{
    QTimer::singleShot(0, Form.get(), [this] { Action("Exit1")->trigger(); });
    EXPECT_EQ(Form->ShowModal(), int(QDialog::Accepted));
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(IniPadTest, ClosingStoresThePlacementThatTheNextWindowRestores)
{
    const QString section = "IniPadForm";
    TRegistryIniFile(ProgramRegistryKey()).EraseSection(section);
    Form->show();
    Form->resize(640, 480);
    Type("x");

    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Cancel));
    Form->close();
    EXPECT_FALSE(TRegistryIniFile(ProgramRegistryKey()).SectionExists(section));

    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    Form->close();
    const TRegistryIniFile store(ProgramRegistryKey());
    const QSize stored(store.ReadInteger(section, "Width", 0), store.ReadInteger(section, "Height", 0));
    EXPECT_EQ(stored, Form->frameGeometry().size());
    EXPECT_EQ(MakeForm()->frameGeometry().size(), stored);
}

TEST_F(IniPadTest, TheWebAddressIsTheMakersOne)
{
    InitMakerInfo();
    auto form = MakeForm();
    EXPECT_FALSE(form->BrowseAddress().isEmpty());
    EXPECT_EQ(form->BrowseAddress(), MakerInfo().web);
    DoneMakerInfo();
}
