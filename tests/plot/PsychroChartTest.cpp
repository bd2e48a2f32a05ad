#include "plot/PlotForm.h"
#include "plot/PsychroChart.h"

#include "ResultsFixture.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QScatterSeries>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double GrainsPerPound = 7000.0;

// A coil point whose states have published humidity ratios at 101.325 kPa (ASHRAE Handbook—
// Fundamentals 2017, ch. 1): entering 40 °C dry bulb, 20 °C wet bulb, W = 0.0065 kg/kg (Example 1,
// with Table 2's enhancement factor, which the core module leaves out: within 0.0001, as
// PsychroLib checks it); leaving saturated at 5 °C, W = 0.621945 × 872.6 / (101325 − 872.6) =
// 0.0054027 kg/kg from Table 3's saturation pressure (within the correlation's 300 ppm).
const TResultsRow CoilPoint{1.2, 1.0, 2.5, 40.0, 20.0, 6.0, 12.0, 9.0, 5.0, 5.0};
struct TPublished {
    double In, InTolerance, Out, OutTolerance; // kg/kg
} constexpr Published{0.0065, 0.0001, 0.0054027, 0.0054027 * 3e-4};

class PsychroChartTest : public ::testing::Test {
protected:
    QString Write(const std::string& name, const std::string& text)
    {
        WriteText(FDir / name, text);
        return QString::fromStdString(FDir / name);
    }

    // Where a chart value lands: straight through the plot area between the axes' ends.
    static QPointF Pixel(const TPsychroChartView& view, double x, double y)
    {
        const QRectF area = view.chart()->plotArea();
        const auto* xAxis = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Horizontal).front());
        const auto* yAxis = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Vertical).front());
        return {area.left() + (x - xAxis->min()) / (xAxis->max() - xAxis->min()) * area.width(),
                area.bottom() - (y - yAxis->min()) / (yAxis->max() - yAxis->min()) * area.height()};
    }

    static double PixelsPerY(const TPsychroChartView& view)
    {
        const auto* yAxis = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Vertical).front());
        return view.chart()->plotArea().height() / (yAxis->max() - yAxis->min());
    }

    // Both states drawn where their published values put them, and the picture shows the
    // entering state's red marker and the leaving state's blue one there.
    static void ExpectStatesAt(TPsychroChartView& view, QPointF in, QPointF out, double yScale)
    {
        ASSERT_TRUE(view.Entering());
        ASSERT_EQ(view.Entering()->count(), 1);
        ASSERT_EQ(view.Leaving()->count(), 1);
        const double slackIn = Published.InTolerance * yScale * PixelsPerY(view) + 0.5;
        const double slackOut = Published.OutTolerance * yScale * PixelsPerY(view) + 0.5;
        const QPointF drawnIn = view.chart()->mapToPosition(view.Entering()->at(0), view.Entering());
        const QPointF drawnOut = view.chart()->mapToPosition(view.Leaving()->at(0), view.Leaving());
        const QPointF wantIn = Pixel(view, in.x(), in.y()), wantOut = Pixel(view, out.x(), out.y());
        EXPECT_NEAR(drawnIn.x(), wantIn.x(), 0.5);
        EXPECT_NEAR(drawnIn.y(), wantIn.y(), slackIn);
        EXPECT_NEAR(drawnOut.x(), wantOut.x(), 0.5);
        EXPECT_NEAR(drawnOut.y(), wantOut.y(), slackOut);

        const QImage image = view.viewport()->grab().toImage();
        const auto colourAt = [&](QPointF p) {
            return image.pixelColor(view.mapFromScene(view.chart()->mapToScene(p)) * image.devicePixelRatio());
        };
        const QColor red = colourAt(wantIn), blue = colourAt(wantOut);
        EXPECT_GT(red.red(), 150) << red.name().toStdString();
        EXPECT_LT(red.blue(), 100) << red.name().toStdString();
        EXPECT_GT(blue.blue(), 150) << blue.name().toStdString();
        EXPECT_LT(blue.red(), 100) << blue.name().toStdString();
    }

    TTempDir FDir;
};

} // namespace

