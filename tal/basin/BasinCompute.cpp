// The basin model's side of a run's compute: outlets, validation, readying the elements and
// computing every outlet with progress notices and the stop request.
#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementLink.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"

#include <algorithm>
#include <unordered_map>

namespace tal {

void BasinManager::setReloadResults(int flag) {
    for (const auto &element : elements_)
        element->setReloadResults(flag);
}

void BasinManager::setRunWindow(const DateTime &start, const DateTime &end,
                                const std::string &runName) {
    for (const auto &element : elements_)
        element->setRunWindow(start, end, runName);
}

void BasinManager::clearResults() {
    for (const auto &element : elements_)
        element->clearResults();
}

void BasinManager::setComputedAll(int flag) {
    for (const auto &element : elements_)
        element->setComputed(flag);
}

void BasinManager::setTimeWindow(const DateTime &start, const DateTime &end) {
    for (const auto &element : elements_)
        element->setTimeWindow(start, end);
}

void BasinManager::setSubbasinFlowRatios(double ratio) {
    for (const auto &element : elements_)
        if (element->kind() == kElementSubbasin || element->kind() == kElementGriddedSubbasin)
            element->setRunFlowRatio(ratio);
}

void BasinManager::setSourceFlowRatios(double ratio) {
    for (const auto &element : elements_)
        if (element->kind() == kElementSource)
            element->setRunFlowRatio(ratio);
}

void BasinManager::setMeteorologicModel(PrecipManager *model) {
    for (const auto &element : elements_)
        if (auto *subbasin = dynamic_cast<Subbasin *>(element.get()))
            subbasin->setMeteorologicModel(model);
}

std::vector<HydrologicElement *> BasinManager::getOutlets() const {
    // Each element's outlet is remembered, so that the walks down a long main stem stop where
    // an earlier walk has been (linear rather than quadratic in the elements).
    std::unordered_map<HydrologicElement *, HydrologicElement *> outletOf;
    outletOf.reserve(elements_.size());
    std::vector<HydrologicElement *> outlets, path;
    for (const auto &element : elements_) {
        path.clear();
        HydrologicElement *e = element.get();
        HydrologicElement *outlet = nullptr;
        while (e) {
            if (auto known = outletOf.find(e); known != outletOf.end()) {
                outlet = known->second;
                break;
            }
            path.push_back(e);
            HydrologicElement *down = e->downstreamElement();
            if (!down)
                outlet = e;
            e = down;
        }
        for (HydrologicElement *walked : path)
            outletOf.emplace(walked, outlet);
        if (std::find(outlets.begin(), outlets.end(), outlet) == outlets.end())
            outlets.push_back(outlet);
    }
    return outlets;
}

namespace {
// An element whose only inflow is one diverted flow and that drains nowhere is not counted.
bool isCountedOutlet(const HydrologicElement *outlet) {
    const auto &links = outlet->upstreamLinks();
    return !(links.size() == 1 && links.front()->isDiversionLink());
}
} // namespace

int BasinManager::validate() {
    std::string names;
    int counted = 0;
    for (HydrologicElement *outlet : getOutlets()) {
        if (!isCountedOutlet(outlet))
            continue;
        if (counted++ > 0)
            names += ",  ";
        names += outlet->name();
    }
    if (counted == 0) {
        postMessage("No model components to compute", kSeverityNote, kMessageList);
        return 1;
    }
    if (counted > 1)
        postMessage1("Multiple outlets:  %s", names, kSeverityNote, kMessageLog);
    int errors = 0;
    for (const auto &element : elements_)
        errors += element->validate();
    return errors;
}

int BasinManager::prepareCompute(int &startState) {
    const int errors = validate();
    if (errors != 0)
        return errors;
    for (const auto &element : elements_) {
        const int result = element->prepareCompute(startState);
        if (result != 0)
            return result;
        if (auto *junction = dynamic_cast<Junction *>(element.get()))
            junction->setLocalFlowSwitch(localFlowSwitch_);
    }
    return 0;
}

int BasinManager::computeFlows(int force) {
    // Every element is cleared here, so none needs to clear what lies below it: one pass, and
    // every element's observers hear it once, whether or not its flag was set.
    for (const auto &element : elements_)
        element->clearComputedFlag();
    if (force == 1)
        setComputeDirty(1);
    const std::vector<HydrologicElement *> outlets = getOutlets();
    if (outlets.empty()) {
        // Nothing to compute is no success: the run must not look as if it had results.
        postMessage("No model components to compute", kSeverityNote, kMessageList);
        postMessage1("Basin model %s has no elements; nothing was computed", name(),
                     kSeverityError, kMessageList);
        return -1;
    }
    std::vector<std::unique_ptr<ElementProgressObserver>> progress;
    progress.reserve(elements_.size());
    for (const auto &element : elements_)
        progress.push_back(std::make_unique<ElementProgressObserver>(element.get(), this));
    int result = 0;
    for (HydrologicElement *outlet : outlets) {
        result = outlet->compute();
        if (result < 0)
            break;
    }
    progress.clear();
    if (result < 0)
        return result;
    // Every outlet is computed: the basin model's own flag follows its elements'.
    computeDirty_ = 0;
    return 0;
}

int BasinManager::reportUnconnected() {
    const std::vector<HydrologicElement *> outlets = getOutlets();
    if (outlets.size() < 2)
        return 0;
    std::string text;
    int named = 0;
    for (HydrologicElement *outlet : outlets) {
        if (outlet->kind() == kElementSink)
            continue;
        ++named;
        if (text.size() + 1 + outlet->name().size() < 200)
            text += "\n" + outlet->name();
    }
    if (!text.empty())
        postMessage1("These basin element(s) do not have a downstream connection %s", text,
                     kSeverityNote, kMessageNotice);
    return named;
}

} // namespace tal
