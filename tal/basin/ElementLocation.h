// SchematicLocation: where an element sits on the basin schematic, and its basin-file lines.
#pragma once

#include "tal/core/ElementInterface.h"

#include <ostream>
#include <string>

namespace tal {

class Element;

// The point of an element, the start point of a reach's line and the label position. Every
// change tells the owning element (its locationChanged), which passes it on to its links and
// observers. The keyword reader reaches it through the ElementLocation interface of tal/core.
class SchematicLocation : public ElementLocation {
public:
    SchematicLocation(Element *owner, double canvasX, double canvasY, double fromCanvasX,
                      double fromCanvasY);
    // The coordinates, the label and its flag of the other; the owner is the new one.
    SchematicLocation(Element *owner, const SchematicLocation &other);
    SchematicLocation(const SchematicLocation &) = delete;
    SchematicLocation &operator=(const SchematicLocation &) = delete;
    ~SchematicLocation() override = default;

    void setCanvasXY(double x, double y);
    void setCoordinates(double x, double y, double fromX, double fromY);
    void setFromCanvasXY(double x, double y);
    void setLabelPosition(int x, int y);
    int setCanvasX(double x);
    int setCanvasY(double y);
    int setFromCanvasX(double x);
    int setFromCanvasY(double y);

    // Text forms: -1 and no change for a text that is not a number.
    int setCanvasXText(const std::string &text) override;
    int setCanvasYText(const std::string &text) override;
    int setFromCanvasXText(const std::string &text) override;
    int setFromCanvasYText(const std::string &text) override;
    // A text that is no whole number gives 0; a number too large for an integer changes nothing.
    void setLabelXText(const std::string &text) override;
    void setLabelYText(const std::string &text) override;

    double canvasX() const { return canvasX_; }
    double canvasY() const { return canvasY_; }
    double fromCanvasX() const { return fromCanvasX_; }
    double fromCanvasY() const { return fromCanvasY_; }
    int labelX() const { return labelX_; }
    int labelY() const { return labelY_; }
    int isLabelSet() const { return labelSet_; }

    // The location lines of the element's block in the basin file.
    void write(std::ostream &out) const;

private:
    void tellOwner();

    Element *owner_;
    double canvasX_;
    double canvasY_;
    double fromCanvasX_;
    double fromCanvasY_;
    int labelX_ = 0;
    int labelY_ = 0;
    int labelSet_ = 0;
};

// Reads a leading whole number as the C library's atoi does (leading blanks, a sign, digits,
// anything after ignored; no digits give 0). 0, or -1 when the number does not fit an int
// (value then unchanged): atoi itself has no defined result there.
int parseLeadingInteger(const std::string &text, int &value);

// A real number from a text: 0 and the value, or -1 when the text is not a number.
int parseRealNumber(const std::string &text, double &value);

} // namespace tal
