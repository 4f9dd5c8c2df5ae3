// The links of the basin network and how they attach to and detach from their elements.
#include "tal/basin/ElementLink.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"

namespace tal {

// A nonzero connectResult_ means neither end holds the link, so whoever made it must delete it.
ElementLink::ElementLink(HydrologicElement *upstream, HydrologicElement *downstream) {
    connectResult_ = ElementLink::connect(upstream, downstream);
}

ElementLink::~ElementLink() {
    // The copies let both ends be told after the fields are cleared; an end already cleared by
    // releaseEnd, because its element is being destroyed, is not called back.
    HydrologicElement *down = downstream_;
    HydrologicElement *up = upstream_;
    downstream_ = nullptr;
    upstream_ = nullptr;
    // The elements find the link by identity, so its ends may be cleared first. A diversion
    // link has already left its diversion (its own destructor runs first).
    if (down)
        down->detachUpstreamLink(this);
    if (up)
        up->detachDownstreamLink(this);
}

// The downstream element takes the link first, and each refusal unwinds what was done, so on any
// nonzero result both ends are null and no element keeps the link.
int ElementLink::connect(HydrologicElement *upstream, HydrologicElement *downstream) {
    upstream_ = upstream;
    downstream_ = downstream;
    if (!upstream || !downstream) {
        upstream_ = downstream_ = nullptr;
        return -3;
    }
    const int down = downstream->attachUpstreamLink(this);
    if (down != 0) {
        upstream_ = downstream_ = nullptr;
        return down;
    }
    // An upstream element that already drains through another link answers -1, and the downstream
    // element then gives back the link it took.
    const int up = upstream->attachDownstreamLink(this);
    if (up != 0) {
        undoUpstreamAttach();
        return up;
    }
    return 0;
}

void ElementLink::undoUpstreamAttach() {
    HydrologicElement *down = downstream_;
    upstream_ = downstream_ = nullptr;
    if (down)
        down->detachUpstreamLink(this);
}

std::string ElementLink::upstreamName() const {
    return upstream_ ? upstream_->name() : std::string();
}

std::string ElementLink::downstreamName() const {
    return downstream_ ? downstream_->name() : std::string();
}

// Each end is checked on its own, so an element at both ends clears both.
void ElementLink::releaseEnd(const HydrologicElement *element) {
    if (upstream_ == element)
        upstream_ = nullptr;
    if (downstream_ == element)
        downstream_ = nullptr;
}

// A reach's canvas point is where its line ends, on the element it drains into, and its from-point
// is where the line starts. The end that did not move is brought to the moved one, except between
// two reaches: there the upstream reach's end always snaps to the downstream reach's from-point.
void ReachLink::elementMoved(HydrologicElement *moved) {
    if (!moved || !upstream_ || !downstream_)
        return;
    const bool movedIsReach = moved->kind() == kElementReach;
    SchematicLocation &up = upstream_->location();
    SchematicLocation &down = downstream_->location();
    if (movedIsReach && moved == upstream_) {
        if (downstream_->kind() == kElementReach)
            up.setCanvasXY(down.fromCanvasX(), down.fromCanvasY());
        else
            down.setCanvasXY(up.canvasX(), up.canvasY());
    } else if (movedIsReach && moved == downstream_) {
        up.setCanvasXY(down.fromCanvasX(), down.fromCanvasY());
    } else if (moved == upstream_) {
        down.setFromCanvasXY(up.canvasX(), up.canvasY());
    } else if (moved == downstream_) {
        up.setCanvasXY(down.canvasX(), down.canvasY());
    }
}

DiversionLink::DiversionLink(HydrologicElement *diversion, HydrologicElement *receiver) {
    connectResult_ = DiversionLink::connect(diversion, receiver);
}

// The diversion holds this link in its diversion slot, not as a downstream link, so it is detached
// here and upstream_ is cleared. That leaves the base destructor to detach only the receiver.
DiversionLink::~DiversionLink() {
    HydrologicElement *diversion = upstream_;
    upstream_ = nullptr;
    if (diversion)
        diversion->detachDiversionLink(this);
}

int DiversionLink::connect(HydrologicElement *diversion, HydrologicElement *receiver) {
    upstream_ = downstream_ = nullptr;
    if (!diversion || !receiver)
        return -3;
    if (diversion->kind() != kElementDiversion)
        return -4;
    upstream_ = diversion;
    downstream_ = receiver;
    const int down = receiver->attachUpstreamLink(this);
    if (down != 0) {
        upstream_ = downstream_ = nullptr;
        return down;
    }
    const int up = diversion->attachDiversionLink(this);
    if (up != 0) {
        undoUpstreamAttach();
        return up;
    }
    return 0;
}

} // namespace tal
