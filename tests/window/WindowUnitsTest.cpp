// The main window in inch-pound, driven by keys: values typed in °F and fpm are kept in the
// engine's °C and m/s, the data file is koru-sweep --units ip's, and the choice outlives a restart.
#include "window/CtrlMain.h"

#include "numedit/TxFmtEdit.h"
#include "support/FormPlacement.h"
#include "support/RegistryIni.h"
#include "window/CoilSelectDialog.h"
#include "window/CurrentPanel.h"

#include "../tools/KoruSweepProcess.h"
#include "FileBytes.h"
#include "ModalAnswer.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The definitions of the units: 1 °F step is 5/9 K, 0 °C is 32 °F, 1 ft is 0.3048 m.
double Celsius(double fahrenheit)
{
    return (fahrenheit - 32) * 5 / 9;
}
double MetresPerSecond(double feetPerMinute)
{
    return feetPerMinute * 0.3048 / 60;
}

struct WindowUnitsTest : TWindowTest {
    // As a new start of the program: the window closed, the table as the program starts with it.
    void Restart()
    {
        Form->close();
        Form.reset();
        LoopVariables = DefaultLoopVariables();
        Open();
    }
    TCurrentPanel& Panel() { return *Form->CurrentPanel; }
    // Alt+U reaches the choice; an arrow key moves it.
    void ChooseUnits(TUnitSystem units)
    {
        QTest::keyClick(Form.get(), Qt::Key_U, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), Panel().UnitsBox);
        QTest::keyClick(Panel().UnitsBox, units == usIP ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(Panel().Units(), units);
    }
};

TEST_F(WindowUnitsTest, ValuesTypedInInchPoundAreKeptInTheEnginesUnits)
{
    EXPECT_EQ(Panel().StartUnit->text(), "m/s");
    ChooseUnits(usIP);
    // The defaults, 2 to 5 m/s, in fpm.
    EXPECT_EQ(Panel().StartUnit->text(), "fpm");
    EXPECT_EQ(Panel().StartEd->text(), "393.7");
    EXPECT_EQ(Panel().EndEd->text(), "984.3");
    struct TCase {
        int row;
        const char* edit;
        const char* typed;
        const char* shown;
        double stored;
    } cases[] = {
        {1, "StartEd", "80.6", "80.6", 27},
        {1, "EndEd", "-40", "-40.0", -40},
        {1, "StartEd", "95", "95.0", 35},
        {1, "EndEd", "300", "212.0", 100}, // beyond 100 °C, the edit's limit, as in SI
        {1, "StartEd", "-148.5", "-148.5", Celsius(-148.5)}, // within its tolerance
        {2, "StartEd", "59", "59.0", 15},
        {3, "EndEd", "32", "32.0", 0},
        {0, "StartEd", "492.1", "492.1", MetresPerSecond(492.1)},
        {0, "EndEd", "1000", "1000.0", 5.08},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed + " on row " + std::to_string(c.row));
        Select(c.row);
        EXPECT_EQ(Panel().StartUnit->text(), c.row == 0 ? "fpm" : "\u00B0F");
        auto* edit = Form->findChild<TFmtEdit*>(c.edit);
        TypeInto(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
        const TLoopVariable& v = LoopVariables[c.row];
        EXPECT_NEAR(std::string(c.edit) == "StartEd" ? v.Start : v.End, c.stored, 1e-12);
    }
    // A count has no unit.
    TypeInto(Panel().CountEd, "7");
    EXPECT_EQ(LoopVariables[0].Count, 7);
    // In SI the same values show as the engine holds them.
    ChooseUnits(usSI);
    Select(1);
    EXPECT_EQ(Panel().StartUnit->text(), "\u00B0C");
    EXPECT_EQ(Panel().StartEd->text(), "-100.3");
    EXPECT_EQ(Panel().EndEd->text(), "100.0");
}

