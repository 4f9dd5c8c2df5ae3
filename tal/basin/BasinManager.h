// BasinManager: the basin model, a named network of hydrologic elements, and its compute.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/basin/ElementNames.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/DateTime.h"
#include "tal/core/ProjectComponent.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class PrecipManager;

// The basin model's observers. Of the component notices, the third (componentChanged) is the
// basin's elementComputed: one per element compute that finished.
class BasinObserver : public ComponentObserver {
public:
    using ComponentObserver::ComponentObserver;
    virtual void elementAdded(HydrologicElement *element) {}
    // Before the element is destroyed.
    virtual void elementDeleted(HydrologicElement *element) {}
    virtual void extentsChanged(double minX, double minY, double maxX, double maxY) {}
    virtual void mapChanged() {}
    virtual void unitSystemChanged(int unitSystem) {}
    virtual void flowRatioSwitchChanged(int flag) {}
};

// Made for every element during a basin compute: each compute-finished notice of the element
// reaches the basin model's element-computed hook.
class ElementProgressObserver : public ElementObserver {
public:
    ElementProgressObserver(HydrologicElement *element, BasinManager *basin);
    void computeFinished(int ok) override;

private:
    BasinManager *basin_;
};

class BasinManager : public ProjectComponent {
public:
    BasinManager(const std::string &name, const DefaultAttributes &defaults);
    // Copies every element and links the copies as the originals are linked.
    BasinManager(const BasinManager &other);
    ~BasinManager() override;

    // ProjectComponent operations.
    void setName(const std::string &name) override;
    int setUnitSystem(int unitSystem) override;
    void setComputeDirty(int flag) override;
    void setModelDirty(int flag) override;
    int isModelDirty() const override;
    int isComputeDirty() const override;
    int componentCount() const override;
    // The element-computed hook: every observer hears elementComputed.
    virtual void elementComputed(const std::string &elementName);

    // Finding elements (lists of references; the basin keeps the elements). By name in any
    // case, in constant time.
    HydrologicElement *getElement(const std::string &name) const;
    std::vector<HydrologicElement *> getElements() const;
    std::vector<HydrologicElement *> getElementsOfKind(int kind) const;
    std::vector<HydrologicElement *> getElementsOfKinds(int kind, int otherKind) const;
    // Subbasins and gridded subbasins whose loss, transform or baseflow method has the code;
    // reaches whose routing method has it.
    std::vector<HydrologicElement *> getSubbasinsWithLossRate(int code) const;
    std::vector<HydrologicElement *> getSubbasinsWithTransform(int code) const;
    std::vector<HydrologicElement *> getSubbasinsWithBaseflow(int code) const;
    std::vector<HydrologicElement *> getReachesWithRouting(int code) const;
    int countOfKind(int kind) const;
    int countOfKinds(int kind, int otherKind) const;
    std::vector<std::string> getObservedGageElements() const;
    int subbasinStyle() const;
    std::string defaultElementName(int kind) const;

    // Adding elements; null when refused (with a notice).
    HydrologicElement *createElement(const std::string &name, int kind,
                                     const DefaultAttributes &defaults, double canvasX,
                                     double canvasY, double fromCanvasX, double fromCanvasY);
    HydrologicElement *addElement(const std::string &name, int kind, double canvasX,
                                  double canvasY, double fromCanvasX, double fromCanvasY);
    HydrologicElement *addNewElement(int kind, double canvasX, double canvasY,
                                     double fromCanvasX, double fromCanvasY);
    HydrologicElement *addCopyOfElement(HydrologicElement *element, double canvasX,
                                        double canvasY, double fromCanvasX, double fromCanvasY);
    // A copy that belongs to the caller and is in no basin; null for a kind without a copy.
    std::unique_ptr<HydrologicElement> copyElement(const HydrologicElement &element) const;
    HydrologicElement *changeSubbasinKind(HydrologicElement *subbasin, int newKind);
    // The element and everything upstream of it, copied and linked; the caller owns them.
    std::vector<std::unique_ptr<HydrologicElement>> copyNetwork(HydrologicElement *element) const;

