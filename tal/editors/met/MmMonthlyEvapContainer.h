// The monthly evaporation page of the meteorologic model editor: the twelve monthly pan
// evaporation values and coefficients of each ET zone (edited in working copies until the
// editor applies), and the ET zone of each subbasin of the model.
#pragma once

#include "tal/editors/met/MmMetModelDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class MonthlyEvaporationZone;
class PrecipManager;
class TalTable;

class MmMonthlyEvapContainer : public MetSubbasinListener {
public:
    explicit MmMonthlyEvapContainer(MmMetModelDialog &editor);
    ~MmMonthlyEvapContainer() override;

    void afterLoad();
    // The model edited; shown fills the pages from it and follows its zone notifications.
    void setMetModel(PrecipManager *met);
    void show();
    void hide();
    bool isShown() const { return static_cast<bool>(modelObserver_); }
    // Writes the pending edits into the model; 0.
    int applyToModel();
    // Why the evaporation table cannot be stored as it stands (the first text of it that is no
    // number, with its month and column), or empty when it can.
    std::string refusal() const;

    void refreshZoneMenu();
    void showZone(const std::string &name);
    void zoneChosen();
    void fillSubbasinTable();
    bool evaporationModified() const;
    bool subbasinsModified() const;
    void storeEvaporationTable();
    void writeZones();
    void writeSubbasins();
    // p below 0: the current page.
    void buildEditMenu(int page);
    void showPage(int page);
    void sortSubbasins(int direction);

    const std::string &currentZone() const { return currentZone_; }
    bool pendingChanges() const { return modified_; }

    // The model's notifications.
    void zoneAdded(const std::string &name);
    void zoneDeleted(const std::string &name);
    void evapotranspirationSwitched(int flag);

    void subbasinAdded(MeteorologySubbasin *entry) override;
    void subbasinDeleted(const std::string &name) override;

private:
    void rebuildWorkingZones();
    void clearEvaporationTable();
    TalTable *evaporationTable() const;
    TalTable *subbasinsTable() const;
    TalControlOptionMenu *zoneMenu() const;
    PrecipManager *metModel() const;

    class ModelLink;
    MmMetModelDialog &editor_;
    std::unique_ptr<ModelLink> modelObserver_;
    std::vector<std::unique_ptr<MonthlyEvaporationZone>> workingZones_;
    std::string currentZone_;
    std::string metName_;
    bool modified_ = false;
    bool listening_ = false;
};

} // namespace tal
