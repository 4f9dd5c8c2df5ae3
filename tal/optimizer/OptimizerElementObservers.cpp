// One observer class per element kind with methods; every method notice becomes one call of
// the trial's elementMethodChanged with the observed element.
#include "tal/optimizer/OptimizerElementObservers.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"
#include "tal/optimizer/BasinOptimizer.h"

namespace tal {

namespace {

// What every optimiser observer holds: the element (as its element kind) and the trial.
class TrialLink {
public:
    // Holds references, so the element and the trial must outlive every observer built on this
    // link.
    TrialLink(HydrologicElement &element, BasinOptimizer &trial) : element_(element), trial_(trial) {}

protected:
    // The observer's element() is null once the element is gone: nothing is told then.
    void tell(const ElementObserver &observer) {
        // Gated on the observer's own element() rather than element_, so a notice after the
        // element is gone is dropped even though the reference held here is unchanged.
        if (observer.element())
            trial_.elementMethodChanged(element_);
    }

private:
    HydrologicElement &element_;
    BasinOptimizer &trial_;
};

// TrialLink is a private base (the class default), so only the element-observer interface is
// visible outside; the element base is built from the element's address before the link.
class OptimizerSubbasinObserver : public SubbasinObserver, TrialLink {
public:
    OptimizerSubbasinObserver(HydrologicElement &e, BasinOptimizer &t) : SubbasinObserver(&e), TrialLink(e, t) {}
    // Which method changed is not passed on; every notice reaches the trial as the same
    // element-level call.
    void lossRateChanged(const LossRateMethod *) override { tell(*this); }
    void transformChanged(const TransformMethod *) override { tell(*this); }
    void baseflowChanged(const BaseflowMethod *) override { tell(*this); }
};

class OptimizerReachObserver : public ReachObserver, TrialLink {
public:
    OptimizerReachObserver(HydrologicElement &e, BasinOptimizer &t) : ReachObserver(&e), TrialLink(e, t) {}
    void routingChanged(const RoutingMethod *) override { tell(*this); }
};

class OptimizerSourceObserver : public SourceObserver, TrialLink {
public:
    OptimizerSourceObserver(HydrologicElement &e, BasinOptimizer &t) : SourceObserver(&e), TrialLink(e, t) {}
    void methodChanged(const PrecisionNumber &) override { tell(*this); }
    void flowRatioChanged(const ParameterValue &) override { tell(*this); }
};

class OptimizerDiversionObserver : public DiversionObserver, TrialLink {
public:
    OptimizerDiversionObserver(HydrologicElement &e, BasinOptimizer &t) : DiversionObserver(&e), TrialLink(e, t) {}
    void maxVolumeChanged(const ParameterValue &) override { tell(*this); }
    void maxFlowChanged(const ParameterValue &) override { tell(*this); }
};

class OptimizerReservoirObserver : public ReservoirObserver, TrialLink {
public:
    OptimizerReservoirObserver(HydrologicElement &e, BasinOptimizer &t) : ReservoirObserver(&e), TrialLink(e, t) {}
    void routingChanged(const ReservoirRouting *) override { tell(*this); }
    // Both arguments are ignored, as the argument of every other notice here is.
    void initialConditionChanged(int, const std::string &) override { tell(*this); }
    void routingCurveTypeChanged(int) override { tell(*this); }
};

} // namespace

// Both subbasin kinds share one observer class; a kind with no case gets null, so callers must
// check the result before using it.
std::unique_ptr<ElementObserver> makeOptimizerElementObserver(HydrologicElement &element,
                                                              BasinOptimizer &trial) {
    switch (element.kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
        return std::make_unique<OptimizerSubbasinObserver>(element, trial);
    case kElementReach:
        return std::make_unique<OptimizerReachObserver>(element, trial);
    case kElementSource:
        return std::make_unique<OptimizerSourceObserver>(element, trial);
    case kElementDiversion:
        return std::make_unique<OptimizerDiversionObserver>(element, trial);
    case kElementReservoir:
        return std::make_unique<OptimizerReservoirObserver>(element, trial);
    default:
        return nullptr;
    }
}

} // namespace tal
