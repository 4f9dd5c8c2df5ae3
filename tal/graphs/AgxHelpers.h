// Small drawing helpers the graph classes share.
#pragma once

#include "tal/graphs/Viewport.h"

#include <string>

namespace tal {

// The text in the one program-wide buffer the kit's calls take; valid until the next call.
// Texts of any length are kept whole.
char* agxText(const std::string& text);
// Width of the text in current units with the kit's current text settings.
double textWidth(const std::string& text);
void drawRectangle(const Viewport& v, int colour, int pattern, double frameWidth);
void drawInnerRectangle(const Viewport& outer, const Viewport& inner, int colour, int pattern, double frameWidth);
// World 0..1 over the viewport, a workbox filling it, clipping on.
void setUnitView(const Viewport& v);
void setViewportWorkbox(const Viewport& v);
void setViewportWorkbox3D(const Viewport& v);
// A world point in millimetres; the kit is left in millimetres.
void worldToMillimetres(double x, double y, double& outX, double& outY);

}  // namespace tal
