#pragma once

#include <QByteArray>

struct GraphDrawing;

// The drawing as an SVG document, drawn as the drawing view paints it: ellipses with
// the node names, lines and arrows with the weights. Every text is written as
// character data, so names show literally whatever they contain.
QByteArray DrawingSvg(const GraphDrawing& drawing);
