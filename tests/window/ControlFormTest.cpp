// The main window driven as a user drives it: clicks, keys and focus changes, offscreen.
#include "window/CtrlMain.h"

#include "editor/IniEditor.h"
#include "engine/SimEngine.h"
#include "editor/TxIniPad.h"
#include "numedit/TxFmtEdit.h"
#include "plot/PlotForm.h"
#include "engine/ComCreate.h"
#include "support/EngineRegistry.h"
#include "support/FormPlacement.h"
#include "support/RegistryIni.h"
#include "window/CurrentPanel.h"
#include "window/StudyBox.h"

#include "FakeCoil.h"
#include "FileBytes.h"
#include "ModalAnswer.h"
#include "WindowDriver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QKeySequence>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

std::vector<std::string> ReadLines(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// How the window looks in the states that matter here.
struct TWindowState {
    QString Loop;
    bool Connect, Disc, View, Plot, BarText;
    bool operator==(const TWindowState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TWindowState& s)
{
    return out << "Loop button \"" << s.Loop.toStdString() << "\", Connect " << s.Connect << ", Disconnect " << s.Disc
               << ", View " << s.View << ", Plot " << s.Plot << ", bar text " << s.BarText;
}

const TWindowState Idle{"&Loop", true, true, true, true, false};
const TWindowState Running{"S&top", false, false, false, false, true};

// Answers every message box with its first button, recording its texts and how the window looked
// behind it while it was up.
class TBoxWatch {
public:
    struct TBox {
        QString Text, Informative;
        TWindowState Behind;
    };
    explicit TBoxWatch(std::function<TWindowState()> look) : FLook(std::move(look))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            Boxes.push_back({box->text(), box->informativeText(), FLook()});
            box->buttons().value(0)->click();
        });
        FTimer.start();
    }
    std::vector<TBox> Boxes;

private:
    std::function<TWindowState()> FLook;
    QTimer FTimer;
};

// Whether a label shows all of its text, on as many lines as it takes, inside its window.
::testing::AssertionResult ShowsWholeText(const QLabel* label)
{
    QCoreApplication::processEvents(); // the layouts follow a new size once asked to
    const QRect inside = label->contentsRect();
    const QFontMetrics metrics = label->fontMetrics();
    const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect needed = metrics.boundingRect(QRect(0, 0, inside.width(), 100000), flags, label->text());
    const QRect shown(label->mapTo(label->window(), inside.topLeft()), inside.size());
    if (needed.width() <= inside.width() && needed.height() <= inside.height() && label->window()->rect().contains(shown))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" needs " << needed.width() << " x "
                                         << needed.height() << " px, has " << inside.width() << " x " << inside.height();
}

struct ControlFormTest : TWindowTest {
    TCurrentPanel& Panel() { return *Form->CurrentPanel; }
    TWindowState Look() const
    {
        return {Form->LoopBtn->text(),       Form->ConnectBtn->isEnabled(), Form->DiscBtn->isEnabled(),
                Form->ViewBtn->isEnabled(), Form->PlotBtn->isEnabled(),    Form->ProgressBar->isTextVisible()};
    }
    QWidget* Focused() { return QApplication::focusWidget(); }
};

