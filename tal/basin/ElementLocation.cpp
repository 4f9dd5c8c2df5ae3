// SchematicLocation: the schematic point, reach line start and label of an element.
#include "tal/basin/ElementLocation.h"

#include "tal/basin/Element.h"
#include "tal/core/PrecisionNumber.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace tal {

// Skips leading blanks, takes one optional sign, then reads digits up to the first non-digit. Text
// with no digits yields 0 with a 0 result: "12abc" gives 12 and "abc" gives 0.
int parseLeadingInteger(const std::string &text, int &value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // The bound is INT_MAX + 1 so that INT_MIN's magnitude gets through, and stopping there
        // keeps the long long far from overflow however many digits follow.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return -1;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    // Only the positive side can fail here: "-2147483648" becomes INT_MIN, while "+2147483648" is
    // refused and value is left untouched.
    if (signedValue > INT_MAX || signedValue < INT_MIN)
        return -1;
    value = static_cast<int>(signedValue);
    return 0;
}

// The value is written only when PrecisionNumber accepts the text, so a failure leaves it as the
// caller set it.
int parseRealNumber(const std::string &text, double &value) {
    PrecisionNumber number;
    if (number.setText(text) != 0)
        return -1;
    value = number.value();
    return 0;
}

SchematicLocation::SchematicLocation(Element *owner, double canvasX, double canvasY,
                                     double fromCanvasX, double fromCanvasY)
    : owner_(owner), canvasX_(canvasX), canvasY_(canvasY), fromCanvasX_(fromCanvasX),
      fromCanvasY_(fromCanvasY) {}

SchematicLocation::SchematicLocation(Element *owner, const SchematicLocation &other)
    : owner_(owner), canvasX_(other.canvasX_), canvasY_(other.canvasY_),
      fromCanvasX_(other.fromCanvasX_), fromCanvasY_(other.fromCanvasY_),
      labelX_(other.labelX_), labelY_(other.labelY_), labelSet_(other.labelSet_) {}

void SchematicLocation::tellOwner() {
    if (owner_)
        owner_->locationChanged();
}

// The comparison is exact: an equal point changes nothing and notifies no one, so repeated moves
// to the same place cost no owner notification.
void SchematicLocation::setCanvasXY(double x, double y) {
    if (x == canvasX_ && y == canvasY_)
        return;
    canvasX_ = x;
    canvasY_ = y;
    tellOwner();
}

void SchematicLocation::setCoordinates(double x, double y, double fromX, double fromY) {
    if (x == canvasX_ && y == canvasY_ && fromX == fromCanvasX_ && fromY == fromCanvasY_)
        return;
    canvasX_ = x;
    canvasY_ = y;
    fromCanvasX_ = fromX;
    fromCanvasY_ = fromY;
    tellOwner();
}

void SchematicLocation::setFromCanvasXY(double x, double y) {
    if (x == fromCanvasX_ && y == fromCanvasY_)
        return;
    fromCanvasX_ = x;
    fromCanvasY_ = y;
    tellOwner();
}

void SchematicLocation::setLabelPosition(int x, int y) {
    // The place every label takes until the user moves it (the name right of its glyph, on
    // its baseline) is no change of the element: it is neither stored nor does it move links.
    constexpr int kDefaultLabelX = 16;
    constexpr int kDefaultLabelY = 0;
    // Example: an unset label given (16, 0) takes those values yet stays unset and unannounced,
    // while (16, 1) sets the flag and notifies. Once the flag is set, (16, 0) is an ordinary
    // change.
    if (!labelSet_ && x == kDefaultLabelX && y == kDefaultLabelY) {
        labelX_ = x;
        labelY_ = y;
        return;
    }
    // An unchanged position keeps the flag as it is, so an unset label given its current values,
    // such as the initial (0, 0), stays unset.
    if (x == labelX_ && y == labelY_)
        return;
    labelX_ = x;
    labelY_ = y;
    labelSet_ = 1;
    tellOwner();
}

int SchematicLocation::setCanvasX(double x) {
    setCanvasXY(x, canvasY_);
    return 0;
}
int SchematicLocation::setCanvasY(double y) {
    setCanvasXY(canvasX_, y);
    return 0;
}
int SchematicLocation::setFromCanvasX(double x) {
    setFromCanvasXY(x, fromCanvasY_);
    return 0;
}
int SchematicLocation::setFromCanvasY(double y) {
    setFromCanvasXY(fromCanvasX_, y);
    return 0;
}

int SchematicLocation::setCanvasXText(const std::string &text) {
    double v = 0.0;
    // A text that does not parse returns -1 and leaves the coordinate alone; otherwise the result
    // is the setter's 0.
    return parseRealNumber(text, v) != 0 ? -1 : setCanvasX(v);
}
int SchematicLocation::setCanvasYText(const std::string &text) {
    double v = 0.0;
    return parseRealNumber(text, v) != 0 ? -1 : setCanvasY(v);
}
int SchematicLocation::setFromCanvasXText(const std::string &text) {
    double v = 0.0;
    return parseRealNumber(text, v) != 0 ? -1 : setFromCanvasX(v);
}
int SchematicLocation::setFromCanvasYText(const std::string &text) {
    double v = 0.0;
    return parseRealNumber(text, v) != 0 ? -1 : setFromCanvasY(v);
}

void SchematicLocation::setLabelXText(const std::string &text) {
    int x = 0;
    // Only an out-of-range number fails here. The flag is set even when setLabelPosition treated
    // the pair as the default, so "Label X: 16" with Y at 0 is still written back.
    if (parseLeadingInteger(text, x) == 0) {
        setLabelPosition(x, labelY_);
        labelSet_ = 1; // read from the file: written back as it was
    }
}
void SchematicLocation::setLabelYText(const std::string &text) {
    int y = 0;
    if (parseLeadingInteger(text, y) == 0) {
        setLabelPosition(labelX_, y);
        labelSet_ = 1;
    }
}

namespace {
void writeCoordinate(std::ostream &out, const char *label, double value) {
    char buffer[64];
    // Three decimals, rounded by snprintf: 12.3456 is written as 12.346.
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    out << label << buffer << '\n';
}
} // namespace

void SchematicLocation::write(std::ostream &out) const {
    writeCoordinate(out, "     Canvas X: ", canvasX_);
    writeCoordinate(out, "     Canvas Y: ", canvasY_);
    // Each from-coordinate is written only when nonzero, one axis at a time, so a value of exactly
    // 0.0 leaves no line.
    if (fromCanvasX_ != 0.0)
        writeCoordinate(out, "     From Canvas X: ", fromCanvasX_);
    if (fromCanvasY_ != 0.0)
        writeCoordinate(out, "     From Canvas Y: ", fromCanvasY_);
    // Label lines are written only for a position set explicitly or read from the file.
    if (labelSet_ == 1) {
        out << "     Label X: " << labelX_ << '\n';
        out << "     Label Y: " << labelY_ << '\n';
    }
}

} // namespace tal
