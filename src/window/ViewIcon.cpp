/*
 * Paints a 32 by 32 icon on a transparent pixmap, back to front: the sheet, its rows, then the
 * magnifier's handle and lens, each covering what lies under it.
 */
#include "window/ViewIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon ViewResultsIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The sheet with a folded corner.
    QPainterPath sheet;
    sheet.moveTo(4.5, 2.5);
    sheet.lineTo(19.5, 2.5);
    sheet.lineTo(24.5, 7.5);
    sheet.lineTo(24.5, 28.5);
    sheet.lineTo(4.5, 28.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(19.5, 2.5), QPointF(19.5, 7.5));
    p.drawLine(QPointF(19.5, 7.5), QPointF(24.5, 7.5));

    // Rows of figures.
    p.setPen(QPen(QColor(0x00, 0x50, 0xA0), 1.5));
    for (int row = 0; row < 6; ++row) {
        // The rows run from 10.5 to 25.5, inside the sheet's lower edge at 28.5.
        const double y = 10.5 + row * 3;
        p.drawLine(QPointF(7.5, y), QPointF(12.5, y));
        p.drawLine(QPointF(14.5, y), QPointF(21.5, y));
    }

    // The magnifier.
    p.setPen(QPen(QColor(0x80, 0x50, 0x10), 3.5, Qt::SolidLine, Qt::RoundCap));
    // Drawn before the lens, whose rim then covers the handle's inner end.
    p.drawLine(QPointF(24, 24), QPointF(29.5, 29.5));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    // The partly transparent fill lets the rows show through the glass.
    p.setBrush(QColor(0xC0, 0xE0, 0xFF, 0xA0));
    p.drawEllipse(QPointF(20, 20), 6, 6);
    p.end();
    return QIcon(pixmap);
}