TEST_F(ControlFormTest, StartUpState)
{
    EXPECT_EQ(Form->windowTitle(), "KoruControl 1.2.2.0");
    EXPECT_EQ(Form->LoopList->count(), 4);
    EXPECT_EQ(Form->CurrentIndex(), 0);
    EXPECT_EQ(Form->LoopList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Form->GroupBox1->title(), "Air Velocity");
    EXPECT_EQ(Panel().StartEd->text(), "2.0");
    EXPECT_EQ(Panel().EndEd->text(), "5.0");
    // Whole numbers, as koru-sweep takes them.
    EXPECT_EQ(Panel().CountEd->text(), "4");
    EXPECT_EQ(Panel().OrderEd->text(), "1");
    EXPECT_EQ(Form->StatusText(), "Ready...");
    EXPECT_EQ(Form->CoilModelEd->text(), "");
    EXPECT_EQ(Form->DataFileNameEd->text(), "Results");
    EXPECT_TRUE(Form->CoilModelEd->isReadOnly());
    for (const char* name : {"ConnectBtn", "DiscBtn", "ViewBtn", "CoilModelEd", "LoopBtn", "DataFileNameEd",
                             "ProgressBar", "StatusBar", "LoopList", "GroupBox1", "StartEd", "EndEd", "CountEd",
                             "OrderEd"})
        EXPECT_NE(Form->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(ControlFormTest, CheckingRenumbersAndShowsTheOrder)
{
    ToggleCheck(3); // Suction
    EXPECT_EQ(Form->GroupBox1->title(), "Suction");
    EXPECT_EQ(Panel().OrderEd->text(), "2");
    EXPECT_EQ(Form->StatusText(), "Modified...");
    ToggleCheck(2);
    ToggleCheck(1);
    EXPECT_EQ(Panel().OrderEd->text(), "4");
    ToggleCheck(0); // unchecking the outermost moves the others out
    EXPECT_EQ(Panel().OrderEd->text(), "0");
    const int expected[] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LoopVariables[i].Order, expected[i]) << i;
    Form->LoopList->setCurrentRow(1);
    EXPECT_EQ(Panel().OrderEd->text(), "3");
}

TEST_F(ControlFormTest, TypedValuesAreClampedAndStored)
{
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
        double stored;
    } cases[] = {
        {"StartEd", "150", "100.0", 100}, {"StartEd", "-100.4", "-100.4", -100.4}, {"EndEd", "7.26", "7.3", 7.3},
        {"CountEd", "2", "2", 2},         {"CountEd", "50", "50", 50},             {"CountEd", "7.0", "7", 7},
    };
    for (const auto& c : cases) {
        auto* edit = Form->findChild<TFmtEdit*>(c.edit);
        Form->SetStatusText("Ready...");
        TypeInto(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.edit << " " << c.typed;
        const TLoopVariable& v = LoopVariables[0];
        const double stored = std::string(c.edit) == "StartEd" ? v.Start : std::string(c.edit) == "EndEd" ? v.End : v.Count;
        EXPECT_DOUBLE_EQ(stored, c.stored) << c.edit << " " << c.typed;
        EXPECT_EQ(Form->StatusText(), "Modified...") << c.edit;
    }
    // The value goes to the variable that was selected while it was typed.
    Panel().EndEd->setFocus();
    Panel().EndEd->selectAll();
    QTest::keyClicks(Panel().EndEd, "9");
    QTest::mouseClick(Form->LoopList->viewport(), Qt::LeftButton, {},
                      Form->LoopList->visualItemRect(Form->LoopList->item(2)).center());
    EXPECT_EQ(Form->CurrentIndex(), 2);
    EXPECT_DOUBLE_EQ(LoopVariables[0].End, 9);
    EXPECT_DOUBLE_EQ(LoopVariables[2].End, 20);
    EXPECT_EQ(Panel().EndEd->text(), "20.0");
}

// A count is a whole number from 2 to 50, as koru-sweep's is a whole number: anything else is
// refused in its words, stays as typed for the user to mend, and stores nothing.
TEST_F(ControlFormTest, CountsThatAreNotWholeOrOutOfRangeAreRefusedWithTheReason)
{
    const struct {
        const char* Typed;
        const char* Said;
    } cases[] = {
        {"4.5", "Count \"4.5\" is not a whole number; a count is a whole number from 2 to 50"},
        {"50.2", "Count \"50.2\" is not a whole number; a count is a whole number from 2 to 50"},
        {"1000", "Count \"1000\" is out of range; a count is a whole number from 2 to 50"},
        {"1", "Count \"1\" is out of range; a count is a whole number from 2 to 50"},
        {"51", "Count \"51\" is out of range; a count is a whole number from 2 to 50"},
        {"-3", "Count \"-3\" is out of range; a count is a whole number from 2 to 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TModalAnswer answer;
        Form->SetStatusText("Ready...");
        TypeInto(Panel().CountEd, c.Typed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.Texts.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        EXPECT_EQ(answer.Texts, QStringList{c.Said});
        EXPECT_EQ(Panel().CountEd->text(), c.Typed);
        Form->activateWindow(); // back from the box, as a window manager gives it back
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        EXPECT_EQ(Focused(), Panel().CountEd) << "the focus is back to mend it";
        EXPECT_EQ(LoopVariables[0].Count, 4);
        EXPECT_EQ(Form->StatusText(), "Ready...");
        QTest::keyClick(Panel().CountEd, Qt::Key_Escape); // back to what it held
        EXPECT_EQ(Panel().CountEd->text(), "4");
    }
    // Enter says so too, without leaving the edit.
    TModalAnswer answer;
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Panel().CountEd->setFocus(Qt::TabFocusReason);
    Panel().CountEd->selectAll();
    QTest::keyClicks(Panel().CountEd, "2.5");
    QTest::keyClick(Panel().CountEd, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.Texts.isEmpty(); }, 5000));
    EXPECT_EQ(answer.Texts, QStringList{"Count \"2.5\" is not a whole number; a count is a whole number from 2 to 50"});
    EXPECT_EQ(LoopVariables[0].Count, 4);
}

TEST_F(ControlFormTest, TextThatIsNoNumberIsReportedAndNothingStored)
{
    // Typing filters what the format refuses; pasting does not.
    TModalAnswer answer;
    Form->SetStatusText("Ready...");
    QApplication::clipboard()->setText("12abc");
    Panel().StartEd->setFocus(Qt::TabFocusReason);
    Panel().StartEd->selectAll();
    QTest::keyClick(Panel().StartEd, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Panel().StartEd, Qt::Key_Tab);
    // The report opens once the focus change is complete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.Texts.isEmpty(); }, 5000));
    ASSERT_EQ(answer.Texts.size(), 1) << Panel().StartEd->text().toStdString();
    EXPECT_TRUE(answer.Texts[0].contains("12abc")) << answer.Texts[0].toStdString();
    EXPECT_DOUBLE_EQ(LoopVariables[0].Start, 2.0);
    EXPECT_EQ(Form->StatusText(), "Ready...");
}

TEST_F(ControlFormTest, EnterDownAndUpMoveTheFocus)
{
    struct Case {
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    } cases[] = {
        {Form->DataFileNameEd, Qt::Key_Return, Form->LoopList},
        {Form->DataFileNameEd, Qt::Key_Down, Form->LoopList},
        {Form->CoilModelEd, Qt::Key_Up, Form->ViewBtn},
        {Form->CoilModelEd, Qt::Key_Down, Form->ChooseCoilBtn},
        {Panel().OrderEd, Qt::Key_Return, Panel().UnitsBox},
        {Panel().StartEd, Qt::Key_Up, Form->LoopList},
        {Panel().StartEd, Qt::Key_Enter, Panel().EndEd},
    };
    for (const auto& c : cases) {
        c.from->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(Focused(), c.from) << c.from->objectName().toStdString();
        QTest::keyClick(c.from, c.key);
        EXPECT_EQ(Focused(), c.to) << c.from->objectName().toStdString() << " key " << c.key << " went to "
                                   << (Focused() ? Focused()->objectName().toStdString() : "nothing");
    }
    // Down in the list keeps its usual meaning: the next item.
    Form->LoopList->setFocus();
    Form->LoopList->setCurrentRow(0);
    QTest::keyClick(Form->LoopList, Qt::Key_Down);
    EXPECT_EQ(Focused(), Form->LoopList);
    EXPECT_EQ(Form->CurrentIndex(), 1);
}

// Tab walks every control in reading order, round to the first; each has a key of its own.
TEST_F(ControlFormTest, EveryControlIsReachedFromTheKeyboard)
{
    Form->ConnectBtn->setFocus(Qt::TabFocusReason);
    const char* order[] = {"ConnectBtn", "DiscBtn",  "PlotBtn", "ViewBtn", "CoilModelEd", "ChooseCoilBtn",
                           "LoopBtn",    "DataFileNameEd", "LoopList", "StartEd", "EndEd", "CountEd",
                           "OrderEd",    "UnitsBox", "StudyKindCombo", "ConnectBtn"};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        ASSERT_TRUE(Focused());
        EXPECT_EQ(Focused()->objectName().toStdString(), order[i]) << "after " << order[i - 1];
    }
    QTest::keyClick(Focused(), Qt::Key_Backtab);
    EXPECT_EQ(Focused()->objectName(), "StudyKindCombo");

    // Each button's key clicks it; each field's key focuses it.
    TModalAnswer answer; // "File not found...", "Not Connected...", the coil dialog
    answer.OnOtherModal = [](QWidget* modal) { modal->close(); };
    const struct {
        Qt::Key Key;
        QAbstractButton* Button;
        QWidget* Field;
    } keys[] = {
        {Qt::Key_C, Form->ConnectBtn, nullptr},  {Qt::Key_D, Form->DiscBtn, nullptr},
        {Qt::Key_P, Form->PlotBtn, nullptr},     {Qt::Key_V, Form->ViewBtn, nullptr},
        {Qt::Key_H, Form->ChooseCoilBtn, nullptr}, {Qt::Key_L, Form->LoopBtn, nullptr},
        {Qt::Key_M, nullptr, Form->CoilModelEd}, {Qt::Key_F, nullptr, Form->DataFileNameEd},
        {Qt::Key_S, nullptr, Panel().StartEd},   {Qt::Key_E, nullptr, Panel().EndEd},
        {Qt::Key_N, nullptr, Panel().CountEd},   {Qt::Key_U, nullptr, Panel().UnitsBox},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(Qt::ALT | k.Key).toString().toStdString());
        Form->activateWindow(); // back from the last box, as a window manager gives it back
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->LoopList->setFocus();
        if (k.Button) {
            int clicks = 0;
            const auto counted = QObject::connect(k.Button, &QAbstractButton::clicked, [&] { ++clicks; });
            QTest::keyClick(Form.get(), k.Key, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1 && !QApplication::activeModalWidget(); }, 5000));
            QObject::disconnect(counted);
        } else {
            QTest::keyClick(Form.get(), k.Key, Qt::AltModifier);
            EXPECT_EQ(Focused(), k.Field);
        }
    }
}