TEST_F(PsychroChartTest, StatesLandAtTheirPublishedPixels)
{
    TPlotForm form;
    form.resize(1000, 700);
    ASSERT_TRUE(form.LoadFile(Write("si.csv", FixtureText({CoilPoint})), {1, 0, 0, 0}));
    form.show();
    form.ShowPsychroChart(true);
    QApplication::processEvents();
    TPsychroChartView& view = *form.PsychroView();
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(view.chart()->title().contains(QStringLiteral("101.325 kPa")));
    ExpectStatesAt(view, {40.0, 1000 * Published.In}, {5.0, 1000 * Published.Out}, 1000);
    EXPECT_TRUE(qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Vertical).front())->titleText().contains(QStringLiteral("g/kg")));

    // The same point in an inch-pound file: °F and grains per pound.
    ASSERT_TRUE(form.LoadFile(Write("ip.csv", FixtureTextIp({CoilPoint})), {1, 0, 0, 0}));
    QApplication::processEvents();
    EXPECT_TRUE(view.chart()->title().contains(QStringLiteral("14.696 psia")));
    EXPECT_TRUE(qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Horizontal).front())->titleText().contains(QStringLiteral("\u00B0F")));
    EXPECT_TRUE(qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Vertical).front())->titleText().contains(QStringLiteral("gr/lb")));
    ExpectStatesAt(view, {104.0, GrainsPerPound * Published.In}, {41.0, GrainsPerPound * Published.Out}, GrainsPerPound);
}

// Few points: all of them. Many: those the x–y chart shows at its held values, and a note.
TEST_F(PsychroChartTest, DrawsTheSelectedPointsOfALargeFile)
{
    TPlotForm form;
    form.resize(1000, 700);
    ASSERT_TRUE(form.LoadFile(Write("few.csv", FixtureText(FixtureRows({{rcVfi, {2, 3}}, {rcDBi, {25, 30, 35}}, {rcWBi, {16, 17, 18, 19}}}))),
                              {1, 2, 3, 0}));
    form.ShowPsychroChart(true);
    EXPECT_EQ(form.PsychroView()->Entering()->count(), 24);
    EXPECT_FALSE(form.StatusText().contains(QStringLiteral("psychrometric")));

    std::vector<double> velocities, dryBulbs, wetBulbs;
    for (int i = 0; i < 10; ++i)
        velocities.push_back(1.5 + 0.25 * i);
    for (int i = 0; i < 8; ++i)
        dryBulbs.push_back(24 + i);
    for (int i = 0; i < 4; ++i)
        wetBulbs.push_back(16 + i);
    ASSERT_TRUE(form.LoadFile(Write("many.csv", FixtureText(FixtureRows({{rcWBi, wetBulbs}, {rcDBi, dryBulbs}, {rcVfi, velocities}}))),
                              {3, 2, 1, 0}));
    // The x–y chart holds WBi at its first value: 80 of the 320 points.
    ASSERT_EQ(form.Data().Rows, 80u);
    EXPECT_EQ(form.PsychroView()->Entering()->count(), 80);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(form.PsychroView()->Processes().Lines[std::size_t(i)].Row, std::size_t(i)) << "held at WBi = 16";
    EXPECT_TRUE(form.StatusText().contains(QStringLiteral("80 of 320 points on the psychrometric chart"))) << form.StatusText().toStdString();

    form.ShowPsychroChart(false);
    EXPECT_FALSE(form.StatusText().contains(QStringLiteral("psychrometric")));
}

