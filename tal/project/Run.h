// Run: one basin model, one meteorologic model and one control specification under a name,
// with optional ratios and states; RunManager: the runs of a project and their run file.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class Run;

// Ratio types.
inline constexpr int kRatioNone = 0;
inline constexpr int kRatioPrecip = 1;
inline constexpr int kRatioFlow = 2;
std::string ratioTypeName(int type);
int ratioTypeFromKeyword(const std::string &keyword);

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void descriptionChanged(const std::string &description) {}
    virtual void basinExecutionChanged(const DateTime &time) {}
};

class Run {
public:
    explicit Run(const std::string &name);
    // Every field but the start-state description, the execution stamps and the observers.
    Run(const Run &other);
    Run &operator=(const Run &) = delete;
    virtual ~Run() = default;

    // Applies the lines of a run block that it knows and marks them used.
    virtual void read(KeywordList &lines);
    virtual void write(std::ostream &out);

    void setName(const std::string &name);
    void setDescription(const std::string &description);
    // Only a bare file name of the project directory is taken: -1 after an error otherwise.
    int setLogFile(const std::string &name);
    void setBasinName(const std::string &name);
    void setMetName(const std::string &name);
    void setControlName(const std::string &name);
    void setRatioType(int type);
    void setRatioType(const std::string &keyword);
    int setRatio(const std::string &text);
    void setUseFlowRatioForSubbasins(int flag);
    void setUseFlowRatioForSources(int flag);
    void setSaveStateName(const std::string &name);
    void setSaveStateDescription(const std::string &text);
    int setSaveStateDate(const std::string &date);
    int setSaveStateTime(const std::string &time);
    void setSaveStateAtEndOfRun(int flag);
    void setStartStateName(const std::string &name);
    void setStartStateDescription(const std::string &text);
    int setStartStateDate(const std::string &date);
    int setStartStateTime(const std::string &time);
    void setBasinLastExecution(const DateTime &time);
    int setBasinLastExecution(const std::string &date, const std::string &time);
    void setPrecipLastExecution(const DateTime &time);
    int setPrecipLastExecution(const std::string &date, const std::string &time);

    const std::string &name() const { return name_; }
    // Rebuilt from the model names while the description is automatic.
    const std::string &description();
    // The log file's name in the project directory; the run's name with ".log" until set.
    const std::string &logFile();
    const std::string &logFileField() const { return logFile_; }
    const std::string &basinName() const { return basinName_; }
    const std::string &metName() const { return metName_; }
    const std::string &controlName() const { return controlName_; }
    int ratioType() const { return ratioType_; }
    const ParameterValue &ratio() const { return ratio_; }
    int useFlowRatioForSubbasins() const { return useFlowRatioForSubbasins_; }
    int useFlowRatioForSources() const { return useFlowRatioForSources_; }
    const std::string &saveStateName() const { return saveStateName_; }
    const std::string &saveStateDescription() const { return saveStateDescription_; }
    const DateTime &saveStateTime() const { return saveStateTime_; }
    int saveStateAtEndOfRun() const { return saveStateAtEnd_; }
    const std::string &startStateName() const { return startStateName_; }
    const std::string &startStateDescription() const { return startStateDescription_; }
    const DateTime &startStateTime() const { return startStateTime_; }
    const DateTime &basinLastExecution() const { return basinLastExecution_; }
    const DateTime &precipLastExecution() const { return precipLastExecution_; }
    int isModified() const { return modified_; }
    void setModified(int flag) { modified_ = flag; }
    int isAutomaticDescription() const { return automaticDescription_; }

    int savesState() const;
    int usesStartState() const;
    void stampBasinExecution();
    void stampMetExecution();
    // Replaces the message list with the lines of the run's log in the directory.
    void readLog(const std::string &directory);
    // Deletes every regular time series of the storage file whose part F is the run's name.
    void deleteResults(const std::string &storageFile);

    void addObserver(RunObserver *observer);
    void removeObserver(RunObserver *observer);

private:
    void tellDescription();
    void tellBasinExecution();

