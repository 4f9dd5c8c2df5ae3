// The import's frame: the temporary copy, the record lines and their fields, the job block and
// the report of records that nobody used.
#include "tal/import/Qor1Importer.h"

#include "tal/project/ProjectImport.h"

#include "libHydro/CardCopy.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/ProjectImport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace tal {

namespace {

// Transform codes read by Scope::swapDefaultTransform, which puts Snyder in place of a Modified
// Clark basin default while an import runs.
constexpr int kTransformSnyder = 302;
constexpr int kTransformModClark = 306;

// Removes blanks, tabs and carriage returns from both ends; text made only of them yields an empty
// string, so a blank field reads as empty.
std::string stripped(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Strips only the right end, so the fixed card columns at the left keep their positions; an
// all-blank line becomes empty.
std::string rightStripped(std::string text) {
    const auto last = text.find_last_not_of(" \t\r");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The class-wide default pathname parts that a ZW record changes; kept by the import so that
// they hold again once it is done.
struct PathnameDefaults : QorDataManager {
    // Copies out all six parts, indices 0 to 5, through defaultPart; restore writes them back by
    // the same index.
    static std::array<std::string, 6> save() {
        std::array<std::string, 6> parts;
        for (int i = 0; i < 6; ++i)
            parts[static_cast<std::size_t>(i)] = defaultPart(i);
        return parts;
    }
    static void restore(const std::array<std::string, 6> &parts) {
        for (int i = 0; i < 6; ++i)
            defaultPart(i) = parts[static_cast<std::size_t>(i)];
    }
};

} // namespace

// ---- records ----

std::string Qor1Record::column(std::size_t first, std::size_t count) const {
    // first is 1-based. A line that ends before it gives count blanks, and a shorter tail is
    // padded with blanks, so column(8, 2) on a 5-character line gives two blanks and callers never
    // get a short string.
    if (text.size() < first)
        return std::string(count, ' ');
    std::string part = text.substr(first - 1, count);
    part.resize(count, ' ');
    return part;
}

// Empty when the line ends before the column, e.g. from(10) on a 9-character line.
std::string Qor1Record::from(std::size_t column) const {
    return text.size() < column ? std::string() : stripped(text.substr(column - 1));
}

std::string Qor1Record::zrKind() const {
    // Lines shorter than 10 characters have no kind; otherwise up to six characters from column 10
    // are taken and stripped.
    return text.size() < 10 ? std::string() : stripped(text.substr(9, 6));
}

// ---- free helpers ----

bool isSupportedInterval(int minutes) {
    // A linear scan of this list; values not in it, such as 7 or 90, are rejected.
    static const int supported[] = {1,  2,   3,   4,   5,   6,   10,  15,  20,
                                    30, 60,  120, 180, 240, 360, 480, 720, 1440};
    for (int s : supported)
        if (s == minutes)
            return true;
    return false;
}

// A day or more clamps to 1440. Below that, the loop keeps the largest supported value not above
// minutes, e.g. 100 gives 60 and 7 gives 6. For 0 or less the loop never runs and 1 is returned.
int supportedIntervalBelow(int minutes) {
    if (minutes >= 1440)
        return 1440;
    int best = 1;
    for (int s = 1; s <= minutes; ++s)
        if (isSupportedInterval(s))
            best = s;
    return best;
}

// Worked: a ratio of 0.9 gives 0.9^24 ≈ 0.0798 and a factor of about 12.537, kept to 6 digits.
// Text that is not a number, or a ratio of zero or below, leaves the result unset.
PrecisionNumber recessionFactorFromRatio(const std::string &ratioText) {
    const PrecisionNumber ratio(ratioText);
    if (!ratio.isDefined() || ratio.value() <= 0.0)
        return PrecisionNumber();
    // The ratio is given per hour; the recession factor is that of a day.
    const double t = std::pow(10.0, 24.0 * std::log10(ratio.value()));
    // A ratio whose 24th power underflows to zero or overflows to infinity also gives an unset
    // number rather than an infinite or zero factor.
    if (!(t > 0.0) || !std::isfinite(t))
        return PrecisionNumber();
    return PrecisionNumber(1.0 / t, 6);
}

// E.g. directory /proj and path data/run.dat give /proj/data/run.dat. An empty path, an absolute
// path or an empty directory returns the path unchanged, and a trailing slash on the directory is
// not doubled.
std::string resolveImportPath(const std::string &projectDirectory, const std::string &path) {
    if (path.empty() || path.front() == '/' || projectDirectory.empty())
        return path;
    std::string joined = projectDirectory;
    if (joined.back() != '/')
        joined += '/';
    return joined + path;
}

// ---- the importer ----

// Everything an import changes for its own time, put back on every way out: the basin's default
// transform, the class-wide pathname parts, the temporary copy, the block and the stack.
class Qor1Importer::Scope {
public:
    // The pathname parts are saved at construction, so even the earliest return of import restores
    // them.
    explicit Scope(Qor1Importer &importer)
        : importer_(importer), parts_(PathnameDefaults::save()) {}
    // Runs on every return from import. The basin default is put back only if swapDefaultTransform
    // replaced it, and the temporary copy is deleted whenever a name was recorded.
    ~Scope() {
        if (defaultsChanged_)
            importer_.basin_->setDefaultAttributes(defaults_);
        PathnameDefaults::restore(parts_);
        if (!importer_.temporaryPath_.empty())
            std::remove(importer_.temporaryPath_.c_str());
        importer_.block_.clear();
        importer_.stack_.clear();
    }
    // Saves the current defaults in every case, but changes the basin only when its default
    // transform is Modified Clark. The flag then tells the destructor to restore the saved copy.
    void swapDefaultTransform() {
        defaults_ = importer_.basin_->defaults();
        if (defaults_.transformCode != kTransformModClark)
            return;
        // A subbasin made while the default is Modified Clark would become a gridded one.
        DefaultAttributes plain = defaults_;
        plain.transformCode = kTransformSnyder;
        importer_.basin_->setDefaultAttributes(plain);
        defaultsChanged_ = true;
    }

private:
    Qor1Importer &importer_;
    std::array<std::string, 6> parts_;
    DefaultAttributes defaults_;
    bool defaultsChanged_ = false;
};

// Builds a one-use importer over the project's models. An empty directory falls back to the
// current project's in import.
int importQor1File(BasinManager &basin, PrecipManager &met, ControlManager &control,
                   GageManager *gages, const std::string &projectDirectory,
                   const std::string &path) {
    Qor1Importer importer(&basin, &met, &control, gages);
    importer.setProjectDirectory(projectDirectory);
    return importer.import(path);
}

Qor1Importer::Qor1Importer(BasinManager *basin, PrecipManager *met, ControlManager *control,
                           GageManager *gages)
    : basin_(basin), met_(met), control_(control), gages_(gages) {}

Qor1Importer::~Qor1Importer() = default;

int Qor1Importer::import(const std::string &inputPath) {
    // With both directories empty, the temporary copy is made in the working directory and the
    // input path stays as given.
    const std::string directory =
        projectDirectory_.empty() ? currentProjectDirectory() : projectDirectory_;
    const std::string input = resolveImportPath(directory, inputPath);
    // Must come before any return below, since its destructor is what undoes the changes this
    // import makes.
    Scope scope(*this);

    // A name of our own, made by the system, so that no file of the user is ever overwritten.
    std::string pattern = (directory.empty() ? std::string(".") : directory) + "/TALtemp-XXXXXX";
    // mkstemp creates the file and writes the chosen name into pattern's X characters. Only the
    // name is wanted, so the descriptor is closed at once and the stream opens the file again
    // later.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        postMessage1("Unable to access temporary file: %s", pattern, kSeverityError,
                     kMessageList);
        return kNoTemporaryFile;
    }
    close(fd);
    temporaryPath_ = pattern;

