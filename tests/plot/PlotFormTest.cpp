/*
 * Drives a real TPlotForm window through results files and checks what the user would see: drawn
 * curves, legend, axis titles, chart title, status text, exports and window placement. A typical
 * test builds fixture rows, writes them as text into a temporary folder, loads the file with the
 * loop ranks of its sweep, shows the window and reads the chart back through the small helpers at
 * the top. Changes go in through the form's own combos, lists and actions, so some steps must send
 * the signal that a user's pick would send. Later tests add a second file for comparison and files
 * in inch-pound units. Expected numbers come from the same fixture rows, so a change to the
 * fixture's defaults shifts many expected texts at once.
 */
#include "plot/PlotChart.h"
#include "plot/PlotExport.h"
#include "plot/PlotForm.h"
#include "plot/PlotIcon.h"

#include "support/FormPlacement.h"
#include "support/RegistryIni.h"

#include "ModalAnswer.h"
#include "ResultsFixture.h"
#include "TempDir.h"

#include <QAbstractAxis>
#include <QAction>
#include <QChart>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QLegendMarker>
#include <QListWidget>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QScreen>
#include <QTest>
#include <QSvgRenderer>
#include <QValueAxis>
#include <QXYSeries>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Readable failures for texts and lists of them.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The variable listed first varies slowest in the rows: here rows 0 to 4 are Vfi 2, rows 5 to 9
// Vfi 3 and so on, 4 x 5 = 20 rows. Tests that pick a row by its index rely on this order.
const TLoops TwoVariables{{rcVfi, {2, 3, 4, 5}}, {rcDBi, {25, 27.5, 30, 32.5, 35}}};
// 2 x 3 x 4 = 24 rows, of which 12 belong to each Vfi; the status text of the held-value test
// counts on both numbers.
const TLoops ThreeVariables{{rcVfi, {2, 3}}, {rcDBi, {25, 30, 35}}, {rcWBi, {16, 17, 18, 19}}};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Goes through every series in the chart, in drawing order, which tests index directly. The cast
// fits because line and scatter series both derive from QXYSeries. A series that exists only to
// give the legend an entry is returned too.
QList<QXYSeries*> DrawnSeries(TPlotForm& form)
{
    QList<QXYSeries*> all;
    for (QAbstractSeries* s : form.ChartView()->chart()->series())
        all << qobject_cast<QXYSeries*>(s);
    return all;
}

// Name and point count of each legend entry, in the legend's order (on a window on show: the
// legend hides its entries with the window).
QStringList Legend(TPlotForm& form)
{
    QApplication::processEvents(); // the legend lays out its entries when the events run
    // There can be fewer entries than series: a marker the form has hidden is left out, as when
    // two lines of one curve share an entry, or when the legend has no room.
    QStringList entries;
    for (QXYSeries* s : DrawnSeries(form))
        for (QLegendMarker* marker : form.ChartView()->chart()->legend()->markers(s))
            if (marker->isVisible())
                entries << QStringLiteral("%1: %2").arg(s->name()).arg(s->count());
    return entries;
}

std::string Rect(const QRectF& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Reads only the first axis of that direction. A chart without axes gives an empty text, so a
// comparison fails instead of crashing.
QString AxisText(TPlotForm& form, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = form.ChartView()->chart()->axes(orientation);
    return axes.isEmpty() ? QString() : axes.first()->titleText();
}

// Each test gets a new fixture object and so its own folder. The default locale is shared by the
// whole process, and one test switches it to German, so it has to be set again before every test.
class PlotFormTest : public ::testing::Test {
protected:
    // Values on show use the user's decimal separator; these tests expect a point.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    // Returns the full path, so that a call can stand directly inside LoadFile. Writing a name
    // again is expected to replace the earlier text, as the test of failed points does.
    QString Write(const std::string& name, const std::string& text)
    {
        WriteText(FDir / name, text);
        return Q(FDir / name);
    }
    // As a fixture member it outlives any form that is a local variable of a test body.
    TTempDir FDir;
};

TEST_F(PlotFormTest, TwoVariableSweepShowsItsFamilyOfCurves)
{
    TPlotForm form;
    // The four numbers are the loop ranks of Vfi, DBi, WBi and te: 1 is the outermost loop, higher
    // numbers lie further in, and 0 means not swept. With 1, 2, 0, 0 the innermost variable DBi
    // becomes X and Vfi gives one curve per value.
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    EXPECT_EQ(Legend(form), QStringList({"Vfi = 2.00 m/s: 5", "Vfi = 3.00 m/s: 5", "Vfi = 4.00 m/s: 5", "Vfi = 5.00 m/s: 5"}));
    EXPECT_EQ(AxisText(form, Qt::Horizontal), QString::fromUtf8("Entering dry bulb DBi (\u00B0C)"));
    EXPECT_EQ(AxisText(form, Qt::Vertical), QStringLiteral("Total capacity Qt (kW)"));
    EXPECT_TRUE(form.ChartView()->chart()->legend()->isVisible());
    EXPECT_EQ(form.XCombo->currentData().toInt(), rcDBi);
    EXPECT_EQ(form.SeriesCombo->currentData().toInt(), rcVfi);
    // The rows of YList are in column order, so a column constant serves directly as the row
    // number.
    EXPECT_EQ(form.YList->item(rcQt)->checkState(), Qt::Checked);
    // isVisibleTo asks whether the box would show with the form, whatever the form's own state.
    // Two variables are used up by X and the series, so nothing is left to hold.
    EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("HoldBox"))->isVisibleTo(&form));
    EXPECT_EQ(form.StatusText(), QStringLiteral("20 points read"));
    for (QXYSeries* series : DrawnSeries(form))
        EXPECT_EQ(series->type(), QAbstractSeries::SeriesTypeLine);
}

