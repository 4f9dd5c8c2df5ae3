// What the model-file reader needs of a basin element and its schematic location.
#pragma once

#include <string>

namespace tal {

// The schematic position of an element. A setter that is given a text which is not a number
// changes nothing (and the text forms of the canvas points answer -1 for it).
class ElementLocation {
public:
    virtual ~ElementLocation() = default;
    // 0 when the text is a number and the coordinate was set, -1 otherwise.
    virtual int setCanvasXText(const std::string &text) = 0;
    virtual int setCanvasYText(const std::string &text) = 0;
    virtual int setFromCanvasXText(const std::string &text) = 0;
    virtual int setFromCanvasYText(const std::string &text) = 0;
    // A text that is not a whole number sets 0.
    virtual void setLabelXText(const std::string &text) = 0;
    virtual void setLabelYText(const std::string &text) = 0;
};

// The base of every hydrologic element, as far as the keyword-block reader uses it.
class ElementKeywordTarget {
public:
    virtual ~ElementKeywordTarget() = default;
    virtual void setDescription(const std::string &description) = 0;
    virtual void setLatitude(const std::string &text) = 0;
    virtual void setLongitude(const std::string &text) = 0;
    // Owned by the element.
    virtual ElementLocation &location() = 0;
};

} // namespace tal