// Switching units shows the values anew; passing through the edits without typing keeps every
// stored value to its last bit, however many digits the display drops.
TEST_F(WindowUnitsTest, RoundTripsThroughTheUnitsKeepTheStoredValues)
{
    ChooseUnits(usIP);
    Select(1);
    TypeInto(Panel().StartEd, "80");
    TypeInto(Panel().EndEd, "90.1");
    ASSERT_NEAR(LoopVariables[1].Start, Celsius(80), 1e-12);
    const TLoopVariables before = LoopVariables;
    for (TUnitSystem units : {usSI, usIP, usSI, usIP}) {
        ChooseUnits(units);
        for (int row : {0, 1}) {
            Select(row);
            for (QLineEdit* edit : {static_cast<QLineEdit*>(Panel().StartEd), static_cast<QLineEdit*>(Panel().EndEd)})
                PassThrough(edit);
        }
    }
    ChooseUnits(usSI);
    for (int row = 0; row < LoopVariableCount; ++row) {
        EXPECT_EQ(LoopVariables[row].Start, before[row].Start) << row;
        EXPECT_EQ(LoopVariables[row].End, before[row].End) << row;
    }
    Select(1);
    EXPECT_EQ(Panel().StartEd->text(), "26.7");
    EXPECT_EQ(Panel().EndEd->text(), "32.3");
}

TEST_F(WindowUnitsTest, LoopInInchPoundWritesKoruSweepsFile)
{
    Form->ConnectBtn->click();
    ASSERT_TRUE(Form->Coil());
    ChooseUnits(usIP);
    // What the engine uses for the variables not swept, 27 °C and 5 °C, in °F.
    EXPECT_EQ(Form->LoopList->item(1)->toolTip(), "Not swept: the engine uses 80.60 \u00B0F");
    EXPECT_EQ(Form->LoopList->item(3)->toolTip(), "Not swept: the engine uses 41.00 \u00B0F");
    Select(0);
    TypeInto(Panel().StartEd, "400");
    TypeInto(Panel().EndEd, "900");
    TypeInto(Panel().CountEd, "3");
    ToggleCheck(1);
    TypeInto(Panel().StartEd, "70");
    TypeInto(Panel().EndEd, "90.5");
    TypeInto(Panel().CountEd, "4");
    Form->LoopBtn->click();
    ASSERT_EQ(Form->StatusText(), "Ready... (12 Points)");
    const std::string window = Slurp((ProgramFolder + "Results.csv").toStdString());
    EXPECT_EQ(window.substr(0, window.find('\r')),
              "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], "
              "DBo [\u00B0F], WBo [\u00B0F]");

    const TResult cli = RunKoruSweep(Folder, "", "--units ip --vary vf=400:900:3 --vary dbi=70:90.5:4 -o cli.csv");
    ASSERT_EQ(cli.Exit, 0) << cli.Err;
    EXPECT_EQ(window, Slurp(Folder / "cli.csv"));

    // Back in SI, the file is the plain one it always was, as koru-sweep's without --units.
    ChooseUnits(usSI);
    Form->LoopBtn->click();
    const std::string si = Slurp((ProgramFolder + "Results.csv").toStdString());
    EXPECT_EQ(si.substr(0, si.find('\r')), "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    EXPECT_EQ(std::count(si.begin(), si.end(), '\n'), 13);
}

// The built-in engine rates face velocities from 0.5 m/s (98.4 fpm): of 20, 40 ... 200 fpm the
// first four fail, reported as koru-sweep --units ip reports them, in the file's units and decimals.
TEST_F(WindowUnitsTest, FailedPointsAreNamedInTheFilesUnits)
{
    Form->ConnectBtn->click();
    ChooseUnits(usIP);
    Select(0);
    TypeInto(Panel().StartEd, "20");
    TypeInto(Panel().EndEd, "200");
    TypeInto(Panel().CountEd, "10");
    TModalAnswer answer;
    Form->LoopBtn->click();
    ASSERT_EQ(answer.Texts.size(), 1);
    // The engine's 27 °C, 19 °C and 5 °C, as the file's °F with two decimals; fpm with one.
    EXPECT_TRUE(answer.Texts[0].contains("4 points failed to calculate and are written with the engine's zeros; the "
                                         "first, line 2 of " + ProgramFolder + "Results.csv (Vfi 20.0 fpm, DBi 80.60 \u00B0F, "
                                         "WBi 66.20 \u00B0F, te 41.00 \u00B0F): "))
        << answer.Texts[0].toStdString();

    const TResult cli = RunKoruSweep(Folder, "", "--units ip --vary vf=20:200:10 -o cli.csv");
    ASSERT_EQ(cli.Exit, 1) << cli.Err;
    const auto from = cli.Err.find("koru-sweep: 4 points") + 12;
    ASSERT_NE(from, std::string::npos + 12) << cli.Err;
    const QString said = QString::fromStdString(cli.Err.substr(from, cli.Err.find('\n', from) - from))
                             .replace(" of cli.csv", " of " + ProgramFolder + "Results.csv");
    EXPECT_TRUE(answer.Texts[0].endsWith(said)) << answer.Texts[0].toStdString() << "\n" << cli.Err;
    EXPECT_EQ(Form->StatusText(), answer.Texts[0]);
}

// A stopped inch-pound run is found again and continued to the uninterrupted file.
TEST_F(WindowUnitsTest, ContinueAfterAStopInInchPound)
{
    Form->ConnectBtn->click();
    ChooseUnits(usIP);
    for (int row : {1, 2, 3})
        ToggleCheck(row);
    const std::pair<int, const char*> counts[] = {{0, "50"}, {1, "50"}, {2, "10"}, {3, "4"}};
    for (const auto& [row, count] : counts) {
        Select(row);
        TypeInto(Panel().CountEd, count);
    }
    Form->DataFileNameEd->setText("Whole");
    Form->LoopBtn->click();
    ASSERT_EQ(Form->StatusText(), "Ready... (100000 Points)");
    const std::string whole = Slurp((ProgramFolder + "Whole.csv").toStdString());

    Form->DataFileNameEd->setText("Results");
    auto* poll = new QTimer(Form.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [this, poll] {
        if (Form->Running() && Form->Run().PointsDone() > 0) {
            poll->stop();
            Form->LoopBtn->click();
        }
    });
    poll->start();
    Form->LoopBtn->click();
    ASSERT_TRUE(Form->StatusText().startsWith("Stopped...")) << Form->StatusText().toStdString();

    TModalAnswer answer(QMessageBox::Yes);
    Form->LoopBtn->click();
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts[0].contains("from a run that did not finish")) << answer.Texts[0].toStdString();
    EXPECT_EQ(Slurp((ProgramFolder + "Results.csv").toStdString()), whole);
}