// A file too large to hand the chart whole gives it the x–y chart's rows; the note still counts
// the file's rated points.
TEST_F(PsychroChartTest, TheNoteOfAVeryLargeFileCountsTheWholeFile)
{
    std::vector<double> suctions, wetBulbs, dryBulbs, velocities;
    for (int i = 0; i < 201; ++i)
        suctions.push_back(2 + 0.02 * i);
    for (int i = 0; i < 10; ++i) {
        wetBulbs.push_back(15 + 0.5 * i);
        dryBulbs.push_back(24 + i);
        velocities.push_back(1.5 + 0.25 * i);
    }
    // 201 × 10 × 10 × 10 points, each rated; two of them written as failed (the engine's zeros).
    std::vector<TResultsRow> rows = FixtureRows({{rcTe, suctions}, {rcWBi, wetBulbs}, {rcDBi, dryBulbs}, {rcVfi, velocities}});
    ASSERT_EQ(rows.size(), 201000u);
    for (std::size_t failed : {std::size_t(5000), std::size_t(150000)})
        rows[failed][rcMa] = rows[failed][rcQt] = rows[failed][rcQs] = 0;
    TPlotForm form;
    form.resize(1000, 700);
    ASSERT_TRUE(form.LoadFile(Write("huge.csv", FixtureText(rows)), {4, 3, 2, 1}));
    form.ShowPsychroChart(true);
    // The x–y chart holds te and WBi at their first values: 10 curves of 10 points.
    ASSERT_EQ(form.Data().Rows, 100u);
    EXPECT_EQ(form.PsychroView()->Entering()->count(), 100);
    EXPECT_TRUE(form.StatusText().contains(QStringLiteral("100 of 200998 points on the psychrometric chart")))
        << form.StatusText().toStdString();
}

// The lines' labels, in SI and in inch-pound, at the first size and a small one: none prints over
// another, and only crowded ones are left out: the low humidities, far apart, keep theirs.
TEST_F(PsychroChartTest, LabelsDoNotPrintOverEachOther)
{
    const auto rows = FixtureRows({{rcVfi, {2, 3}}, {rcDBi, {25, 30, 35}}, {rcWBi, {16, 17, 18, 19}}});
    const std::pair<const char*, std::string> files[] = {{"si.csv", FixtureText(rows)}, {"ip.csv", FixtureTextIp(rows)}};
    for (const auto& [name, text] : files) {
        for (const QSize size : {QSize(1100, 720), QSize(760, 540)}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
            TPlotForm form;
            ASSERT_TRUE(form.LoadFile(Write(name, text), {1, 2, 3, 0}));
            form.show();
            form.resize(size);
            form.ShowPsychroChart(true);
            QApplication::processEvents();
            std::vector<const QGraphicsSimpleTextItem*> shown;
            QStringList texts;
            for (const QGraphicsItem* item : form.PsychroView()->chart()->childItems())
                if (const auto* label = dynamic_cast<const QGraphicsSimpleTextItem*>(item); label && label->isVisible()) {
                    shown.push_back(label);
                    texts << label->text();
                }
            EXPECT_GT(shown.size(), 20u);
            for (const char* humidity : {"10%", "20%", "30%"})
                EXPECT_TRUE(texts.contains(humidity)) << humidity << " in " << texts.join(' ').toStdString();
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->sceneBoundingRect().intersects(shown[j]->sceneBoundingRect()))
                        << "\"" << shown[i]->text().toStdString() << "\" and \"" << shown[j]->text().toStdString() << "\"";
        }
    }
}

TEST_F(PsychroChartTest, ExportsThePsychrometricChart)
{
    TPlotForm form;
    form.resize(1000, 700);
    ASSERT_TRUE(form.LoadFile(Write("si.csv", FixtureText({CoilPoint})), {1, 0, 0, 0}));
    form.show();
    form.ViewTabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(form.SavePngAction->isEnabled());
    EXPECT_FALSE(form.ResetZoomAction->isEnabled());

    const QString png = QString::fromStdString(FDir / "psychro.png");
    form.ExportPng(png);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), form.PsychroView()->size() * form.PsychroView()->devicePixelRatioF());

    const QString svg = QString::fromStdString(FDir / "psychro.svg");
    form.ExportSvg(svg);
    EXPECT_TRUE(QSvgRenderer(svg).isValid());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<title>Psychrometric chart of si.csv</title>"));
}
