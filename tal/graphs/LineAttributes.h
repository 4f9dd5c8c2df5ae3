// How lines and their point markers look, and the graph object that carries line attributes.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/graphs/GraphObject.h"

namespace tal {

// Colour index of "no colour chosen yet": the drawable applies its own rule.
inline constexpr int kNoColour = 34;
inline constexpr int kDefaultColour = 32;

class MarkerAttributes {
public:
    virtual ~MarkerAttributes() = default;
    virtual void setMarkerKind(int kind) { markerKind_ = kind; }
    // A negative size is stored multiplied by 5000.
    virtual void setMarkerSize(double size) { markerSize_ = size < 0 ? size * 5000 : size; }
    // Stored as its absolute value; a negative factor is first multiplied by 3.
    virtual void setMarkerSizeFactor(double f) { markerSizeFactor_ = f < 0 ? -f * 3 : f; }
    virtual void setMarkerColour(const int& colour) { markerColour_ = colour; }
    virtual void setMarkerBoldness(double b) { markerBoldness_ = b; }
    virtual void setMarkerStep(int step) { markerStep_ = step; }
    virtual int markerKind() const { return markerKind_; }
    virtual double markerSize() const { return markerSize_; }
    virtual int markerColour() const { return markerColour_; }
    virtual double markerSizeFactor() const { return markerSizeFactor_; }
    virtual double markerBoldness() const { return markerBoldness_; }
    virtual int markerStep() const { return markerStep_; }

protected:
    int markerKind_ = 0;
    double markerSize_ = kMissingValue;
    double markerSizeFactor_ = kMissingValue;
    int markerColour_ = kNoColour;
    double markerBoldness_ = 0.15;
    int markerStep_ = 1;
};

class LineAttributes : public MarkerAttributes {
public:
    explicit LineAttributes(int colour = kNoColour, double width = kMissingValue, int style = 0)
        : lineStyle_(style), lineWidth_(width), lineColour_(colour) {}
    LineAttributes(const LineAttributes&) = default;
    LineAttributes& operator=(const LineAttributes&) = default;

    virtual void setLineStyle(int style) { lineStyle_ = style; }
    virtual void setLineColour(const int& colour) { lineColour_ = colour; }
    // A negative width is stored multiplied by 1000.
    virtual void setLineWidth(double w) { lineWidth_ = w < 0 ? w * 1000 : w; }
    virtual void setWidthFactor(double f) { widthFactor_ = f < 0 ? -f : f; }
    virtual void setNegatedWidth(double w) { lineWidth_ = -w; }
    virtual int lineStyle() const { return lineStyle_; }
    virtual double lineWidth() const { return lineWidth_; }
    virtual double widthFactor() const { return widthFactor_; }
    virtual int lineColour() const { return lineColour_; }

protected:
    int lineStyle_ = 0;
    double lineWidth_ = kMissingValue;
    double widthFactor_ = kMissingValue;
    int lineColour_ = kNoColour;
};

// Ticks: a line whose style and marker kind are always 0.
class TickAttributes : public LineAttributes {
public:
    TickAttributes(double lengthFactor, double widthFactor) : LineAttributes(kDefaultColour, 0.45, 0) {
        lengthFactor_ = lengthFactor;
        widthFactor_ = widthFactor;
    }
    void setLineStyle(int) override {}
    void setMarkerKind(int) override {}
    void setMarkerColour(const int&) override {}
    int lineStyle() const override { return 0; }
    int markerKind() const override { return 0; }

    double lengthFactor_ = 0.014;
    int direction = 9999;
    double step = kMissingValue;
    int visible = 1;
};

// A graph object with line attributes it hands to the kit when rendered.
class LinedObject : public LineAttributes, public GraphObject {
public:
    using LineAttributes::LineAttributes;
    virtual void assign(const LinedObject& other) {
        LineAttributes::operator=(other);
        GraphObject::operator=(other);
    }
    int render() override;
};

}  // namespace tal
