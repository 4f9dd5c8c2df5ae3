// SMA groundwater baseflow: layer outflow depths into volumes, through a cascade of linear
// reservoirs per layer, summed as the subbasin's baseflow.
#include "tal/methods/SMAGroundwaterBaseflow.h"

#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <cmath>
#include <cstdlib>

namespace tal {

namespace {
constexpr int kReservoirCountCode = 40;
constexpr int kGroundwaterCoefficientCode = 55;
} // namespace

// ---- SMALinearReservoir ----

SMALinearReservoir::SMALinearReservoir()
    : count_(kReservoirCountCode, kBasinModelKind),
      coefficient_(kGroundwaterCoefficientCode, kBasinModelKind) {}

void SMALinearReservoir::setUnitSystem(int system) {
    count_.setUnitSystem(system);
    coefficient_.setUnitSystem(system);
}

int SMALinearReservoir::setNumberOfReservoirs(const std::string &text) {
    if (count_.equalsText(text))
        return 0;
    // An unchanged text returns 0 without validating again; otherwise the result of the validated
    // set is returned.
    return count_.setTextValidated(text);
}
int SMALinearReservoir::setNumberOfReservoirsValue(const PrecisionNumber &number) {
    // The comparison is made on the number alone, as a PrecisionNumber.
    if (static_cast<const PrecisionNumber &>(count_) == number)
        return 0;
    return count_.assignValidated(number);
}
int SMALinearReservoir::setStorageCoefficient(const std::string &text) {
    if (coefficient_.equalsText(text))
        return 0;
    return coefficient_.setTextValidated(text);
}
int SMALinearReservoir::setStorageCoefficientValue(const PrecisionNumber &number) {
    if (static_cast<const PrecisionNumber &>(coefficient_) == number)
        return 0;
    return coefficient_.assignValidated(number);
}

// The count is floored and capped at kMaxReservoirs. For example, 2.7 gives 2. An unset value, a
// value below 1 or NaN gives 0 reservoirs.
int SMALinearReservoir::reservoirCount() const {
    if (!count_.isDefined())
        return 0;
    const double v = count_.value();
    if (!(v >= 1.0))
        return 0;
    return static_cast<int>(std::min<double>(std::floor(v), kMaxReservoirs));
}

int SMALinearReservoir::validate() {
    int errors = 0;
    // Each parameter adds at most one error: unset, or out of range.
    auto check = [&](const ParameterValue &p, const char *unset, const char *range) {
        if (!p.isDefined()) {
            postMessage(unset, kSeverityError, kMessageList);
            ++errors;
        } else if (p.validate() != 0) {
            postMessage(range, kSeverityError, kMessageList);
            ++errors;
        }
    };
    check(count_, "Number of routing steps is not set", "Number of routing steps exceeds range");
    check(coefficient_, "Storage coefficient is not set", "Storage coefficient exceeds range");
    return errors;
}

int SMALinearReservoir::initialise(int startFromState) {
    const int n = reservoirCount();
    // Saved outflows are used only when resuming and when there is one per reservoir now
    // configured; otherwise every reservoir starts at 0.
    if (startFromState == 1 && static_cast<int>(savedOutflows_.size()) == n)
        outflows_ = savedOutflows_;
    else
        outflows_.assign(static_cast<std::size_t>(n), 0.0);
    return 0;
}

int SMALinearReservoir::compute(const double *volumes, double *q, int n, int minutes,
                                int firstIsRunStart) {
    // The reservoir count comes from initialise, so compute must run after it.
    const int reservoirs = static_cast<int>(outflows_.size());
    if (n <= 0)
        return 0;
    if (reservoirs == 0) {
        for (int j = 0; j < n; ++j)
            q[j] = 0.0;
        return 0;
    }
    const double d = minutes / 60.0;
    double k = coefficient_.isDefined() ? coefficient_.metricValue().value() : 0.0;
    if (d / 2.0 > k) {
        // Shorter than half an interval the scheme would oscillate (and 0 would divide by
        // nothing): route with half the interval instead.
        k = d / 2.0;
        postMessage1("Storage coefficient increased to %f hours", k, kSeverityNote, kMessageList);
    }
    // Interval and coefficient are in seconds here. For example, 60 min with k = 2 h gives l =
    // 18000, c1 = 1/9000, c2 = 0.2 and c3 = 0.6.
    const double ds = 3600.0 * d, ks = 3600.0 * k, l = ds + 2.0 * ks;
    const double c1 = 2.0 / l, c2 = ds / l, c3 = 1.0 - 2.0 * ds / l;
    // Every ordinate's inflow enters, the first of a block too; only the run's start takes the
    // starting outflow as it is.
    const int first = firstIsRunStart ? 1 : 0;
    // The snapshot keeps each reservoir's end-of-last-block outflow. outflows_ is overwritten
    // layer by layer below, but the next reservoir needs its upstream's previous value as
    // inflowBefore.
    work_.assign(outflows_.begin(), outflows_.end()); // the outflows before this block
    double previous = outflows_[0];
    if (first)
        q[0] = previous;
    for (int j = first; j < n; ++j) {
        const double v = volumes[j];
        // The first reservoir takes the interval volume. Since v/ds is the mean inflow, c1 × v
        // stands for c2 × (I1 + I2). Missing or negative volumes add nothing.
        previous = (v >= 0.0 && !isMissing(v) ? c1 * v : 0.0) + c3 * previous;
        q[j] = previous;
    }
    // n is at least 1 here, so the last ordinate is the new starting outflow for the next block.
    outflows_[0] = q[n - 1];
    for (int r = 1; r < reservoirs; ++r) {
        double inflowBefore = work_[static_cast<std::size_t>(r - 1)];
        double own = outflows_[static_cast<std::size_t>(r)];
        // At the run start, the upstream's starting outflow becomes inflowBefore and this
        // reservoir's starting outflow fills q[0].
        if (first) {
            inflowBefore = q[0];
            q[0] = own;
        }
        // q is routed in place. Each pass overwrites the upstream outflows with this reservoir's,
        // so inflowBefore carries the upstream value that has already been replaced.
        for (int j = first; j < n; ++j) {
            const double inflow = q[j];
            own = c2 * (inflowBefore + inflow) + c3 * own;
            inflowBefore = inflow;
            q[j] = own;
        }
        outflows_[static_cast<std::size_t>(r)] = q[n - 1];
    }
    return 0;
}

void SMALinearReservoir::copyFrom(const SMAGroundwaterTransform &other) {
    // Only another linear reservoir is copied, and only its two parameters; the outflow state is
    // kept.
    if (other.kind() != kKind)
        return;
    const auto &source = static_cast<const SMALinearReservoir &>(other);
    count_ = source.count_;
    coefficient_ = source.coefficient_;
}

std::unique_ptr<SMAGroundwaterTransform> SMALinearReservoir::clone() const {
    // A clone copies the outflows and saved state as well as the parameters.
    return std::make_unique<SMALinearReservoir>(*this);
}

void SMALinearReservoir::write(std::ostream &os) const {
    writeParameterLine(os, "Number Groundwater Reservoirs", count_);
    writeParameterLine(os, "Groundwater Storage Coefficient", coefficient_);
}

void SMALinearReservoir::read(KeywordList &block, int layer) {
    // Lines before any layer line have layer 0, which never matches the layer asked for.
    int current = 0;
    for (KeywordLine &line : block) {
        if (line.key == "smagroundwaterlayer") {
            current = std::atoi(line.value.c_str());
            continue;
        }
        // Lines of other layers and lines already used are skipped. Marking a line used lets each
        // line serve only once.
        if (current != layer || line.used)
            continue;
        if (line.key == "numbergroundwaterreservoirs") {
            setNumberOfReservoirs(line.value);
            line.used = 1;
        } else if (line.key == "groundwaterstoragecoefficient") {
            setStorageCoefficient(line.value);
            line.used = 1;
        }
    }
}

void SMALinearReservoir::saveState(std::ostream &os) const {
    // The state is the count parameter's text followed by one outflow per reservoir.
    os << count_.text() << " ";
    for (double q : outflows_) {
        writeStateValue(os, q);
        os << " ";
    }
}

int SMALinearReservoir::loadState(StateTokens &tokens) {
    int count = 0;
    // The count is read first and bounded by kMaxReservoirs; that many values follow.
    if (!parseStateCount(tokens.word(), kMaxReservoirs, count))
        return -1;
    std::vector<double> saved;
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        if (!parseStateValue(tokens.word(), v))
            return -1;
        saved.push_back(v);
    }
    // The saved outflows are replaced only when every value parsed, so a failed load keeps the
    // earlier ones.
    savedOutflows_ = std::move(saved);
    return 0;
}