    std::int32_t status = 0;
    // A non-zero copy status is returned to the caller unchanged, so import can return values
    // other than its four constants.
    hydro::copyin(input, temporaryPath_, status);
    if (status != 0) {
        postMessage1("Unable to access QOR-1 file: %s", input, kSeverityError, kMessageList);
        return status;
    }
    std::ifstream in(temporaryPath_);
    if (!in) {
        postMessage1("Unable to access temporary file: %s", temporaryPath_, kSeverityError,
                     kMessageList);
        return kNoTemporaryFile;
    }
    // Called after the copy has opened and before any block is read, so every subbasin the deck
    // creates is made under the replaced default.
    scope.swapDefaultTransform();
    block_.clear();
    stack_.clear();
    // finishFile, which adds the outlet and lays out the network, runs only after every block was
    // read without error.
    const int result = readBlocks(in, input);
    if (result != kOk)
        return result;
    finishFile();
    return kOk;
}

int Qor1Importer::readBlocks(std::istream &in, const std::string &inputPath) {
    bool first = true;
    std::string line;
    // Records collect in block_ until one whose lookahead columns 6-7 name KK or ZZ. That record
    // closes the block, so each block holds the job records or one station's records and is
    // handled in one pass.
    while (std::getline(in, line)) {
        line = rightStripped(line);
        if (line.size() < 9)
            line.append(8, ' ');
        block_.push_back(Qor1Record{line, 0});
        const std::string next = block_.back().lookAhead();
        if (next != "KK" && next != "ZZ")
            continue;
        // The first block is the job block and must be followed by a KK station. A file whose
        // first block ends at ZZ is rejected before its job records are handled.
        if (first) {
            if (next != "KK") {
                postMessage1("File is not an QOR-1 file: %s", inputPath, kSeverityError,
                             kMessageList);
                block_.clear();
                return kNotQor1File;
            }
            handleJobRecords();
            // Every series the deck gives is laid over the window of its IT record: a window
            // the memory cannot hold ends the import here, before any series is built.
            const ControlManager::WindowMemory window = control_->memoryFor(kSeriesPerImport);
            if (!window.fits) {
                postMessage(formatMessage(
                                "Time window on IT record has %s time steps; the import would need "
                                "about %s MB of memory, more than the %s MB of this machine",
                                {std::to_string(window.steps),
                                 std::to_string(window.neededMegabytes()),
                                 std::to_string(window.availableMegabytes())}),
                            kSeverityError, kMessageList);
                block_.clear();
                return kWindowTooLarge;
            }
            // When the job records left precipMethod_ at its starting value, choosePrecipMethod
            // decides the method before the job's gage records are read.
            if (precipMethod_ == 508)
                choosePrecipMethod();
            jobGageRecords();
            first = false;
        } else if (stationKind() == 0) {
            commonStationRecords();
            HydrologicElement *element = basin_->getElement(currentElement_);
            // An element name the basin does not know gives kind 0. Only the common records and
            // placement are then handled.
            const int kind = element ? element->kind() : 0;
            if (kind == kElementSubbasin || kind == kElementGriddedSubbasin)
                subbasinRecords();
            else if (kind == kElementReach)
                routingRecords();
            else if (kind == kElementReservoir)
                reservoirRecords();
            else if (kind == kElementDiversion)
                diversionRecords();
            else if (kind == kElementSource)
                sourceRecords();
            placeAndLink();
            if (kind == kElementSubbasin || kind == kElementGriddedSubbasin)
                subbasinPrecipitation();
            if (flowMarker_ != 0)
                observedHydrograph();
        } else if (flowMarker_ != 0) {
            observedHydrograph();
        }
        // Runs after every handler, the job block's included, so each record left unmarked is
        // reported once before the block is discarded.
        reportUnused();
        block_.clear();
    }
    if (first) {
        // The copy always ends with its end record; a copy without any block is no input.
        postMessage1("File is not an QOR-1 file: %s", inputPath, kSeverityError, kMessageList);
        return kNotQor1File;
    }
    return kOk;
}

