// TrialList and TrialEntry: the project's list of optimisation trials, its trial file, and
// the parameter-summary index built from the trials' ".optim" files.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/optimizer/BasinOptimizer.h"
#include "tal/project/ProjectPaths.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class Project;

struct TrialEntry {
    std::string name;
    std::string optimizerFile;
    std::string location;
    std::string run;
    int number = 0;
    std::string trialId;
    std::string description;
    std::unique_ptr<BasinOptimizer> trial;

    bool sameTrial(const TrialEntry &other) const {
        return location == other.location && run == other.run && number == other.number;
    }
};

struct TrialResult {
    std::string trialId;
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    PrecisionNumber initialValue;
    PrecisionNumber optimizedValue;
    PrecisionNumber objectiveValue;
    PrecisionNumber volumeDifference;
    PrecisionNumber peakDifference;
};

struct ParameterSummary {
    std::string component;
    std::string parameter;
    std::vector<TrialResult> results;
};

struct LocationSummary {
    std::string location;
    std::vector<ParameterSummary> parameters;
};

class TrialList {
public:
    // Reads the file when it exists.
    explicit TrialList(const std::string &filePath);
    TrialList(const TrialList &) = delete;
    TrialList &operator=(const TrialList &) = delete;
    // Writes the file when the list is modified.
    ~TrialList();

    const std::string &filePath() const { return path_; }
    // 0, or -1 for an invalid file (the entries read before the bad block stay, and the text
    // from that block on is kept to be written back after the entries).
    int readFile();
    // 0 (also when not modified: nothing is written), or -1 when the file cannot be written.
    int writeFile();
    void setModified(int flag) { modified_ = flag; }
    int isModified() const { return modified_; }

    std::vector<std::unique_ptr<TrialEntry>> &entries() { return entries_; }
    const std::vector<std::unique_ptr<TrialEntry>> &entries() const { return entries_; }
    TrialEntry *find(const std::string &location, const std::string &run, int number) const;
    TrialEntry *append(std::unique_ptr<TrialEntry> entry);
    // Removes the entry (destroying it and its trial); false when it is not in the list.
    bool remove(TrialEntry *entry);
    // The text from the first bad block on, kept since the last read.
    const std::string &unreadText() const { return unread_; }

    // ---- the summary index of the ".optim" files ----
    // Where the ".optim" files lie, and how to find a run's basin model by the run's name.
    void setOptimizerDirectory(const std::string &directory) { directory_ = directory; }
    void setRunBasinLookup(std::function<std::string(const std::string &)> lookup) {
        runBasin_ = std::move(lookup);
    }
    void markIndexStale() { indexStale_ = 1; }
    std::vector<std::string> locations();
    std::vector<std::string> components(const std::string &location);
    std::vector<std::string> parameters(const std::string &location, const std::string &component);
    const std::vector<TrialResult> *trialResults(const std::string &location,
                                                const std::string &component,
                                                const std::string &parameter);
    const std::vector<std::string> &basinModels() const { return basinModels_; }
    // Mean, minimum and maximum of the defined optimised values; unset without any.
    void statistics(const ParameterSummary &summary, PrecisionNumber &mean,
                    PrecisionNumber &minimum, PrecisionNumber &maximum) const;
    const ParameterSummary *summary(const std::string &location, const std::string &component,
                                    const std::string &parameter);
    // Copies a logged value into an element's method of the named basin model (opened when
    // it is not the current one): the result of naming the parameter, or -1.
    int applyParameterValue(Project &project, const std::string &basinModel,
                            const std::string &element, const std::string &parameter,
                            const std::string &valueText);

private:
    void ensureIndex();
    void buildIndex();
    void readOptimFile(const std::string &path);

    std::string path_;
    std::string directory_;
    std::vector<std::unique_ptr<TrialEntry>> entries_;
    int modified_ = 0;
    std::string unread_;
    std::unique_ptr<std::vector<LocationSummary>> index_;
    int indexStale_ = 1;
    std::vector<std::string> basinModels_;
    std::function<std::string(const std::string &)> runBasin_;
};

} // namespace tal
