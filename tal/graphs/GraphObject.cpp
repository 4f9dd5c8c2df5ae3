// The graph-object base and its stack of saved kit view states.
#include "tal/graphs/GraphObject.h"

#include "platform/draw/Agx.h"

namespace tal {

using namespace plat::agx;

GraphObject::~GraphObject() = default;
int GraphObject::render() { return 1; }
int GraphObject::pick(const GraphPoint&) { return 0; }
void GraphObject::flush() {}
void GraphObject::setViewport(const Viewport& v) { viewport_ = v; }
Viewport GraphObject::viewport() const { return viewport_; }
void GraphObject::setFlag(int f) { flag_ = f; }
int GraphObject::flag() const { return flag_; }

// Captures the viewport, world limits, workbox and clip as the kit reports them. Nested objects
// can each push and later restore in reverse order.
void GraphObject::pushViewState() {
    SavedViewState s;
    XuViewportQuery(s.viewport);
    XuViewWorldLimitsQuery(s.world);
    XuViewWorkboxQuery(s.workbox);
    XuClipQuery(&s.clip);
    viewStates_.push_back(s);
}

// The state is removed from the stack before it is applied. It is restored as viewport, world
// limits, workbox, then clip.
void GraphObject::popViewState() {
    if (viewStates_.empty()) return;
    SavedViewState s = viewStates_.back();
    viewStates_.pop_back();
    XuViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    XuViewWorldLimits(s.world[0], s.world[1], s.world[2], s.world[3], s.world[4], s.world[5]);
    XuViewWorkbox(s.workbox[0], s.workbox[1], s.workbox[2]);
    XuClip(s.clip);
}

}  // namespace tal
