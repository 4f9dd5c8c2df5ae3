// The loss family's shared parameters, series, compute frame, totals, file and state lines.
#include "tal/methods/LossRateMethod.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>

namespace tal {

namespace {

constexpr int kImperviousCode = 4;
// Part C names: the precipitation compute reads, the excess it writes, and the loss
// precipLossSeries derives from both.
constexpr const char *kLossPrecipName = "PRECIP-INC";
constexpr const char *kLossExcessName = "PRECIP-EXCESS";
constexpr const char *kPrecipLossName = "PRECIP-LOSS";

// Missing values are skipped, so count 0 or an all-missing block sums to 0.0.
double definedSum(const double *values, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        if (!isMissing(values[i]))
            sum += values[i];
    return sum;
}

// A sum in one unit system turned into the basin model's (depths: millimetres or inches).
double depthInBasinUnits(double sum, int fromSystem) {
    const int basin = basinUnitSystem();
    // A sum already in the basin's system, or carrying no system, passes through unchanged.
    if (fromSystem == basin || fromSystem == kUnitSystemNone)
        return sum;
    // Otherwise the other system is assumed: 2.54 mm into an English basin gives 0.1 in, and 1 in
    // into a metric basin gives 25.4 mm.
    return basin == kUnitSystemEnglish ? sum / 25.4 : sum * 25.4;
}

} // namespace

LossRateMethod::LossRateMethod(MethodOwner &owner)
    : owner_(&owner), percentImpervious_(kImperviousCode, kBasinModelKind) {
    // The percent starts set to 0.0, so imperviousFraction answers 0 until a setter changes it.
    percentImpervious_.set(0.0, 1);
}

// blockCount_, both buffers and totalsStale_ keep their defaults, so the copy's first getTotals
// rereads its records.
LossRateMethod::LossRateMethod(const LossRateMethod &other, MethodOwner &owner)
    : owner_(&owner), meteorologicModel_(other.meteorologicModel_),
      lossNumber_(other.lossNumber_), percentImpervious_(other.percentImpervious_),
      totalPrecipitation_(other.totalPrecipitation_), totalExcess_(other.totalExcess_),
      precipRecord_(other.precipRecord_), excessRecord_(other.excessRecord_) {
    if (other.lossRecord_)
        lossRecord_ = std::make_unique<TimeSeriesRecord>(*other.lossRecord_);
}

LossRateMethod::~LossRateMethod() = default;

std::string LossRateMethod::name() const { return methodKindName(lossRateRegistry(), type()); }

// Forwards the setters' notice so the owning subbasin becomes model-dirty and compute-dirty.
void LossRateMethod::changed() { owner_->lossRateChanged(); }

void LossRateMethod::setUnitSystem(int unitSystem) {
    percentImpervious_.setUnitSystem(unitSystem);
    setParameterUnitSystem(unitSystem);
}

void LossRateMethod::setPathnames() {
    const std::string name = owner_->ownerName();
    precipRecord_.setPartB(name);
    precipRecord_.setPartC(kLossPrecipName);
    std::string excessName = name;
    // Only loss numbers 1 and 2 suffix the excess part B, so subbasin "Sub" with loss 2 writes
    // "Sub-2" while both losses read one precipitation series.
    if (lossNumber_ == 1 || lossNumber_ == 2)
        excessName += "-" + std::to_string(lossNumber_);
    excessRecord_.setPartB(excessName);
    excessRecord_.setPartC(kLossExcessName);
}

void LossRateMethod::setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                           const std::string &run) {
    setPathnames();
    precipRecord_.setPartF(run);
    excessRecord_.setPartF(run);
    setTimeWindow(start, end);
}

void LossRateMethod::setTimeWindow(const DateTime &start, const DateTime &end) {
    // The first incremental value belongs to the end of the first interval.
    const DateTime first = start + precipRecord_.interval();
    for (TimeSeriesRecord *record : {&precipRecord_, &excessRecord_}) {
        record->setStartTime(first);
        record->setEndTime(end);
        record->resetWindow();
    }
}

void LossRateMethod::resetTimeWindow() { setTimeWindow(defaultWindowStart(), defaultWindowEnd()); }