void Qor1Importer::finishFile() {
    // When the last station was a reach, a sink named Outlet is added below it and is linked only
    // if makeElement returns 0. The layout runs in every case.
    if (stationKind_ == kElementReach) {
        // The stream leaves the basin below the last routing station.
        stationKind_ = kElementSink;
        stationName_ = "Outlet";
        if (makeElement() == 0)
            placeAndLink();
    }
    finalLayout();
}

// ---- fields ----

int Qor1Importer::split(Qor1Record &record) {
    // Field k starts at 0-based offset 9 + 8(k − 1), i.e. columns 10, 18 … 82. fieldCount_ is the
    // highest k whose start lies inside the line: a 30-character line gives 3 fields, the third
    // only five characters long, and blank fields inside the line still count.
    fieldCount_ = 0;
    for (int k = 1; k <= 10; ++k) {
        const std::size_t start = 9 + 8 * static_cast<std::size_t>(k - 1);
        std::string &f = fields_[static_cast<std::size_t>(k - 1)];
        if (start >= record.text.size()) {
            f.clear();
            continue;
        }
        f = stripped(record.text.substr(start, 8));
        fieldCount_ = k;
    }
    // A record with at least one field is marked used even if its handler ignores the values.
    if (fieldCount_ > 0)
        record.used = 1;
    return fieldCount_;
}

