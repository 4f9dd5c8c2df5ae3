// RatingTable: an element's stage-discharge relation, kept in a stage-flow paired-data table of
// the project, turning flows into stages and back.
#pragma once

#include "tal/core/PrecisionNumber.h"

#include <ostream>
#include <string>
#include <vector>

namespace tal {

class RatingTable {
public:
    explicit RatingTable(const std::string &elementName);
    // Copies values, flags and unit system, but not the table name: the copy is stored under a
    // table of its own.
    RatingTable(const RatingTable &other);
    RatingTable &operator=(const RatingTable &) = delete;

    const std::string &elementName() const { return elementName_; }
    void setElementName(const std::string &name) { elementName_ = name; }
    const std::string &name() const { return tableName_; }
    int isModified() const { return modified_; }
    int inKst() const { return inKst_; }
    int unitSystem() const { return unitSystem_; }

    // Equal arrays change nothing; otherwise the array is taken in the basin's unit system.
    void setFlows(const PrecisionNumberArray &flows);
    void setStages(const PrecisionNumberArray &stages);
    void setName(const std::string &name);
    void setInKst(int flag);
    // The array in the basin's unit system; the count.
    int getFlows(PrecisionNumberArray &flows);
    int getStages(PrecisionNumberArray &stages);

    // 0 or -1.
    int read();
    // 0 or the store's error.
    int write();
    // Stores the table, then its lines of the element's block.
    void print(std::ostream &os);

    // Stages for flows, both in the basin's unit system; 0 or -1.
    int stagesFromFlows(int count, const double *flows, double *stages);
    // Both in SI units; -1e38 on failure.
    double flowFromStage(double stage);
    double stageFromFlow(double flow);
    void convertUnits(int unitSystem);

private:
    // The SI copies for single look-ups, made again when the values changed; false when the
    // table has no usable values.
    bool ensureMetricCopies();
    void dropMetricCopies();
    // The values were read from the named table at this revision; a later change of that
    // table means reading it again.
    bool tableChangedSinceRead() const;
    int readOlderStorage();

    std::string elementName_;
    PrecisionNumberArray flows_;
    PrecisionNumberArray stages_;
    std::string tableName_;
    int modified_ = 0;
    int inKst_ = 0;
    int unitSystem_ = 2;
    std::vector<double> metricFlows_;
    std::vector<double> metricStages_;
    bool haveMetric_ = false;
    bool readFromTable_ = false;
    unsigned tableRevision_ = 0;
};

} // namespace tal