// With three loops the innermost (WBi) is X, the middle one (DBi) names the curves, and the
// outermost (Vfi) is held at its first value, 2. That leaves 12 of the 24 points, 4 on each of 3
// curves.
TEST_F(PlotFormTest, ThreeVariableSweepHoldsTheOutermostVariable)
{
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("three.csv", FixtureText(FixtureRows(ThreeVariables))), {1, 2, 3, 0}));
    form.show();
    EXPECT_EQ(Legend(form), QStringList({QString::fromUtf8("DBi = 25.00 \u00B0C: 4"), QString::fromUtf8("DBi = 30.00 \u00B0C: 4"),
                                         QString::fromUtf8("DBi = 35.00 \u00B0C: 4")}));
    EXPECT_EQ(AxisText(form, Qt::Horizontal), QString::fromUtf8("Entering wet bulb WBi (\u00B0C)"));
    EXPECT_EQ(form.ChartTitle(), QString::fromUtf8("Qt against WBi for each DBi at Vfi = 2.00 m/s\nte 6.00 \u00B0C"));
    // The chart's title is rich text, so the line break of ChartTitle has to arrive there as a br
    // tag; a plain newline would not break the line.
    EXPECT_EQ(form.ChartView()->chart()->title(), QString::fromUtf8("Qt against WBi for each DBi at Vfi = 2.00 m/s<br>te 6.00 \u00B0C"));
    EXPECT_EQ(form.StatusText(), QStringLiteral("24 points read; 12 at the held values"));

    // Every input has its combo in HoldCombos, but only rows of variables that are neither X nor
    // the series are shown, hence the check on layout rows.
    auto* holdLayout = static_cast<QFormLayout*>(form.findChild<QWidget*>(QStringLiteral("HoldBox"))->layout());
    EXPECT_TRUE(holdLayout->isRowVisible(form.HoldCombos[rcVfi]));
    EXPECT_FALSE(holdLayout->isRowVisible(form.HoldCombos[rcDBi]));

    // All values of Vfi: two lines a curve, one legend entry a curve.
    QComboBox* vfi = form.HoldCombos[rcVfi];
    ASSERT_EQ(vfi->itemText(0), QStringLiteral("(all values)"));
    // setCurrentIndex does not send activated, which Qt keeps for picks by the user, so the signal
    // is sent by hand afterwards.
    vfi->setCurrentIndex(0);
    emit vfi->activated(0);
    // 2 values of Vfi times 3 of DBi give 6 lines, while the legend keeps one entry for each DBi.
    // The title loses its "at Vfi" part because nothing is held any more.
    EXPECT_EQ(DrawnSeries(form).size(), 6);
    EXPECT_EQ(Legend(form).size(), 3);
    EXPECT_EQ(form.ChartTitle(), QString::fromUtf8("Qt against WBi for each DBi\nte 6.00 \u00B0C"));
}

TEST_F(PlotFormTest, SeveralYColumnsShareTheAxisTitle)
{
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    // Unlike the combos, a list item needs no extra signal: changing its check state is enough to
    // redraw. Two Y columns times 4 values of Vfi make 8 curves, and the column's name now leads
    // each legend text.
    form.YList->item(rcQs)->setCheckState(Qt::Checked);
    EXPECT_EQ(DrawnSeries(form).size(), 8);
    EXPECT_EQ(AxisText(form, Qt::Vertical), QStringLiteral("Qt, Qs (kW)"));
    EXPECT_TRUE(Legend(form).contains(QStringLiteral("Qs, Vfi = 3.00 m/s: 5")));

    // One column gets its full name and symbol. Several columns get symbols only, with the unit
    // written once if they share it (DBo and WBo) and after each symbol if they do not (Qt and
    // DBo).
    struct {
        std::vector<int> Columns;
        const char* Title;
    } const cases[] = {
        {{rcQai}, "Air volume flow Qai (m\u00B3/s)"},
        {{rcMa}, "Air mass flow ma (kg/s)"},
        {{rcVfi}, "Face velocity Vfi (m/s)"},
        {{rcDBo, rcWBo}, "DBo, WBo (\u00B0C)"},
        {{rcQt, rcDBo}, "Qt (kW), DBo (\u00B0C)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AxisTitle(c.Columns, TResultsUnits()), QString::fromUtf8(c.Title));

    // Values must follow the user's decimal comma but take no thousands separator: -1234.5678
    // becomes -1234,568. The decimals go with the column, 2 for DBi and 3 for Qt.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ColumnValueText(rcDBi, 27.5, TResultsUnits()), QString::fromUtf8("27,50 \u00B0C"));
    EXPECT_EQ(ColumnValueText(rcQt, -1234.5678, TResultsUnits()), QString::fromUtf8("-1234,568 kW"));
}

TEST_F(PlotFormTest, DamagedLinesAreSkippedAndCounted)
{
    std::string text = FixtureText(FixtureRows(TwoVariables));
    text.insert(text.find("\r\n") + 2, "0.5, 0.4, oops\r\n");
    // A last line cut off in the middle of a row, with no line end, as a file still being written
    // would have. It is the second skipped line, and the 20 good rows still count.
    text += "0.6, 0.5, 5.00, 3";
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("damaged.csv", text), {1, 2, 0, 0}));
    EXPECT_EQ(form.ReadStats().Rows, 20);
    EXPECT_EQ(DrawnSeries(form).size(), 4);
    EXPECT_EQ(form.StatusText(), QStringLiteral("20 points read; 2 lines that could not be read skipped (the first is line 2)"));

    // A first line that names columns results files do not have is a header of something else.
    EXPECT_FALSE(form.LoadFile(Write("junk.csv", "not, a, results, file\r\n\x01\x02\r\n"), {1, 2, 0, 0}));
    EXPECT_TRUE(form.LastError().contains(QStringLiteral("names a column \"not\" that results files do not have")))
        << form.LastError().toStdString();
    // A failed load empties the chart: the four curves of the file loaded before are gone and
    // there is nothing to export. A failed AddSecondFile, by contrast, keeps what is drawn.
    EXPECT_TRUE(DrawnSeries(form).isEmpty());
    EXPECT_FALSE(form.SavePngAction->isEnabled());

    // Here the first line does not read as a header of column names, so it counts as a damaged
    // line and the load itself succeeds, with no points. Success of LoadFile therefore does not
    // mean that there is something to draw.
    ASSERT_TRUE(form.LoadFile(Write("junk2.csv", "\x01\x02\r\n0.5, 0.4, oops\r\n"), {1, 2, 0, 0}));
    EXPECT_TRUE(DrawnSeries(form).isEmpty());
    EXPECT_EQ(form.StatusText(), QStringLiteral("No results lines in the file; 2 lines that could not be read skipped (the first is line 1)"));
    EXPECT_FALSE(form.SavePngAction->isEnabled());
}