TEST_F(ControlFormTest, LoopWhenNotConnectedChangesNothing)
{
    TBoxWatch boxes([this] { return Look(); });
    Form->LoopBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Not Connected...");
    EXPECT_EQ(boxes.Boxes[0].Informative, "");
    EXPECT_EQ(boxes.Boxes[0].Behind, Idle); // nothing else changes, also while the box is up
    EXPECT_EQ(Look(), Idle);
    EXPECT_EQ(Form->StatusText(), "Ready...");
    EXPECT_EQ(Form->ProgressBar->value(), 0);
    EXPECT_FALSE(QFileInfo::exists(Form->DataFileName()));
}

TEST_F(ControlFormTest, ConnectTwiceReleasesTheFirstEngine)
{
    ASSERT_FALSE(SimEngineInUse());
    Form->ConnectBtn->click();
    Form->ConnectBtn->click();
    EXPECT_TRUE(SimEngineInUse());
    Form->DiscBtn->click();
    EXPECT_FALSE(SimEngineInUse()); // no engine object is left: the first went when the second came
}

TEST_F(ControlFormTest, ConnectSweepTwoVariablesAndView)
{
    Form->ConnectBtn->click();
    ASSERT_TRUE(Form->Coil());
    EXPECT_EQ(Form->CoilModelEd->text(), "KC-4R-1000");
    ToggleCheck(1);
    Form->LoopBtn->click();
    EXPECT_EQ(Form->StatusText(), "Ready... (20 Points)");
    EXPECT_EQ(Form->ProgressBar->value(), 0);
    const auto lines = ReadLines(ProgramFolder + "Results.csv");
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r");
    const char* shots = std::getenv("KORU_DOCS_SHOTS"); // the screenshots in the docs, when asked for
    if (shots) {
        Form->LoopList->setCurrentRow(1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form->grab().save(QString::fromLocal8Bit(shots) + "/main-window.png"));
    }

    TIniPadForm editor(QStringList{}, {});
    IniPadForm = &editor;
    TModalAnswer answer;
    QString shown;
    answer.OnOtherModal = [&](QWidget* modal) {
        if (modal == &editor) {
            shown = editor.FileName;
            EXPECT_EQ(editor.Editor()->LineCount(), 21);
            editor.close();
        }
    };
    Form->ViewBtn->click();
    IniPadForm = nullptr;
    EXPECT_EQ(shown, ProgramFolder + "Results.csv");
    EXPECT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();

    // View of a name with no file says so with the full name.
    Form->DataFileNameEd->setText("Other.txt");
    Form->ViewBtn->click();
    EXPECT_EQ(answer.Texts, QStringList{"File not found...\n\r" + ProgramFolder + "Other.csv"});

    // Plot of a missing file says the same; of the sweep, a curve of Qt against the dry bulb
    // for each air velocity.
    Form->PlotBtn->click();
    EXPECT_EQ(answer.Texts.size(), 2);
    EXPECT_EQ(answer.Texts.value(1), "File not found...\n\r" + ProgramFolder + "Other.csv");
    Form->DataFileNameEd->setText("Results");
    Form->PlotBtn->click();
    ASSERT_NE(ResultsPlotForm(), nullptr);
    EXPECT_TRUE(ResultsPlotForm()->isVisible());
    EXPECT_EQ(ResultsPlotForm()->Choice().X, rcDBi);
    EXPECT_EQ(ResultsPlotForm()->Choice().Series, rcVfi);
    ASSERT_EQ(ResultsPlotForm()->Data().Curves.size(), 4u);
    EXPECT_EQ(ResultsPlotForm()->Data().Curves[0].Points, 5u);
    if (shots) {
        // At its first size on a screen larger than the offscreen one.
        ResultsPlotForm()->resize(1100, 720);
        ASSERT_TRUE(ResultsPlotForm()->grab().save(QString::fromLocal8Bit(shots) + "/plot.png"));
    }
    ResultsPlotForm()->close();

    Form->DiscBtn->click();
    EXPECT_FALSE(Form->Coil());
    EXPECT_EQ(Form->CoilModelEd->text(), "Not connected...");
}

