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
// Texts a reader must make out (legends, header lines, map titles) are never set smaller than
// this type size in points, on the screen (where the kit's millimetres are the screen's) as
// on paper.
inline constexpr double kReadableTextPoints = 8.0;
// The kit's text height (the height of a capital, in millimetres) of a type size in points.
double textHeightOfPoints(double points);
// The least text height of a readable text, in millimetres.
inline double readableTextHeight() { return textHeightOfPoints(kReadableTextPoints); }
// World 0..1 over the viewport, a workbox filling it, clipping on.
void setUnitView(const Viewport& v);
void setViewportWorkbox(const Viewport& v);
void setViewportWorkbox3D(const Viewport& v);
// A world point in millimetres; the kit is left in millimetres.
void worldToMillimetres(double x, double y, double& outX, double& outY);

}  // namespace tal