void LossRateMethod::setLossNumber(int number) {
    lossNumber_ = number;
    // The excess part B depends on the number, so the pathnames are rebuilt at once.
    setPathnames();
}

int LossRateMethod::validate() {
    // An unset percent is no error; only a set percent failing its range check adds one to the
    // table's count.
    if (percentImpervious_.isDefined() && percentImpervious_.validate() != 0) {
        postMessage1("Impervious area ratio exceeds range for subbasin %s", owner_->ownerName(),
                     kSeverityError, kMessageList);
        return 1 + validateParameters();
    }
    return validateParameters();
}

int LossRateMethod::setPercentImperviousArea(const std::string &text) {
    // The same text again answers 0 with no notice; other text is validated and notifies the owner
    // even when the answer reports it invalid.
    return setParameterText(percentImpervious_, text, [this] { changed(); });
}

int LossRateMethod::setPercentImperviousAreaValue(const PrecisionNumber &number) {
    return setParameterNumber(percentImpervious_, number, [this] { changed(); });
}

double LossRateMethod::imperviousFraction() const {
    return percentImpervious_.isDefined() ? percentImpervious_.value() / 100.0 : 0.0;
}

void LossRateMethod::copyImpervious(const LossRateMethod &other) {
    percentImpervious_ = other.percentImpervious_;
}

void LossRateMethod::prepareCompute() {
    totalPrecipitation_ = 0.0;
    totalExcess_ = 0.0;
    blockCount_ = 0;
    excess_.clear();
    setPathnames();
    // Excess is stored in the basin's system, into which storeExcessBlock converts each block.
    excessRecord_.setUnitSystem(basinUnitSystem());
    // This is always the default compute window, not one from setTimeWindow, starting one interval
    // after its start.
    const DateTime first = defaultWindowStart() + precipRecord_.interval();
    for (TimeSeriesRecord *record : {&precipRecord_, &excessRecord_}) {
        record->setStartTime(first);
        record->setEndTime(defaultWindowEnd());
        record->timesChanged();
    }
}

const double *LossRateMethod::startPrecipitationBlock(const double *values, int count) {
    const double *millimetres = values;
    // Metric values are used in place; any other system is taken as inches and converted into
    // millimetres_, which stays valid until the next block.
    if (precipRecord_.unitSystem() != kUnitSystemMetric) {
        millimetres_.assign(values, values + count);
        hydro::englishToMetric(millimetres_.data(), count, hydro::units::INCHES, hydro::units::MM);
        millimetres = millimetres_.data();
    }
    // The block's excess starts as zeros, so ordinates a method leaves unset stay 0.
    excess_.assign(static_cast<std::size_t>(count), 0.0);
    blockCount_ = count;
    return millimetres;
}

int LossRateMethod::compute() {
    prepareCompute();
    // A negative setup answer stops the compute before any read.
    int result = beginBlocks();
    if (result < 0)
        return result;
    for (;;) {
        const double *values = nullptr;
        // A read of 0 means there are no more blocks.
        const int read = precipRecord_.retrieve(values, kUnitSystemNone);
        if (read == 0) {
            precipRecord_.releaseValues();
            break;
        }
        // Some missing values (-1) are still precipitation: they stay missing in the excess.
        const int count = blockValueCount(precipRecord_, read);
        // With nothing countable the error is posted and the read's own negative code, or else -1,
        // is answered.
        if (count <= 0) {
            postMessage2("Cannot retrieve precipitation data for %s\nData set name: %s",
                         owner_->ownerName(), precipRecord_.pathname(), kSeverityError,
                         kMessageList);
            return read < 0 ? read : -1;
        }
        // Taken before conversion because the precipitation total sums the original values, not
        // the millimetres.
        const int system = precipRecord_.unitSystem();
        const double *millimetres = startPrecipitationBlock(values, count);
        result = computeBlock(millimetres, count, excess_.data());
        if (result < 0) {
            // A routine error stores nothing of its block.
            excess_.clear();
            blockCount_ = 0;
            return result;
        }
        result = storeExcessBlock(values, system);
        if (result < 0)
            return result;
    }
    return 0;
}

