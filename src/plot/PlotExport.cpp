#include "plot/PlotExport.h"

#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

[[noreturn]] void Raise(const QString& what, const QString& fileName, const QString& reason)
{
    throw EPlotExportError(QStringLiteral("%1 \"%2\": %3").arg(what, fileName, reason).toStdString());
}

void Open(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        Raise(QStringLiteral("Cannot create file"), file.fileName(), file.errorString());
}

void Commit(QSaveFile& file)
{
    if (!file.commit())
        Raise(QStringLiteral("Cannot write file"), file.fileName(), file.errorString());
}

} // namespace

QImage ChartImage(QChartView& view)
{
    const qreal ratio = view.devicePixelRatioF();
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view.render(&painter, QRectF(QPointF(), view.size()), view.viewport()->rect());
    painter.end();
    return image;
}

void SaveChartPng(QChartView& view, const QString& fileName)
{
    const QImage image = ChartImage(view);
    QSaveFile file(fileName);
    Open(file);
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        Raise(QStringLiteral("Cannot write file"), fileName, file.errorString());
    }
    Commit(file);
}

void SaveChartSvg(QChartView& view, const QString& fileName, const QString& title)
{
    QSaveFile file(fileName);
    Open(file);
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(view.size());
    generator.setViewBox(QRect(QPoint(), view.size()));
    generator.setTitle(title);
    QPainter painter;
    if (!painter.begin(&generator)) {
        file.cancelWriting();
        Raise(QStringLiteral("Cannot write file"), fileName, QStringLiteral("SVG output could not start"));
    }
    view.render(&painter, QRectF(QPointF(), view.size()), view.viewport()->rect());
    painter.end();
    Commit(file);
}

void CopyChartToClipboard(QChartView& view)
{
    QGuiApplication::clipboard()->setImage(ChartImage(view));
}