TEST_F(ControlFormTest, StopEndsALongRunAndKeepsItsLines)
{
    Form->ConnectBtn->click();
    ToggleCheck(1);
    ToggleCheck(2);
    ToggleCheck(3);
    for (auto& v : LoopVariables)
        v.Count = 50; // 6.25 million points: far more than are written before Stop
    std::optional<TWindowState> during;
    QString statusDuring;
    OnceRunning([&] {
        during = Look();
        statusDuring = Form->StatusText();
        Form->LoopBtn->click();
    });
    Form->LoopBtn->click();
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(*during, Running);
    EXPECT_EQ(statusDuring, "Busy...");
    const auto lines = ReadLines(ProgramFolder + "Results.csv");
    EXPECT_GT(lines.size(), 1u);
    EXPECT_LT(lines.size(), 6250001u);
    EXPECT_EQ(Form->StatusText(), QString("Stopped... (%1 of 6250000 Points written)").arg(lines.size() - 1));
    EXPECT_EQ(Look(), Idle);
}

TEST_F(ControlFormTest, ClosingDuringARunAsksFirst)
{
    Form->ConnectBtn->click();
    ToggleCheck(1);
    ToggleCheck(2);
    ToggleCheck(3);
    for (auto& v : LoopVariables)
        v.Count = 50;
    TModalAnswer answer(QMessageBox::No);
    OnceRunning([&] {
        Form->close(); // refused: the run goes on
        EXPECT_TRUE(Form->isVisible());
        EXPECT_TRUE(Form->Running());
        answer.SetButton(QMessageBox::Yes);
        Form->close(); // stops, then closes
    });
    Form->LoopBtn->click();
    EXPECT_EQ(answer.Texts.size(), 2);
    EXPECT_TRUE(Form->StatusText().startsWith("Stopped..."));
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(ControlFormTest, FailuresSayWhyBehindAnIdleWindow)
{
    // An engine that fails in the middle of the run.
    TFakeCoil fake;
    fake.Record = false;
    fake.FailCall = "Get_Qt";
    fake.FailAfter = 2;
    Form->AttachCoil(TFakeCoil::Wrap(&fake));
    TBoxWatch boxes([this] { return Look(); });
    Form->LoopBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, "Data file or connection error...");
    EXPECT_EQ(boxes.Boxes[0].Informative, "engine exploded");
    EXPECT_EQ(boxes.Boxes[0].Behind, Idle);
    EXPECT_EQ(Look(), Idle);
    EXPECT_EQ(Form->StatusText(), "Error...");
    EXPECT_EQ(ReadLines(ProgramFolder + "Results.csv").size(), 3u);

    // A results file that cannot be created: the box names it and the system's reason.
    Form->DataFileNameEd->setText("no such folder/Results");
    Form->LoopBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[1].Text, "Data file or connection error...");
    EXPECT_TRUE(boxes.Boxes[1].Informative.contains(ProgramFolder + "no such folder/Results.csv"))
        << boxes.Boxes[1].Informative.toStdString();
    EXPECT_TRUE(boxes.Boxes[1].Informative.contains("The folder does not exist."))
        << boxes.Boxes[1].Informative.toStdString();
    EXPECT_EQ(boxes.Boxes[1].Behind, Idle);
    EXPECT_EQ(Form->StatusText(), "Error...");
    Form->AttachCoil(TKoruCoil());
}

