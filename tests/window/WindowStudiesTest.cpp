// The main window's studies driven by keys, offscreen, against the built koru-sweep: each study
// writes the bytes of the matching command, Continue after Stop finishes the same file, a bad point
// list is refused with koru-sweep's words, and the choice survives a restart.
#include "window/CtrlMain.h"

#include "numedit/TxFmtEdit.h"
#include "support/FormPlacement.h"
#include "support/RegistryIni.h"
#include "window/CurrentPanel.h"
#include "window/StudyBox.h"

#include "../tools/KoruSweepProcess.h"
#include "FileBytes.h"
#include "ModalAnswer.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Closes every message box with its first button, keeping its text and informative text.
class TBoxTexts {
public:
    TBoxTexts()
    {
        // A modal box runs its own event loop inside the click that opened it, so a timer is what
        // can reach the box while the test waits on that click.
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Texts << box->text();
                Informative << box->informativeText();
                // The box closes on this click and the blocked call returns; both texts are taken
                // first, while the box is still there to be asked.
                box->buttons().value(0)->click();
            }
        });
        FTimer.start();
    }
    // Appended together, so the same index in both belongs to one box.
    QStringList Texts, Informative;

private:
    QTimer FTimer;
};

struct WindowStudiesTest : TWindowTest {
    // Apart from Folder, so that cli.csv and the point lists do not land among the window's
    // results.
    TTempDir Cli; // koru-sweep's

    // Looked up through Form at each call, because the tests replace the window; a reference kept
    // across Open() would dangle.
    TStudyBox& Study() { return *Form->StudyBox; }
    TCurrentPanel& Panel() { return *Form->CurrentPanel; }

    // Picks item `index` of a closed combo box with Home and Down, as on the keyboard.
    static void Choose(QComboBox* combo, int index)
    {
        // Home gives a known start whatever was chosen before, so `index` presses of Down land on
        // the item. The ASSERT at the end leaves this helper alone: the test goes on after a
        // failure, already marked as failed.
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString();
    }
    // Selects the row first, since the panel's edits belong to the current row. Without `count`
    // the Count edit is left as it is, which suits sampled and solved variables: they have bounds
    // but no grid.
    void Range(int row, const char* start, const char* end, const char* count = nullptr)
    {
        Form->LoopList->setCurrentRow(row);
        TypeInto(Panel().StartEd, start);
        TypeInto(Panel().EndEd, end);
        if (count)
            TypeInto(Panel().CountEd, count);
    }
    // `kind` is the position in the design combo: 0 Latin hypercube, 1 random, 2 Sobol'. An empty
    // `seed` makes TypeInto press Delete, which clears the edit, the counterpart of a command
    // without --seed.
    void Design(int kind, const char* samples, const char* seed)
    {
        Choose(Study().KindCombo, 1);
        Choose(Study().DesignKindCombo, kind);
        TypeInto(Study().SamplesEd, samples);
        TypeInto(Study().SeedEd, seed);
    }
    // `variable` counts as the rows of the loop list do: 0 vf, 1 dbi, 2 wbi, 3 te. `target` is 0
    // for Qt, 1 for Qs, 2 for DBo, 3 for WBo. The bounds of the solve are not set here; they are
    // the Start and End of that variable's row.
    void Solve(int variable, int target, const char* value)
    {
        Choose(Study().KindCombo, 3);
        Choose(Study().SolveForCombo, variable);
        Choose(Study().TargetCombo, target);
        TypeInto(Study().TargetEd, value);
    }
    std::string PointList()
    {
        // Points over three inputs in an order no grid has, CR LF line ends.
        std::string text = "te,VF,dbi\r\n";
        // The moduli 13, 11 and 9 share no factor, so the 60 rows are all different. Row k=0 is 2,
        // 1.5, 22; k=1 is 5.5, 3.0, 23; k=2 is 2.5, 4.5, 24: te jumps back and forth within 2 to
        // 8, VF within 1.5 to 4.5.
        for (int k = 0; k < 60; ++k)
            text += std::to_string(2 + (k * 7 % 13) * 0.5) + "," + std::to_string(1.5 + (k * 5 % 11) * 0.3) + "," +
                    std::to_string(22 + (k % 9)) + "\r\n";
        Spit(Cli / "points.csv", text);
        return Cli / "points.csv";
    }
    // ProgramFolder is set by Open() and ends in a slash; `name` is what the data file edit holds,
    // without the extension.
    std::string Written(const QString& name) { return Slurp((ProgramFolder + name + ".csv").toStdString()); }
};

