// PairedDataTable: a named curve of the project (unit hydrograph, S-graph, stage-flow and the
// other relations) whose values live in KST, and the observers of a table.
#pragma once

#include "tal/core/PairedDataRecord.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/TsPatternRecord.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class KeywordBlock;
class PairedDataTable;

// Table types; the code is fixed when a table is made.
inline constexpr int kPairedDataUnknown = 0;
inline constexpr int kUnitHydrographTable = 1;
inline constexpr int kSGraphTable = 2;
inline constexpr int kStageFlowTable = 3;
inline constexpr int kStorageOutflowTable = 4;
inline constexpr int kElevationAreaTable = 5;
inline constexpr int kElevationStorageTable = 6;
inline constexpr int kInflowDiversionTable = 7;
inline constexpr int kElevationConveyanceTable = 8;
inline constexpr int kDistanceElevationTable = 9;
inline constexpr int kPairedDataTypeCount = 9;

// Told of the changes of one table. Attaches itself when made and detaches when destroyed;
// every notice does nothing unless a derived observer (an editor) overrides it.
class PairedDataObserver {
public:
    explicit PairedDataObserver(PairedDataTable *table);
    PairedDataObserver(const PairedDataObserver &) = delete;
    PairedDataObserver &operator=(const PairedDataObserver &) = delete;
    virtual ~PairedDataObserver();

    virtual void tableChanged() {} // not sent by the table itself
    virtual void descriptionChanged(const std::string &description) {}
    virtual void kstFileChanged(const std::string &fileName) {}
    virtual void pathnameChanged(const std::string &pathname) {}
    virtual void useExternalChanged(int flag) {}
    virtual void timeIntervalChanged(int minutes) {}

    // The observed table; null once the table has been destroyed.
    PairedDataTable *table() const { return table_; }

private:
    friend class PairedDataTable;
    PairedDataTable *table_;
};

class PairedDataTable {
public:
    PairedDataTable(const std::string &name, int type);
    PairedDataTable(const PairedDataTable &) = delete;
    PairedDataTable &operator=(const PairedDataTable &) = delete;
    ~PairedDataTable();

    // The two columns of the type table: "Stage-Flow" and the like ("Unknown" for another
    // code); the type of a keyword folded to lower case, 0 when it names none.
    static std::string typeName(int type);
    static int typeFromKeyword(const std::string &keyword);
    // Part C of the table's record, "" for a type whose values cannot be stored.
    static std::string cPartOfType(int type);

    const std::string &name() const { return name_; }
    int type() const { return type_; }
    const std::string &description() const { return description_; }
    const std::string &xUnits() const { return xUnits_; }
    const std::string &yUnits() const { return yUnits_; }
    const std::string &units() const { return xUnits_; }
    int useExternalKstFile() const { return useExternal_; }
    int isModified() const { return modified_; }
    void setModified(int flag) { modified_ = flag; }
    // Counts every change of what the table's values are (a store, another record or file):
    // users that keep values read from the table compare it to know when to read again.
    unsigned revision() const { return revision_; }

    PairedDataRecord *pairedDataRecord() { return pairedRecord_.get(); }
    TsPatternRecord *patternRecord() { return patternRecord_.get(); }

    void setDescription(const std::string &text);
    void setXUnits(const std::string &text);
    void setYUnits(const std::string &text);
    void setXYUnits(const std::string &xText, const std::string &yText);
    void setUnits(const std::string &text);
    void setKstFileName(const std::string &fileName);
    void setPathname(const std::string &pathname);
    void setKstPath(const std::string &parts);
    void setUseExternalKstFile(int flag);
    // "YES" or "NO" in any case; any other text keeps the flag (the table still counts as
    // changed).
    void setUseExternalKstFile(const std::string &text);
    void setTimeInterval(int minutes);
    std::string getKstFileName() const;
    std::string getKstPathname() const;

    // The curve of the paired-data record; its count (0 without a paired-data record, below 1
    // when nothing could be read).
    int readTable(PrecisionNumberArray &xValues, PrecisionNumberArray &yValues);
    // The unit-hydrograph ordinates of a type-1 table; the count, 0 without a pattern record.
    int readOrdinates(PrecisionNumberArray &values);
    // The store's result; -1 for a type whose values cannot be stored as paired data.
    int writePairedData(const PrecisionNumberArray &xValues, const PrecisionNumberArray &yValues);
    int writeOrdinates(int intervalMinutes, const PrecisionNumberArray &values);

    // y at x, linear between points and never beyond them; -1e38 when it cannot be had.
    double interpolate(double x);
    // The last x ordinate of the curve; -1e38 without a paired-data record or points.
    double maximumX();
    // Deletes the record the table keeps its values in, when that is the record the table
    // names for itself. 0 deleted, -1 otherwise.
    int deleteRecords();

    // The table's block of the paired-data file; clears the modified flag.
    void write(std::ostream &os);
    // Takes the keys of the table's block; clears the modified flag at its end.
    void readKeys(KeywordBlock &block);

    void addObserver(PairedDataObserver *observer);
    void removeObserver(PairedDataObserver *observer);

private:
    void initRecordPathname();
    QorDataManager *record() const;
    // Forgets the kept ordinates and counts a new revision.
    void valuesChanged();
    int fetchCurve();
    template <class F> void tell(F notice);

    std::string name_;
    std::string description_;
    int type_;
    int modified_ = 1;
    std::string xUnits_;
    std::string yUnits_;
    int useExternal_ = 0;
    std::unique_ptr<PairedDataRecord> pairedRecord_;
    std::unique_ptr<TsPatternRecord> patternRecord_;
    bool curveFetched_ = false;
    std::vector<double> xCache_;
    std::vector<double> yCache_;
    unsigned revision_ = 0;
    std::vector<PairedDataObserver *> observers_;
};

} // namespace tal