TEST_F(PlotFormTest, ExportsLoadBack)
{
    TPlotForm form;
    form.resize(900, 600);
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();

    const QString png = Q(FDir / "chart.png");
    form.ExportPng(png);
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The view's size is in logical pixels, the picture's in device pixels, so the ratio of the
    // screen comes in; at a ratio of 2 the picture is twice as wide and high as the view.
    EXPECT_EQ(image.size(), form.ChartView()->size() * form.ChartView()->devicePixelRatioF());
    // Not a blank page: the curves put several colours on it.
    QSet<QRgb> colours;
    // Looks at every fourth pixel in both directions, one in sixteen, which is enough to tell
    // curves from an empty page.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    const QString svg = Q(FDir / "chart.svg");
    form.ExportSvg(svg);
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QStringLiteral("svg"));
    // The XML reader has already taken the start of the file from the device, so readAll returns
    // only what follows. The axis text has to be found there, as text and not as outlines.
    EXPECT_TRUE(file.readAll().contains("DBi"));

    form.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), image.size());
}

TEST_F(PlotFormTest, AFailedExportSaysWhere)
{
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    // The folder is never created, so the file cannot be opened for writing.
    const QString nowhere = Q(FDir / "no-such-folder/chart.png");
    try {
        form.ExportPng(nowhere);
        ADD_FAILURE() << "no error";
    } catch (const EPlotExportError& e) {
        EXPECT_TRUE(QString::fromLocal8Bit(e.what()).contains(nowhere)) << e.what();
    }
}

TEST_F(PlotFormTest, ResetZoomShowsTheWholeChartAgain)
{
    TPlotForm form;
    form.resize(900, 600);
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    // The same axis object is read before the zoom, after it and after the reset, so neither step
    // may replace the axis; a new one would leave this pointer dangling.
    auto* x = qobject_cast<QValueAxis*>(form.ChartView()->chart()->axes(Qt::Horizontal).first());
    const double min = x->min(), max = x->max();
    EXPECT_LE(min, 25);
    EXPECT_GE(max, 35);
    // Zooming in by 4 keeps the centre and narrows the range from both sides, so the lower end
    // must rise.
    form.ChartView()->chart()->zoom(4);
    EXPECT_GT(x->min(), min);
    form.ResetZoomAction->trigger();
    EXPECT_DOUBLE_EQ(x->min(), min);
    EXPECT_DOUBLE_EQ(x->max(), max);
}

TEST_F(PlotFormTest, ToolTipShowsThePointsValues)
{
    TPlotForm form;
    form.resize(900, 600);
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    QXYSeries* second = DrawnSeries(form).at(1); // Vfi = 3
    // 27.4 lies between the samples at 25 and 27.5. The tip must show the values of the nearest
    // point, 27.50, and not those under the cursor.
    const QString tip = form.ChartView()->ToolTipAt(second, QPointF(27.4, second->at(1).y() + 0.01));
    EXPECT_TRUE(tip.contains(QStringLiteral("Vfi = 3.00 m/s"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("DBi = 27.50 \u00B0C"))) << tip.toStdString();
    // The arguments are Vfi, DBi, WBi and te; 19 and 6 are the values the fixture gives to inputs
    // that are not swept.
    const double qt = FixtureRow(3, 27.5, 19, 6)[rcQt];
    EXPECT_TRUE(tip.contains(QStringLiteral("Qt = %1 kW").arg(qt, 0, 'f', 3))) << tip.toStdString();
}

// The one window keeps the user's columns from one showing to the next; until the user picks
// any, the defaults follow each sweep.
TEST_F(PlotFormTest, TheWindowKeepsItsChoicesBetweenShowings)
{
    QWidget main;
    const QString two = Write("two.csv", FixtureText(FixtureRows(TwoVariables)));
    const QString three = Write("three.csv", FixtureText(FixtureRows(ThreeVariables)));
    ShowResultsPlot(&main, two, {1, 2, 0, 0});
    TPlotForm* form = ResultsPlotForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    // No column has been picked yet, so the same window moves on to the new sweep's default X, its
    // innermost variable WBi.
    ShowResultsPlot(&main, three, {1, 2, 3, 0});
    EXPECT_EQ(ResultsPlotForm(), form);
    EXPECT_EQ(form->Choice().X, rcWBi);

    // Sending activated makes this count as the user's pick. It must outlive the close and the
    // next file, whose own default would be DBi.
    form->XCombo->setCurrentIndex(form->XCombo->findData(rcVfi));
    emit form->XCombo->activated(form->XCombo->currentIndex());
    form->close();
    ShowResultsPlot(&main, two, {1, 2, 0, 0});
    EXPECT_EQ(form->Choice().X, rcVfi);
    EXPECT_EQ(form->XCombo->currentData().toInt(), rcVfi);
    EXPECT_EQ(AxisText(*form, Qt::Horizontal), QStringLiteral("Face velocity Vfi (m/s)"));

    // Going back to the defaults also drops the kept pick, so X follows the sweep again.
    form->DefaultsAction->trigger();
    EXPECT_EQ(form->Choice().X, rcDBi);

    // A file that cannot be read: said in a message box; the window is not shown on it.
    form->close();
    // Must exist before the call, because the message box is modal and would otherwise hold up the
    // test. It also records the text of each box.
    TModalAnswer answer;
    // A folder's path is passed in place of a file, which makes the reading fail.
    ShowResultsPlot(&main, Q(FDir.Path().string()), {1, 2, 0, 0});
    ASSERT_EQ(answer.Texts.size(), 1);
    EXPECT_TRUE(answer.Texts[0].startsWith(QStringLiteral("Cannot read file"))) << answer.Texts[0].toStdString();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PlotFormTest, FailedPointsAreLeftOutAndCounted)
{
    // A failed point is a row whose ma, Qt and Qs are all 0. Rows 7 = 5 + 2 and 13 = 2 x 5 + 3 lie
    // inside their curves, so leaving them out must not draw a dip to zero.
    std::vector<TResultsRow> rows = FixtureRows(TwoVariables);
    for (const std::size_t r : {std::size_t(7), std::size_t(13)}) // Vfi 3 at DBi 30, Vfi 4 at DBi 32.5
        for (int c : {rcMa, rcQt, rcQs})
            rows[r][c] = 0;
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("failed.csv", FixtureText(rows)), {1, 2, 0, 0}));
    form.show();
    EXPECT_EQ(form.StatusText(), QStringLiteral("18 points read; 2 failed points left out"));
    int drawn = 0;
    for (QXYSeries* series : DrawnSeries(form))
        for (const QPointF& point : series->points()) {
            ++drawn;
            EXPECT_NE(point.y(), 0) << series->name().toStdString() << " at " << point.x();
        }
    EXPECT_EQ(drawn, 18);

    // Row 0 (Vfi 2, DBi 25) is the first point of the first curve, which covers a failure at an
    // end as well: 20 - 3 = 17 points remain.
    rows[0][rcMa] = rows[0][rcQt] = rows[0][rcQs] = 0;
    ASSERT_TRUE(form.LoadFile(Write("failed.csv", FixtureText(rows)), {1, 2, 0, 0}));
    EXPECT_EQ(form.StatusText(), QStringLiteral("17 points read; 3 failed points left out"));
}