TEST_F(WindowStudiesTest, EachStudyWritesTheBytesOfTheMatchingKoruSweepCommand)
{
    const std::string points = PointList();
    // Set is a function rather than a set-up made on the spot, because it must act on the window
    // that the loop opens for its own case. Args has to describe the same study for koru-sweep.
    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::string Args;
    } cases[] = {
        {"Latin hypercube with a seed",
         [&] {
             // Row 0 is not touched although the command varies vf=2:5: the initial set-up has Air
             // Velocity checked with that range. Toggling it here would take it out of the study.
             ToggleCheck(1);
             Range(1, "20", "30");
             Design(0, "50", "7");
         },
         "--design lhs --samples 50 --seed 7 --vary vf=2:5 --vary dbi=20:30"},
        // The inputs are sampled in nesting order, not in the list's order.
        {"Sobol' without a seed, three inputs",
         [&] {
             ToggleCheck(3);
             ToggleCheck(1);
             Range(3, "2", "8");
             Range(1, "20", "30");
             Design(2, "32", "");
         },
         "--design sobol --samples 32 --vary vf=2:5 --vary te=2:8 --vary dbi=20:30"},
        {"random, frosting at some points",
         [&] {
             ToggleCheck(3);
             Range(3, "-12", "8");
             Design(1, "200", "5");
         },
         "--design random --samples 200 --seed 5 --vary vf=2:5 --vary te=-12:8"},
        {"point list",
         [&] {
             Choose(Study().KindCombo, 2);
             TypeInto(Study().PointsFileEd, QString::fromStdString(points));
         },
         "--points '" + points + "'"},
        {"solve for the air velocity at each dry bulb",
         [&] {
             ToggleCheck(1);
             // The dry bulb has a Count and gives five points to solve at; the velocity below has
             // none, its Start and End being the interval searched.
             Range(1, "20", "30", "5");
             Range(0, "1", "5");
             Solve(0, 0, "40");
         },
         "--vary dbi=20:30:5 --solve vf=1:5 --target Qt=40"},
        // Suction solved between the other two in the nesting; its End below its Start.
        {"solve for the suction over two swept inputs",
         [&] {
             ToggleCheck(3);
             ToggleCheck(1);
             Range(3, "10", "-5");
             Range(0, "2", "5", "3");
             Range(1, "24", "32", "4");
             Solve(3, 1, "25.5");
         },
         "--vary vf=2:5:3 --vary dbi=24:32:4 --solve te=-5:10 --target Qs=25.5"},
        // The target, as the ranges, in the window's units: MBh and fpm here.
        {"solve in inch-pound",
         [&] {
             // The units come first, so that the numbers typed after them are read as inch-pound
             // values.
             Choose(Panel().UnitsBox, 1);
             ToggleCheck(1);
             Range(1, "70", "90", "6");
             Range(0, "200", "980");
             Solve(0, 0, "100");
         },
         "--units ip --vary dbi=70:90:6 --solve vf=200:980 --target Qt=100"},
    };
    int n = 0, reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case from a fresh window with the table's initial set-up.
        Form.reset();
        // LoopVariables is global and outlives the window. It is put back between the old window's
        // end and the new one's start, so that no case inherits checks or ranges from the one
        // before.
        LoopVariables = DefaultLoopVariables();
        Open();
        c.Set();
        TModalAnswer answer;
        // A name for each case, Window1, Window2 and so on, so that no run finds an earlier case's
        // file and asks what to do with it.
        const QString name = QString("Window%1").arg(++n);
        TypeInto(Form->DataFileNameEd, name);
        Form->ConnectBtn->click();
        // Returns when the run is over, which is why the file can be read below and why `answer`
        // has to exist before this click.
        Form->LoopBtn->click();

        const TResult cli = RunKoruSweep(Cli, "", c.Args + " -o cli.csv");
        // Exit 1 is accepted next to 0 because some cases have points that fail to calculate; a
        // refused set-up exits with 2, as the bad point lists show.
        ASSERT_TRUE(cli.Exit == 0 || cli.Exit == 1) << cli.Err;
        const std::string window = Written(name);
        // Keeps two empty files from passing as equal. The smallest case, five solved points, has
        // a header and five rows: six line ends.
        EXPECT_GT(std::count(window.begin(), window.end(), '\n'), 5);
        // Compared inside EXPECT_TRUE so that a mismatch prints this message instead of both files
        // in full.
        EXPECT_TRUE(window == Slurp(Cli / "cli.csv")) << "the window's file differs from koru-sweep " << c.Args;
        // Failed points are reported in koru-sweep's words: the count, the first point and why.
        const auto failed = cli.Err.find(" failed to calculate");
        QString said;
        if (failed == std::string::npos) {
            EXPECT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
        } else {
            // Searches back from the phrase to the start of its own line, past any earlier lines
            // of output; 12 is the length of "koru-sweep: ".
            const auto from = cli.Err.rfind("koru-sweep: ", failed) + 12;
            // The two reports differ in the file they name, so the command's cli.csv is swapped
            // for the window's full path before comparing.
            said = QString::fromStdString(cli.Err.substr(from, cli.Err.find('\n', from) - from))
                       .replace(" of cli.csv", " of " + ProgramFolder + name + ".csv");
            ++reports;
            ASSERT_EQ(answer.Texts.size(), 1);
            EXPECT_TRUE(answer.Texts[0].contains(said)) << answer.Texts[0].toStdString() << "\n" << cli.Err;
        }
        if (c.Args.find("--solve") != std::string::npos) {
            const auto solved = cli.Err.find("Solved ");
            ASSERT_NE(solved, std::string::npos) << cli.Err;
            const std::string summary = cli.Err.substr(solved, cli.Err.find('\n', solved) - solved);
            EXPECT_TRUE(Form->StatusText().contains(QString::fromStdString(summary))) << Form->StatusText().toStdString();
            // koru-sweep gives the failed points a line of their own; the status bar a separator.
            if (failed != std::string::npos) {
                EXPECT_TRUE(Form->StatusText().contains(QString::fromStdString(summary) + "; " + said))
                    << Form->StatusText().toStdString();
            }
        }
    }
    // The screenshot in the docs, when asked for: the window after the last solve.
    if (const char* shots = std::getenv("KORU_DOCS_SHOTS")) {
        Form->LoopList->setCurrentRow(0);
        // Lets the window handle the pending repaint of the newly selected row before it is
        // grabbed.
        QCoreApplication::processEvents();
        ASSERT_TRUE(Form->grab().save(QString::fromLocal8Bit(shots) + "/window-studies.png"));
    }
    // Without this count the comparison of failure reports could drop out unnoticed, if no case
    // had a failed point any more.
    EXPECT_EQ(reports, 2) << "the frosting design and the suction solve have failed points";
}

