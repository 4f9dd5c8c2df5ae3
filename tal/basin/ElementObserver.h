// The observers of elements: the notices an element sends to the views that watch it.
#pragma once

#include <string>
#include <vector>

namespace tal {

class Element;
class SchematicLocation;
class DmsAngle;
class ElementLink;
class ParameterValue;
class PrecisionNumber;
class LossRateMethod;
class TransformMethod;
class BaseflowMethod;
class RoutingMethod;

// Observer kinds, by which an element picks the observers of its own notices.
inline constexpr int kObserverDiversion = 1;
inline constexpr int kObserverElement = 2;
inline constexpr int kObserverReach = 5;
inline constexpr int kObserverReservoir = 6;
inline constexpr int kObserverSource = 7;
inline constexpr int kObserverSubbasin = 8;

// Attaches to its element when made and detaches when destroyed. When the element is destroyed
// first, the observer is told (elementDestroyed) and element() becomes null.
class ElementObserver {
public:
    explicit ElementObserver(Element *element);
    ElementObserver(const ElementObserver &) = delete;
    ElementObserver &operator=(const ElementObserver &) = delete;
    virtual ~ElementObserver();

    virtual int observerKind() const { return kObserverElement; }
    virtual void nameChanged(const std::string &newName) {}
    virtual void descriptionChanged(const std::string &description) {}
    virtual void locationChanged(const SchematicLocation &location) {}
    virtual void latLongChanged(const DmsAngle &latitude, const DmsAngle &longitude) {}
    virtual void computedChanged(int flag) {}
    virtual void computeStarting() {}
    virtual void computeFinished(int ok) {}
    // The element is being destroyed; element() is already null.
    virtual void elementDestroyed() {}

    Element *element() const { return element_; }
    // The kind of the observed element; 0 once it is gone.
    int elementKind() const;

private:
    friend class Element;
    Element *element_;
};

class GenElementObserver : public ElementObserver {
public:
    using ElementObserver::ElementObserver;
    virtual void upstreamLinksChanged(const std::vector<ElementLink *> &links) {}
    virtual void downstreamLinkChanged(const ElementLink *link) {}
    virtual void diversionLinkChanged(const ElementLink *link) {}
    virtual void areaChanged(const ParameterValue &area) {}
    virtual void observedGageChanged(int flag) {}
};

class SubbasinObserver : public GenElementObserver {
public:
    using GenElementObserver::GenElementObserver;
    int observerKind() const override { return kObserverSubbasin; }
    void nameChanged(const std::string &newName) override {}
    void areaChanged(const ParameterValue &area) override {}
    virtual void lossRateChanged(const LossRateMethod *loss) {}
    virtual void transformChanged(const TransformMethod *transform) {}
    virtual void baseflowChanged(const BaseflowMethod *baseflow) {}
    virtual void flowRatioChanged(const ParameterValue &ratio) {}
};

class ReachObserver : public GenElementObserver {
public:
    using GenElementObserver::GenElementObserver;
    int observerKind() const override { return kObserverReach; }
    virtual void routingChanged(const RoutingMethod *routing) {}
};

class SourceObserver : public GenElementObserver {
public:
    using GenElementObserver::GenElementObserver;
    int observerKind() const override { return kObserverSource; }
    virtual void methodChanged(const PrecisionNumber &method) {}
    virtual void flowRatioChanged(const ParameterValue &ratio) {}
};

} // namespace tal