// An exported chart says at which values of the columns that do not change it was made, each
// with the decimals and the unit of the results file.
TEST_F(PlotFormTest, TheTitleNamesTheColumnsThatAreConstantInTheFile)
{
    TPlotForm form;
    // Only DBi is swept, so its rank is 1 and the others are 0. There is one curve, and the title
    // has no "for each" part.
    ASSERT_TRUE(form.LoadFile(Write("constant.csv", FixtureText(FixtureRows({{rcDBi, {25, 30, 35}}}))), {0, 1, 0, 0}));
    // Outputs that happen not to change, such as ma and WBo, are listed beside the inputs, in
    // column order. The same text goes under the chart's title and, in brackets, into the window's
    // title.
    const QString constants = QString::fromUtf8(
        "ma 0.900 kg/s, Qai 0.750 m\u00B3/s, Vfi 3.00 m/s, WBi 19.00 \u00B0C, te 6.00 \u00B0C, WBo 14.00 \u00B0C");
    EXPECT_EQ(form.ChartTitle(), "Qt against DBi\n" + constants);
    EXPECT_EQ(form.windowTitle(), "Plot Results - constant.csv (" + constants + ")");

    form.show();
    const QString svg = Q(FDir / "constant.svg");
    form.ExportSvg(svg);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QString::fromUtf8("WBi 19.00 \u00B0C"))) << "the export";

    // Nothing is constant in a grid over all four inputs.
    ASSERT_TRUE(form.LoadFile(Write("all.csv", FixtureText(FixtureRows({{rcVfi, {2, 3}}, {rcDBi, {25, 30}}, {rcWBi, {16, 17}}, {rcTe, {4, 6}}}))),
                              {1, 2, 3, 4}));
    // The second line of the title exists only for constants, so a title without a newline shows
    // that the list was empty.
    EXPECT_FALSE(form.ChartTitle().contains(QLatin1Char('\n'))) << form.ChartTitle().toStdString();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Plot Results - all.csv"));
}

// A sampling design's points are drawn as points, on whatever axes the user picks.
TEST_F(PlotFormTest, AFileThatIsNoGridIsDrawnAsPoints)
{
    TPlotForm form;
    // The loop ranks claim a two-variable sweep, but the rows do not bear that out; the form has
    // to judge by the data.
    ASSERT_TRUE(form.LoadFile(QStringLiteral(KORU_TEST_DATA_DIR "/design-lhs.csv"), {1, 2, 0, 0}));
    form.show();
    EXPECT_EQ(form.StatusText(), QStringLiteral("8 points read; the inputs form no grid: points only"));
    EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("HoldBox"))->isVisibleTo(&form));
    // Tries X on one column that the ranks name as swept and on one they do not. Either way all 8
    // points stay in a single scatter series, with no curves and nothing held.
    for (const int x : {rcDBi, rcTe}) {
        form.XCombo->setCurrentIndex(form.XCombo->findData(x));
        emit form.XCombo->activated(form.XCombo->currentIndex());
        const QList<QXYSeries*> series = DrawnSeries(form);
        ASSERT_EQ(series.size(), 1);
        EXPECT_EQ(series[0]->type(), QAbstractSeries::SeriesTypeScatter);
        ASSERT_EQ(series[0]->count(), 8);
        // The file's first point, on the chosen X.
        EXPECT_EQ(series[0]->at(0), QPointF(x == rcDBi ? 31.2 : 5.6, 35.98));
    }
    EXPECT_EQ(AxisText(form, Qt::Horizontal), QString::fromUtf8("Suction temperature te (\u00B0C)"));
}