TEST_F(WindowStudiesTest, ContinueAfterStopFinishesTheFileOfTheWholeRun)
{
    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::string Args;
        // For the solve, 50 x 50 x 50 = 125000: the solved variable adds no factor, though its
        // Count is set to 4 below.
        std::int64_t Points;
    } cases[] = {
        {"random design",
         [&] {
             ToggleCheck(1);
             Design(1, "200000", "11");
         },
         "--design random --samples 200000 --seed 11 --vary vf=2:5 --vary dbi=25:35", 200000},
        {"solve",
         [&] {
             for (int row : {1, 2, 3})
                 ToggleCheck(row);
             Range(1, "20", "32", "50");
             Range(2, "14", "20", "50");
             Range(3, "2", "8", "50");
             Range(0, "0.5", "5", "4");
             Solve(0, 0, "30");
         },
         "--vary dbi=20:32:50 --vary wbi=14:20:50 --vary te=2:8:50 --solve vf=0.5:5 --target Qt=30", 125000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Form.reset();
        LoopVariables = DefaultLoopVariables();
        Open();
        c.Set();
        Form->ConnectBtn->click();
        TModalAnswer answer(QMessageBox::Yes); // Continue; a report of failed points has Ok alone
        // Has to be armed before the click below, which does not return until the run ends. The
        // poll fires from the event loop during the run and clicks the same button, which then
        // means Stop. It stops itself after one call, so the later runs of this window go to their
        // end.
        OnceRunning([&] { Form->LoopBtn->click(); });
        Form->LoopBtn->click();
        const std::string stopped = Written("Results");
        // Less one for the header: 5001 line ends mean 5000 points.
        const auto lines = std::count(stopped.begin(), stopped.end(), '\n') - 1;
        ASSERT_GT(lines, 0);
        // Both bounds matter: a run with no points or with all of them would leave nothing to
        // continue, and the rest would prove nothing.
        ASSERT_LT(lines, c.Points) << "the run ended before Stop";
        ASSERT_TRUE(Form->StatusText().startsWith(QString("Stopped... (%1 of %2 Points written)").arg(lines).arg(c.Points)))
            << Form->StatusText().toStdString();

        // Drops what the stopped run reported, so that Texts[0] is the question about the
        // unfinished file.
        answer.Texts.clear();
        Form->LoopBtn->click();
        // At least one, not exactly one: a report of failed points may follow the question.
        ASSERT_GE(answer.Texts.size(), 1);
        EXPECT_EQ(answer.Texts[0], QString("Results.csv holds %1 of the %2 points of this sweep, from a run that did not "
                                           "finish.").arg(lines).arg(c.Points));
        EXPECT_TRUE(Form->StatusText().startsWith(QString("Ready... (%1 Points)").arg(c.Points)))
            << Form->StatusText().toStdString();
        const TResult cli = RunKoruSweep(Cli, "", c.Args + " -o cli.csv");
        ASSERT_TRUE(cli.Exit == 0 || cli.Exit == 1) << cli.Err;
        EXPECT_TRUE(Written("Results") == Slurp(Cli / "cli.csv")) << "the continued file differs from koru-sweep's";
        // A finished run of the same study is written anew without a question, to the same bytes.
        answer.Texts.clear();
        Form->LoopBtn->click();
        // Looks for the question alone, since a report of failed points is still allowed here.
        EXPECT_TRUE(std::none_of(answer.Texts.begin(), answer.Texts.end(), [](const QString& t) { return t.contains("Replace"); }))
            << answer.Texts.join("|").toStdString();
        EXPECT_TRUE(Written("Results") == Slurp(Cli / "cli.csv"));
    }
}