// ---- SMAGroundwaterBaseflow ----

namespace {

// Layer n as a linear reservoir; null when it is none (or, for the optimiser's reading, when
// the first layer is none).
SMALinearReservoir *linearLayer(const BaseflowMethod &method, int n) {
    const auto &baseflow = static_cast<const SMAGroundwaterBaseflow &>(method);
    // Each lookup fails unless layer 1 is a linear reservoir.
    if (!dynamic_cast<SMALinearReservoir *>(baseflow.layerTransform(1)))
        return nullptr;
    return dynamic_cast<SMALinearReservoir *>(baseflow.layerTransform(n));
}

template <int layer, bool coefficient> PrecisionNumber getLayer(const BaseflowMethod &m, int) {
    const SMALinearReservoir *reservoir = linearLayer(m, layer);
    // A layer that is not linear yields a default PrecisionNumber.
    if (!reservoir)
        return PrecisionNumber();
    if (coefficient)
        return reservoir->storageCoefficient();
    return reservoir->numberOfReservoirs();
}

template <int layer, bool coefficient>
int setLayer(BaseflowMethod &m, int, const PrecisionNumber &number) {
    // When the layers are not linear reservoirs, or the layer is absent, the value is dropped and
    // 0 is still returned.
    if (static_cast<const SMAGroundwaterBaseflow &>(m).transformKind() != SMALinearReservoir::kKind)
        return 0;
    auto *reservoir = dynamic_cast<SMALinearReservoir *>(
        static_cast<SMAGroundwaterBaseflow &>(m).layerTransform(layer));
    if (!reservoir)
        return 0;
    if (coefficient)
        reservoir->setStorageCoefficientValue(number);
    else
        reservoir->setNumberOfReservoirsValue(number);
    return 0;
}

} // namespace

