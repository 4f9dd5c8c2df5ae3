// PrecipManager: a meteorologic model, with its one precipitation method, its optional
// evapotranspiration method, its precipitation gages and one entry per subbasin.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/core/ProjectComponent.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipMethod.h"

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace tal {

class Element;

// One subbasin of the model: its name, its evapotranspiration zone and its precipitation.
class MeteorologySubbasin {
public:
    explicit MeteorologySubbasin(const std::string &name) : name_(name) {}
    const std::string &name() const { return name_; }
    const std::string &zoneName() const { return zoneName_; }
    void setZoneName(const std::string &zone) { zoneName_ = zone; }
    PrecipSubbasin *precipSubbasin() const { return precip_.get(); }
    void setPrecipSubbasin(std::unique_ptr<PrecipSubbasin> precip) { precip_ = std::move(precip); }
    // A copy of the same class as the given object (bound to the list where its kind draws
    // on gages); null for an unknown kind.
    static std::unique_ptr<PrecipSubbasin> copyPrecipSubbasin(const PrecipSubbasin &precip,
                                                              PrecipMethod *method,
                                                              PrecipGageList *list);

private:
    std::string name_;
    std::string zoneName_;
    std::unique_ptr<PrecipSubbasin> precip_;
};

// A listener of the model with the model's own notices after the component's three.
class PrecipManagerObserver : public ComponentObserver {
public:
    using ComponentObserver::ComponentObserver;
    virtual void unitSystemChanged(int unitSystem) {}
    virtual void zoneAdded(const std::string &name) {}
    virtual void zoneDeleted(const std::string &name) {}
    virtual void evapotranspirationSwitched(int flag) {}
};

class PrecipManager : public ProjectComponent {
public:
    PrecipManager(const std::string &name, const DefaultAttributes &attributes);
    PrecipManager(const PrecipManager &other);
    ~PrecipManager() override;

    void setName(const std::string &name) override;
    int setUnitSystem(int unitSystem) override;
    void setComputeDirty(int flag) override;
    void setModelDirty(int flag) override;
    int isModelDirty() const override;
    int isComputeDirty() const override;
    int componentCount() const override;
    // Calls the listeners' change notice; the text is not used.
    void progressUpdated(const std::string &text);

    PrecipMethod *createPrecipMethod(int code);
    PrecipMethod *setPrecipMethod(int code) { return createPrecipMethod(code); }
    // Takes a method made elsewhere in place of the current one (every entry loses its
    // object, as for a new code).
    PrecipMethod *adoptPrecipMethod(std::unique_ptr<PrecipMethod> method);
    PrecipMethod *precipMethod() const { return method_.get(); }
    int precipMethodCode() const;
    ETMethod *setETMethod(int kind);
    ETMethod *etMethod() const { return et_.get(); }
    void setEnableEvapotranspiration(int flag);
    int enableEvapotranspiration() const { return attributes_.enableEvapotranspiration; }
    void setGageManager(GageManager *manager);
    GageManager *gageManager() const { return gageManager_; }
    void setPrecipRatio(double ratio);
    void timeWindowChanged();
    void setComputeDirty(const PrecipSubbasinList &list, int flag);
    void setComputed(int state);

    MeteorologySubbasin *createMeteorologySubbasin(const std::string &name);
    // The entry (made when missing) with a fresh object of the method; null without one.
    PrecipSubbasin *meteorologySubbasin(const std::string &name);
    int deleteMeteorologySubbasin(const std::string &name);
    MeteorologySubbasin *findMeteorologySubbasin(const std::string &name) const;
    int hasMeteorologySubbasin(const std::string &name) const {
        return findMeteorologySubbasin(name) ? 1 : 0;
    }
    const std::vector<std::unique_ptr<MeteorologySubbasin>> &entries() const { return entries_; }
    PrecipSubbasin *createPrecipSubbasin(const std::string &name);
    int releasePrecipSubbasin(const std::string &name);
    void releaseAllPrecipSubbasins();
    const PrecipSubbasinList &selectAllPrecipSubbasins();
    const PrecipSubbasinList &selectPrecipSubbasins(const std::vector<Element *> &elements);
    TimeSeriesRecord *evapotranspirationRecord(const std::string &subbasin) const;

    PrecipGageList &gageList() { return *gages_; }
    PrecipGage *findGage(const std::string &name) const { return gages_->findGage(name); }
    PrecipGage *createGage(const std::string &name) { return gages_->createGage(name); }
    PrecipGage *addGage(const std::string &name, int kind) { return gages_->addGage(name, kind); }
    int deleteGage(const std::string &name) { return gages_->deleteGage(name); }
    ETZone *createETZone(const std::string &name);
    ETZone *copyETZone(const std::string &from, const std::string &name);
    int deleteETZone(const std::string &name);

    // 0 success, negative failure, or the count of validation errors.
    int compute(const std::vector<Element *> *elements, int force);
    int computeAll(int force) { return compute(nullptr, force); }
    int isComputeNeededFor(const std::vector<Element *> &elements);

private:
    template <class F> void tellListeners(F notice);

    // Adds an entry to the list and the index.
    MeteorologySubbasin *appendEntry(std::unique_ptr<MeteorologySubbasin> entry);

    std::vector<std::unique_ptr<MeteorologySubbasin>> entries_;
    // The entries by name in lower case: a subbasin is found in constant time.
    std::unordered_map<std::string, MeteorologySubbasin *> entryIndex_;
    PrecipSubbasinList computeList_;
    DefaultAttributes attributes_;
    std::unique_ptr<PrecipMethod> method_;
    std::unique_ptr<PrecipGageList> gages_;
    GageManager *gageManager_ = nullptr;
    std::unique_ptr<ETMethod> et_;
};

// A new method of a code for a model (500 to 507 where built); null for any other code.
std::unique_ptr<PrecipMethod> makePrecipMethod(int code, PrecipManager *owner);

} // namespace tal