// A point list is checked whole before the file is touched, and a bad one is refused with the words
// koru-sweep gives it; so are set-ups that have nothing to run.
TEST_F(WindowStudiesTest, BadSetUpsAreRefusedAndTheFileIsKept)
{
    const std::string bad = Cli / "bad.csv";
    // In turn: a column name that is no input, a value that is no number in the second row, and a
    // row of three fields under two names.
    const std::string lists[] = {"vf,flow\n2,3\n", "vf,dbi\r\n2,25\r\n3,2x\r\n", "wbi,te\n19,5,2\n"};
    Form->ConnectBtn->click();
    // Stands in for a results file that is already there. The name is the window's default, so
    // each run below would write to it; the last line of the test checks that it was kept through
    // all the refusals.
    Spit((ProgramFolder + "Results.csv").toStdString(), "mine\r\n");
    Choose(Study().KindCombo, 2);
    TypeInto(Study().PointsFileEd, QString::fromStdString(bad));
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        // The path was typed once, before the file existed; rewriting the file under it shows that
        // the list is read at each click on the button.
        Spit(bad, list);
        TBoxTexts boxes;
        Form->LoopBtn->click();
        const TResult cli = RunKoruSweep(Cli, "", "--points '" + bad + "' -o cli.csv");
        ASSERT_EQ(cli.Exit, 2);
        // An ASSERT, because the next line reads Informative[0], which exists only if a box came
        // up.
        ASSERT_EQ(boxes.Texts, QStringList{"The point list cannot be used."});
        EXPECT_EQ("koru-sweep: --points: " + boxes.Informative[0].toStdString(), cli.Err.substr(0, cli.Err.find('\n')));
    }
    // The refusals share one window, so each starts from what the previous one left. The first
    // relies on the point list still being the chosen study from above, and the solves on Air
    // Velocity being the one checked variable.
    struct Refusal {
        const char* Name;
        std::function<void()> Set;
        QString Text;
    } refusals[] = {
        {"the results file is the point list",
         [&] { TypeInto(Study().PointsFileEd, ProgramFolder + "Results.csv"); },
         ProgramFolder + "Results.csv is the point list itself; the results go to another file."},
        {"no seed", [&] { Design(2, "16", "-1"); },
         "Seed: \"-1\" is not a seed, a whole number from 0 to 18446744073709551615"},
        {"too many samples", [&] { Design(0, "50000001", ""); }, "A Latin hypercube design takes at most 50000000 samples."},
        {"solve for an unchecked variable", [&] { Solve(2, 0, "40"); },
         "Check Wet Bulb On: the solve looks for its value within its Start-End."},
        {"solve with nothing else swept", [&] { Solve(0, 0, "40"); },
         "Check another variable besides Air Velocity to give the points to solve at (a Count of 1 gives one point)."},
        {"a target that is no number", [&] { Solve(0, 2, "warm"); }, "Value: \"warm\" is no target for DBo"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        r.Set();
        TBoxTexts boxes;
        Form->LoopBtn->click();
        EXPECT_EQ(boxes.Texts, QStringList{r.Text});
    }
    EXPECT_EQ(Written("Results"), "mine\r\n");
}

