// The graph-component base.
#include "tal/graphs/GraphComponent.h"

#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphPage.h"

namespace tal {

GraphComponent::GraphComponent(GraphPage* page) : page_(page) {}

// Stores the viewport, runs initialize() only on the first draw, and pushes the view state before
// setting the unit view; textScale_ is refreshed only when a page is attached.
int GraphComponent::draw(const Viewport& viewport) {
    drawViewport_ = viewport;
    if (!initialised_) initialize();
    pushViewState();
    setUnitView(viewport);
    if (page_) textScale_ = page_->textScale();
    return 0;
}

int GraphComponent::initialize() {
    initialised_ = 1;
    return 0;
}

int GraphComponent::defaultFillColour(int, GraphObject*) { return 32; }
int GraphComponent::defaultLineColour(int, GraphObject*) { return 32; }

}  // namespace tal