TEST_F(ControlFormTest, ResultsGoToTheUsersDataFolderWhenTheProgramsCannotBeWritten)
{
    TTempDir data;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.Path().string()));
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(dataFolder.startsWith(QString::fromStdString(data.Path().string())));

    // A folder that does not exist; and one that its mode protects, unless root, who writes anyway.
    const QString readOnly = QString::fromStdString(Folder / "read-only");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    QStringList programFolders{QString::fromStdString(Folder / "missing") + "/"};
    if (geteuid() != 0)
        programFolders << readOnly + "/";

    Form->ConnectBtn->click();
    for (const QString& folder : programFolders) {
        SCOPED_TRACE(folder.toStdString());
        QDir(dataFolder).removeRecursively();
        ProgramFolder = folder;
        Form->LoopBtn->click();
        EXPECT_EQ(Form->StatusText(), "Ready... (4 Points)");
        EXPECT_EQ(Form->DataFileName(), dataFolder + "/Results.csv");
        EXPECT_EQ(ReadLines(dataFolder + "/Results.csv").size(), 5u);
        EXPECT_FALSE(QFileInfo::exists(folder + "Results.csv"));

        // View and Plot open the same file.
        TIniPadForm editor(QStringList{}, {});
        IniPadForm = &editor;
        TModalAnswer answer;
        QString shown;
        answer.OnOtherModal = [&](QWidget* modal) {
            if (modal == &editor) {
                shown = editor.FileName;
                editor.close();
            }
        };
        Form->ViewBtn->click();
        IniPadForm = nullptr;
        EXPECT_EQ(shown, dataFolder + "/Results.csv");
        Form->PlotBtn->click();
        EXPECT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
        ASSERT_NE(ResultsPlotForm(), nullptr);
        EXPECT_EQ(ResultsPlotForm()->FileName(), dataFolder + "/Results.csv");
        ResultsPlotForm()->close();
    }
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
}

TEST_F(ControlFormTest, ConnectFailureIsReportedAndTheProgramGoesOn)
{
    RegisterEngine(QString::fromStdString(KoruEngineClassId()), "/nonexistent/libengine.so");
    InstallEngineLookup();
    TModalAnswer answer;
    Form->ConnectBtn->click();
    UnregisterEngine(QString::fromStdString(KoruEngineClassId()));
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts[0].startsWith("/nonexistent/libengine.so")) << answer.Texts[0].toStdString();
    EXPECT_TRUE(answer.Texts[0].endsWith(", ClassID: " + QString::fromStdString(KoruEngineClassId())));
    EXPECT_FALSE(Form->Coil());
    Form->ConnectBtn->click();
    EXPECT_TRUE(Form->Coil());
}

TEST_F(ControlFormTest, PlacementSurvivesARestart)
{
    Form->move(140, 90);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->pos() == QPoint(140, 90); }, 2000));
    const QRect before = Form->frameGeometry();
    Form->close();
    Form = std::make_unique<TControlForm>();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->frameGeometry().topLeft(), before.topLeft());
    EXPECT_EQ(Form->size(), QSize(293, 472)); // the seed's 380, and the study choice below
}

// Lines of a file's text: the first `count`, and those from `first` on.
std::string HeadLines(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}
std::string TailLines(const std::string& text, std::size_t first)
{
    return text.substr(HeadLines(text, first).size());
}

// Acts on every message box as it comes up, recording its text.
class TBoxAction {
public:
    explicit TBoxAction(std::function<void(QMessageBox*)> act) : FAct(std::move(act))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                FAct(box);
            }
        });
        FTimer.start();
    }
    QStringList Texts;

private:
    std::function<void(QMessageBox*)> FAct;
    QTimer FTimer;
};

// Lines that the engine library logged Calculate in, per object log.
std::map<std::string, int> CalculateCounts(const std::string& folder)
{
    std::map<std::string, int> counts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line == "Calculate";
        counts[entry.path().filename().string()] = n;
    }
    return counts;
}