namespace {

bool linearReservoirs(const BaseflowMethod &m) {
    // The kind is judged from the first layer alone.
    return static_cast<const SMAGroundwaterBaseflow &>(m).transformKind() ==
           SMALinearReservoir::kKind;
}

} // namespace

// A trial offers the four while the layers route through linear reservoirs.
BaseflowMethod::Table SMAGroundwaterBaseflow::parameterTable() {
    static const Parameter kTable[] = {
        {.code = kParamLayerCoefficient,
         .optimiserName = "BF Res.1 Storage Coef",
         .get = getLayer<1, true>,
         .set = setLayer<1, true>,
         .offeredWhen = linearReservoirs},
        {.code = kParamLayerCoefficient,
         .optimiserName = "BF Res.2 Storage Coef",
         .get = getLayer<2, true>,
         .set = setLayer<2, true>,
         .offeredWhen = linearReservoirs},
        {.code = kParamStepCount,
         .optimiserName = "BF Res.1 Number Steps",
         .get = getLayer<1, false>,
         .set = setLayer<1, false>,
         .offeredWhen = linearReservoirs},
        {.code = kParamStepCount,
         .optimiserName = "BF Res.2 Number Steps",
         .get = getLayer<2, false>,
         .set = setLayer<2, false>,
         .offeredWhen = linearReservoirs},
    };
    return kTable;
}

SMAGroundwaterBaseflow::SMAGroundwaterBaseflow(MethodOwner &owner) : BaseflowMethod(owner) {}

SMAGroundwaterBaseflow::SMAGroundwaterBaseflow(const SMAGroundwaterBaseflow &other,
                                               MethodOwner &owner)
    : BaseflowMethod(other, owner) {
    // Each layer is cloned, so the copy shares no transform with the source.
    for (const auto &t : other.transforms_)
        transforms_.push_back(t->clone());
}

std::unique_ptr<BaseflowMethod> SMAGroundwaterBaseflow::clone(MethodOwner &owner) const {
    return std::make_unique<SMAGroundwaterBaseflow>(*this, owner);
}

void SMAGroundwaterBaseflow::setUnitSystem(int system) {
    for (auto &t : transforms_)
        t->setUnitSystem(system);
}

SMAGroundwaterTransform *SMAGroundwaterBaseflow::layerTransform(int n) const {
    // Layers are numbered from 1; numbers outside 1 … count give null.
    if (n < 1 || n > transformCount())
        return nullptr;
    return transforms_[static_cast<std::size_t>(n - 1)].get();
}

SMAGroundwaterTransform *SMAGroundwaterBaseflow::layerTransformOrCreate(int n, int kind) {
    if (SMAGroundwaterTransform *t = layerTransform(n))
        return t;
    // Only linear reservoirs are created, and only below kMaxLayers.
    if (kind != SMALinearReservoir::kKind || transformCount() >= kMaxLayers)
        return nullptr;
    // The new layer is appended, so it takes number transformCount() + 1 whatever n was asked for.
    transforms_.push_back(std::make_unique<SMALinearReservoir>());
    return transforms_.back().get();
}