    std::string name_;
    std::string description_;
    std::string logFile_;
    std::string basinName_, metName_, controlName_;
    int ratioType_ = kRatioNone;
    ParameterValue ratio_;
    int useFlowRatioForSubbasins_ = 1;
    int useFlowRatioForSources_ = 0;
    std::string saveStateName_, saveStateDescription_;
    DateTime saveStateTime_{kGranularityMinute};
    int saveStateAtEnd_ = 0;
    std::string startStateName_;
    DateTime startStateTime_{kGranularityMinute};
    std::string startStateDescription_;
    DateTime basinLastExecution_{kGranularitySecond};
    DateTime precipLastExecution_{kGranularitySecond};
    int modified_ = 1;
    int automaticDescription_ = 1;
    std::vector<RunObserver *> observers_;
};

class RunManager;

// Attaches to its run manager when made and detaches when destroyed.
class RunManagerObserver {
public:
    explicit RunManagerObserver(RunManager *manager);
    RunManagerObserver(const RunManagerObserver &) = delete;
    RunManagerObserver &operator=(const RunManagerObserver &) = delete;
    virtual ~RunManagerObserver();

    virtual void runAdded(Run &run) {}
    virtual void runDeleted(const std::string &name) {}
    virtual void runAccessed(Run &run) {}
    virtual void runRenaming(Run &run, const std::string &newName) {}

    RunManager *manager() const { return manager_; }

private:
    friend class RunManager;
    RunManager *manager_;
};

class RunManager {
public:
    // Reads the run file at path, if there is one, and puts the runs in order of use. The run
    // file's folder is the project directory where log files live.
    explicit RunManager(const std::string &runFilePath);
    RunManager(const RunManager &) = delete;
    RunManager &operator=(const RunManager &) = delete;
    virtual ~RunManager();

    virtual void notifyRunAdded(Run &run);
    virtual void notifyRunDeleted(const std::string &name);
    virtual void notifyRunAccessed(Run &run);
    virtual void notifyRunRenaming(Run &run, const std::string &newName);

    int readRunFile(const std::string &path);
    int writeRunFile(const std::string &path, int force);
    int isModified() const;
    Run *findRun(const std::string &name);
    int validateRun(Run &run);
    int deleteRun(const std::string &name);
    int renameRun(Run &run, const std::string &newName);
    void deleteRunsOfBasin(const std::string &name);
    void deleteRunsOfMet(const std::string &name);
    void deleteRunsOfControl(const std::string &name);
    void renameBasinInRuns(const std::string &oldName, const std::string &newName);
    void renameMetInRuns(const std::string &oldName, const std::string &newName);
    void renameControlInRuns(const std::string &oldName, const std::string &newName);
    std::string uniqueRunName();
    bool isValidRunName(const std::string &name);
    void setBaseName(const std::string &base) { baseName_ = base; }
    // Most recently used first.
    const std::vector<Run *> &sortedRuns() const { return recent_; }
    const std::vector<std::unique_ptr<Run>> &runs() const { return runs_; }

    // The storage file whose results belong to the runs; empty: results are not deleted.
    void setStorageFile(const std::string &path) { storageFile_ = path; }
    const std::string &projectDirectory() const { return directory_; }

    void addObserver(RunManagerObserver *observer);
    void removeObserver(RunManagerObserver *observer);

private:
    void sortByUse();
    void deleteLogFile(Run &run);
    void removeRun(Run *run);
    template <typename Field>
    void deleteRunsWhere(const std::string &name, Field field);

    // The runs of the file on disk now, read without messages (another process may have
    // written it since this one read it).
    std::vector<std::unique_ptr<Run>> runsOnDisk(const std::string &path) const;

    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<Run *> recent_;
    // Names of runs deleted or renamed since the file was last read or written: their entries
    // on disk are not merged back.
    std::vector<std::string> dropped_;
    int modified_ = 0;
    std::string baseName_ = "Run";
    std::string directory_;
    std::string storageFile_;
    std::vector<RunManagerObserver *> observers_;
};

} // namespace tal
