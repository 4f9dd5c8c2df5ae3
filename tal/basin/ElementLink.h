// The links of the basin network: plain flow links, reach links and diversion links.
#pragma once

#include <string>

namespace tal {

class HydrologicElement;

// A link is owned jointly by its two elements: whichever is destroyed first deletes it, and the
// link's destructor detaches it from the element at its other end.
class ElementLink {
public:
    // Connects the two ends; connectResult() says whether both took the link. A link that an
    // end refused is attached to neither end and is deleted by whoever made it.
    ElementLink(HydrologicElement *upstream, HydrologicElement *downstream);
    ElementLink(const ElementLink &) = delete;
    ElementLink &operator=(const ElementLink &) = delete;
    virtual ~ElementLink();

    virtual void elementMoved(HydrologicElement *moved) {}
    virtual int isReachLink() const { return 0; }
    virtual int isDiversionLink() const { return 0; }
    // 0, -3 for a missing end, or the refusal of an end.
    virtual int connect(HydrologicElement *upstream, HydrologicElement *downstream);

    HydrologicElement *upstream() const { return upstream_; }
    HydrologicElement *downstream() const { return downstream_; }
    std::string upstreamName() const;
    std::string downstreamName() const;
    int connectResult() const { return connectResult_; }
    // Equal when both ends are the same elements.
    bool operator==(const ElementLink &other) const {
        return upstream_ == other.upstream_ && downstream_ == other.downstream_;
    }

    // The element that is being destroyed lets go of the link without being told back.
    void releaseEnd(const HydrologicElement *element);

protected:
    ElementLink() = default;
    // Detaches the link from the end that has already taken it, after the other refused.
    void undoUpstreamAttach();

    HydrologicElement *upstream_ = nullptr;
    HydrologicElement *downstream_ = nullptr;
    int connectResult_ = 0;
};

// A flow link with a reach at one end; it keeps the reach's line on its neighbour.
class ReachLink : public ElementLink {
public:
    ReachLink(HydrologicElement *upstream, HydrologicElement *downstream)
        : ElementLink(upstream, downstream) {}
    void elementMoved(HydrologicElement *moved) override;
    int isReachLink() const override { return 1; }
};

// From a diversion to the element that receives its diverted flow.
class DiversionLink : public ElementLink {
public:
    DiversionLink(HydrologicElement *diversion, HydrologicElement *receiver);
    ~DiversionLink() override;
    int isDiversionLink() const override { return 1; }
    // -3 a missing end, -4 the first end is not a diversion, else the ends' answers.
    int connect(HydrologicElement *diversion, HydrologicElement *receiver) override;
};

} // namespace tal