    int deleteElement(HydrologicElement *element);
    int renameElement(HydrologicElement *element, const std::string &newName);

    // Links by name: 0, or the codes of their messages.
    int linkElements(const std::string &upstreamName, const std::string &downstreamName);
    int linkDiversion(const std::string &diversionName, const std::string &receiverName);

    // Defaults and settings.
    void setDefaultAttributes(const DefaultAttributes &defaults);
    void setEnableFlowRatio(int flag);
    void setComputeLocalFlow(int flag);
    void setFileName(const std::string &name) { fileName_ = name; }
    // The two switches as a basin file stores them: no observer is told, no ratio is reset.
    void storeSwitches(int flowRatio, int localFlow) {
        flowRatioSwitch_ = defaults_.enableFlowRatio = flowRatio;
        localFlowSwitch_ = defaults_.computeLocalFlowAtJunctions = localFlow;
    }
    // Saves the basin file through a temporary file: 0, or -1 with an error notice.
    int writeBasinFile(const std::string &path);
    void setMapFileName(const std::string &name);
    // Every observer hears the box of elements and map (minimum x, minimum y, maximum x,
    // maximum y) as extentsChanged.
    void notifyExtentsChanged(double minX, double minY, double maxX, double maxY);
    void setGridCellFileName(const std::string &name);
    const DefaultAttributes &defaults() const { return defaults_; }
    int flowRatioSwitch() const { return flowRatioSwitch_; }
    int localFlowSwitch() const { return localFlowSwitch_; }
    const std::string &fileName() const { return fileName_; }
    const std::string &mapFileName() const { return mapFileName_; }
    const std::string &gridCellFileName() const { return gridCellFileName_; }
    int unitSystem() const { return unitSystem_; }

    // The project removed a flow gage: every element bound to it forgets it.
    void gageRemoved(const std::string &gageName);

    // Saved states.
    int writeState(std::ostream &out, const std::string &fileName);
    int readState(std::istream &in);

    // The compute, in the order a run calls it.
    void setReloadResults(int flag);
    void setRunWindow(const DateTime &start, const DateTime &end, const std::string &runName);
    void clearResults();
    void setComputedAll(int flag);
    int prepareCompute(int &startState);
    void setTimeWindow(const DateTime &start, const DateTime &end);
    void setSubbasinFlowRatios(double ratio);
    void setSourceFlowRatios(double ratio);
    // Every subbasin (gridded ones too) takes the run's meteorologic model.
    void setMeteorologicModel(PrecipManager *model);
    // 0, or the first negative element result; an empty network fails with its note.
    int computeFlows(int force);

    // Every outlet, in the order the basin order first reaches it.
    std::vector<HydrologicElement *> getOutlets() const;
    // The sum of the elements' error counts, or 1 (with a note) for an empty network.
    int validate();
    int reportUnconnected();

private:
    HydrologicElement *appendElement(std::unique_ptr<HydrologicElement> element);
    template <typename F> void notifyBasin(F f) {
        const std::vector<ComponentObserver *> snapshot = listeners();
        for (ComponentObserver *listener : snapshot)
            if (auto *observer = dynamic_cast<BasinObserver *>(listener))
                f(*observer);
    }

    std::vector<std::unique_ptr<HydrologicElement>> elements_;
    ElementNames names_{elements_}; // after elements_, which it refers to
    DefaultAttributes defaults_;
    int flowRatioSwitch_ = 0;
    int localFlowSwitch_ = 0;
    int unitSystem_ = 0;
    std::string fileName_;
    std::string mapFileName_;
    int mapLoaded_ = 0;
    std::string gridCellFileName_;
    int gridCellsStale_ = 1;
};

} // namespace tal