int SMAGroundwaterBaseflow::removeLayerTransform(int n) {
    // The result is −1 above the count and −2 below 1; the later layers move down one number.
    if (n > transformCount())
        return -1;
    if (n < 1)
        return -2;
    transforms_.erase(transforms_.begin() + (n - 1));
    return 0;
}

int SMAGroundwaterBaseflow::transformKind() const {
    // With no layers the kind is unspecified.
    return transforms_.empty() ? SMAGroundwaterTransform::kUnspecified
                               : transforms_.front()->kind();
}

int SMAGroundwaterBaseflow::validate() {
    const std::string name = owner_->ownerName();
    if (transforms_.empty()) {
        postMessage1("No groundwater layers defined for subbasin %s", name, kSeverityError,
                     kMessageList);
        return 1;
    }
    const int loss = owner_->ownerLossKind();
    // Only loss kinds 0, 208 and 209 pass this check; any other stops validation with one error.
    if (loss != 0 && loss != 208 && loss != 209) {
        postMessage2("Baseflow method, %s, cannot be used with loss rate method, %s.",
                     smaBaseflowKindName(transformKind()), lossKindName(loss), kSeverityError,
                     kMessageList);
        return 1;
    }
    int errors = 0;
    for (auto &t : transforms_) {
        // A failing layer adds its own error count and one more message naming the subbasin.
        const int e = t->validate();
        if (e > 0) {
            postMessage1("Error in groundwater transform for subbasin %s", name, kSeverityError,
                         kMessageList);
            errors += e;
        }
    }
    return errors;
}

int SMAGroundwaterBaseflow::initialise(int &startFromState) {
    for (auto &t : transforms_)
        if (const int r = t->initialise(startFromState); r != 0)
            return r;
    return 0;
}

int SMAGroundwaterBaseflow::copyParameters(const BaseflowMethod &other) {
    // On a kind mismatch the other method's type code is returned; on a match the count of this
    // method's layers is returned.
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const SMAGroundwaterBaseflow &>(other);
    // Transforms without a counterpart keep what they have.
    const int n = std::min(transformCount(), source.transformCount());
    // Layers are paired by position up to the shorter list.
    for (int i = 0; i < n; ++i)
        transforms_[static_cast<std::size_t>(i)]->copyFrom(
            *source.transforms_[static_cast<std::size_t>(i)]);
    return transformCount();
}

void SMAGroundwaterBaseflow::writeParameters(std::ostream &os) {
    BaseflowMethod::writeParameters(os);
    // The transform kind written is the first layer's.
    os << "     Sma Groundwater Transform: " << smaBaseflowKindName(transformKind()) << "\n";
    for (int n = 1; n <= transformCount(); ++n) {
        os << "     Sma Groundwater Layer: " << n << "\n";
        transforms_[static_cast<std::size_t>(n - 1)]->write(os);
    }
}

void SMAGroundwaterBaseflow::readKeys(KeywordList &lines) {
    int kind = SMAGroundwaterTransform::kUnspecified;
    for (KeywordLine &line : lines) {
        // The transform kind has to come before the layer lines. A layer met while the kind is
        // unspecified is read only if it already exists.
        if (line.key == "smagroundwatertransform") {
            kind = smaBaseflowKindFromKeyword(line.value);
            line.used = 1;
        } else if (line.key == "smagroundwaterlayer") {
            line.used = 1;
            const int n = std::atoi(line.value.c_str());
            // Each accepted layer line makes that layer read its lines from the whole list.
            if (n > 0 && n <= kMaxLayers)
                if (SMAGroundwaterTransform *t = layerTransformOrCreate(n, kind))
                    t->read(lines, n);
        } else if (line.key == "end") {
            line.used = 1;
        }
    }
}

void SMAGroundwaterBaseflow::saveState(std::ostream &os) {
    writeStateHead(os);
    // The state is the layer count followed by each layer's own state, matching loadState.
    os << transformCount() << " ";
    for (const auto &t : transforms_)
        t->saveState(os);
    os << "\n";
}

