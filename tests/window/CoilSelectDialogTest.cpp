// The coil dialog driven as a user drives it, against the built koru-sweep --select: the same
// inputs give the same table and the same CSV bytes.
#include "window/CoilSelectDialog.h"

#include "window/CtrlMain.h"

#include "../tools/KoruSweepProcess.h"
#include "FileBytes.h"
#include "FreshSettings.h"
#include "ModalAnswer.h"
#include "TempDir.h"
#include "WindowDriver.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A line of --select's CSV split into its cells: eleven plain ones, then the reason, quoted when
// there is one (it may hold commas).
std::vector<std::string> CsvCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (int i = 0; i < 11; ++i) {
        const std::size_t comma = line.find(',', from);
        cells.push_back(line.substr(from, comma - from));
        from = comma + 1;
    }
    std::string reason = line.substr(from);
    if (reason.size() >= 2 && reason.front() == '"' && reason.back() == '"')
        reason = reason.substr(1, reason.size() - 2);
    cells.push_back(reason);
    return cells;
}

std::vector<std::string> CsvLines(const std::string& csv)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < csv.size()) {
        const std::size_t end = csv.find("\r\n", from);
        lines.push_back(csv.substr(from, end - from));
        from = end == std::string::npos ? csv.size() : end + 2;
    }
    return lines;
}

template <TUnitSystem Units>
struct TDialogFixture : testing::Test {
    TFreshSettings Settings;
    TTempDir Dir;
    TCoilSelectDialog Dialog{nullptr, Units};

    void SetUp() override
    {
        Dialog.show();
        Dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    }
    // Types the inputs and presses Enter, which the dialog takes as Choose.
    void ChooseWith(const QString& qt, const QString& qs, const QString& dbi, const QString& wbi, const QString& te,
                    const QString& maxVf)
    {
        TypeInto(Dialog.QtEd, qt);
        TypeInto(Dialog.QsEd, qs);
        TypeInto(Dialog.DBiEd, dbi);
        TypeInto(Dialog.WBiEd, wbi);
        TypeInto(Dialog.TeEd, te);
        TypeInto(Dialog.MaxVfEd, maxVf);
        QTest::keyClick(Dialog.MaxVfEd, Qt::Key_Return);
    }
    // Save as CSV, answering the file dialog with `path`.
    void SaveThroughButton(const QString& path, TModalAnswer& answer)
    {
        bool asked = false;
        answer.OnOtherModal = [&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr);
            asked = true;
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        };
        QTest::mouseClick(Dialog.SaveBtn, Qt::LeftButton);
        EXPECT_TRUE(asked);
    }
    std::vector<std::string> TableRow(int row) const
    {
        std::vector<std::string> cells;
        for (int c = 0; c < Dialog.Table->columnCount(); ++c)
            cells.push_back(Dialog.Table->item(row, c)->text().toStdString());
        return cells;
    }
    std::vector<std::string> TableHeadings() const
    {
        std::vector<std::string> cells;
        for (int c = 0; c < Dialog.Table->columnCount(); ++c)
            cells.push_back(Dialog.Table->horizontalHeaderItem(c)->text().toStdString());
        return cells;
    }
    // After a choice: the headline, the table, the copy and the saved CSV are koru-sweep's for
    // `args` (--select added, and --units ip in inch-pound).
    void ExpectKoruSweepsSelection(const std::string& args, TModalAnswer& answer)
    {
        const TResult cli =
            RunKoruSweep(Dir, "", std::string("--select ") + (Units == usIP ? "--units ip " : "") + args + " -o cli.csv");
        ASSERT_LE(cli.Exit, 1) << cli.Err;
        const std::string expected = Slurp(Dir / "cli.csv");
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
        ASSERT_TRUE(Dialog.Selection());
        // The headline is the first line koru-sweep prints.
        EXPECT_EQ(Dialog.Headline->text().section('\n', 0, 0).toStdString(), cli.Out.substr(0, cli.Out.find('\n')));

        const std::vector<std::string> lines = CsvLines(expected);
        ASSERT_EQ(Dialog.Table->rowCount() + 1, static_cast<int>(lines.size()));
        EXPECT_EQ(TableHeadings(), CsvCells(lines[0]));
        std::string tabbed;
        for (const std::string& line : lines) {
            std::string row;
            for (const std::string& cell : CsvCells(line))
                row += (row.empty() ? "" : "\t") + cell;
            tabbed += row + "\n";
        }
        for (int r = 0; r < Dialog.Table->rowCount(); ++r)
            EXPECT_EQ(TableRow(r), CsvCells(lines[static_cast<std::size_t>(r) + 1])) << "row " << r;

        QTest::mouseClick(Dialog.CopyBtn, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tabbed);

        const std::string saved = Dir / "dialog.csv";
        std::filesystem::remove(saved);
        SaveThroughButton(QString::fromStdString(saved), answer);
        EXPECT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
        EXPECT_EQ(Slurp(saved), expected);
    }
};
using CoilSelectDialogTest = TDialogFixture<usSI>;
using CoilSelectDialogIpTest = TDialogFixture<usIP>;