// Closes the open block: adds its precipitation and excess to the totals in basin units, stores
// the excess and leaves no block open whatever the answer.
int LossRateMethod::storeExcessBlock(const double *precipitation, int precipitationSystem) {
    const int count = blockCount_;
    // A null precipitation pointer or an empty block adds nothing to the precipitation total.
    if (precipitation && count > 0)
        totalPrecipitation_ +=
            depthInBasinUnits(definedSum(precipitation, count), precipitationSystem);
    int result = 0;
    if (!excess_.empty()) {
        const int n = static_cast<int>(excess_.size());
        // Excess is computed in millimetres; an English basin gets inches, 25.4 mm becoming 1.0
        // in, before summing and storing.
        if (basinUnitSystem() != kUnitSystemMetric)
            hydro::metricToEnglish(excess_.data(), n, hydro::units::MM, hydro::units::INCHES);
        totalExcess_ += definedSum(excess_.data(), n);
        // The running totals now match the stored series, so getTotals need not reread them.
        totalsStale_ = 0;
        result = excessRecord_.storeTaking(excess_, 1);
        excess_.clear();
    }
    blockCount_ = 0;
    return result < 0 ? result : 0;
}

int LossRateMethod::setExcessOrdinate(double value, int index) {
    // With no block open, one is opened at the precipitation record's time count, e.g. 48 times
    // allowing indices 0 to 47.
    if (excess_.empty() || blockCount_ == 0) {
        const int count = precipRecord_.timeCount();
        if (count <= 0)
            return -1;
        excess_.assign(static_cast<std::size_t>(count), 0.0);
        blockCount_ = count;
    }
    // An index outside the open block answers -1 and sets nothing.
    if (index < 0 || index >= blockCount_)
        return -1;
    excess_[static_cast<std::size_t>(index)] = value;
    return 0;
}

int LossRateMethod::getTotals(PrecisionNumber &precipitation, PrecisionNumber &excess) {
    // Before the owner holds a finished compute both outputs are emptied and -1 is answered.
    if (!owner_->ownerIsComputed()) {
        precipitation = PrecisionNumber();
        excess = PrecisionNumber();
        return -1;
    }
    // Totals are rebuilt from the stored series when flagged stale or when the precipitation total
    // is zero, as after a copy.
    if (totalsStale_ || totalPrecipitation_ == 0.0) {
        precipRecord_.resetWindow();
        excessRecord_.resetWindow();
        PrecisionNumberArray p, e;
        precipRecord_.retrieveNumbers(p, basinUnitSystem());
        excessRecord_.retrieveNumbers(e, basinUnitSystem());
        precipRecord_.resetWindow();
        excessRecord_.resetWindow();
        // With no excess stored, 0 is answered and both outputs are left as the caller passed
        // them.
        if (e.count() <= 0)
            return 0;
        totalPrecipitation_ = 0.0;
        totalExcess_ = 0.0;
        for (int i = 0; i < e.count(); ++i) {
            const double pv = p.at(i).value(), ev = e.at(i).value();
            // Only positive values count; zero and negative entries add nothing to either total.
            if (pv > 0.0)
                totalPrecipitation_ += pv;
            if (ev > 0.0)
                totalExcess_ += ev;
        }
        totalsStale_ = 0;
    }
    // English totals keep two decimals, metric totals one.
    const int decimals = basinUnitSystem() == kUnitSystemEnglish ? 2 : 1;
    precipitation.set(totalPrecipitation_, decimals);
    excess.set(totalExcess_, decimals);
    return 0;
}

