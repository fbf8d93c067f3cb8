// Paints the file overlay's plot over a QPainter: the overlay window's image, a printer page
// or the PDF page. Every position comes from the core (overlay_plot.h); this only sets pens,
// fonts and clipping and paints what the core returns.
#pragma once

#include "datafiles/overlay_plot.h"

#include <QColor>
#include <string>

class QPainter;

namespace overlay {

// The colour of file n (1..10): black when the overlay is black-and-white.
QColor File_Color(const Overlay_State& s, int n);

// Frame, ticks, tick texts, grid, labels, title and legend on the surface ("Arial" 9 points;
// the page's title 4 points larger). image_left and image_height place the screen's legend.
void Paint_Frame(QPainter& p, const Overlay_State& s, Surface surface, int image_left = 0,
                 int image_height = 0);

// The curve of file n read from its ".dao" file. False with the message to show when the
// file is missing ("Can NOT find file " + path) or cannot be read; false without a message
// for a file that was never converted (no ".dao" path).
bool Paint_File_Curve(QPainter& p, const Overlay_State& s, int n, Surface surface, bool crosses,
                      std::string& message);

// Symbol n at (x, y) with size unit d; the pen stays as it was.
void Paint_Symbol(QPainter& p, int n, int x, int y, int d);

// The size unit of symbols on a surface: 1 screen, 2 printer, 3 page.
int Symbol_Unit(Surface surface);

} // namespace overlay