TEST_F(WindowUnitsTest, TheChoiceIsRememberedAcrossStarts)
{
    ChooseUnits(usIP);
    Select(1);
    TypeInto(Panel().StartEd, "-40");
    Restart();
    EXPECT_EQ(Panel().Units(), usIP);
    EXPECT_EQ(Panel().UnitsBox->currentText(), "IP");
    {
        // The set-up itself stays in the engine's units.
        const TRegistryIniFile store(ProgramRegistryKey());
        EXPECT_EQ(store.ReadString("ControlForm", "Units", {}), "IP");
        EXPECT_NEAR(store.ReadString("ControlForm", "DBiStart", {}).toDouble(), -40, 1e-12);
    }
    EXPECT_EQ(Panel().StartEd->text(), "393.7");
    Select(1);
    EXPECT_EQ(Panel().StartEd->text(), "-40.0");
    EXPECT_NEAR(LoopVariables[1].Start, -40, 1e-12);

    ChooseUnits(usSI);
    Restart();
    EXPECT_EQ(Panel().Units(), usSI);
    EXPECT_EQ(Panel().StartEd->text(), "2.0");

    // A value this program did not write is SI.
    Form->close();
    {
        TRegistryIniFile store(ProgramRegistryKey());
        store.WriteString("ControlForm", "Units", "Kelvin");
        store.UpdateFile();
    }
    LoopVariables = DefaultLoopVariables();
    Open();
    EXPECT_EQ(Panel().Units(), usSI);
}

// The window's choice reaches the coil dialog.
TEST_F(WindowUnitsTest, TheCoilDialogTakesTheWindowsUnits)
{
    ChooseUnits(usIP);
    TModalAnswer answer;
    QStringList labels;
    QString dbi, maxVf;
    answer.OnOtherModal = [&](QWidget* modal) {
        auto* dialog = qobject_cast<TCoilSelectDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            labels << label->text();
        dbi = dialog->DBiEd->text();
        maxVf = dialog->MaxVfEd->text();
        dialog->reject();
    };
    Form->findChild<QToolButton*>("ChooseCoilBtn")->click();
    EXPECT_TRUE(labels.contains("Total capacity Qt at least (MBh), or empty")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("Entering dry bulb DBi (\u00B0F)")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("Highest face velocity (fpm)")) << labels.join("|").toStdString();
    // The rating point, 27 °C, and the 2.5 m/s limit.
    EXPECT_EQ(dbi, "80.6");
    EXPECT_EQ(maxVf, "492.126");
}

} // namespace
