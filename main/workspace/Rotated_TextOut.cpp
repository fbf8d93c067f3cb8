/*
 * Rotates text about its own top-left point, saving and restoring the painter so the caller's
 * transform is left untouched.
 */
#include "workspace/Rotated_TextOut.h"

#include <QFontMetrics>
#include <QPainter>

void Rotated_TextOut(QPainter& painter, int x, int y, const QString& text, int angle) {
    painter.save();
    painter.translate(x, y);
    painter.rotate(-angle / 10.0);
    painter.drawText(0, QFontMetrics(painter.font()).ascent(), text);
    painter.restore();
}