TEST_F(ControlFormTest, ParallelLoopWritesTheSerialFileOnSeveralThreads)
{
    // The test engine, declared fit for threads; each engine object logs its calls to a file of its own.
    const std::string logs = Folder / "logs";
    std::filesystem::create_directory(logs);
    setenv("KORU_TEST_ENGINE_LOG", (logs + "/engine-{n}.log").c_str(), 1);
    RegisterEngineLibrary(KoruEngineClassId(), KORU_LIB_DIR "/libkoru_test_engine.so", "Both");
    struct TCleanUp {
        ~TCleanUp()
        {
            unsetenv("KORU_TEST_ENGINE_LOG");
            ClearEngineLibraries();
        }
    } cleanUp;
    Form->ConnectBtn->click();
    ASSERT_EQ(Form->CoilModelEd->text(), "TEST-COIL");
    const auto before = CalculateCounts(logs);
    ASSERT_EQ(before.size(), 1u); // the window's own engine

    // Air Velocity 20 x Dry Bulb On 10 x Suction 20 = 4000 points.
    ToggleCheck(1);
    ToggleCheck(3);
    const std::pair<int, const char*> counts[] = {{0, "20"}, {1, "10"}, {3, "20"}};
    for (const auto& [row, count] : counts) {
        Form->LoopList->setCurrentRow(row);
        TypeInto(Panel().CountEd, count);
    }
    Form->SetJobs(1);
    Form->DataFileNameEd->setText("Serial");
    Form->LoopBtn->click();
    ASSERT_EQ(Form->StatusText(), "Ready... (4000 Points)");
    EXPECT_EQ(CalculateCounts(logs).size(), 1u); // no worker engines

    Form->SetJobs(3);
    Form->DataFileNameEd->setText("Parallel");
    Form->LoopBtn->click();
    ASSERT_EQ(Form->StatusText(), "Ready... (4000 Points)");
    const std::string serial = Slurp((ProgramFolder + "Serial.csv").toStdString());
    EXPECT_EQ(std::count(serial.begin(), serial.end(), '\n'), 4001);
    EXPECT_EQ(Slurp((ProgramFolder + "Parallel.csv").toStdString()), serial);

    // Each worker makes its engine on its own thread: the points were shared among several.
    int workersCalculating = 0, workerPoints = 0;
    for (const auto& [name, calculations] : CalculateCounts(logs)) {
        if (before.count(name))
            continue;
        workersCalculating += calculations > 0;
        workerPoints += calculations;
    }
    EXPECT_GE(workersCalculating, 2);
    EXPECT_EQ(workerPoints, 4000);
}

TEST_F(ControlFormTest, ContinueAfterAStopGivesTheUninterruptedFile)
{
    Form->ConnectBtn->click();
    // 50 x 50 x 10 x 10 = 250 000 points, on every processor.
    for (int row : {1, 2, 3})
        ToggleCheck(row);
    const std::pair<int, const char*> counts[] = {{0, "50"}, {1, "50"}, {2, "10"}, {3, "10"}};
    for (const auto& [row, count] : counts) {
        Form->LoopList->setCurrentRow(row);
        TypeInto(Panel().CountEd, count);
    }
    Form->DataFileNameEd->setText("Whole");
    Form->LoopBtn->click();
    ASSERT_EQ(Form->StatusText(), "Ready... (250000 Points)");
    const std::string whole = Slurp((ProgramFolder + "Whole.csv").toStdString());

    Form->DataFileNameEd->setText("Results");
    OnceRunning([&] { Form->LoopBtn->click(); });
    Form->LoopBtn->click();
    const std::string stopped = Slurp((ProgramFolder + "Results.csv").toStdString());
    const auto lines = std::count(stopped.begin(), stopped.end(), '\n') - 1;
    ASSERT_GT(lines, 0);
    ASSERT_LT(lines, 250000);
    ASSERT_EQ(Form->StatusText(), QString("Stopped... (%1 of 250000 Points written)").arg(lines));

    TModalAnswer answer(QMessageBox::Yes);
    Form->LoopBtn->click();
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_EQ(answer.Texts[0], QString("Results.csv holds %1 of the 250000 points of this sweep, from a run that did "
                                       "not finish.").arg(lines));
    EXPECT_EQ(Form->StatusText(), "Ready... (250000 Points)");
    EXPECT_EQ(Slurp((ProgramFolder + "Results.csv").toStdString()), whole);
}

