/*
 * Renders a chart view into memory as an image, a PNG or an SVG, then passes the result to a file
 * or the clipboard. Both file exports finish the whole picture in a byte array before Save touches
 * the disk. An encoder, painter or save failure handled here leaves as EPlotExportError, so a
 * caller has one type to catch.
 */
#include "plot/PlotExport.h"

#include "support/SafeSave.h"

#include <QBuffer>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

namespace {

[[noreturn]] void Raise(const QString& what, const QString& fileName, const QString& reason)
{
    // All three texts go in with one arg call, so a file name holding %3 is not itself filled in
    // with the reason.
    throw EPlotExportError(QStringLiteral("%1 \"%2\": %3").arg(what, fileName, reason).toStdString());
}

// Drawn into memory first, then written by the one writer, so that a failed export leaves an
// existing picture as it was, and a link or a device is treated as every other save treats it.
void Save(const QString& fileName, const QByteArray& bytes)
{
    try {
        SaveFileKeepingLinks(fileName, bytes);
    } catch (const ESafeSaveError& e) {
        Raise(QStringLiteral("Cannot write file"), fileName, QString::fromStdString(e.what()));
    }
}

} // namespace

QImage ChartImage(QChartView& view)
{
    // The image is sized in device pixels but painted in logical ones: a view of 800 by 600 at
    // ratio 2 gives 1600 by 1200 pixels.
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        Raise(QStringLiteral("Cannot write file"), fileName, QStringLiteral("the PNG image could not be made"));
    Save(fileName, bytes);
}

void SaveChartSvg(QChartView& view, const QString& fileName, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(view.size());
    generator.setViewBox(QRect(QPoint(), view.size()));
    generator.setTitle(title);
    QPainter painter;
    if (!painter.begin(&generator))
        Raise(QStringLiteral("Cannot write file"), fileName, QStringLiteral("SVG output could not start"));
    view.render(&painter, QRectF(QPointF(), view.size()), view.viewport()->rect());
    // The generator completes the SVG when painting ends, so this must come before the bytes are
    // saved.
    painter.end();
    Save(fileName, bytes);
}

void CopyChartToClipboard(QChartView& view)
{
    QGuiApplication::clipboard()->setImage(ChartImage(view));
}