// The study's controls follow the panel's edits, and Enter in the last wraps round to Connect.
TEST_F(WindowStudiesTest, EnterAndUpMoveThroughTheStudyControls)
{
    // Brings up the solve page: a widget on a hidden page of the stack cannot take the focus.
    Solve(0, 0, "40");
    struct Case {
        QWidget* From;
        Qt::Key Key;
        QWidget* To;
    } cases[] = {
        {Panel().OrderEd, Qt::Key_Return, Panel().UnitsBox},
        {Study().TargetEd, Qt::Key_Up, Study().TargetCombo},
        {Study().TargetEd, Qt::Key_Return, Form->ConnectBtn},
    };
    for (const Case& c : cases) {
        c.From->setFocus(Qt::OtherFocusReason);
        // Makes sure the focus really started at From, otherwise a wrong starting point would show
        // up as a wrong move.
        ASSERT_EQ(QApplication::focusWidget(), c.From);
        QTest::keyClick(c.From, c.Key);
        EXPECT_EQ(QApplication::focusWidget(), c.To) << c.From->objectName().toStdString() << " key " << c.Key;
    }
}

TEST_F(WindowStudiesTest, TheChoiceAndItsSettingsSurviveARestart)
{
    // Fills in the other studies before ending on the solve, so that the test also covers settings
    // of pages that are not showing at the close.
    Design(2, "64", "9");
    Choose(Study().KindCombo, 2);
    TypeInto(Study().PointsFileEd, "/data/points.csv");
    Solve(1, 3, "12,5x"); // left half typed
    EXPECT_EQ(Form->StatusText(), "Modified...");
    const TStudySetup before = Study().Setup();
    // Open() builds the new window before the old one is destroyed by the assignment, so the old
    // one must be closed first for its settings to be there to read.
    Form->close();
    Open();
    EXPECT_EQ(Study().KindCombo->currentText(), "Solve");
    EXPECT_EQ(Study().Pages->currentIndex(), 3);
    EXPECT_EQ(Study().DesignKindCombo->currentText(), "Sobol'");
    EXPECT_EQ(Study().SamplesEd->text(), "64");
    EXPECT_EQ(Study().SeedEd->text(), "9");
    EXPECT_EQ(Study().PointsFileEd->text(), "/data/points.csv");
    EXPECT_EQ(Study().SolveForCombo->currentText(), "Dry Bulb On");
    EXPECT_EQ(Study().TargetCombo->currentText(), "WBo");
    EXPECT_EQ(Study().TargetEd->text(), "12,5x");
    EXPECT_TRUE(Study().Setup() == before);

    // Names the window does not know leave the initial choice.
    Form->close();
    {
        // Written after the close, so that the window's own saving does not replace these names,
        // and in a block of its own, so that the store is gone before the next window reads.
        TRegistryIniFile store(ProgramRegistryKey());
        store.WriteString("ControlForm", "Study", "Anneal");
        store.WriteString("ControlForm", "DesignKind", "halton");
        store.WriteString("ControlForm", "SolveFor", "rh");
        store.WriteString("ControlForm", "SolveTarget", "ma");
        store.UpdateFile();
    }
    Open();
    EXPECT_EQ(Study().KindCombo->currentText(), "Grid");
    EXPECT_EQ(Study().DesignKindCombo->currentText(), "Latin hypercube");
    EXPECT_EQ(Study().SolveForCombo->currentText(), "Air Velocity");
    EXPECT_EQ(Study().TargetCombo->currentText(), "Qt");
    // An unknown name costs its own setting alone: the sample count saved beside it is still
    // restored.
    EXPECT_EQ(Study().SamplesEd->text(), "64");
}

} // namespace
