// Qor1Importer: turns a card-image input file of the older runoff program into a basin model,
// a meteorologic model and control specifications, reporting the records it could not use.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"

#include <array>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class PrecipManager;
class ControlManager;
class GageManager;
class HydrologicElement;
class Subbasin;
class PrecipSubbasin;
class PrecipGage;
class Gage;

// One line of the numbered copy: columns 1-5 sequence number, 6-7 the next record's
// identifier, 8-9 this record's identifier, 10-89 ten 8-column fields.
struct Qor1Record {
    std::string text;
    int used = 0;

    std::string id() const { return column(8, 2); }
    std::string lookAhead() const { return column(6, 2); }
    char family() const { return text.size() >= 8 ? text[7] : ' '; }
    std::string sequence() const { return column(1, 5); }
    // The text from a 1-based column to the end, blanks stripped on both sides.
    std::string from(std::size_t column) const;
    // Columns 10-15 stripped: "=PI", "=QO" ... on a ZR record.
    std::string zrKind() const;

private:
    std::string column(std::size_t first, std::size_t count) const;
};

// Appends a number at the end of an array.
inline void appendNumber(PrecisionNumberArray &array, const PrecisionNumber &number) {
    array.at(array.count()) = number;
}

// The supported computation intervals (minutes), and an interval moved down to one of them.
bool isSupportedInterval(int minutes);
int supportedIntervalBelow(int minutes);
// The recession factor of a daily recession ratio given per hour: 1 / r^24; unset for r <= 0.
PrecisionNumber recessionFactorFromRatio(const std::string &ratioText);
// The input file as the import opens it: a relative path lies in the project directory, an
// absolute one is taken as it is.
std::string resolveImportPath(const std::string &projectDirectory, const std::string &path);

class Qor1Importer {
public:
    // Results of import.
    static constexpr int kOk = 0;
    static constexpr int kNoTemporaryFile = -10;
    static constexpr int kNotQor1File = -2;
    static constexpr int kWindowTooLarge = -3;
    // A series of the deck is resampled over the window: its values, the resampled values and
    // the numbers they are kept as take about four series of doubles at once.
    static constexpr long long kSeriesPerImport = 4;

    // The models are not owned; gages may be null (every gage step is then skipped).
    Qor1Importer(BasinManager *basin, PrecipManager *met, ControlManager *control,
                 GageManager *gages);
    ~Qor1Importer();
    Qor1Importer(const Qor1Importer &) = delete;
    Qor1Importer &operator=(const Qor1Importer &) = delete;

    // The folder of the temporary copy and of relative input paths; the current project's
    // directory unless set.
    void setProjectDirectory(const std::string &directory) { projectDirectory_ = directory; }

    // 0; the copy's status when it failed; -10 when the copy cannot be read; -2 when the
    // file is not a card-image input file. The models are changed in place.
    int import(const std::string &inputPath);

    // The temporary copy of the last import (gone once import returns).
    const std::string &temporaryPath() const { return temporaryPath_; }

private:
    struct StackEntry {
        std::string element;
        int diverted = 0;
    };
    struct Retrievable {
        std::string key;
        std::string element;
    };
    class Scope;

    int readBlocks(std::istream &in, const std::string &inputPath);
    void finishFile();

    // Fields of the current record.
    int split(Qor1Record &record);
    const std::string &field(int k) const { return fields_[static_cast<std::size_t>(k - 1)]; }
    int fieldInt(int k) const;
    PrecisionNumber fieldNumber(int k) const;
    std::vector<Qor1Record *> blockRecords();
    void reportUnused();
    void warnTooMany(const Qor1Record &record, int kept);

    // Job block.
    void handleJobRecords();
    void handleIT(Qor1Record &record);
    void handleIN(Qor1Record &record);
    // A PI or PC record: its values join the precipitation series of that kind.
    void takePrecipValues(Qor1Record &record, const std::string &id);

    // Stations and network.
    int stationKind();
    int makeElement();
    void commonStationRecords();
    void diversionRecords();
    void sourceRecords();
    void placeAndLink();
    void observedHydrograph();
    void finalLayout();
    void linkTop(const StackEntry &entry, bool &diversionLinked);
    const Retrievable *findRetrievable(const std::string &key) const;
    Gage *addFlowGage(const std::string &name);

    // Methods.
    struct SubbasinBlock;
    void subbasinRecords();
    void flowRatioRecord(Qor1Record &record, Subbasin &subbasin);
    void baseflowRecord(Qor1Record &record, SubbasinBlock &block);
    void lossRecord(Qor1Record &record, SubbasinBlock &block);
    void transformRecord(Qor1Record &record, SubbasinBlock &block);
    void kinematicWaveRecord(Qor1Record &record, SubbasinBlock &block);
    void crossSectionRecord(Qor1Record &record, PrecisionNumberArray &values);
    void unitHydrographTable(SubbasinBlock &block);
    void completeSubbasin(SubbasinBlock &block);
    void routingRecords();
    void reservoirRecords();

    // Precipitation.
    void choosePrecipMethod();
    void jobGageRecords();
    void storeGageRun(PrecipGage *&gage);
    void subbasinPrecipitation();
    void frequencyStorm(PrecipSubbasin *precip);
    void standardProjectStorm(PrecipSubbasin *precip);
    void weightedGages(PrecipSubbasin *precip);
    void specifiedAverage(PrecipSubbasin *precip);
    void scaleToBasinTotal(PrecisionNumberArray &values) const;
    Gage *storePrecipitationSeries(const std::string &name, PrecisionNumberArray &values);

    BasinManager *basin_;
    PrecipManager *met_;
    ControlManager *control_;
    GageManager *gages_;
    std::string projectDirectory_;
    std::string temporaryPath_;

    std::array<std::string, 10> fields_;
    int fieldCount_ = 0;
    DateTime dataStart_{kGranularityMinute};
    int dataInterval_ = 0;
    int dataDiffer_ = 0;
    int combineCount_ = 0;
    double layoutX_ = 0.0, layoutY_ = 0.0, layoutYMax_ = 0.0;
    int precipMethod_ = 508;
    PrecisionNumberArray precipValues_;
    int precipType_ = 0;
    PrecisionNumber lastBasinTotal_;
    PrecisionNumberArray ratingStages_, ratingFlows_;
    int flowsSeen_ = 0, stagesSeen_ = 0;
    std::vector<Qor1Record> block_;
    std::vector<StackEntry> stack_;
    std::vector<Retrievable> retrievable_;
    std::string currentElement_;
    std::string previousSubbasin_;
    std::string previousPrecipSubbasin_;
    std::string stationName_;
    int stationKind_ = 0;
    int flowMarker_ = 0;
    std::string description_;
};

// The import a project runs for its entry point: fills the three models and the project's gages
// (may be null) from the file, a relative path taken in the project directory. The importer's
// result. The project sits below this layer, so it reaches this function through a function
// object that the program registers with it.
int importQor1File(BasinManager &basin, PrecipManager &met, ControlManager &control,
                   GageManager *gages, const std::string &projectDirectory,
                   const std::string &path);

// Makes importQor1File the import of every project (Project::importQor1).
void registerQor1Import();

} // namespace tal