// What each answer to the question, and each kind of file found, leaves in the file. The fake
// engine counts its calculations, which tell a run that went on from a file from one that began
// anew: both leave the same bytes.
TEST_F(ControlFormTest, StartOverEscAndFilesOfAnotherSweep)
{
    TFakeCoil fake;
    fake.Record = false;
    Form->AttachCoil(TFakeCoil::Wrap(&fake));
    ToggleCheck(1); // Air Velocity 4 x Dry Bulb On 5 = 20 points
    Form->DataFileNameEd->setText("Whole");
    Form->LoopBtn->click();
    const std::string whole = Slurp((ProgramFolder + "Whole.csv").toStdString());
    ASSERT_EQ(std::count(whole.begin(), whole.end(), '\n'), 21);

    // Seven lines and part of the eighth, as a stopped run or a crash leaves them.
    const std::string partial = HeadLines(whole, 8) + TailLines(whole, 8).substr(0, 30);
    // The lines of a sweep that starts one Dry Bulb step later, stopped before its end.
    const std::string shifted = HeadLines(whole, 1) + TailLines(HeadLines(whole, 10), 2);
    // The whole file of another sweep: the second Air Velocity alone, over every Dry Bulb.
    const std::string otherFinished = HeadLines(whole, 1) + TailLines(HeadLines(whole, 11), 6);
    const std::string notResults = "Name,Value\r\nx,1\r\n";

    const auto click = [](QMessageBox::StandardButton b) { return [b](QMessageBox* box) { box->button(b)->click(); }; };
    const QString resume = "Results.csv holds 7 of the 20 points of this sweep, from a run that did not finish.";
    const QString replace = "Replace Results.csv?";
    struct Case {
        const char* Name;
        std::string Bytes;
        std::function<void(QMessageBox*)> Act;
        QString Question; // empty: none
        bool Ran;
    } cases[] = {
        {"Continue", partial, click(QMessageBox::Yes), resume, true},
        {"Start over", partial, click(QMessageBox::No), resume, true},
        {"Esc", partial, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, resume, false},
        {"the question closed", partial, [](QMessageBox* box) { box->close(); }, resume, false},
        {"another sweep's unfinished file, Replace", shifted, click(QMessageBox::Yes), replace, true},
        {"another sweep's unfinished file, Cancel", shifted, click(QMessageBox::Cancel), replace, false},
        {"another sweep's unfinished file, Esc", shifted, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, replace, false},
        {"another sweep's finished file", otherFinished, click(QMessageBox::Ok), {}, true},
        {"a finished file", whole, click(QMessageBox::Ok), {}, true},
        {"no results file, Cancel", notResults, click(QMessageBox::Cancel), replace, false},
        {"no results file, Replace", notResults, click(QMessageBox::Yes), replace, true},
        {"an empty file", "", click(QMessageBox::Ok), {}, true},
    };
    Form->DataFileNameEd->setText("Results");
    const std::string file = (ProgramFolder + "Results.csv").toStdString();
    std::map<std::string, int> calculations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Spit(file, c.Bytes);
        Form->SetStatusText("Modified...");
        QStringList buttons, details;
        TBoxAction action([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            details << box->informativeText();
            c.Act(box);
        });
        const int before = fake.Calculates;
        Form->LoopBtn->click();
        calculations[c.Name] = fake.Calculates - before;
        EXPECT_EQ(action.Texts, c.Question.isEmpty() ? QStringList() : QStringList{c.Question});
        if (c.Question == resume) {
            EXPECT_TRUE(buttons.contains("Continue") && buttons.contains("Start over")) << buttons.join("|").toStdString();
        } else if (c.Question == replace) {
            EXPECT_EQ(buttons.size(), 2) << buttons.join("|").toStdString();
            EXPECT_TRUE(buttons.contains("Replace")) << buttons.join("|").toStdString();
            const QString detail = details.value(0);
            EXPECT_TRUE(detail.startsWith("\"" + ProgramFolder + "Results.csv\" ")) << detail.toStdString();
            EXPECT_TRUE(detail.contains(c.Bytes == notResults ? "is not a results file" : "holds 8 points of another sweep"))
                << detail.toStdString();
        }
        EXPECT_EQ(Slurp(file), c.Ran ? whole : c.Bytes);
        EXPECT_EQ(Form->StatusText(), c.Ran ? "Ready... (20 Points)" : "Modified...");
        EXPECT_EQ(Look(), Idle);
        if (c.Ran) {
            EXPECT_GE(calculations[c.Name], c.Name == std::string("Continue") ? 13 : 20);
        }
    }
    // The same file examined the same way: starting over calculates the seven kept points again.
    EXPECT_EQ(calculations["Start over"] - calculations["Continue"], 7);
    Form->AttachCoil(TKoruCoil());
}

// "run2.5" used to write run2.csv, so that "run2.5" and "run2.6" destroyed each other's results.
TEST_F(ControlFormTest, ADotFollowedByDigitsIsPartOfTheDataFileName)
{
    Form->ConnectBtn->click();
    const struct {
        const char* Typed;
        const char* Written;
    } cases[] = {{"run2.5", "run2.5.csv"}, {"run2.6", "run2.6.csv"}, {"name.txt", "name.csv"}};
    for (const auto& c : cases) {
        Form->DataFileNameEd->setText(c.Typed);
        Form->LoopBtn->click();
        ASSERT_EQ(Form->StatusText(), "Ready... (4 Points)") << c.Typed;
    }
    EXPECT_EQ(QDir(ProgramFolder).entryList({"*.csv"}, QDir::Files, QDir::Name),
              (QStringList{"name.csv", "run2.5.csv", "run2.6.csv"}));
    EXPECT_EQ(ReadLines(ProgramFolder + "run2.5.csv").size(), 5u);
}

// The built-in engine rates face velocities from 0.5 m/s: of 0.1, 0.2 ... 1.0 m/s the first four
// fail, as koru-sweep reports them for the same grid.
TEST_F(ControlFormTest, FailedPointsAreCountedAndTheFirstNamedWithTheEnginesReason)
{
    Form->ConnectBtn->click();
    LoopVariables[0].Start = 0.1;
    LoopVariables[0].End = 1.0;
    LoopVariables[0].Count = 10;
    TModalAnswer answer;
    Form->LoopBtn->click();
    const QString expected =
        "Calculation error... 4 points failed to calculate and are written with the engine's zeros; the first, line 2 of " +
        ProgramFolder + "Results.csv (Vfi 0.10, DBi 27.00, WBi 19.00, te 5.00): The face velocity must lie between "
        "0.5 m/s and 5 m/s, where the model is validated.";
    EXPECT_EQ(Form->StatusText(), expected);
    EXPECT_EQ(answer.Texts, QStringList{expected});
    const int height = Form->height();
    const auto* status = Form->findChild<QLabel*>("StatusText");
    EXPECT_TRUE(ShowsWholeText(status));
    const auto lines = ReadLines(ProgramFolder + "Results.csv");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_TRUE(lines[1].starts_with("0.000, ")) << lines[1];
    EXPECT_FALSE(lines[5].starts_with("0.000, ")) << lines[5];

    // A run without failures says nothing more.
    LoopVariables[0].Start = 2.0;
    Form->LoopBtn->click();
    EXPECT_EQ(Form->StatusText(), "Ready... (10 Points)");
    EXPECT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(ShowsWholeText(status));
    EXPECT_LT(Form->height(), height) << "the window is back to its one line of status";
}

