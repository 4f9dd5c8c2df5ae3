// BasinManager: the elements of a basin model, their names and links, and the defaults.
#include "tal/basin/BasinManager.h"

#include "tal/basin/ElementFactory.h"
#include "tal/basin/ElementLink.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <unordered_map>

namespace tal {

namespace {

bool isSubbasinKind(int kind) {
    return kind == kElementSubbasin || kind == kElementGriddedSubbasin;
}

// The transform code for which createElement makes a gridded subbasin in place of a plain one.
constexpr int kGriddedTransform = 306;

} // namespace

ElementProgressObserver::ElementProgressObserver(HydrologicElement *element, BasinManager *basin)
    : ElementObserver(element), basin_(basin) {}

// Passes on a finished compute only while both the basin and the element are still set.
void ElementProgressObserver::computeFinished(int) {
    if (basin_ && element())
        basin_->elementComputed(element()->name());
}

// The switches and file names come from the defaults. The constructor also sets the basin unit
// system and the current basin name.
BasinManager::BasinManager(const std::string &name, const DefaultAttributes &defaults)
    : ProjectComponent(name), defaults_(defaults),
      flowRatioSwitch_(defaults.enableFlowRatio),
      localFlowSwitch_(defaults.computeLocalFlowAtJunctions),
      mapFileName_(defaults.mapFileName), gridCellFileName_(defaults.gridCellFileName) {
    setUnitSystem(defaults.basinUnitSystem);
    setCurrentBasinName(name);
}

// unitSystem_ is copied directly, not through setUnitSystem.
BasinManager::BasinManager(const BasinManager &other)
    : ProjectComponent(other), defaults_(other.defaults_),
      flowRatioSwitch_(other.flowRatioSwitch_), localFlowSwitch_(other.localFlowSwitch_),
      unitSystem_(other.unitSystem_), fileName_(other.fileName_),
      mapFileName_(other.mapFileName_), gridCellFileName_(other.gridCellFileName_),
      fileFaults_(other.fileFaults_) {
    // Each element is copied through its kind row. An element whose kind has no copy is left out.
    for (const auto &element : other.elements_)
        if (auto copy = copyElement(*element)) {
            elements_.push_back(std::move(copy));
            names_.add(elements_.back().get());
        }
    // Links are remade by name among the copies, so the copies point at each other and not at the
    // originals. A link to an element that was left out fails in linkElements, with its message.
    for (const auto &element : other.elements_) {
        if (HydrologicElement *down = element->downstreamElement())
            linkElements(element->name(), down->name());
        if (HydrologicElement *receiver = element->diversionReceiver())
            linkDiversion(element->name(), receiver->name());
    }
}

BasinManager::~BasinManager() {
    // Elements go in reverse basin order; each takes its links along.
    names_.clear();
    while (!elements_.empty())
        elements_.pop_back();
}

// ---- component operations ----

void BasinManager::setName(const std::string &name) {
    // Renaming to the current name changes nothing and sets no dirty flag.
    if (name == name_)
        return;
    for (const auto &element : elements_)
        element->basinNameChanged(name);
    ProjectComponent::setName(name);
    setCurrentBasinName(name);
    setComputeDirty(1);
    setModelDirty(1);
}

int BasinManager::setUnitSystem(int unitSystem) {
    // Elements are converted only when the system changes. The stored value and the notice are set
    // on every call, even for the same value, and the result is always 0.
    if (unitSystem != basinUnitSystem()) {
        for (const auto &element : elements_)
            element->setUnitSystem(unitSystem);
        setModelDirty(1);
        setComputeDirty(1);
    }
    unitSystem_ = unitSystem;
    setBasinUnitSystem(unitSystem);
    notifyBasin([&](BasinObserver &o) { o.unitSystemChanged(unitSystem); });
    return 0;
}

void BasinManager::setComputeDirty(int flag) {
    // The flag is pushed down to each element, and the basin's own flag is set as well.
    for (const auto &element : elements_)
        element->setComputeDirty(flag);
    computeDirty_ = flag;
}

void BasinManager::setModelDirty(int flag) {
    for (const auto &element : elements_)
        element->setModelDirty(flag);
    modelDirty_ = flag;
}

int BasinManager::isModelDirty() const {
    // The model is dirty when the basin's flag or any element's flag is set.
    if (modelDirty_)
        return 1;
    for (const auto &element : elements_)
        if (element->isModelDirty())
            return 1;
    return 0;
}

int BasinManager::isComputeDirty() const {
    if (computeDirty_)
        return 1;
    for (const auto &element : elements_)
        if (element->isComputeDirty())
            return 1;
    return 0;
}

int BasinManager::componentCount() const {
    return static_cast<int>(elements_.size());
}

void BasinManager::elementComputed(const std::string &) {
    // A copy of the listener list is walked, so a listener may detach during its own call.
    const std::vector<ComponentObserver *> snapshot = listeners();
    for (ComponentObserver *observer : snapshot)
        observer->componentChanged();
}

// ---- finding ----

HydrologicElement *BasinManager::getElement(const std::string &name) const {
    return names_.find(name);
}

std::vector<HydrologicElement *> BasinManager::getElements() const {
    // Kind 0 selects every element, in basin order.
    return getElementsOfKind(0);
}

std::vector<HydrologicElement *> BasinManager::getElementsOfKind(int kind) const {
    std::vector<HydrologicElement *> list;
    for (const auto &element : elements_)
        if (kind == 0 || element->kind() == kind)
            list.push_back(element.get());
    return list;
}

std::vector<HydrologicElement *> BasinManager::getElementsOfKinds(int kind, int otherKind) const {
    std::vector<HydrologicElement *> list;
    for (const auto &element : elements_)
        if (element->kind() == kind || element->kind() == otherKind)
            list.push_back(element.get());
    return list;
}

namespace {
// Keeps basin order and returns pointers the basin still owns.
template <typename Pick>
std::vector<HydrologicElement *>
pick(const std::vector<std::unique_ptr<HydrologicElement>> &elements, Pick keep) {
    std::vector<HydrologicElement *> list;
    for (const auto &element : elements)
        if (keep(*element))
            list.push_back(element.get());
    return list;
}
} // namespace

std::vector<HydrologicElement *> BasinManager::getSubbasinsWithLossRate(int code) const {
    return pick(elements_, [&](const HydrologicElement &e) {
        return isSubbasinKind(e.kind()) && e.lossRateCode() == code;
    });
}

std::vector<HydrologicElement *> BasinManager::getSubbasinsWithTransform(int code) const {
    return pick(elements_, [&](const HydrologicElement &e) {
        return isSubbasinKind(e.kind()) && e.transformCode() == code;
    });
}

std::vector<HydrologicElement *> BasinManager::getSubbasinsWithBaseflow(int code) const {
    return pick(elements_, [&](const HydrologicElement &e) {
        return isSubbasinKind(e.kind()) && e.baseflowCode() == code;
    });
}

std::vector<HydrologicElement *> BasinManager::getReachesWithRouting(int code) const {
    return pick(elements_, [&](const HydrologicElement &e) {
        return e.kind() == kElementReach && e.routingCode() == code;
    });
}

int BasinManager::countOfKind(int kind) const {
    return static_cast<int>(getElementsOfKind(kind).size());
}

int BasinManager::countOfKinds(int kind, int otherKind) const {
    return countOfKind(kind) + countOfKind(otherKind);
}

std::vector<std::string> BasinManager::getObservedGageElements() const {
    std::vector<std::string> names;
    for (const auto &element : elements_)
        if (element->hasObservedGage())
            names.push_back(element->name());
    return names;
}

// Returns 2 as soon as any plain subbasin is found, 1 when only gridded subbasins exist, and 0
// when there is no subbasin.
int BasinManager::subbasinStyle() const {
    int style = 0;
    for (const auto &element : elements_) {
        if (element->kind() == kElementSubbasin)
            return 2;
        if (element->kind() == kElementGriddedSubbasin)
            style = 1;
    }
    return style;
}

std::string BasinManager::defaultElementName(int kind) const {
    const char *pattern = nullptr;
    switch (kind) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
        pattern = "Subbasin-";
        break;
    case kElementReach:
        pattern = "Reach-";
        break;
    case kElementJunction:
        pattern = "Junction-";
        break;
    case kElementSource:
        pattern = "Source-";
        break;
    case kElementSink:
        pattern = "Sink-";
        break;
    case kElementDiversion:
        pattern = "Diversion-";
        break;
    case kElementReservoir:
        pattern = "Reservoir-";
        break;
    default:
        return "";
    }
    // Takes the first free number, filling gaps. With Reach-2 only, the result is Reach-1; with
    // Reach-1 and Reach-2, it is Reach-3. The loop ends because the elements are finite.
    for (int i = 1;; ++i) {
        std::string name = pattern + std::to_string(i);
        if (!getElement(name))
            return name;
    }
}

