// PairedDataTable: the table's record, its block of the paired-data file and interpolation.
#include "tal/paireddata/PairedDataTable.h"

#include "libHydro/Interpolate.h"
#include "tal/core/EndLine.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tal {

namespace {

// One row per type. name is what write puts after "Table Type:", keyword is what typeFromKeyword
// matches after lowering, and cPart is the C part of the stored record.
struct TypeRow {
    int type;
    const char *name;
    const char *keyword;
    const char *cPart; // "" when the values cannot be stored
};

// Inflow-diversion tables get their C part only when they are first stored; distance-elevation
// tables (the profile of a dam top that is not level) are stored like the other relations.
constexpr TypeRow kTypes[] = {
    {kUnitHydrographTable, "Unit Hydrograph", "unit hydrograph", "FLOW-UNIT GRAPH"},
    {kSGraphTable, "S-graph", "s-graph", "S-GRAPH"},
    {kStageFlowTable, "Stage-Flow", "stage-flow", "STAGE-FLOW"},
    {kStorageOutflowTable, "Storage-Outflow", "storage-outflow", "STORAGE-FLOW"},
    {kElevationAreaTable, "Elevation-Area", "elevation-area", "ELEVATION-AREA"},
    {kElevationStorageTable, "Elevation-Storage", "elevation-storage", "ELEVATION-STORAGE"},
    {kInflowDiversionTable, "Inflow-Diversion", "inflow-diversion", "FLOW-DIVERSION"},
    {kElevationConveyanceTable, "Elevation-Conveyance", "elevation-conveyance", ""},
    {kDistanceElevationTable, "Distance-Elevation", "distance-elevation", "DISTANCE-ELEVATION"},
};

// This is a linear lookup that returns null for a type without a row. typeName and cPartOfType
// turn that null into "Unknown" and "".
const TypeRow *rowOf(int type) {
    for (const auto &row : kTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upperText(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are stripped. A text made only of them becomes "".
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// ---- observers ----

PairedDataObserver::PairedDataObserver(PairedDataTable *table) : table_(table) {
    // The observer attaches itself to a non-null table on construction. The table's destructor
    // nulls table_, so an observer that outlives its table skips removeObserver here.
    if (table_)
        table_->addObserver(this);
}

PairedDataObserver::~PairedDataObserver() {
    if (table_)
        table_->removeObserver(this);
}

void PairedDataTable::addObserver(PairedDataObserver *observer) {
    observers_.push_back(observer);
}

void PairedDataTable::removeObserver(PairedDataObserver *observer) {
    // Every occurrence of the observer is removed, so one added twice is fully detached.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

template <class F> void PairedDataTable::tell(F notice) {
    // Every setter that sends a notice marks the table modified first. setXUnits, setYUnits and
    // setUnits send none and leave modified_ unchanged.
    modified_ = 1;
    // A copy: an observer may detach itself while it is told.
    const auto observers = observers_;
    for (PairedDataObserver *observer : observers)
        notice(*observer);
}

// ---- making ----

PairedDataTable::PairedDataTable(const std::string &name, int type) : name_(name), type_(type) {
    // At construction only one record exists: a time-series pattern record for a unit hydrograph,
    // and a paired record for every other type. record() returns whichever is present.
    if (type_ == kUnitHydrographTable)
        patternRecord_ = std::make_unique<TsPatternRecord>();
    else
        pairedRecord_ = std::make_unique<PairedDataRecord>();
    initRecordPathname();
}

PairedDataTable::~PairedDataTable() {
    for (PairedDataObserver *observer : observers_)
        observer->table_ = nullptr;
}

void PairedDataTable::initRecordPathname() {
    if (patternRecord_) {
        patternRecord_->setPartB(name_);
        patternRecord_->setPartC(cPartOfType(kUnitHydrographTable));
        patternRecord_->setPartD("TS-PATTERN");
        // The interval is written into the pathname only once one has been set, since a fresh
        // pattern record holds kUndefinedInterval.
        if (patternRecord_->intervalMinutes != kUndefinedInterval)
            patternRecord_->setInterval(patternRecord_->intervalMinutes);
        patternRecord_->setPartF("TABLE");
        return;
    }
    pairedRecord_->setPartB(name_);
    // Only the types whose constants lie from kSGraphTable to kElevationStorageTable get their C
    // part now. Inflow-diversion tables get theirs in writePairedData.
    if (type_ >= kSGraphTable && type_ <= kElevationStorageTable)
        pairedRecord_->setPartC(cPartOfType(type_));
    pairedRecord_->setPartD(" ");
    pairedRecord_->setPartE(" ");
    pairedRecord_->setPartF("TABLE");
}

QorDataManager *PairedDataTable::record() const {
    // When both records exist, which writeOrdinates can cause for a non-unit-hydrograph table, the
    // paired record is preferred.
    if (pairedRecord_)
        return pairedRecord_.get();
    return patternRecord_.get();
}

std::string PairedDataTable::typeName(int type) {
    const TypeRow *row = rowOf(type);
    return row ? row->name : "Unknown";
}

int PairedDataTable::typeFromKeyword(const std::string &keyword) {
    // The keyword is lowered before comparing. That is why the name written by write
    // ("Stage-Flow") reads back as the type its row names.
    const std::string folded = lower(keyword);
    for (const auto &row : kTypes)
        if (folded == row.keyword)
            return row.type;
    return kPairedDataUnknown;
}

std::string PairedDataTable::cPartOfType(int type) {
    const TypeRow *row = rowOf(type);
    // Elevation-conveyance has an empty C part, as does any unknown type. writePairedData refuses
    // to store a table whose C part is empty.
    return row ? row->cPart : "";
}

// ---- settings ----

void PairedDataTable::setDescription(const std::string &text) {
    description_ = text;
    tell([&](PairedDataObserver &o) { o.descriptionChanged(text); });
}

void PairedDataTable::setXUnits(const std::string &text) {
    xUnits_ = text;
    if (pairedRecord_)
        pairedRecord_->setXUnits(text);
    else if (patternRecord_)
        patternRecord_->setUnitsLabel(text);
}

void PairedDataTable::setYUnits(const std::string &text) {
    yUnits_ = text;
    if (pairedRecord_)
        pairedRecord_->setYUnits(text);
}

void PairedDataTable::setXYUnits(const std::string &xText, const std::string &yText) {
    // A pattern table has no Y units, so this does nothing there, not even for the X units.
    if (!pairedRecord_)
        return;
    setXUnits(xText);
    setYUnits(yText);
}

void PairedDataTable::setUnits(const std::string &text) {
    xUnits_ = text;
    if (patternRecord_)
        patternRecord_->setUnitsLabel(text);
}

void PairedDataTable::setKstFileName(const std::string &fileName) {
    if (QorDataManager *r = record())
        r->openFile(fileName, 0);
    // The record now reads other data, so the cached curve is dropped before observers are told.
    valuesChanged();
    tell([&](PairedDataObserver &o) { o.kstFileChanged(fileName); });
}

void PairedDataTable::setPathname(const std::string &pathname) {
    if (QorDataManager *r = record())
        r->setPathname(pathname);
    valuesChanged();
    tell([&](PairedDataObserver &o) { o.pathnameChanged(pathname); });
}

void PairedDataTable::setKstPath(const std::string &parts) {
    QorDataManager *r = record();
    if (r)
        r->setPathnameParts(parts);
    valuesChanged();
    // Observers receive the pathname the record builds from the parts, or "" when there is no
    // record.
    const std::string pathname = r ? r->pathname() : "";
    tell([&](PairedDataObserver &o) { o.pathnameChanged(pathname); });
}

void PairedDataTable::setUseExternalKstFile(int flag) {
    useExternal_ = flag;
    tell([&](PairedDataObserver &o) { o.useExternalChanged(flag); });
}

void PairedDataTable::setUseExternalKstFile(const std::string &text) {
    // The text is trimmed and compared without case, so " yes " gives 1. Any other text keeps the
    // current flag but still notifies and marks the table modified.
    const std::string folded = upperText(trimmed(text));
    int flag = useExternal_;
    if (folded == "YES")
        flag = 1;
    else if (folded == "NO")
        flag = 0;
    setUseExternalKstFile(flag);
}

void PairedDataTable::setTimeInterval(int minutes) {
    // Only a unit hydrograph with its pattern record takes an interval; any other table ignores
    // the call without a notice.
    if (type_ != kUnitHydrographTable || !patternRecord_)
        return;
    patternRecord_->setInterval(minutes);
    valuesChanged();
    tell([&](PairedDataObserver &o) { o.timeIntervalChanged(minutes); });
}

std::string PairedDataTable::getKstFileName() const {
    const QorDataManager *r = record();
    return r ? r->fileName() : "";
}

std::string PairedDataTable::getKstPathname() const {
    QorDataManager *r = record();
    return r ? r->pathname() : "";
}

// ---- values ----

void PairedDataTable::valuesChanged() {
    // This forces the next fetchCurve to read the record again. revision_ grows by one with each
    // change of values.
    curveFetched_ = false;
    xCache_.clear();
    yCache_.clear();
    ++revision_;
}

int PairedDataTable::readTable(PrecisionNumberArray &xValues, PrecisionNumberArray &yValues) {
    if (!pairedRecord_)
        return 0;
    // Units are taken back from the record trimmed, so the file later shows what was actually
    // stored.
    const int count = pairedRecord_->retrieveCurves(xValues, yValues);
    xUnits_ = trimmed(pairedRecord_->xUnits());
    yUnits_ = trimmed(pairedRecord_->yUnits());
    return count;
}

int PairedDataTable::readOrdinates(PrecisionNumberArray &values) {
    if (!patternRecord_)
        return 0;
    const int count = patternRecord_->readNumbers(values);
    xUnits_ = trimmed(patternRecord_->dataBlock().unitsLabel);
    return count;
}

int PairedDataTable::writePairedData(const PrecisionNumberArray &xValues,
                                     const PrecisionNumberArray &yValues) {
    // The pathname parts are set before the type is checked. A refused call leaves them changed.
    if (pairedRecord_) {
        pairedRecord_->setPartB(name_);
        pairedRecord_->setPartD(" ");
        pairedRecord_->setPartE(" ");
        if (pairedRecord_->partF().empty())
            pairedRecord_->setPartF("TABLE");
        pairedRecord_->setXType("UNT");
        pairedRecord_->setYType("UNT");
        pairedRecord_->setXUnits(xUnits_);
        pairedRecord_->setYUnits(yUnits_);
    }
    const std::string cPart = type_ == kUnitHydrographTable ? "" : cPartOfType(type_);
    // For example, an elevation-conveyance table has cPart "" and returns -1. A unit hydrograph is
    // always refused here because it stores through writeOrdinates.
    if (cPart.empty() || !pairedRecord_) {
        postMessage("Programmer error: Unknown data type in PairedDataTable::writePairedData",
                    kSeverityError, kMessageNotice);
        return -1;
    }
    pairedRecord_->setPartC(cPart);
    // The inputs are copied because storeCurves takes non-const arrays, so the caller's values
    // stay untouched.
    PrecisionNumberArray x = xValues, y = yValues;
    const int result = pairedRecord_->storeCurves(x, y, 1);
    valuesChanged();
    return result;
}

int PairedDataTable::writeOrdinates(int intervalMinutes, const PrecisionNumberArray &values) {
    if (!patternRecord_)
        patternRecord_ = std::make_unique<TsPatternRecord>();
    patternRecord_->setPartB(name_);
    patternRecord_->setPartD("TS-PATTERN");
    if (patternRecord_->partF().empty())
        patternRecord_->setPartF("TABLE");
    // A table of another type still gets a pattern record with B, D and F set, but nothing is
    // stored, and the result is 0.
    if (type_ != kUnitHydrographTable)
        return 0;
    patternRecord_->setPartC(cPartOfType(kUnitHydrographTable));
    patternRecord_->setInterval(intervalMinutes);
    patternRecord_->setDataTypeLabel("INST-VAL");
    patternRecord_->setUnitsLabel(xUnits_);
    PrecisionNumberArray ordinates = values;
    const int result = patternRecord_->writeNumbers(ordinates, 1);
    // Units left empty are taken from the label the stored block carries.
    if (xUnits_.empty())
        xUnits_ = trimmed(patternRecord_->dataBlock().unitsLabel);
    valuesChanged();
    return result;
}

int PairedDataTable::fetchCurve() {
    // The curve is read at most once per change. An empty or failed read still sets curveFetched_,
    // so later calls return 0 until valuesChanged. Callers must have checked pairedRecord_,
    // because this dereferences it.
    if (!curveFetched_) {
        const double *x = nullptr, *y = nullptr;
        const int count = pairedRecord_->retrieve(x, y);
        if (count > 0) {
            xCache_.assign(x, x + count);
            yCache_.assign(y, y + count);
        }
        curveFetched_ = true;
    }
    return static_cast<int>(xCache_.size());
}

double PairedDataTable::interpolate(double x) {
    if (!pairedRecord_)
        return kMissingValue;
    const std::int32_t count = fetchCurve();
    if (count <= 0)
        return kMissingValue;
    double y = kMissingValue;
    std::int32_t code = 0;
    // The message buffer is blanked so that an error text holds only this call's message. Exactly
    // one x is interpolated.
    std::memset(routineMessage, ' ', kRoutineMessageLength);
    hydro::InterpolateLinear({count, xCache_.data(), yCache_.data()}, 1, &x, &y, code,
                             {routineMessage, static_cast<std::int32_t>(kRoutineMessageLength)});
    // A non-zero library code posts the library's message and gives kMissingValue instead of y.
    if (code != 0) {
        postLibraryError("Interpolation error for paired-data %s", name_, routineMessage, code);
        return kMissingValue;
    }
    return y;
}

double PairedDataTable::maximumX() {
    if (!pairedRecord_ || fetchCurve() <= 0)
        return kMissingValue;
    // This is the last x of the fetched curve, as stored.
    return xCache_.back();
}

int PairedDataTable::deleteRecords() {
    QorDataManager *r = record();
    if (!r)
        return -1;
    // Only the record under the table's own name, kind and F part: a pathname pointed at
    // another record (a gage's, another table's) is not the table's to delete.
    auto same = [](const std::string &a, const std::string &b) {
        return upperText(trimmed(a)) == upperText(trimmed(b));
    };
    std::string cPart = cPartOfType(type_);
    // An inflow-diversion table that was never stored has a blank C part, and it matches an empty
    // cPart.
    if (type_ == kInflowDiversionTable && trimmed(r->partC()).empty())
        cPart = "";
    // All three parts are compared trimmed and upper-cased. For example, a B part of "pond "
    // matches a table named "Pond".
    if (!same(r->partB(), name_) || !same(r->partC(), cPart) || !same(r->partF(), "TABLE"))
        return -1;
    const std::string pathname = r->pathname();
    if (pathname.empty())
        return -1;
    const int result = r->deleteRecord(pathname);
    valuesChanged();
    return result;
}

// ---- the paired-data file ----

void PairedDataTable::write(std::ostream &os) {
    // Each table is one block ending with "End:" and a blank line. Units lines and the KST file
    // line appear only when they have something to say.
    os << "Table: " << name_;
    endLine(os);
    if (!description_.empty()) {
        os << "     Description: " << description_;
        endLine(os);
    }
    os << "     Table Type: " << typeName(type_);
    endLine(os);
    if (pairedRecord_) {
        if (!xUnits_.empty()) {
            os << "     X-Units: " << xUnits_;
            endLine(os);
        }
        if (!yUnits_.empty()) {
            os << "     Y-Units: " << yUnits_;
            endLine(os);
        }
    } else if (patternRecord_ && !xUnits_.empty()) {
        os << "     Units: " << xUnits_;
        endLine(os);
    }
    os << "     Use External KST File: " << (useExternal_ ? "YES" : "NO");
    endLine(os);
    if (useExternal_) {
        os << "     KST File: " << getKstFileName();
        endLine(os);
    }
    if (record()) {
        os << "     Pathname: " << getKstPathname();
        endLine(os);
    }
    os << "End:";
    endLine(os);
    endLine(os);
    // Clearing modified_ here is what lets the manager's isModified turn false after a full write.
    modified_ = 0;
}

void PairedDataTable::readKeys(KeywordBlock &block) {
    for (KeywordLine &line : block.lines()) {
        // currentLine points at the line being applied while its setter runs, and it is cleared
        // after the loop.
        block.currentLine = &line;
        const std::string &key = line.key;
        if (key == "description")
            setDescription(line.value);
        // The lines are written "X-Units:" and "Y-Units:", whose keys keep their hyphen.
        else if (key == "xunits" || key == "x-units")
            setXUnits(line.value);
        else if (key == "yunits" || key == "y-units")
            setYUnits(line.value);
        else if (key == "units")
            setUnits(line.value);
        else if (key == "useexternalkstfile")
            setUseExternalKstFile(line.value);
        else if (key == "kstfile")
            setKstFileName(line.value);
        else if (key == "pathname")
            setPathname(line.value);
        else if (key == "kstpath")
            setKstPath(line.value);
        else
            continue;
        line.used = 1;
    }
    block.currentLine = nullptr;
    // The setters called above marked the table modified through tell. A table just read from the
    // file is reset to unmodified.
    modified_ = 0;
}

} // namespace tal