TEST_F(CoilSelectDialogTest, TableCopyAndSavedCsvAreKoruSweepSelects)
{
    struct TCase {
        const char *qt, *qs, *dbi, *wbi, *te, *maxVf;
        std::string args;
    } cases[] = {
        // Some coils meet it, others need more velocity than allowed or fall short.
        {"45", "30", "27", "19", "5", "2.5", "--need Qt=45 --need Qs=30 --at dbi=27,wbi=19,te=5 --max-vf 2.5"},
        // Suction below freezing, where low velocities frost and the search starts above them.
        {"60", "", "27", "19", "-2", "3", "--need Qt=60 --at dbi=27,wbi=19,te=-2 --max-vf 3"},
        // A sensible need alone, hot entering air, a '+' and spaces as typed.
        {"", " +20", "35", "24", "7", "4", "--need Qs=20 --at dbi=35,wbi=24,te=7 --max-vf 4"},
        // Beyond every coil.
        {"5000", "", "27", "19", "5", "2.5", "--need Qt=5000 --at dbi=27,wbi=19,te=5 --max-vf 2.5"},
    };
    TModalAnswer answer;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        ChooseWith(c.qt, c.qs, c.dbi, c.wbi, c.te, c.maxVf);
        ExpectKoruSweepsSelection(c.args, answer);
    }
}

TEST_F(CoilSelectDialogIpTest, InInchPoundTheTableAndCsvAreKoruSweepsWithUnitsIp)
{
    // The rating point in the edits, in the chosen units; koru-sweep's defaults are these exactly.
    EXPECT_EQ(Dialog.DBiEd->text(), "80.6");
    EXPECT_EQ(Dialog.WBiEd->text(), "66.2");
    EXPECT_EQ(Dialog.TeEd->text(), "41");
    EXPECT_EQ(Dialog.MaxVfEd->text(), "492.126");
    TModalAnswer answer;
    {
        SCOPED_TRACE("the starting values left as they are");
        TypeInto(Dialog.QtEd, "150");
        QTest::keyClick(Dialog.QtEd, Qt::Key_Return);
        ExpectKoruSweepsSelection("--need Qt=150", answer);
        // Left as they are, the rounded °F and fpm on display stand for the rating point itself:
        // 27 °C, 19 °C, 5 °C and 2.5 m/s, to the last bit.
        ASSERT_TRUE(Dialog.Selection());
        const TCoilSelectionRequest& request = Dialog.Selection()->Request;
        EXPECT_EQ(request.DBi, 27.0);
        EXPECT_EQ(request.WBi, 19.0);
        EXPECT_EQ(request.te, 5.0);
        EXPECT_EQ(request.MaxVf, 2.5);
    }
    struct TCase {
        const char *qt, *qs, *dbi, *wbi, *te, *maxVf;
        std::string args;
    } cases[] = {
        {"150", "100", "80.6", "66.2", "41", "500", "--need Qt=150 --need Qs=100 --at dbi=80.6,wbi=66.2,te=41 --max-vf 500"},
        // Suction below freezing.
        {"200", "", "80", "67", "28", "600", "--need Qt=200 --at dbi=80,wbi=67,te=28 --max-vf 600"},
        {"", "70", "95", "75", "45", "800", "--need Qs=70 --at dbi=95,wbi=75,te=45 --max-vf 800"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args);
        ChooseWith(c.qt, c.qs, c.dbi, c.wbi, c.te, c.maxVf);
        ExpectKoruSweepsSelection(c.args, answer);
    }
    // The screenshot in the docs, when asked for: a ranked table in inch-pound.
    if (const char* shots = std::getenv("KORU_DOCS_SHOTS")) {
        ChooseWith("150", "100", "80.6", "66.2", "41", "500");
        Dialog.resize(1080, 440);
        QCoreApplication::processEvents();
        ASSERT_TRUE(Dialog.grab().save(QString::fromLocal8Bit(shots) + "/coil-dialog.png"));
    }
}