// Reads an optional sign, then digits up to the first other character: "12.5" gives 12, "-7" gives
// -7, and a blank or non-numeric field gives 0.
int Qor1Importer::fieldInt(int k) const {
    const std::string &f = field(k);
    std::size_t i = 0;
    bool negative = false;
    if (i < f.size() && (f[i] == '-' || f[i] == '+'))
        negative = f[i++] == '-';
    long long value = 0;
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
        value = value * 10 + (f[i] - '0');
        if (value > 1000000000LL)
            break; // an eight-column field holds no more; keep the sum in range
    }
    return static_cast<int>(negative ? -value : value);
}

PrecisionNumber Qor1Importer::fieldNumber(int k) const { return PrecisionNumber(field(k)); }

// The pointers refer into block_ and hold only while block_ is not resized or cleared.
std::vector<Qor1Record *> Qor1Importer::blockRecords() {
    std::vector<Qor1Record *> records;
    records.reserve(block_.size());
    for (Qor1Record &r : block_)
        records.push_back(&r);
    return records;
}

// Each unmarked record is reported with its sequence number from columns 1-5 and its text from
// column 8, starting at the identifier.
void Qor1Importer::reportUnused() {
    for (const Qor1Record &r : block_)
        if (!r.used)
            postMessage2("Unrecognized record on line %s\n     Line: %s", stripped(r.sequence()),
                         r.from(8), kSeverityWarning, kMessageList);
}

void Qor1Importer::warnTooMany(const Qor1Record &record, int kept) {
    postMessage2("Too many values on %s record; only the first %s are used", record.id(),
                 std::to_string(kept), kSeverityWarning, kMessageList);
}

// ---- job block ----

void Qor1Importer::handleJobRecords() {
    // Every import starts in English units in all four places. An IM record anywhere in the job
    // block switches all four to metric.
    setBasinUnitSystem(kUnitSystemEnglish);
    setMetUnitSystem(kUnitSystemEnglish);
    basin_->setUnitSystem(kUnitSystemEnglish);
    met_->setUnitSystem(kUnitSystemEnglish);
    description_.clear();
    // Records not matched below stay unmarked and are reported by reportUnused. JR and JP are
    // marked used so that their own warning is not followed by a second one.
    for (Qor1Record &r : block_) {
        const std::string id = r.id();
        if (id == "ID") {
            r.used = 1;
            const std::string title = r.from(10);
            // ID titles are joined with single spaces. A title that would bring the length to 1023
            // or more is dropped, while a later shorter one can still join.
            if (description_.empty())
                description_ = title;
            else if (description_.size() + title.size() < 1023)
                description_ += " " + title;
        } else if (id == "IT") {
            handleIT(r);
        } else if (id == "IM") {
            r.used = 1;
            setBasinUnitSystem(kUnitSystemMetric);
            setMetUnitSystem(kUnitSystemMetric);
            basin_->setUnitSystem(kUnitSystemMetric);
            met_->setUnitSystem(kUnitSystemMetric);
        } else if (id == "MD") {
            split(r);
            r.used = 1;
            // The gridded method is set only when the model has no method or still has code 508.
            // Otherwise the existing method is kept, and the missing-record action from field 1
            // applies only if that method is gridded.
            if (met_->precipMethodCode() == 508 || !met_->precipMethod()) {
                precipMethod_ = kGriddedPrecipMethod;
                met_->setPrecipMethod(precipMethod_);
            }
            if (auto *gridded = dynamic_cast<GriddedPrecipMethod *>(met_->precipMethod()))
                gridded->setMissingRecordAction(fieldInt(1));
        } else if (id == "ZW") {
            r.used = 1;
            // Changes the class-wide default pathname; Scope restores the saved parts when the
            // import returns.
            QorDataManager::setDefaultPathname(r.from(10));
        } else if (id == "IO" || r.family() == '*' || id == "ZZ") {
            r.used = 1;
        } else if (id == "JR" || id == "JP") {
            r.used = 1;
            postMessage1("Unsupported record identifier: %s", id, kSeverityWarning, kMessageList);
        }
    }
    // The joined titles become the description of all three models; it is empty when there was no
    // ID record.
    basin_->setDescription(description_);
    met_->setDescription(description_);
    control_->setDescription(description_);
}