int SMAGroundwaterBaseflow::loadState(StateTokens &tokens) {
    const std::string name = takeStateName(tokens);
    // A state for another baseflow kind is passed over without error, once its name has been
    // taken.
    if (baseflowKindFromKeyword(name) != kCode)
        return 0;
    int count = 0;
    auto bad = [&] {
        postMessage2("Invalid %s baseflow state for subbasin %s", this->name(), owner_->ownerName(),
                     kSeverityError, kMessageList);
        return -1;
    };
    if (!parseStateCount(tokens.word(), kMaxLayers, count))
        return bad();
    // Never more than there are transforms.
    count = std::min(count, transformCount());
    for (int i = 0; i < count; ++i)
        if (transforms_[static_cast<std::size_t>(i)]->loadState(tokens) != 0)
            return bad();
    return 0;
}

int SMAGroundwaterBaseflow::beginBlocks() {
    // Queued depths and the run-start flag are reset, so each run routes from its starting
    // outflows.
    pending_.assign(transforms_.size(), {});
    atRunStart_ = true;
    layerRecords_.assign(transforms_.size(), TimeSeriesRecord());
    // Each layer's outflow record starts one runoff interval after the window start.
    const DateTime first = defaultWindowStart() + runoffRecord_.interval();
    for (std::size_t j = 0; j < layerRecords_.size(); ++j) {
        TimeSeriesRecord &r = layerRecords_[j];
        r.setPartB(owner_->ownerName());
        // Layers are named from 1 in part C, for example OUTFLOW-GW-1.
        r.setPartC("OUTFLOW-GW-" + std::to_string(j + 1));
        r.setPartF(runoffRecord_.partF());
        r.setStartTime(first);
        r.setEndTime(defaultWindowEnd());
        r.resetWindow();
    }
    return 0;
}

int SMAGroundwaterBaseflow::computeBlock(const double *direct, int count, const DateTime &,
                                         int step, double *baseflow, double *total) {
    std::vector<std::vector<double>> depths(transforms_.size());
    for (std::size_t j = 0; j < layerRecords_.size() && j < depths.size(); ++j) {
        const double *values = nullptr;
        // Depths are fetched in metric, so they are millimetres over the subbasin.
        const int read = layerRecords_[j].retrieve(values, kUnitSystemMetric);
        if (read > 0)
            depths[j].assign(values, values + read);
    }
    const int result = routeBlock(depths, count, step, baseflow);
    if (result < 0)
        return result;
    for (int i = 0; i < count; ++i)
        total[i] = isMissing(direct[i]) ? kMissingValue : direct[i] + baseflow[i];
    return 0;
}

int SMAGroundwaterBaseflow::routeBlock(const std::vector<std::vector<double>> &depths, int count,
                                       int step, double *baseflow) {
    if (pending_.size() != transforms_.size())
        pending_.resize(transforms_.size());
    for (int i = 0; i < count; ++i)
        baseflow[i] = 0.0;
    const double area = owner_->ownerAreaKm2();
    // 1 mm over 1 km² is 1000 m³, so 2 mm over 5 km² is 10000 m³. A missing area gives zero
    // volumes.
    const double m3PerMm = isMissing(area) ? 0.0 : area * 1000.0;
    const int first = atRunStart_ ? 1 : 0;
    std::vector<double> volumes(static_cast<std::size_t>(count), 0.0);
    std::vector<double> outflows(static_cast<std::size_t>(count), 0.0);
    for (std::size_t j = 0; j < transforms_.size(); ++j) {
        std::deque<double> &queue = pending_[j];
        // Depths are queued per layer, and one is popped for each ordinate routed. Those left over
        // wait for the next block.
        if (j < depths.size())
            queue.insert(queue.end(), depths[j].begin(), depths[j].end());
        // At the run start, no depth is taken for the first ordinate; that ordinate keeps the
        // starting outflow.
        for (int i = first; i < count; ++i) {
            double depth = 0.0;
            if (!queue.empty()) {
                depth = queue.front();
                queue.pop_front();
            }
            volumes[static_cast<std::size_t>(i)] =
                isMissing(depth) || depth < 0.0 ? 0.0 : depth * m3PerMm;
        }
        if (first && count > 0)
            volumes[0] = 0.0;
        // Each layer routes its own volumes, and its outflows are summed into the baseflow.
        const int r = transforms_[j]->compute(volumes.data(), outflows.data(), count, step, first);
        if (r < 0)
            return r;
        for (int i = 0; i < count; ++i)
            baseflow[i] += outflows[static_cast<std::size_t>(i)];
    }
    // An empty block leaves the run-start flag set, so the next block still treats its first
    // ordinate as the start.
    if (count > 0)
        atRunStart_ = false;
    return 0;
}

} // namespace tal
