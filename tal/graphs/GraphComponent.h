// A graph on a page: it knows its page, sets up a unit view on its viewport and keeps the view
// state of its parent while it draws.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/graphs/GraphObject.h"

namespace tal {

class GraphPage;

class GraphComponent : public GraphObject {
public:
    explicit GraphComponent(GraphPage* page);

    // Pushes the parent's view state and sets the unit view; the derived graph pops it when
    // it has drawn its children.
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGraphComponentType; }
    int typeCode() const override { return kGraphComponentType; }
    double distance() const override { return -1.0; }

    virtual int initialize();
    virtual int defaultFillColour(int curve, GraphObject* panel);
    virtual int defaultLineColour(int curve, GraphObject* panel);

    GraphPage* page() const { return page_; }
    const Viewport& drawViewport() const { return drawViewport_; }
    int initialised() const { return initialised_; }
    double textScale() const { return textScale_; }

protected:
    GraphPage* page_;
    Viewport drawViewport_;
    Viewport secondViewport_;
    int colour_ = 34;
    int initialised_ = 0;
    double textScale_ = kMissingValue;
};

}  // namespace tal