// A placement saved on a larger screen: the window still opens inside the available area.
// Where the data ends on a round number the axis would end there too, and the frame of the plot
// would cut the end points' markers in half: each marker lies whole inside the plot area.
TEST_F(PlotFormTest, MarkersAtTheEndsOfTheAxesAreWhole)
{
    TPlotForm form;
    form.resize(760, 540);
    ASSERT_TRUE(form.LoadFile(Write("round.csv", FixtureText(FixtureRows({{rcVfi, {2, 3, 4, 5}}, {rcDBi, {20, 25, 30}}}))),
                              {1, 2, 0, 0}));
    form.show();
    QApplication::processEvents();
    QChart* chart = form.ChartView()->chart();
    // The plot area is only settled once the layout events have run, so it is read after
    // processEvents.
    const QRectF area = chart->plotArea();
    int points = 0;
    for (QXYSeries* series : DrawnSeries(form)) {
        ASSERT_TRUE(series->pointsVisible());
        // markerSize is the full width of a marker. Shrinking the area by half of it on each side
        // turns "the whole marker is inside" into a simple test of its centre.
        const qreal radius = series->markerSize() / 2;
        for (const QPointF& p : series->points()) {
            const QPointF at = chart->mapToPosition(p, series);
            EXPECT_TRUE(area.adjusted(radius, radius, -radius, -radius).contains(at))
                << p.x() << ", " << p.y() << " at " << at.x() << ", " << at.y() << " in " << Rect(area) << ", radius " << radius;
            ++points;
        }
    }
    // 4 curves of 3 points; the count shows that the loops above did check something.
    EXPECT_EQ(points, 12);
}

TEST_F(PlotFormTest, OpensNoLargerThanTheScreen)
{
    // The form takes its placement from this store, so the oversized values must be written and
    // flushed by UpdateFile before the form is built.
    TRegistryIniFile store(ProgramRegistryKey());
    store.WriteInteger(QStringLiteral("PlotForm"), QStringLiteral("Left"), 300);
    store.WriteInteger(QStringLiteral("PlotForm"), QStringLiteral("Top"), 200);
    store.WriteInteger(QStringLiteral("PlotForm"), QStringLiteral("Width"), 1650);
    store.WriteInteger(QStringLiteral("PlotForm"), QStringLiteral("Height"), 1080);
    store.UpdateFile();
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    const QRect available = form.screen()->availableGeometry();
    // On a screen at least 1080 high the saved window would fit anyway and the test would prove
    // nothing.
    ASSERT_LT(available.height(), 1080) << "the test needs a screen smaller than the saved placement";
    EXPECT_TRUE(available.contains(form.frameGeometry()))
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << "+" << form.x() << "+" << form.y() << " on "
        << available.width() << "x" << available.height();
    // The store belongs to the program, not to this test, so the placement is removed lest later
    // windows open with it.
    store.EraseSection(QStringLiteral("PlotForm"));
}

// On a 1024 x 768 display with a window manager (WithWindowManager.sh): the first open, at the
// window's first size, fits the screen with the frame the window manager puts round it.
TEST_F(PlotFormTest, FirstOpenFitsTheScreenFrameIncluded)
{
    if (!qEnvironmentVariableIsSet("KORU_WINDOW_MANAGER"))
        GTEST_SKIP() << "needs a window manager's frame: run through WithWindowManager.sh";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    TRegistryIniFile(ProgramRegistryKey()).EraseSection(QStringLiteral("PlotForm")); // a first open
    auto* parent = new QWidget;
    ShowResultsPlot(parent, Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0});
    TPlotForm* form = ResultsPlotForm();
    ASSERT_NE(form, nullptr);
    const QRect available = form->screen()->availableGeometry();
    ASSERT_LE(available.width(), 1024);
    // Framed once the window manager has taken it; then the window has had its chance to fit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().size() != form->size(); }, 10000))
        << "no window manager framed the window";
    (void)QTest::qWaitFor([&] { return available.contains(form->frameGeometry()); }, 3000);
    // The result of the wait before this is dropped on purpose: the same condition is checked
    // here, where a failure can print the geometry.
    EXPECT_TRUE(available.contains(form->frameGeometry()))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << "+" << form->frameGeometry().x() << "+"
        << form->frameGeometry().y() << " on " << available.width() << "x" << available.height();
    delete parent;
}

// 40 values of the series column: the legend shows the first entries that fit and, last, one
// that stands for the others.
TEST_F(PlotFormTest, FortySeriesKeepTheLegendReadable)
{
    // 1.0 to 4.9 in steps of 0.1, hence the 4.90 in the legend's last entry.
    std::vector<double> speeds;
    for (int i = 0; i < 40; ++i)
        speeds.push_back(1 + i * 0.1);
    TPlotForm form;
    form.resize(800, 600);
    ASSERT_TRUE(form.LoadFile(Write("forty.csv", FixtureText(FixtureRows({{rcVfi, speeds}, {rcDBi, {25, 30, 35}}}))), {1, 2, 0, 0}));
    form.show();
    std::vector<qsizetype> shownAt;
    // The tall window comes first and the low one second, so shownAt[0] belongs to 600 and
    // shownAt[1] to 420.
    for (const int height : {600, 420}) {
        form.resize(800, height);
        QApplication::processEvents();
        const QStringList legend = Legend(form);
        SCOPED_TRACE(legend.join(" | ").toStdString());
        ASSERT_GE(legend.size(), 3);
        ASSERT_LT(legend.size(), 40);
        // The last entry stands for the rest. With 12 entries, for example, 11 name their own
        // curve and the twelfth reads "+29 more, to Vfi = 4.90 m/s".
        const qsizetype shown = legend.size() - 1;
        for (qsizetype i = 0; i < shown; ++i)
            EXPECT_EQ(legend[i], QStringLiteral("Vfi = %1 m/s: 3").arg(speeds[std::size_t(i)], 0, 'f', 2));
        EXPECT_EQ(legend.back(), QStringLiteral("+%1 more, to Vfi = 4.90 m/s: 0").arg(40 - shown));
        // The label of every entry on show lies inside the legend's area: none is cut.
        QLegend* chartLegend = form.ChartView()->chart()->legend();
        // One unit of slack on each side, so that rounding in the layout is not taken for a cut
        // label.
        const QRectF area = chartLegend->sceneBoundingRect().adjusted(-1, -1, 1, 1);
        QList<QGraphicsItem*> items = chartLegend->childItems();
        int labels = 0;
        // Walks the legend's tree of graphics items with a list used as a stack. A hidden item is
        // dropped together with its children, so labels of entries that found no room are not
        // measured.
        while (!items.isEmpty()) {
            QGraphicsItem* item = items.takeLast();
            if (!item->isVisible())
                continue;
            items << item->childItems();
            if (item->type() != QGraphicsTextItem::Type)
                continue;
            ++labels;
            EXPECT_TRUE(area.contains(item->sceneBoundingRect())) << Rect(item->sceneBoundingRect()) << " outside " << Rect(area);
        }
        // Ties the walk to the legend: had it missed the labels, the area check would have passed
        // without testing any.
        EXPECT_EQ(labels, legend.size());
        // 40 curves and one series without points, which carries the "+N more" entry; that is why
        // its count in the legend text is 0.
        EXPECT_EQ(DrawnSeries(form).size(), 41);
        shownAt.push_back(shown);
    }
    EXPECT_LT(shownAt[1], shownAt[0]) << "a lower window has room for fewer entries";
}

