// Curve legend items.
#include "tal/graphs/GraphLegend.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphCurve.h"

namespace tal {

using namespace plat::agx;

namespace {
// Added to a marker kind to give the character code drawn for the marker; for example, kind 3
// draws code 25003.
constexpr int kMarkerCodeBase = 25000;
}

// These are only defaults: render and draw copy the curve's line attributes onto the sample each
// time. Draw also re-reads the label text, which is read here once.
GraphLegend::GraphLegend(GraphCurve* curve) : curve_(curve) {
    sample.setLineWidth(0.5);
    sample.setLineColour(kDefaultColour);
    label.colour = kDefaultColour;
    label.frameColour = kDefaultColour;
    label.vertical = 2;
    if (curve) label.text = curve->legendText();
}

// The sample's attributes are refreshed from the curve before drawing, so later changes to the
// curve show. The qualified LinedObject call skips GraphLine's own point drawing.
int GraphLegend::render() {
    if (curve_) {
        sample.setLineWidth(curve_->lineWidth());
        sample.setLineColour(curve_->lineColour());
        sample.setLineStyle(curve_->lineStyle());
    }
    label.render();
    if (curve_) sample.LinedObject::render();
    return 0;
}

int GraphLegend::draw(const Viewport& b) {
    if (curve_) {
        // A filled curve is shown in its fill colour, which falls back to the line colour when no
        // fill colour is set.
        sample.setLineColour(curve_->filled() ? curve_->effectiveFillColour() : curve_->lineColour());
        sample.setLineStyle(curve_->lineStyle());
        label.text = curve_->legendText();
    }
    // With a curve, the label starts a quarter of the way in, leaving the left part for the sample
    // line or marker.
    label.setPlacement(b.x + (curve_ ? 0.25 : 0.05) * b.width, b.y + b.height / 2.0);
    label.render();
    if (curve_ && curve_->pointMarkers().markerKind() > 0) {
        const MarkerAttributes& m = curve_->pointMarkers();
        int colour = m.markerColour() == kNoColour ? kDefaultColour : m.markerColour();
        // An unset or non-positive marker size becomes half the box height. For a box 4 high, the
        // size is 2 and the marker's base sits at b.y + 1, centring it.
        double size = m.markerSize() > 0 && m.markerSize() != kMissingValue ? m.markerSize() : 0.5 * b.height;
        XuTextColor(colour, colour);
        XuTextHeight(size);
        XuTextBoldness(static_cast<int>(m.markerBoldness()));
        XuTextJustification(1, 5);
        int code = kMarkerCodeBase + m.markerKind();
        XuTextCLDDraw(&code, 1, b.x + 0.125 * b.width, b.y + (b.height - size) / 2);
        // Puts the label's colour back and clears boldness so later text is not drawn in the
        // marker's settings.
        XuTextColor(label.colour, label.colour);
        XuTextBoldness(0);
    } else if (curve_) {
        // The sample runs from 5% to 20% of the width at mid-height, ending before the label at
        // 25%.
        sample.setEnds(GraphPoint(b.x + 0.05 * b.width, b.y + b.height / 2.0),
                       GraphPoint(b.x + 0.2 * b.width, b.y + b.height / 2.0));
        sample.render();
    }
    return 0;
}

double GraphLegend::fitText(const Viewport& b) {
    // An empty label returns 0 and leaves the label's height untouched.
    if (label.text.empty()) return 0.0;
    double h = b.height;
    label.setHeight(h);
    label.apply();
    // Each pass shrinks by a tenth; the floor of a third of the box ends the loop even when
    // the text never fits.
    for (;;) {
        // The width is measured at the kit's current text height, which the loop keeps in step
        // through XuTextHeight.
        double w = textWidth(label.text);
        // The floor is tested before shrinking, so the result can fall one step under a third. For
        // a box 6 high: 6, 5.4, 4.86 … 2.09, 1.88, and it stops at 1.88.
        if (h < b.height / 3 || w <= 0.75 * b.width) break;
        h *= 0.9;
        XuTextHeight(h);
    }
    label.setHeight(h);
    return h;
}

}  // namespace tal