void Qor1Importer::handleIT(Qor1Record &r) {
    split(r);
    r.used = 1;
    // An interval below 1 falls back to 1 minute. An unsupported one moves down with a warning,
    // e.g. 45 becomes 30.
    const int n = fieldInt(1);
    int interval = 1;
    if (n <= 0) {
        postMessage("Invalid interval on IT record, time interval set to 1 minute",
                    kSeverityWarning, kMessageList);
    } else {
        interval = supportedIntervalBelow(n);
        if (interval != n)
            postMessage1("Unsupported interval on IT record, time interval set to %s minutes",
                         std::to_string(interval), kSeverityWarning, kMessageList);
    }
    control_->setTimeInterval(interval);
    DateTime start(kGranularityMinute);
    start.setDateAndTime(field(2), field(3));
    // A start is taken only when field 2 holds a date and the parsed value is defined. Otherwise
    // the control gets a fixed placeholder start date and time.
    if (start.isDefined() && field(2).size() > 0) {
        control_->setStart(start);
    } else {
        control_->setStartDate("01JAN3000");
        control_->setStartTime("0100");
    }
    // Field 4 counts ordinates, so the end is interval × (count − 1) past the start; e.g. 15 and
    // 97 give 15 × 96 = 1440. Fields 5 and 6 are applied afterwards and override that end's date
    // or time.
    if (!field(4).empty()) {
        DateTime end = control_->start();
        end += static_cast<std::int64_t>(interval) * (fieldInt(4) - 1);
        control_->setEnd(end);
    }
    if (!field(5).empty())
        control_->setEndDate(field(5));
    if (!field(6).empty())
        control_->setEndTime(field(6));
    // The data interval and start default to the control's; an IN record may change them later.
    dataInterval_ = control_->timeInterval();
    dataStart_ = control_->start();
}

void Qor1Importer::takePrecipValues(Qor1Record &r, const std::string &id) {
    r.used = 1;
    // Any id other than PI counts as cumulative. Values from successive records accumulate in
    // precipValues_ in field order.
    precipType_ = id == "PI" ? kPrecipIncremental : kPrecipCumulative;
    split(r);
    for (int k = 1; k <= fieldCount_; ++k)
        appendNumber(precipValues_, fieldNumber(k));
}

void Qor1Importer::handleIN(Qor1Record &r) {
    r.used = 1;
    split(r);
    // Field 1 sets the data interval. The date and time in fields 2 and 3 are read only when the
    // record has at least three fields.
    if (fieldCount_ >= 1)
        dataInterval_ = fieldInt(1);
    if (fieldCount_ >= 3) {
        dataStart_.setDate(field(2));
        dataStart_.setTime(field(3));
    }
    // An unsupported interval is first replaced by the IT one, with a warning. dataDiffer_ then
    // becomes 1 when the accepted interval or start differs from the IT record's.
    dataDiffer_ = 0;
    if (dataInterval_ > 0 && dataStart_.isDefined()) {
        if (!isSupportedInterval(dataInterval_)) {
            dataInterval_ = control_->timeInterval();
            postMessage1("Unsupported interval on IN record, interval on IT record used; %s",
                         std::to_string(dataInterval_), kSeverityWarning, kMessageList);
        }
        dataDiffer_ = dataInterval_ != control_->timeInterval() ||
                      dataStart_ != control_->start();
        return;
    }
    // A non-positive interval or an undefined start falls back to both IT values, and dataDiffer_
    // stays 0.
    dataInterval_ = control_->timeInterval();
    dataStart_ = control_->start();
    postMessage2("Invalid interval or time on IN record, interval and time on IT record used.\n"
                 "     Time interval: %s; start time: %s",
                 std::to_string(dataInterval_), dataStart_.dateTimeText(kDateStyleMonthDay),
                 kSeverityWarning, kMessageList);
}

// The project reaches importQor1File only through the function passed here.
void registerQor1Import() { setQor1ImportFunction(importQor1File); }

} // namespace tal