TimeSeriesRecord &LossRateMethod::precipLossSeries() {
    // Made once as a copy of the precipitation record, with its own part C.
    if (!lossRecord_) {
        lossRecord_ = std::make_unique<TimeSeriesRecord>(precipRecord_);
        lossRecord_->setPartC(kPrecipLossName);
    }
    precipRecord_.resetWindow();
    excessRecord_.resetWindow();
    PrecisionNumberArray p, e;
    precipRecord_.retrieveNumbers(p, basinUnitSystem());
    excessRecord_.retrieveNumbers(e, basinUnitSystem());
    precipRecord_.resetWindow();
    excessRecord_.resetWindow();
    // Only the shorter series' length is covered; each step is precipitation minus excess, 0.5
    // minus 0.2 giving 0.3, and missing if either value is missing.
    const int n = std::min(p.count(), e.count());
    std::vector<double> loss(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const double pv = p.at(i).value(), ev = e.at(i).value();
        loss[static_cast<std::size_t>(i)] =
            isMissing(pv) || isMissing(ev) ? kMissingValue : pv - ev;
    }
    // Rebuilt on every call with the precipitation window and the basin's system.
    lossRecord_->setStartTime(precipRecord_.startTime());
    lossRecord_->setEndTime(precipRecord_.endTime());
    lossRecord_->resetWindow();
    lossRecord_->setUnitSystem(basinUnitSystem());
    if (n > 0)
        lossRecord_->store(loss.data(), n, 0);
    return *lossRecord_;
}

int LossRateMethod::postRoutineError(const char *format, const std::string &message, int code) {
    if (code == 0)
        return 0;
    return postLibraryError(format, owner_->ownerName(), message, code);
}

void LossRateMethod::writeStateHead(std::ostream &os) {
    os << "  LossRate";
    // E.g. "  LossRate 2: SCS: "; numbers other than 1 and 2 write no number.
    if (lossNumber_ == 1 || lossNumber_ == 2)
        os << " " << lossNumber_;
    os << ": " << name() << ": ";
}

void LossRateMethod::writeParameters(std::ostream &os) {
    os << "\n     LossRate";
    if (lossNumber_ == 1 || lossNumber_ == 2)
        os << " " << lossNumber_;
    os << ": " << name() << "\n";
    // Written only when the percent is defined; the table's own lines follow.
    writeParameterLine(os, "Percent Impervious Area", percentImpervious_);
    writeParameterLines(os);
}

void LossRateMethod::saveState(std::ostream &os) {
    writeStateHead(os);
    os << "\n";
}

int LossRateMethod::loadState(StateTokens &) { return 0; }

int LossRateMethod::readOneStateValue(StateTokens &tokens, double &value) {
    // The name before the colon decides: a line whose name maps to a code other than type() reads
    // nothing and answers 0.
    const std::string name = takeStateName(tokens);
    if (methodKindFromKeyword(lossRateRegistry(), name, kCode) != type())
        return 0;
    // The next word must be a whole finite number; an empty, partly numeric or infinite word posts
    // an error and answers -1.
    if (!parseStateValue(tokens.word(), value)) {
        postMessage2("Invalid %s loss state for subbasin %s", this->name(), owner_->ownerName(),
                     kSeverityError, kMessageList);
        return -1;
    }
    return 1;
}

bool LossRateMethod::takeKey(const KeywordLine &line) {
    // Only "percentimperviousarea" is taken here; any other key is offered to the parameter table.
    if (line.key == "percentimperviousarea") {
        setPercentImperviousArea(line.value);
        return true;
    }
    return takeParameterKey(line);
}

void LossRateMethod::readKeys(KeywordList &lines) {
    // Lines are taken up to the next method's selecting key, leaving later transform or baseflow
    // keys for their own readers.
    readMethodKeys(lines, [this](const KeywordLine &line) { return takeKey(line); });
}

int LossRateMethod::copyParameters(const LossRateMethod &other) {
    // A different code answers that code and copies nothing, e.g. 204 when the source is an SCS
    // method.
    if (other.type() != type())
        return other.type();
    copyParameterValues(other);
    copyImpervious(other);
    return 0;
}

int LossRateMethod::takeNumber(ParameterValue &parameter, const PrecisionNumber &number) {
    return setParameterNumber(parameter, number, [this] { changed(); });
}

int LossRateMethod::takeText(ParameterValue &parameter, const std::string &text) {
    return setParameterText(parameter, text, [this] { changed(); });
}

int LossRateMethod::postInvalid(const char *format) const {
    postMessage1(format, owner_->ownerName(), kSeverityError, kMessageList);
    return 1;
}

} // namespace tal
