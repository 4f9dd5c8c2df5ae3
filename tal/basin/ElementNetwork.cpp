// The network side of HydrologicElement: attaching links, the connect rules, the cycle test
// and the lists of upstream elements.
#include "tal/basin/ElementLink.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"

#include <algorithm>

namespace tal {

namespace {

// The first entry that is the link itself, else the first with the same two ends.
std::vector<ElementLink *>::iterator findLink(std::vector<ElementLink *> &links,
                                              const ElementLink *link) {
    // Identity is tried first so that, of two links with the same ends, the one passed is the one
    // found; equality of ends is the fallback.
    auto it = std::find(links.begin(), links.end(), link);
    if (it != links.end())
        return it;
    return std::find_if(links.begin(), links.end(),
                        [&](const ElementLink *l) { return *l == *link; });
}

bool isReach(const HydrologicElement *e) {
    return e->kind() == kElementReach;
}

} // namespace

// ---- attaching and detaching (the links call these) ----

int HydrologicElement::attachUpstreamLink(ElementLink *link) {
    // A pointer already in the list is accepted again without a second entry. This end never
    // refuses, and only a new entry marks the element for recompute.
    if (std::find(upstreamLinks_.begin(), upstreamLinks_.end(), link) != upstreamLinks_.end())
        return 0;
    upstreamLinks_.push_back(link);
    setComputeDirty(1);
    setComputed(0);
    return 0;
}

int HydrologicElement::attachDownstreamLink(ElementLink *link) {
    // An element drains through one flow link. Re-attaching the link it already holds succeeds;
    // any other link gets -1 and a notice.
    if (downstreamLink_ && downstreamLink_ != link) {
        postMessage2("Component %s is already connected downstream to %s", name(),
                     downstreamLink_->downstreamName(), kSeverityError, kMessageNotice);
        return -1;
    }
    downstreamLink_ = link;
    setModelDirty(1);
    return 0;
}

int HydrologicElement::attachDiversionLink(ElementLink *link) {
    // A diversion holds at most one diversion link, under the same rule as the downstream slot.
    if (diversionLink_ && diversionLink_ != link) {
        postMessage1("Cannot create diversion link; %s already has a diversion link", name(),
                     kSeverityError, kMessageNotice);
        return -1;
    }
    diversionLink_ = link;
    setModelDirty(1);
    return 0;
}

int HydrologicElement::detachUpstreamLink(ElementLink *link) {
    // Only the first matching entry is removed; a link the element does not hold gets -1 and a
    // notice.
    const auto it = findLink(upstreamLinks_, link);
    if (it == upstreamLinks_.end()) {
        postMessage1("%s does not have the upstream component specified to remove", name(),
                     kSeverityError, kMessageNotice);
        return -1;
    }
    upstreamLinks_.erase(it);
    setComputeDirty(1);
    setComputed(0);
    return 0;
}

int HydrologicElement::detachDownstreamLink(ElementLink *link) {
    // Accepts the held link itself or one with the same two ends.
    if (!downstreamLink_ || (downstreamLink_ != link && !(*downstreamLink_ == *link))) {
        postMessage1("%s does not have the downstream component specified to remove", name(),
                     kSeverityError, kMessageNotice);
        return -1;
    }
    downstreamLink_ = nullptr;
    setModelDirty(1);
    return 0;
}

int HydrologicElement::detachDiversionLink(ElementLink *link) {
    if (!diversionLink_ || (diversionLink_ != link && !(*diversionLink_ == *link))) {
        postMessage1("%s does not have the diversion component specified to remove", name(),
                     kSeverityError, kMessageNotice);
        return -1;
    }
    diversionLink_ = nullptr;
    setModelDirty(1);
    return 0;
}

// ---- connect rules ----

int HydrologicElement::hasUpstreamNamed(const std::string &name) {
    // Walks depth-first over every upstream link, diversion links included, comparing names
    // exactly. The element itself counts, so a name is found at or above its owner.
    if (this->name() == name)
        return 1;
    for (ElementLink *link : upstreamLinks_)
        if (link->upstream() && link->upstream()->hasUpstreamNamed(name))
            return 1;
    return 0;
}

// Refuses a null candidate, one already linked above by any link, and one that has this element's
// name at or above it, which would close a loop. Example: with A draining into B, B refuses A
// again and A refuses B.
int HydrologicElement::canAddUpstream(HydrologicElement *candidate) {
    if (!candidate)
        return 0;
    for (ElementLink *link : upstreamLinks_)
        if (link->upstream() == candidate)
            return 0;
    if (candidate->hasUpstreamNamed(name()))
        return 0;
    return 1;
}

int HydrologicElement::canAddDownstream(HydrologicElement *candidate) {
    // Refused when this element already drains somewhere; otherwise the candidate's upstream rule
    // decides.
    if (downstreamLink_ || !candidate)
        return 0;
    return candidate->canAddUpstream(this);
}

int HydrologicElement::canConnect(int downstreamDirection, HydrologicElement *other) {
    if (!other)
        return 0;
    // A nonzero direction makes other the downstream end; both elements' rules must agree.
    if (downstreamDirection != 0)
        return canAddDownstream(other) && other->canAddUpstream(this) ? 1 : 0;
    return canAddUpstream(other) && other->canAddDownstream(this) ? 1 : 0;
}

ElementLink *HydrologicElement::makeFlowLink(HydrologicElement *up, HydrologicElement *down) {
    // A reach link is made when the upstream end is a reach, or when the downstream end is a reach
    // fed by an element not of a headwater kind. A headwater draining into a reach gets a plain
    // link.
    const bool reachLink = isReach(up) || (isReach(down) && !isHeadwaterKind(up->kind()));
    ElementLink *link = reachLink ? new ReachLink(up, down) : new ElementLink(up, down);
    if (link->connectResult() != 0) {
        // connect has left neither end holding the link.
        delete link;
        return nullptr;
    }
    return link;
}

int HydrologicElement::addUpstream(HydrologicElement *up) {
    if (!up)
        return -1;
    // Already linked is done; a diversion link from the same element is not the flow link
    // asked for, and the element would take that flow twice.
    for (ElementLink *link : upstreamLinks_)
        if (link->upstream() == up && !link->isDiversionLink())
            return 0;
    // canAddUpstream counts diversion links too, so an element that already diverts into this one
    // is refused here with -1 and no notice. So is one that would close a loop.
    if (canAddUpstream(up) == 0)
        return -1;
    // The upstream end would refuse a second downstream link; say so before anything is made.
    if (up->downstreamLink()) {
        postMessage2("Component %s is already connected downstream to %s", up->name(),
                     up->downstreamLink()->downstreamName(), kSeverityError, kMessageNotice);
        return -1;
    }
    // This is the same choice of link kind as makeFlowLink, made here so the points can move
    // before the link exists. This reach's line starts at up, and an upstream reach's line ends at
    // this element.
    const bool reachLink = isReach(up) || (isReach(this) && !isHeadwaterKind(up->kind()));
    if (reachLink) {
        if (isReach(this))
            location().setFromCanvasXY(up->location().canvasX(), up->location().canvasY());
        if (isReach(up))
            up->location().setCanvasXY(location().canvasX(), location().canvasY());
    }
    ElementLink *link = makeFlowLink(up, this);
    if (!link)
        return -1;
    if (reachLink)
        link->elementMoved(this);
    upstreamLinksChanged();
    return 0;
}

int HydrologicElement::connectDownstream(HydrologicElement *down) {
    // Checked ahead of canAddDownstream, which would refuse without a notice, so the message names
    // the element already taking the flow.
    if (downstreamLink_) {
        postMessage2("Component %s is already connected downstream to %s", name(),
                     downstreamLink_->downstreamName(), kSeverityError, kMessageNotice);
        return -1;
    }
    if (canAddDownstream(down) == 0)
        return -1;
    const bool reachLink = isReach(this) || (isReach(down) && !isHeadwaterKind(kind()));
    if (reachLink) {
        SchematicLocation &here = location();
        SchematicLocation &there = down->location();
        // Between two reaches, this reach's end snaps to the downstream reach's start. Otherwise
        // the downstream reach's line starts here, and this reach's line ends at the downstream
        // element.
        if (isReach(this) && isReach(down)) {
            here.setCanvasXY(there.fromCanvasX(), there.fromCanvasY());
        } else {
            if (isReach(down))
                there.setFromCanvasXY(here.canvasX(), here.canvasY());
            if (isReach(this))
                here.setCanvasXY(there.canvasX(), there.canvasY());
        }
    }
    ElementLink *link = makeFlowLink(this, down);
    if (!link)
        return -1;
    if (reachLink)
        link->elementMoved(this);
    downstreamLinkChanged();
    return 0;
}

int HydrologicElement::deleteLink(HydrologicElement *other) {
    // Flow links from above are searched first, then the downstream link, then the diversion link.
    // The first match is deleted and the method returns at once, because the link's destructor has
    // changed the list being walked.
    for (ElementLink *link : upstreamLinks_) {
        if (link->upstream() != other)
            continue;
        // The link's destructor takes it out of this list and out of the other element.
        delete link;
        upstreamLinksChanged();
        return 0;
    }
    if (downstreamLink_ && downstreamLink_->downstream() == other) {
        delete downstreamLink_;
        downstreamLink_ = nullptr;
        downstreamLinkChanged();
        return 0;
    }
    if (diversionLink_ && diversionLink_->downstream() == other) {
        delete diversionLink_;
        diversionLink_ = nullptr;
        diversionLinkChanged();
        return 0;
    }
    postMessage2("No link to delete between %s and %s", name(), other ? other->name() : "",
                 kSeverityError, kMessageNotice);
    return -1;
}

int HydrologicElement::divertTo(HydrologicElement *receiver) {
    // Diverting to an element that drains into this one (or to itself) closes a loop that no
    // compute order can follow.
    if (receiver && hasUpstreamNamed(receiver->name())) {
        postMessage2("Cannot create diversion link; %s is upstream of diversion %s",
                     receiver->name(), name(), kSeverityError, kMessageNotice);
        return -1;
    }
    // The receiver's own rule: a source takes nothing from above, and an element that this
    // diversion already drains into would take the same flow twice.
    if (receiver && receiver->canAddUpstream(this) == 0)
        return -1;
    // A null receiver, this element not being a diversion, or an existing diversion link is
    // answered by DiversionLink::connect with -3, -4 or -1.
    auto *link = new DiversionLink(this, receiver);
    const int result = link->connectResult();
    if (result != 0) {
        // Neither end holds the refused link.
        delete link;
        return result;
    }
    diversionLinkChanged();
    return 0;
}

// ---- lists ----

HydrologicElement *HydrologicElement::downstreamElement() {
    return downstreamLink_ ? downstreamLink_->downstream() : nullptr;
}

HydrologicElement *HydrologicElement::diversionReceiver() const {
    return diversionLink_ ? diversionLink_->downstream() : nullptr;
}

// Diversion links add the diverting element's divertedFlowElement, not the diversion itself, and
// only when includeDiversions is exactly 1. Null entries from that call are dropped at the end.
std::vector<HydrologicElement *> HydrologicElement::upstreamElements(int includeDiversions) {
    std::vector<HydrologicElement *> list;
    for (ElementLink *link : upstreamLinks_) {
        HydrologicElement *up = link->upstream();
        if (!up)
            continue;
        if (!link->isDiversionLink())
            list.push_back(up);
        else if (includeDiversions == 1)
            list.push_back(up->divertedFlowElement());
    }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    return list;
}

namespace {

// Everything upstream of element, each above what it drains to, appended to list. One list
// grows all the way (rather than one per element, copied into the next), so the walk is linear
// however long the main stem.
void appendAllUpstream(HydrologicElement *element, std::vector<HydrologicElement *> &list) {
    // The walk is post-order: with A draining into B and B into C, C's walk gives [A, B].
    // Diversions are left out.
    for (HydrologicElement *up : element->upstreamElements(0)) {
        appendAllUpstream(up, list);
        list.push_back(up);
    }
}

// Routing kinds are placed before headwater kinds. Within each group the element of smallest x
// comes next, reaches by their from-point, ties going to the earlier; each element follows
// everything above it. Elements of other kinds are left out, and diverted-flow branches come last
// without what lies above them.
void appendUpstreamOrder(HydrologicElement *element, int includeDiversions,
                         std::vector<HydrologicElement *> &list) {
    auto pickInXOrder = [&](std::vector<HydrologicElement *> candidates, bool headwaters) {
        while (!candidates.empty()) {
            auto xOf = [](HydrologicElement *e) {
                return isReach(e) ? e->location().fromCanvasX() : e->location().canvasX();
            };
            auto best = candidates.begin();
            for (auto it = candidates.begin(); it != candidates.end(); ++it)
                if (xOf(*it) < xOf(*best))
                    best = it;
            HydrologicElement *e = *best;
            candidates.erase(best);
            if (!headwaters || !e->upstreamLinks().empty())
                appendUpstreamOrder(e, includeDiversions, list);
            list.push_back(e);
        }
    };
    std::vector<HydrologicElement *> routing, headwaters;
    for (HydrologicElement *up : element->upstreamElements(0)) {
        const int k = up->kind();
        if (k == kElementReach || k == kElementJunction || k == kElementDiversion ||
            k == kElementReservoir)
            routing.push_back(up);
        else if (isHeadwaterKind(k))
            headwaters.push_back(up);
    }
    pickInXOrder(std::move(routing), false);
    pickInXOrder(std::move(headwaters), true);
    if (includeDiversions == 1)
        for (ElementLink *link : element->upstreamLinks())
            if (link->isDiversionLink() && link->upstream())
                if (HydrologicElement *branch = link->upstream()->divertedFlowElement())
                    list.push_back(branch);
}

} // namespace

std::vector<HydrologicElement *> HydrologicElement::allUpstream() {
    std::vector<HydrologicElement *> list;
    appendAllUpstream(this, list);
    return list;
}

std::vector<HydrologicElement *> HydrologicElement::upstreamOrder(int includeDiversions) {
    std::vector<HydrologicElement *> list;
    appendUpstreamOrder(this, includeDiversions, list);
    return list;
}

// Follows downstream links until an element drains nowhere; this relies on the connect rules
// keeping loops out of the network.
HydrologicElement *HydrologicElement::getOutlet() {
    HydrologicElement *e = this;
    while (HydrologicElement *down = e->downstreamElement())
        e = down;
    return e;
}

namespace {
thread_local HydrologicElement::DrainageAreaMemo *activeDrainageMemo = nullptr;
} // namespace

// Memos nest: each one stacks over the current one and its destructor puts that one back, so they
// must end in reverse order of creation.
HydrologicElement::DrainageAreaMemo::DrainageAreaMemo() : outer_(activeDrainageMemo) {
    activeDrainageMemo = this;
}

HydrologicElement::DrainageAreaMemo::~DrainageAreaMemo() { activeDrainageMemo = outer_; }

// An element's own area counts only for a headwater kind; others sum what drains into them,
// diversions excluded. Example: headwaters of 10 and 5 draining into an element of another kind
// give it 15. While a memo lives, each element's total is computed once and reused, but totals
// cached there do not follow area changes made before the memo ends.
PrecisionNumber HydrologicElement::totalDrainageArea() {
    DrainageAreaMemo *memo = activeDrainageMemo;
    if (memo)
        if (auto found = memo->totals_.find(this); found != memo->totals_.end())
            return found->second;
    PrecisionNumber total = isHeadwaterKind(kind()) ? PrecisionNumber(area_) : PrecisionNumber(0);
    for (HydrologicElement *up : upstreamElements(0))
        total = total + up->totalDrainageArea();
    if (memo)
        memo->totals_.emplace(this, total);
    return total;
}

} // namespace tal