TEST(PlotIcon, IsDrawnAt32Pixels)
{
    const QPixmap pixmap = PlotResultsIcon().pixmap(32, 32);
    ASSERT_EQ(pixmap.size(), QSize(32, 32));
    const QImage image = pixmap.toImage();
    // The centre must be painted and the top right corner transparent, so the icon is neither
    // empty nor a filled square.
    EXPECT_GT(qAlpha(image.pixel(16, 16)), 0);
    EXPECT_EQ(qAlpha(image.pixel(31, 0)), 0);
}

} // namespace

namespace {

// A is the two-variable sweep; B the same engine over Vfi 2 to 4 only, with Qt at (Vfi 3, DBi 30)
// up by 0.5 kW and the point (Vfi 2, DBi 25) failed.
struct SecondFile {
    std::vector<TResultsRow> B;
    SecondFile()
    {
        // 3 x 5 = 15 rows, each at a point that A has too; A's 5 rows at Vfi 5 have no partner.
        B = FixtureRows({{rcVfi, {2, 3, 4}}, {rcDBi, {25, 27.5, 30, 32.5, 35}}});
        for (TResultsRow& row : B) {
            if (row[rcVfi] == 3 && row[rcDBi] == 30)
                row[rcQt] += 0.5;
            if (row[rcVfi] == 2 && row[rcDBi] == 25)
                row[rcMa] = row[rcQt] = row[rcQs] = 0;
        }
    }
};

// Returns a list rather than the first match, so that the caller can insist on exactly one series
// of that name.
QList<QXYSeries*> SeriesNamed(TPlotForm& form, const QString& name)
{
    QList<QXYSeries*> found;
    for (QXYSeries* s : DrawnSeries(form))
        if (s->name() == name)
            found << s;
    return found;
}

} // namespace

