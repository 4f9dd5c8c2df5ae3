// SoilMoistureUnitList: the current project's soil moisture units and their ".smu" file.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/methods/SoilMoistureUnit.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class SoilMoistureUnitList {
public:
    // Reads the file of the project (its name + ".smu" in the project's directory) when
    // read is 1; directory empty means the current project's directory.
    explicit SoilMoistureUnitList(const std::string &projectName, int read = 1,
                                  const std::string &directory = std::string());
    SoilMoistureUnitList(const SoilMoistureUnitList &) = delete;
    SoilMoistureUnitList &operator=(const SoilMoistureUnitList &) = delete;
    // Saves when changed, then destroys the units.
    ~SoilMoistureUnitList();

    SoilMoistureUnit *createUnit(const std::string &name);
    SoilMoistureUnit *copyUnit(const std::string &sourceName, const std::string &newName);
    // The unit taken out of the list; the caller owns it. Null when absent.
    std::unique_ptr<SoilMoistureUnit> removeUnit(const std::string &name);
    SoilMoistureUnit *find(const std::string &name) const;
    int unitCount() const { return static_cast<int>(units_.size()); }
    SoilMoistureUnit *unit(int index) const;

    // False until the list first takes a unit (a project that never had one).
    bool everHeldUnits() const { return unitsMade_; }
    int isChanged() const;
    void setChanged(int flag);
    int unitSystem() const { return unitSystem_; }
    void setUnitSystem(int system);
    void setUnitSystemFromText(const std::string &text);
    const DateTime &lastModified() const { return lastModified_; }

    std::string path() const;
    int save();
    int write(const std::string &path);
    int read();

    void attach(SoilMoistureUnitListObserver *observer);
    void detach(SoilMoistureUnitListObserver *observer);

private:
    // Takes a new unit into the list, marks the list changed and tells the observers.
    SoilMoistureUnit *adopt(std::unique_ptr<SoilMoistureUnit> unit);
    std::string projectName_;
    std::string directory_;
    int unitSystem_ = 0;
    DateTime lastModified_;
    int changed_ = 1;
    // Becomes true with the first unit added: until then nothing is ever written.
    bool unitsMade_ = false;
    std::vector<std::unique_ptr<SoilMoistureUnit>> units_;
    std::vector<SoilMoistureUnitListObserver *> observers_;
};

// The current project's unit list; the project registers it while it is current.
void setCurrentSoilMoistureUnits(SoilMoistureUnitList *list);
SoilMoistureUnitList *currentSoilMoistureUnits();
SoilMoistureUnit *findCurrentSoilMoistureUnit(const std::string &name);

} // namespace tal
