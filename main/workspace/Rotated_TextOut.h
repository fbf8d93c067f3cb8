#pragma once

#include <QString>

class QPainter;

// Draws text at (x, y), turned by angle tenths of a degree counter-clockwise (900 draws
// upwards), with the painter's font. (x, y) is the top-left of the text before turning.
void Rotated_TextOut(QPainter& painter, int x, int y, const QString& text, int angle);