TEST_F(ControlFormTest, UncheckedItemsShowTheValueTheEngineUses)
{
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Form->LoopList->item(row)->toolTip(), "") << "not connected, row " << row;
    Form->ConnectBtn->click();
    // The built-in engine's inputs: Vfi 2.5 m/s, DBi 27 °C, WBi 19 °C, te 5 °C.
    const QString tips[] = {"Not swept: the engine uses 2.50 m/s", "Not swept: the engine uses 27.00 \u00B0C",
                            "Not swept: the engine uses 19.00 \u00B0C", "Not swept: the engine uses 5.00 \u00B0C"};
    EXPECT_EQ(Form->LoopList->item(0)->toolTip(), ""); // swept
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(Form->LoopList->item(row)->toolTip(), tips[row]) << row;
    ToggleCheck(2);
    ToggleCheck(0);
    EXPECT_EQ(Form->LoopList->item(0)->toolTip(), tips[0]);
    EXPECT_EQ(Form->LoopList->item(2)->toolTip(), "");
    // A tooltip is no check mark: the orders are as the two toggles left them.
    EXPECT_EQ(LoopVariables[0].Order, 0);
    EXPECT_EQ(LoopVariables[2].Order, 1);
    // After a run the engine is back at its inputs, and says so.
    Form->LoopBtn->click();
    EXPECT_EQ(Form->StatusText(), "Ready... (5 Points)");
    EXPECT_EQ(Form->LoopList->item(1)->toolTip(), tips[1]);
    Form->DiscBtn->click();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Form->LoopList->item(row)->toolTip(), "") << "disconnected, row " << row;
}

TEST_F(ControlFormTest, SetUpSurvivesARestart)
{
    ToggleCheck(3);
    ToggleCheck(1); // Air Velocity, Suction, Dry Bulb On
    TypeInto(Panel().StartEd, "-2.5");
    TypeInto(Panel().EndEd, "7.3");
    TypeInto(Panel().CountEd, "7");
    TypeInto(Form->DataFileNameEd, "Coil A");
    Form->close();

    LoopVariables = DefaultLoopVariables(); // as a new start of the program finds it
    Form = std::make_unique<TControlForm>();
    const int orders[] = {1, 3, 0, 2};
    const Qt::CheckState checks[] = {Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Checked};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(LoopVariables[row].Order, orders[row]) << row;
        EXPECT_EQ(Form->LoopList->item(row)->checkState(), checks[row]) << row;
    }
    Form->LoopList->setCurrentRow(1);
    EXPECT_EQ(Panel().StartEd->text(), "-2.5");
    EXPECT_EQ(Panel().EndEd->text(), "7.3");
    EXPECT_EQ(Panel().CountEd->text(), "7");
    EXPECT_EQ(Panel().OrderEd->text(), "3");
    EXPECT_EQ(Form->DataFileNameEd->text(), "Coil A");
}

// Each stored value that its edit would not take gives the table's initial value; the others stay.
TEST_F(ControlFormTest, DamagedStoredValuesFallBackToTheInitialOnes)
{
    Form->close();
    {
        TRegistryIniFile store(ProgramRegistryKey());
        const std::pair<const char*, const char*> values[] = {
            {"VfiStart", "abc"},  {"VfiEnd", "150"},     {"VfiCount", "51"},  {"DBiStart", "-100.4"},
            {"DBiCount", "1"},    {"WBiCount", "4.5"},   {"WBiEnd", "18.5"},  {"teStart", "inf"},
            {"teEnd", "7.5"},     {"teCount", "3"},      {"SweepNesting", "Suction,Nope"},
        };
        for (const auto& [name, value] : values)
            store.WriteString("ControlForm", name, value);
        store.UpdateFile();
    }
    LoopVariables = DefaultLoopVariables();
    Form = std::make_unique<TControlForm>();
    struct Expected {
        double Start, End;
        int Count, Order;
    } expected[] = {
        {2, 5, 4, 1},          // all three damaged or out of range
        {-100.4, 35, 5, 0},    // -100.4 is within the Start edit's tolerance; a count of 1 is not
        {16, 18.5, 5, 0},      // a count must be whole
        {4, 7.5, 3, 0},        // infinity is no value
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(LoopVariables[k].Name);
        EXPECT_EQ(LoopVariables[k].Start, expected[k].Start);
        EXPECT_EQ(LoopVariables[k].End, expected[k].End);
        EXPECT_EQ(LoopVariables[k].Count, expected[k].Count);
        EXPECT_EQ(LoopVariables[k].Order, expected[k].Order); // a nesting with an unknown name is not taken
    }
    EXPECT_EQ(Form->DataFileNameEd->text(), "Results");
}

} // namespace