TEST_F(PlotFormTest, SecondFileIsDrawnDashedInTheFirstFilesColours)
{
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("a.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    EXPECT_FALSE(form.RemoveFileAction->isEnabled());
    EXPECT_FALSE(form.DifferenceCheck->isEnabled());

    // A file that cannot be read leaves the window as it was.
    EXPECT_FALSE(form.AddSecondFile(Q(FDir / "nowhere.csv")));
    EXPECT_FALSE(form.LastError().isEmpty());
    EXPECT_EQ(DrawnSeries(form).size(), 4);

    ASSERT_TRUE(form.AddSecondFile(Write("b.csv", FixtureText(SecondFile().B))));
    // A's curves come first, then B's with "(B)" in the name. B's Vfi 2 curve has 4 points because
    // its failed one is left out.
    EXPECT_EQ(Legend(form), QStringList({"Vfi = 2.00 m/s: 5", "Vfi = 3.00 m/s: 5", "Vfi = 4.00 m/s: 5", "Vfi = 5.00 m/s: 5",
                                         "Vfi = 2.00 m/s (B): 4", "Vfi = 3.00 m/s (B): 5", "Vfi = 4.00 m/s (B): 5"}));
    for (const char* vfi : {"2.00", "3.00", "4.00"}) {
        const QList<QXYSeries*> a = SeriesNamed(form, QStringLiteral("Vfi = %1 m/s").arg(vfi));
        const QList<QXYSeries*> b = SeriesNamed(form, QStringLiteral("Vfi = %1 m/s (B)").arg(vfi));
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(a[0]->pen().style(), Qt::SolidLine) << vfi;
        EXPECT_EQ(b[0]->pen().style(), Qt::CustomDashLine) << vfi;
        EXPECT_EQ(b[0]->pen().color(), a[0]->pen().color()) << vfi;
    }
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Plot Results - a.csv and b.csv"))) << form.windowTitle().toStdString();
    // The 15 shared points are matched by their inputs, so the one that failed in B is included
    // here, though it is not drawn and gives no difference.
    EXPECT_TRUE(form.StatusText().endsWith(QStringLiteral("B b.csv: 15 points, 15 shared with A (5 only in A, 0 only in B)")))
        << form.StatusText().toStdString();
    EXPECT_TRUE(form.RemoveFileAction->isEnabled());
    EXPECT_TRUE(form.DifferenceCheck->isEnabled());

    form.RemoveFileAction->trigger();
    EXPECT_EQ(DrawnSeries(form).size(), 4);
    EXPECT_FALSE(form.DifferenceCheck->isEnabled());
    EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Plot Results - a.csv ("))) << form.windowTitle().toStdString();
}

TEST_F(PlotFormTest, DifferencePlotsBMinusAOverTheSharedPoints)
{
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("a.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    ASSERT_TRUE(form.AddSecondFile(Write("b.csv", FixtureText(SecondFile().B))));
    form.show();
    // setChecked sends the check box's own signal, so nothing needs to be sent by hand.
    form.DifferenceCheck->setChecked(true);
    ASSERT_TRUE(form.ShowsDifference());

    // Vfi 5 is only in A, and (2, 25) failed in B: 14 differences, all 0 but one of 0.5 kW.
    EXPECT_EQ(Legend(form), QStringList({"Vfi = 2.00 m/s: 4", "Vfi = 3.00 m/s: 5", "Vfi = 4.00 m/s: 5"}));
    int nonZero = 0;
    // Looks at the plot data rather than the drawn series, where each curve is split into pieces
    // that all have to be walked to reach every point.
    for (const TPlotCurve& curve : form.Data().Curves)
        for (const TPlotPiece& piece : curve.Pieces)
            for (std::size_t k = 0; k < piece.X.size(); ++k) {
                const bool changed = *curve.Key == 3 && piece.X[k] == 30;
                EXPECT_NEAR(piece.Y[k], changed ? 0.5 : 0.0, 1e-9) << "Vfi " << *curve.Key << ", DBi " << piece.X[k];
                nonZero += changed;
            }
    EXPECT_EQ(nonZero, 1);
    EXPECT_TRUE(form.ChartTitle().startsWith(QString::fromUtf8("Qt difference (B \u2212 A) against DBi for each Vfi")))
        << form.ChartTitle().toStdString();
    EXPECT_TRUE(form.StatusText().endsWith(QStringLiteral("differences at 14 points rated in both"))) << form.StatusText().toStdString();

    // Identical files: every difference is a value of 0, none taken for a failed point.
    ASSERT_TRUE(form.AddSecondFile(Write("same.csv", FixtureText(FixtureRows(TwoVariables)))));
    EXPECT_EQ(Legend(form), QStringList({"Vfi = 2.00 m/s: 5", "Vfi = 3.00 m/s: 5", "Vfi = 4.00 m/s: 5", "Vfi = 5.00 m/s: 5"}));

    form.DifferenceCheck->setChecked(false);
    EXPECT_EQ(DrawnSeries(form).size(), 8);
}

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Picks a unit as a user would. A label that is missing gives index -1 and fails here; the ASSERT
// leaves only this helper, and the calling test goes on.
void ChooseUnit(QComboBox* combo, const char* label)
{
    const int index = combo->findText(U(label));
    ASSERT_GE(index, 0) << label;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// A file in inch-pound units reads in them everywhere: lists, axes, legend, held values, title,
// tool tip; and its X axis can be turned back to °C.
TEST_F(PlotFormTest, AFileInInchPoundUnitsShowsThem)
{
    TPlotForm form;
    form.resize(900, 600);
    // The expected texts are the metric sweep converted: DBi 25 gives 25 x 1.8 + 32 = 77, te 6
    // gives 42.8, and Vfi 2 m/s gives 393.7 fpm.
    ASSERT_TRUE(form.LoadFile(Write("ip.csv", FixtureTextIp(FixtureRows(ThreeVariables))), {1, 2, 3, 0}));
    form.show();
    EXPECT_EQ(AxisText(form, Qt::Horizontal), U("Entering wet bulb WBi (\u00B0F)"));
    EXPECT_EQ(AxisText(form, Qt::Vertical), U("Total capacity Qt (MBh)"));
    EXPECT_EQ(form.XCombo->itemText(form.XCombo->findData(rcVfi)), U("Vfi: Face velocity (fpm)"));
    EXPECT_EQ(form.YList->item(rcMa)->text(), U("ma: Air mass flow (lb/hr)"));
    EXPECT_EQ(Legend(form), QStringList({U("DBi = 77.00 \u00B0F: 4"), U("DBi = 86.00 \u00B0F: 4"), U("DBi = 95.00 \u00B0F: 4")}));
    EXPECT_EQ(form.HoldCombos[rcVfi]->currentText(), U("393.7 fpm"));
    EXPECT_EQ(form.ChartTitle(), U("Qt against WBi for each DBi at Vfi = 393.7 fpm\nte 42.80 \u00B0F"));
    EXPECT_EQ(Items(form.XUnitCombo), QStringList({U("\u00B0C"), U("\u00B0F"), U("K")}));
    EXPECT_EQ(form.XUnitCombo->currentText(), U("\u00B0F"));
    EXPECT_EQ(form.YUnitCombo->currentText(), U("MBh"));
    QXYSeries* first = DrawnSeries(form).at(0);
    const QString tip = form.ChartView()->ToolTipAt(first, first->at(0));
    EXPECT_TRUE(tip.contains(U("Qai = 1059.44 cfm"))) << tip.toStdString(); // 0.5 m³/s

    // Only the X axis changes its unit; curve names and held values keep the file's.
    ChooseUnit(form.XUnitCombo, "\u00B0C");
    EXPECT_EQ(AxisText(form, Qt::Horizontal), U("Entering wet bulb WBi (\u00B0C)"));
    std::vector<double> x;
    for (const QPointF& point : DrawnSeries(form).at(0)->points())
        x.push_back(point.x());
    ASSERT_EQ(x.size(), 4u);
    // 16 to 19 °C are 60.8 to 66.2 °F in steps of 1.8, which the file can write without rounding,
    // so the way back is exact to 1e-9.
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], 16.0 + double(i), 1e-9);
    // The held values and the series stay as the file writes them.
    EXPECT_EQ(Legend(form).at(0), U("DBi = 77.00 \u00B0F: 4"));
    EXPECT_EQ(form.HoldCombos[rcVfi]->currentText(), U("393.7 fpm"));
}

TEST_F(PlotFormTest, AnAxisUnitConvertsThePlottedValues)
{
    TPlotForm form;
    form.resize(900, 600);
    ASSERT_TRUE(form.LoadFile(Write("two.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    form.YList->item(rcQs)->setCheckState(Qt::Checked);
    ChooseUnit(form.XUnitCombo, "\u00B0F");
    ChooseUnit(form.YUnitCombo, "MBh");
    EXPECT_EQ(AxisText(form, Qt::Horizontal), U("Entering dry bulb DBi (\u00B0F)"));
    EXPECT_EQ(AxisText(form, Qt::Vertical), U("Qt, Qs (MBh)"));
    EXPECT_TRUE(Legend(form).contains(QStringLiteral("Qs, Vfi = 3.00 m/s: 5")));

    int checked = 0;
    for (const TPlotCurve& curve : form.Data().Curves)
        for (const TPlotPiece& piece : curve.Pieces)
            for (std::size_t k = 0; k < piece.X.size(); ++k, ++checked) {
                // Turns the plotted X back to °C to rebuild the fixture row: 81.5 gives (81.5 -
                // 32) / 1.8 = 27.5. The check on half degrees shows that the result is a real grid
                // value.
                const double dbi = (piece.X[k] - 32) / 1.8;
                const TResultsRow row = FixtureRow(*curve.Key, dbi, 19, 6);
                EXPECT_NEAR(dbi, std::round(dbi * 2) / 2, 1e-9) << piece.X[k]; // 25, 27.5, ...
                // The tolerance grows with the value, as the conversion multiplies it.
                EXPECT_NEAR(piece.Y[k], row[curve.YColumn] * KwToMbh, 1e-6 * piece.Y[k]);
            }
    // 20 points for each of the two checked columns, Qt and Qs.
    EXPECT_EQ(checked, 40);
    QXYSeries* second = DrawnSeries(form).at(1); // Qt at Vfi = 3
    const QString tip = form.ChartView()->ToolTipAt(second, second->at(1));
    EXPECT_TRUE(tip.contains(U("DBi = 81.50 \u00B0F"))) << tip.toStdString();

    // The default curves are in the file's units again.
    form.DefaultsAction->trigger();
    EXPECT_EQ(AxisText(form, Qt::Horizontal), U("Entering dry bulb DBi (\u00B0C)"));
    EXPECT_EQ(form.XUnitCombo->currentText(), U("\u00B0C"));
}

// B in inch-pound units against A in the engine's: drawn and subtracted in A's units.
TEST_F(PlotFormTest, ASecondFileInOtherUnitsIsComparedInTheFirstFilesUnits)
{
    std::vector<TResultsRow> b = FixtureRows(TwoVariables);
    for (TResultsRow& row : b)
        if (row[rcVfi] == 3 && row[rcDBi] == 30) {
            // Two different changes at one point: 0.5 kW tests a unit that only scales, 1 °C one
            // that also has an offset.
            row[rcQt] += 0.5;
            row[rcDBo] += 1;
        }
    TPlotForm form;
    ASSERT_TRUE(form.LoadFile(Write("a.csv", FixtureText(FixtureRows(TwoVariables))), {1, 2, 0, 0}));
    form.show();
    ASSERT_TRUE(form.AddSecondFile(Write("b-ip.csv", FixtureTextIp(b))));
    EXPECT_TRUE(form.StatusText().endsWith(QStringLiteral("B b-ip.csv: 20 points, 20 shared with A, converted to A's units")))
        << form.StatusText().toStdString();
    EXPECT_EQ(AxisText(form, Qt::Vertical), QStringLiteral("Total capacity Qt (kW)"));
    // B's values passed through its file in MBh, so each may be off by half a unit of the third
    // decimal, 0.0005 MBh; dividing by KwToMbh gives that error in kW.
    for (const TPlotCurve& curve : form.SecondData().Curves)
        for (const TPlotPiece& piece : curve.Pieces)
            for (std::size_t k = 0; k < piece.X.size(); ++k)
                EXPECT_NEAR(piece.Y[k], FixtureRow(*curve.Key, piece.X[k], 19, 6)[rcQt] + (*curve.Key == 3 && piece.X[k] == 30 ? 0.5 : 0),
                            0.0005 / KwToMbh + 1e-12);

    form.DifferenceCheck->setChecked(true);
    // Collects one column's differences by (Vfi, DBi). The keys are compared exactly, so B's
    // converted inputs must land on A's grid values; 20 entries mean that every point found its
    // partner.
    const auto differences = [&form](int column) {
        std::map<std::pair<double, double>, double> at;
        for (const TPlotCurve& curve : form.Data().Curves)
            if (curve.YColumn == column)
                for (const TPlotPiece& piece : curve.Pieces)
                    for (std::size_t k = 0; k < piece.X.size(); ++k)
                        at[{*curve.Key, piece.X[k]}] = piece.Y[k];
        return at;
    };
    const auto qt = differences(rcQt);
    ASSERT_EQ(qt.size(), 20u);
    for (const auto& [point, d] : qt)
        EXPECT_NEAR(d, point == std::pair(3.0, 30.0) ? 0.5 : 0, 0.0005 / KwToMbh + 1e-12) << point.first << ", " << point.second;

    // A difference of 1 °C shown in °F is 1.8 °F.
    form.YList->item(rcQt)->setCheckState(Qt::Unchecked);
    form.YList->item(rcDBo)->setCheckState(Qt::Checked);
    ChooseUnit(form.YUnitCombo, "\u00B0F");
    EXPECT_EQ(AxisText(form, Qt::Vertical), U("Leaving dry bulb DBo (\u00B0F)"));
    const auto dbo = differences(rcDBo);
    ASSERT_EQ(dbo.size(), 20u);
    // A difference takes the factor 1.8 but not the offset of 32, so unchanged points stay at 0.
    // The 0.005 allows for rounding to two decimals in B's file.
    for (const auto& [point, d] : dbo)
        EXPECT_NEAR(d, point == std::pair(3.0, 30.0) ? 1.8 : 0, 0.005 + 1e-9) << point.first << ", " << point.second;
}