TEST_F(CoilSelectDialogTest, BadInputIsSaidAndTheTableKept)
{
    TModalAnswer answer;
    ChooseWith("45", "", "27", "19", "5", "2.5");
    ASSERT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
    const std::vector<std::string> before = TableRow(0);
    struct TCase {
        const char *qt, *qs, *maxVf;
        const char* said;
    } cases[] = {
        {"4x5", "", "2.5", "Qt: \"4x5\" is not a number"},
        {"", "", "2.5", "give at least one need, Qt or Qs"},
        {"-3", "", "2.5", "Qt: a capacity above 0 is needed"},
        {"45", "", "0.1", "below the lowest face velocity rated, 0.50 m/s"},
        {"45", "", "", "Highest face velocity: a value is needed"},
    };
    for (const TCase& c : cases) {
        answer.Texts.clear();
        ChooseWith(c.qt, c.qs, "27", "19", "5", c.maxVf);
        ASSERT_EQ(answer.Texts.size(), 1) << c.said;
        EXPECT_TRUE(answer.Texts[0].contains(QString::fromUtf8(c.said))) << answer.Texts[0].toStdString();
        // What the user typed stays, and so does the last table.
        EXPECT_EQ(Dialog.QtEd->text(), QString::fromUtf8(c.qt));
        EXPECT_EQ(TableRow(0), before);
    }
}

TEST_F(CoilSelectDialogTest, ASaveThatFailsIsSaidAndNothingIsWritten)
{
    TModalAnswer answer;
    ChooseWith("45", "", "27", "19", "5", "2.5");
    const QString path = QString::fromStdString(Dir / "no such folder/s.csv");
    EXPECT_FALSE(Dialog.SaveCsvTo(path));
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts[0].startsWith("Cannot save the selection to " + path)) << answer.Texts[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(Dir / "no such folder"));
}

TEST(CoilSelectDialogWindow, TheMainWindowOpensIt)
{
    TFreshSettings settings;
    TTempDir folder;
    ProgramFolder = QString::fromStdString(folder.Path().string()) + "/";
    LoopVariables = DefaultLoopVariables();
    TModalAnswer answer;
    TControlForm form;
    ControlForm = &form;
    form.show();
    ASSERT_TRUE(answer.Texts.isEmpty()) << answer.Texts.join("|").toStdString();
    auto* button = form.findChild<QToolButton*>("ChooseCoilBtn");
    ASSERT_NE(button, nullptr);
    QString title;
    answer.OnOtherModal = [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<TCoilSelectDialog*>(modal)) {
            title = dialog->windowTitle();
            dialog->CloseBtn->click();
        }
    };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(title, "Choose a coil");
}

} // namespace
