/*
 * Paints a 32 by 32 pixel icon in code, from back to front: plot area, grid, curves, axes. Later
 * strokes cover earlier ones, so the order matters.
 */
#include "plot/PlotIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon PlotResultsIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The plot area.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 2.5, 24, 24));
    p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1));
    // The 24 pixel square falls into four cells of 6, with lines at 11.5, 17.5 and 23.5; the half
    // pixels keep them sharp under antialiasing.
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(5.5 + i * 6, 2.5), QPointF(5.5 + i * 6, 26.5));
        p.drawLine(QPointF(5.5, 2.5 + i * 6), QPointF(29.5, 2.5 + i * 6));
    }

    // Three rising curves, coloured low to high as the chart window colours a family.
    const QColor colours[] = {QColor(0x20, 0x40, 0xC0), QColor(0x20, 0xA0, 0x40), QColor(0xD0, 0x30, 0x20)};
    for (int k = 0; k < 3; ++k) {
        QPainterPath curve;
        // Lifts of 0, 5 and 10 start the curves at y 23, 18 and 13 and end them at 10, 7 and 4.
        const double lift = 5.0 * k;
        curve.moveTo(7, 23 - lift);
        curve.cubicTo(13, 15 - lift, 19, 12 - lift * 0.8, 28, 10 - lift * 0.6);
        p.setPen(QPen(colours[k], 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }

    // The axes.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(QPointF(4, 2), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(30, 28));
    p.end();
    return QIcon(pixmap);
}
