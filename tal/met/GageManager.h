// GageManager: the project's flow and precipitation gages, the gage time window of the gage
// dialogs, and the project's .gage file.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/ProjectComponent.h"
#include "tal/met/Gage.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class GageManager;

using GageList = std::vector<std::unique_ptr<Gage>>;

// A listener of the manager that hears of gages and of the window.
class GageManagerObserver : public ComponentObserver {
public:
    explicit GageManagerObserver(GageManager *manager);
    virtual void gageAdded(Gage *gage) {}
    // Sent before the gage is deleted.
    virtual void gageDeleted(Gage *gage) {}
    virtual void timeWindowChanged(const DateTime &start, const DateTime &end, int interval) {}
};

class GageManager : public ProjectComponent {
public:
    // Takes the window of the runs (the records' default window and interval) and reads the
    // project's gage file; project is not owned.
    explicit GageManager(const ProjectComponent *project);
    // Saves first when something changed.
    ~GageManager() override;

    int setUnitSystem(int unitSystem) override { return 0; }
    int componentCount() const override { return 0; }

    Gage *findGage(const std::string &name, int type) const;
    Gage *addGage(const std::string &name, int type);
    int deleteGage(const std::string &name, int type);
    std::string uniqueGageName(int type) const;
    const GageList &flowGages() const { return flow_; }
    const GageList &precipitationGages() const { return precip_; }

    const DateTime &start() const { return start_; }
    const DateTime &end() const { return end_; }
    int timeInterval() const { return interval_; }
    void setStart(const DateTime &time);
    int setStartDate(const std::string &text);
    int setStartTime(const std::string &text);
    void setEnd(const DateTime &time);
    int setEndDate(const std::string &text);
    int setEndTime(const std::string &text);
    void setTimeInterval(int minutes);
    int numberOfIntervals() const;
    // 0, or -1 after posting the first failure as an error notice.
    int validateTimeWindow() const;

    int isModified() const;
    void setModified(int flag) { modelDirty_ = flag; }
    std::string filePath() const;
    int save();
    int writeFile(const std::string &path);
    int readFile();

private:
    GageList *listOf(int type);
    const GageList *listOf(int type) const;
    void windowChanged();

    const ProjectComponent *project_;
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    int interval_ = kUndefinedGageInterval;
    GageList flow_;
    GageList precip_;
    // A gage file that exists but could not be read: a save never replaces it.
    std::string unreadPath_;
};

// The current project's gage manager (not owned; set by the project). Null without one.
GageManager *currentGageManager();
void setCurrentGageManager(GageManager *manager);

} // namespace tal
