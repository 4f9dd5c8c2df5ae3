// Records, convolution, carry-over and saved state shared by the transform methods.
#include "tal/methods/TransformMethod.h"

#include "libHydro/Convolution.h"
#include "libHydro/HydroFrame.h"
#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>

namespace tal {

namespace {
// Part C of the excess precipitation record this method reads.
constexpr const char *kExcessName = "PRECIP-EXCESS";
// Part C of the direct runoff record this method writes.
constexpr const char *kDirectRunoffName = "FLOW-DIRECT";
} // namespace

TransformMethod::TransformMethod(MethodOwner &owner) : owner_(&owner) {}

// Only the owner is taken: ordinates, carry-over, saved state and records start empty in the copy.
TransformMethod::TransformMethod(const TransformMethod &, MethodOwner &owner) : owner_(&owner) {}

TransformMethod::~TransformMethod() = default;

std::string TransformMethod::name() const { return methodKindName(transformRegistry(), type()); }

// Every parameter change reaches the owner through here.
void TransformMethod::changed() { owner_->transformChanged(); }

void TransformMethod::setPathnames() {
    excessRecord_.setPartB(owner_->ownerName());
    excessRecord_.setPartC(kExcessName);
    runoffRecord_.setPartB(owner_->ownerName());
    runoffRecord_.setPartC(kDirectRunoffName);
}

void TransformMethod::setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                            const std::string &run) {
    setPathnames();
    excessRecord_.setPartF(run);
    runoffRecord_.setPartF(run);
    setTimeWindow(start, end);
}

void TransformMethod::setTimeWindow(const DateTime &start, const DateTime &end) {
    // The excess window starts one excess interval after start while runoff starts at start;
    // computeDirectRunoff sets its windows with the same offset.
    excessRecord_.setStartTime(start + excessRecord_.interval());
    excessRecord_.setEndTime(end);
    runoffRecord_.setStartTime(start);
    runoffRecord_.setEndTime(end);
    excessRecord_.resetWindow();
    runoffRecord_.resetWindow();
}

void TransformMethod::resetRunoffWindow() {
    runoffRecord_.setStartTime(defaultWindowStart());
    runoffRecord_.setEndTime(defaultWindowEnd());
    runoffRecord_.resetWindow();
}

void TransformMethod::writeParameters(std::ostream &os) {
    os << "     Transform: " << name() << "\n";
    writeParameterLines(os);
}

void TransformMethod::saveState(std::ostream &os) {
    // The line is "Transform: name: count v1 v2 …", the form readCarryOver parses back.
    os << "  Transform: " << name() << ": ";
    writeCarryOver(os);
    os << "\n";
}

int TransformMethod::loadState(StateTokens &tokens) { return readCarryOver(tokens); }

void TransformMethod::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) { return takeParameterKey(line); });
}

int TransformMethod::initCarryOver(int useSavedState) {
    const std::size_t n = ordinates_.size();
    // Saved values fill the start of the carry-over and the rest stays zero; for example, 5
    // ordinates and 3 saved values leave the last 2 at zero, and surplus saved values are ignored.
    carryOver_.assign(n, 0.0);
    if (useSavedState && !savedCarryOver_.empty())
        std::copy_n(savedCarryOver_.begin(), std::min(n, savedCarryOver_.size()),
                    carryOver_.begin());
    return 0;
}

void TransformMethod::writeCarryOver(std::ostream &os) {
    os << carryOver_.size();
    for (double value : carryOver_) {
        os << ' ';
        writeStateValue(os, value);
    }
}

int TransformMethod::readCarryOver(StateTokens &tokens) {
    const std::string name = takeStateName(tokens);
    // State saved for another transform type is ignored and returns 0, leaving any earlier saved
    // carry-over in place.
    if (methodKindFromKeyword(transformRegistry(), name, kCode) != type())
        return 0;
    // The count sizes nothing until the line is seen to hold that many numbers; values
    // beyond what the present parameters can use are dropped.
    StateTokens probe = tokens;
    int words = 0;
    // The probe skips the count word and counts the words after it, so parseStateCount can refuse
    // a count larger than the line holds.
    probe.word();
    while (!probe.word().empty())
        ++words;
    int count = 0;
    std::vector<double> values;
    bool good = parseStateCount(tokens.word(), words, count);
    const int limit = ordinateLimit();
    const int keep = limit > 0 ? std::min(count, limit) : count;
    // Values past the limit are still parsed, so a bad one fails the line, but are not kept; for
    // example, "4 1 2 3 4" with a limit of 2 saves {1, 2}.
    for (int i = 0; good && i < count; ++i) {
        double value = 0.0;
        good = parseStateValue(tokens.word(), value);
        if (good && i < keep)
            values.push_back(value);
    }
    if (!good) {
        postMessage2("Invalid %s transform state for subbasin %s", this->name(),
                     owner_->ownerName(), kSeverityError, kMessageList);
        return -1;
    }
    // The saved state is replaced only when the whole line parses; on failure the earlier one
    // stays.
    savedCarryOver_ = std::move(values);
    return 0;
}