// ---- adding ----

HydrologicElement *BasinManager::appendElement(std::unique_ptr<HydrologicElement> element) {
    // No name check is made here; the callers make it. Observers are told after the name is
    // indexed, so getElement finds the new element during the notice.
    HydrologicElement *added = element.get();
    elements_.push_back(std::move(element));
    names_.add(added);
    notifyBasin([&](BasinObserver &o) { o.elementAdded(added); });
    return added;
}

HydrologicElement *BasinManager::createElement(const std::string &name, int kind,
                                               const DefaultAttributes &defaults, double canvasX,
                                               double canvasY, double fromCanvasX,
                                               double fromCanvasY) {
    if (checkElementName(name) != 0)
        return nullptr;
    // A long name is only warned about; the element is still made.
    if (name.size() > kElementNameWarnLength)
        postMessage1("Element name exceeds 20 characters:  %s", name, kSeverityWarning,
                     kMessageNotice);
    if (getElement(name)) {
        postMessage1("Component name is already used:  %s", name, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    // The kind may change here, so the element made can be a gridded subbasin even though a plain
    // one was asked for.
    if (kind == kElementSubbasin && defaults.transformCode == kGriddedTransform)
        kind = kElementGriddedSubbasin;
    // Diversion branches are never made through this call.
    if (kind == kElementDiversionBranch)
        return nullptr;
    const ElementKindRow *row = findElementKind(kind);
    if (!row || !row->create) {
        postMessage2("Cannot create component %s: elements of kind %s are not available",
                     name, elementKindName(kind), kSeverityError, kMessageNotice);
        return nullptr;
    }
    auto element = row->create(name, defaults, canvasX, canvasY, fromCanvasX, fromCanvasY);
    if (!element)
        return nullptr;
    return appendElement(std::move(element));
}

HydrologicElement *BasinManager::addElement(const std::string &name, int kind, double canvasX,
                                            double canvasY, double fromCanvasX,
                                            double fromCanvasY) {
    return createElement(name, kind, defaults_, canvasX, canvasY, fromCanvasX, fromCanvasY);
}

HydrologicElement *BasinManager::addNewElement(int kind, double canvasX, double canvasY,
                                               double fromCanvasX, double fromCanvasY) {
    return createElement(defaultElementName(kind), kind, defaults_, canvasX, canvasY,
                         fromCanvasX, fromCanvasY);
}

std::unique_ptr<HydrologicElement>
BasinManager::copyElement(const HydrologicElement &element) const {
    const ElementKindRow *row = findElementKind(element.kind());
    // Null when the kind has no row or the row cannot copy.
    if (!row || !row->copy)
        return nullptr;
    return row->copy(element);
}

HydrologicElement *BasinManager::addCopyOfElement(HydrologicElement *element, double canvasX,
                                                  double canvasY, double fromCanvasX,
                                                  double fromCanvasY) {
    if (!element)
        return nullptr;
    auto copy = copyElement(*element);
    if (!copy)
        return nullptr;
    // A copy takes a fresh default name, so it cannot clash with the original.
    copy->setName(defaultElementName(copy->kind()));
    copy->location().setCoordinates(canvasX, canvasY, fromCanvasX, fromCanvasY);
    return appendElement(std::move(copy));
}

HydrologicElement *BasinManager::changeSubbasinKind(HydrologicElement *subbasin, int newKind) {
    // Both the old kind and the new kind must be subbasin kinds; otherwise the call gives null and
    // changes nothing.
    if (!subbasin || !isSubbasinKind(newKind) || !isSubbasinKind(subbasin->kind()))
        return nullptr;
    const ElementKindRow *row = findElementKind(newKind);
    if (!row || !row->convert) {
        postMessage2("Cannot convert component %s: elements of kind %s are not available",
                     subbasin->name(), elementKindName(newKind), kSeverityError, kMessageNotice);
        return nullptr;
    }
    auto made = row->convert(*subbasin);
    if (!made)
        return nullptr;
    if (newKind == kElementGriddedSubbasin)
        gridCellsStale_ = 1;
    // The neighbours, flow links and diversion links apart, in their former order.
    HydrologicElement *down = subbasin->downstreamElement();
    // The neighbours are gathered before the delete, because deleting the element takes its links
    // along.
    std::vector<std::pair<HydrologicElement *, bool>> ups;
    for (ElementLink *link : subbasin->upstreamLinks())
        if (link->upstream())
            ups.emplace_back(link->upstream(), link->isDiversionLink() != 0);
    if (deleteElement(subbasin) != 0)
        return nullptr;
    // The new element goes to the end of basin order, so it is written last.
    HydrologicElement *added = appendElement(std::move(made));
    if (down)
        added->connectDownstream(down);
    // Upstream neighbours are re-added in their former order. A diversion link is remade from the
    // diverting element with divertTo, not with addUpstream.
    for (const auto &[up, isDiversion] : ups) {
        if (isDiversion)
            up->divertTo(added);
        else
            added->addUpstream(up);
    }
    return added;
}

std::vector<std::unique_ptr<HydrologicElement>>
BasinManager::copyNetwork(HydrologicElement *element) const {
    // The outlet copy comes first, then copies of every element upstream of it.
    std::vector<std::unique_ptr<HydrologicElement>> copies;
    if (!element)
        return copies;
    auto outlet = copyElement(*element);
    if (!outlet)
        return copies;
    copies.push_back(std::move(outlet));
    const std::vector<HydrologicElement *> upstream = element->allUpstream();
    for (HydrologicElement *up : upstream)
        if (auto copy = copyElement(*up))
            copies.push_back(std::move(copy));
    std::unordered_map<std::string, HydrologicElement *> copyNamed;
    copyNamed.reserve(copies.size());
    for (const auto &copy : copies)
        copyNamed.emplace(copy->name(), copy.get());
    auto find = [&](const std::string &name) -> HydrologicElement * {
        const auto found = copyNamed.find(name);
        return found == copyNamed.end() ? nullptr : found->second;
    };
    // Links are made only between copies. A link to an element outside the copied set is dropped,
    // so the outlet copy has no downstream element.
    for (HydrologicElement *up : upstream) {
        HydrologicElement *upCopy = find(up->name());
        if (!upCopy)
            continue;
        if (HydrologicElement *down = up->downstreamElement())
            if (HydrologicElement *downCopy = find(down->name()))
                downCopy->addUpstream(upCopy);
        if (HydrologicElement *receiver = up->diversionReceiver())
            if (HydrologicElement *receiverCopy = find(receiver->name()))
                upCopy->divertTo(receiverCopy);
    }
    return copies;
}

// ---- deleting and renaming ----

int BasinManager::deleteElement(HydrologicElement *element) {
    const auto it = std::find_if(elements_.begin(), elements_.end(),
                                 [&](const auto &e) { return e.get() == element; });
    // Returns -1 for an element that is not in this basin, including null, which is reported with
    // an empty name.
    if (it == elements_.end()) {
        postMessage1("Component to delete does not exist:  %s", element ? element->name() : "",
                     kSeverityError, kMessageNotice);
        return -1;
    }
    // Observers are told before removal, while the element is still whole and findable.
    notifyBasin([&](BasinObserver &o) { o.elementDeleted(element); });
    names_.remove(element);
    // The element is taken off the list before it is destroyed, so its destructor runs once it is
    // no longer among the basin's elements.
    std::unique_ptr<HydrologicElement> doomed = std::move(*it);
    elements_.erase(it);
    doomed.reset();
    setComputeDirty(1);
    setModelDirty(1);
    return 0;
}

int BasinManager::renameElement(HydrologicElement *element, const std::string &newName) {
    if (!element)
        return -1;
    if (checkElementName(newName) != 0)
        return -1;
    if (newName.size() > kElementNameWarnLength)
        postMessage1("Element name exceeds 20 characters;  %s", newName, kSeverityWarning,
                     kMessageNotice);
    // A name already in use is refused. Renaming an element to its own name is refused too,
    // because getElement finds the element itself.
    if (getElement(newName)) {
        postMessage1("Component name is already used:  %s", newName, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    return element->setName(newName);
}

// ---- links by name ----

int BasinManager::linkElements(const std::string &upstreamName,
                               const std::string &downstreamName) {
    // Returns -1 when the downstream element is missing and -2 when the upstream one is missing;
    // otherwise it returns addUpstream's result.
    HydrologicElement *down = getElement(downstreamName);
    if (!down) {
        postMessage1("Cannot link component; downstream component does not exist:  %s",
                     downstreamName, kSeverityError, kMessageNotice);
        return -1;
    }
    HydrologicElement *up = getElement(upstreamName);
    if (!up) {
        postMessage1("Cannot link component; upstream component does not exist:  %s",
                     upstreamName, kSeverityError, kMessageNotice);
        return -2;
    }
    return down->addUpstream(up);
}

int BasinManager::linkDiversion(const std::string &diversionName,
                                const std::string &receiverName) {
    // Returns -1 for a missing receiver, -2 for a missing diversion, and -3 when the named element
    // is not a diversion.
    HydrologicElement *receiver = getElement(receiverName);
    if (!receiver) {
        postMessage1("Cannot link component; divert to component does not exist:  %s",
                     receiverName, kSeverityError, kMessageNotice);
        return -1;
    }
    HydrologicElement *diversion = getElement(diversionName);
    if (!diversion) {
        postMessage1("Cannot link component; diversion component does not exist:  %s",
                     diversionName, kSeverityError, kMessageNotice);
        return -2;
    }
    if (diversion->kind() != kElementDiversion) {
        postMessage1("Cannot link component; component is not a diversion:  %s", diversionName,
                     kSeverityError, kMessageNotice);
        return -3;
    }
    return diversion->divertTo(receiver);
}

// ---- defaults and settings ----

void BasinManager::setDefaultAttributes(const DefaultAttributes &defaults) {
    // Only the four method codes are copied. The switches go through their setters, so a flow
    // ratio switch turned off here clears the headwater ratios.
    defaults_.lossCode = defaults.lossCode;
    defaults_.transformCode = defaults.transformCode;
    defaults_.routeCode = defaults.routeCode;
    defaults_.baseflowCode = defaults.baseflowCode;
    setEnableFlowRatio(defaults.enableFlowRatio);
    setComputeLocalFlow(defaults.computeLocalFlowAtJunctions);
}

void BasinManager::setEnableFlowRatio(int flag) {
    // Ratios are cleared only on a change from on to off.
    if (flowRatioSwitch_ != 0 && flag == 0)
        for (const auto &element : elements_)
            if (isHeadwaterKind(element->kind()))
                element->clearFlowRatio();
    flowRatioSwitch_ = flag;
    defaults_.enableFlowRatio = flag;
    notifyBasin([&](BasinObserver &o) { o.flowRatioSwitchChanged(flag); });
    setModelDirty(1);
    setComputeDirty(1);
}

void BasinManager::setComputeLocalFlow(int flag) {
    localFlowSwitch_ = flag;
    defaults_.computeLocalFlowAtJunctions = flag;
    setModelDirty(1);
    setComputeDirty(1);
}

void BasinManager::setMapFileName(const std::string &name) {
    mapFileName_ = name;
    // A new name marks the map as not loaded, whatever the name is.
    mapLoaded_ = 0;
    notifyBasin([](BasinObserver &o) { o.mapChanged(); });
}

void BasinManager::notifyExtentsChanged(double minX, double minY, double maxX, double maxY) {
    notifyBasin([&](BasinObserver &o) { o.extentsChanged(minX, minY, maxX, maxY); });
}

void BasinManager::setGridCellFileName(const std::string &name) {
    // The same name changes nothing and does not mark the grid cells stale.
    if (name == gridCellFileName_)
        return;
    gridCellFileName_ = name;
    gridCellsStale_ = 1;
}

void BasinManager::gageRemoved(const std::string &gageName) {
    for (const auto &element : elements_)
        element->dropObservedGage(gageName);
}

// ---- saved states ----

int BasinManager::writeState(std::ostream &out, const std::string &fileName) {
    if (!gridCellFileName_.empty())
        out << "     Grid Cell File: " << gridCellFileName_ << '\n';
    out << "End:\n";
    for (const auto &element : elements_) {
        // Writing stops at the first bad stream state, and the error is reported once.
        if (!out.good())
            break;
        element->writeState(out);
    }
    if (!out.good()) {
        postMessage1("Error during write to snapshot file: %s", fileName, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    return 0;
}

int BasinManager::readState(std::istream &in) {
    std::string line;
    while (std::getline(in, line)) {
        // The search starts at index 1, so a colon in the first column is not used. Example:
        // "Subbasin: Sub-1" gives the name "Sub-1", and that element reads its own state from the
        // stream. A name no element has is skipped, and the result is always 0.
        const std::size_t colon = line.find(':', 1);
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(colon + 1);
        const auto first = name.find_first_not_of(" \t\r");
        const auto last = name.find_last_not_of(" \t\r");
        name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
        if (HydrologicElement *element = getElement(name))
            element->readState(in);
    }
    return 0;
}

} // namespace tal