int TransformMethod::convolveBlock(const double *excess, int m, double *runoff) {
    const int32_t n = static_cast<int32_t>(ordinates_.size());
    // The library reads the carry-over from this copy and writes the new one into carryOver_.
    std::vector<double> carryIn = carryOver_;
    const int32_t count = m, capacity = m + 1;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::ConvoluteUnitgraph2(
        {n, ordinates_.data(), carryIn.data(), carryOver_.data(), count, excess, capacity, runoff},
        code, message);
    // When the posted library error returns negative, the carry-over is restored to its value
    // before the block, and the block's runoff is not stored.
    if (code != 0 &&
        postLibraryError("Error in computing direct runoff hydrograph for %s",
                         owner_->ownerName(), message.str(), code) < 0) {
        carryOver_ = std::move(carryIn);
        return -1;
    }
    return 0;
}

int TransformMethod::computeDirectRunoff() {
    // Ordinates must be set and initCarryOver run after them; otherwise the sizes differ and -1 is
    // returned without touching the records.
    if (ordinates_.empty() || carryOver_.size() != ordinates_.size())
        return -1;
    excessRecord_.setPartB(owner_->ownerName());
    excessRecord_.setPartC(kExcessName);
    excessRecord_.setStartTime(defaultWindowStart() + excessRecord_.interval());
    excessRecord_.setEndTime(defaultWindowEnd());
    excessRecord_.timesChanged();
    runoffRecord_.setPartB(owner_->ownerName());
    runoffRecord_.setPartC(kDirectRunoffName);
    runoffRecord_.setUnitSystem(basinUnitSystem());
    runoffRecord_.setStartTime(defaultWindowStart());
    runoffRecord_.setEndTime(defaultWindowEnd());
    runoffRecord_.timesChanged();
    for (;;) {
        const double *values = nullptr;
        const int read = excessRecord_.retrieve(values, kUnitSystemNone);
        // A return of 0 means no more excess blocks: the normal end of the loop.
        if (read == 0) {
            excessRecord_.releaseValues();
            return 0;
        }
        int m = read;
        // A -1 block is still convolved over its values, bounded by the expected count when that
        // is known.
        if (read == -1) // missing excess stays missing in the runoff it reaches
            m = std::min(excessRecord_.dataBlock().count,
                         excessRecord_.expectedValues > 0 ? excessRecord_.expectedValues
                                                          : excessRecord_.dataBlock().count);
        if (m <= 0) {
            postMessage2("Cannot retrieve excess precipitation data for %s\nData set name: %s",
                         owner_->ownerName(), excessRecord_.pathname(), kSeverityError,
                         kMessageList);
            return read < 0 ? read : -1;
        }
        // Metric excess is used where it lies; only other units need a converted copy.
        const double *excess = values;
        std::vector<double> converted;
        // Excess in any system other than Metric is converted from inches to millimetres in a
        // copy, so the record's buffer is left unchanged.
        if (excessRecord_.unitSystem() != kUnitSystemMetric) {
            converted.assign(values, values + m);
            hydro::englishToMetric(converted.data(), m, hydro::units::INCHES, hydro::units::MM);
            excess = converted.data();
        }
        // Each block of m excess values gives m + 1 runoff values.
        std::vector<double> runoff(static_cast<std::size_t>(m) + 1);
        if (convolveBlock(excess, m, runoff.data()) < 0)
            return -1;
        // Runoff is computed in m3/s and turned into ft3/s for a basin that is not metric.
        if (basinUnitSystem() != kUnitSystemMetric)
            hydro::metricToEnglish(runoff.data(), m + 1, hydro::units::M3, hydro::units::FT3);
        const int stored = runoffRecord_.storeTaking(runoff, 1);
        if (stored < 0)
            return stored;
    }
}

int TransformMethod::copyParameters(const TransformMethod &other) {
    // Mismatched types copy nothing and return the other's type code, so 0 means only a copy was
    // made.
    if (other.type() != type())
        return other.type();
    copyParameterValues(other);
    return 0;
}

int TransformMethod::takeNumber(ParameterValue &parameter, const PrecisionNumber &number) {
    // changed() is passed as the callback that setParameterNumber may call, which tells the owner.
    return setParameterNumber(parameter, number, [this] { changed(); });
}

int TransformMethod::takeText(ParameterValue &parameter, const std::string &text) {
    // The same callback as takeNumber, for a value given as text.
    return setParameterText(parameter, text, [this] { changed(); });
}

int TransformMethod::postInvalid(const char *format) const {
    postMessage1(format, owner_->ownerName(), kSeverityError, kMessageList);
    // Returning 1 lets a validate method add each posted error to its count.
    return 1;
}

} // namespace tal
