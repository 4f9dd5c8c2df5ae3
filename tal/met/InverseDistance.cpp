// The Inverse Distance Squared method, its subbasins and precipitation nodes.
#include "tal/met/InverseDistance.h"

#include "libHydro/IrregularToRegular.h"
#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tal {

namespace {
// Short alias for the missing-value marker, compared with == against gage and node values.
constexpr double M = kMissingValue;

// Reads a leading decimal integer as the packed angle; text after the digits is ignored. Text with
// no digits returns -1 and leaves the angle unchanged.
int setAngleText(DmsAngle &angle, const std::string &packed) {
    const char *text = packed.c_str();
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return -1;
    angle.setPacked(static_cast<int>(value));
    return 0;
}

// Formats the distance with printf's %f, six decimal places.
std::string distanceText(double km) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", km);
    return buffer;
}
} // namespace

// Converts all four angles to radians and returns what hydro::EarthDistance writes, which the
// callers compare with their 75, 200 and 2500 km limits.
double greatCircleKm(const DmsAngle &lat1, const DmsAngle &lon1, const DmsAngle &lat2,
                     const DmsAngle &lon2) {
    const double a = lat1.radians(), b = lon1.radians(), c = lat2.radians(), d = lon2.radians();
    double distance = 0.0;
    hydro::EarthDistance(a, b, c, d, distance);
    return distance;
}

// ---- nodes ----

PrecipitationNode::PrecipitationNode(const std::string &name, PrecipGageList *list)
    : name_(name), list_(list), weight_(kWeightParameter, kMetModelKind),
      index_(kPrecipDepthParameter, kMetModelKind) {}

// Each setter marks the node both modified, for write, and needing a check, for validate.
int PrecipitationNode::setWeight(const std::string &text) {
    modified = needsCheck = 1;
    return weight_.setTextValidated(text);
}

int PrecipitationNode::setIndexPrecipitation(const std::string &text) {
    modified = needsCheck = 1;
    return index_.setTextValidated(text);
}

int PrecipitationNode::setLatitude(const std::string &packed) {
    modified = needsCheck = 1;
    return setAngleText(latitude_, packed);
}

int PrecipitationNode::setLongitude(const std::string &packed) {
    modified = needsCheck = 1;
    return setAngleText(longitude_, packed);
}

void PrecipitationNode::setLatitude(const DmsAngle &angle) {
    latitude_ = angle;
    modified = needsCheck = 1;
}

void PrecipitationNode::setLongitude(const DmsAngle &angle) {
    longitude_ = angle;
    modified = needsCheck = 1;
}

void PrecipitationNode::setUnitSystem(int unitSystem) {
    weight_.setUnitSystem(unitSystem);
    index_.setUnitSystem(unitSystem);
}

// Returns 0 at once when nothing changed since the last compute; otherwise counts each failed
// rule, posting one error each. The index is checked only when set; weight, latitude and longitude
// must be set.
int PrecipitationNode::validate() {
    if (!needsCheck)
        return 0;
    int errors = 0;
    auto fail = [&](const char *format) {
        postMessage1(format, name_, kSeverityError, kMessageList);
        ++errors;
    };
    if (index_.isDefined() && index_.validate() > 0)
        fail("Invalid index precipitation for %s");
    if (!weight_.isDefined())
        fail("Precipitation node weight is not set for %s");
    else if (weight_.validate() > 0)
        fail("Invalid precipitation node weight for %s");
    if (!latitude_.isDefined())
        fail("Latitude is not set for node %s");
    else if (std::fabs(latitude_.degrees()) > 90.0)
        fail("Invalid latitude for node %s");
    if (!longitude_.isDefined())
        fail("Longitude is not set for node %s");
    else if (std::fabs(longitude_.degrees()) > 180.0)
        fail("Invalid longitude for node %s");
    return errors;
}

// For each interval the value is the reading of a gage at the node if it has one, else the
// readings of the nearest gage with data in each of four quadrants around the node, weighted by 1
// / d squared.
std::vector<double> PrecipitationNode::compute(int n, const DateTime &start, double) {
    struct Candidate {
        double distance;
        double weight;
        PrecipGage *gage;
    };
    std::vector<Candidate> quadrants[4];
    std::vector<PrecipGage *> atNode;
    const double nodeLat = latitude_.radians(), nodeLon = longitude_.radians();
    if (list_)
        for (const auto &entry : list_->gages()) {
            PrecipGage *gage = entry.get();
            const double lat = gage->gageLatitude().radians(), lon = gage->gageLongitude().radians();
            const double dlat = lat - nodeLat, dlon = lon - nodeLon;
            // Quadrant 0: greater latitude, longitude not greater; 1: greater latitude and
            // longitude; 2: latitude not greater, longitude greater; 3: neither greater.
            const int q = dlat > 0 ? (dlon <= 0 ? 0 : 1) : (dlon > 0 ? 2 : 3);
            double d = 0.0;
            hydro::EarthDistance(nodeLat, nodeLon, lat, lon, d);
            // Each gage's n values from start are loaded here, before any valueAt below.
            gage->periodValues(n, start);
            if (d > 0.0) {
                quadrants[q].push_back({d, 1.0 / (d * d), gage});
            } else {
                // A gage on the node is the node's own reading: no weight of a distant gage
                // may outweigh it.
                atNode.push_back(gage);
            }
        }
    // The stable sort keeps list order among equal distances, so the gage listed first wins a tie.
    for (auto &quadrant : quadrants)
        std::stable_sort(quadrant.begin(), quadrant.end(),
                         [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    // Readings are scaled by node index / gage index only when both are positive. Example: node
    // 40, gage 50, reading 10 gives 8.
    const double nodeIndex = index_.isDefined() ? index_.metricValue().value() : 0.0;
    auto scaled = [&](PrecipGage *gage, double value) {
        const double gageIndex = gage->indexPrecipitation().isDefined()
                                     ? gage->indexPrecipitation().metricValue().value()
                                     : 0.0;
        return nodeIndex > 0.0 && gageIndex > 0.0 ? value * nodeIndex / gageIndex : value;
    };
    // Intervals where no gage has data stay missing; n of 0 or less gives an empty result.
    std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)), M);
    for (int k = 0; k < n; ++k) {
        bool done = false;
        for (PrecipGage *gage : atNode) {
            const double v = gage->valueAt(k);
            if (v != M) {
                out[static_cast<std::size_t>(k)] = scaled(gage, v);
                done = true;
                break;
            }
        }
        if (done)
            continue;
        double sum = 0.0, weights = 0.0;
        // Only the nearest gage with a value in each quadrant counts. Example: gages 2 km and 4 km
        // away in two quadrants reading 10 and 20 have weights 0.25 and 0.0625, giving 3.75 /
        // 0.3125 = 12.
        for (const auto &quadrant : quadrants)
            for (const Candidate &c : quadrant) {
                const double v = c.gage->valueAt(k);
                if (v == M)
                    continue;
                sum += scaled(c.gage, v) * c.weight;
                weights += c.weight;
                break;
            }
        if (weights > 0.0)
            out[static_cast<std::size_t>(k)] = sum / weights;
    }
    // Clearing the check flag makes validate skip the node until it changes again.
    needsCheck = 0;
    return out;
}

// Latitude and longitude are always written packed; weight and index only when defined.
void PrecipitationNode::write(std::ostream &out) {
    out << "     Node: " << name_;
    endLine(out);
    out << "     Node Latitude: " << latitude_.packed();
    endLine(out);
    out << "     Node Longitude: " << longitude_.packed();
    endLine(out);
    if (weight_.isDefined()) {
        out << "     Node Weight: " << weight_;
        endLine(out);
    }
    if (index_.isDefined()) {
        out << "     Node Index Precip: " << index_;
        endLine(out);
    }
    modified = 0;
}

// ---- subbasin ----

InverseDistanceSubbasin::InverseDistanceSubbasin(const std::string &name, PrecipGageList *list)
    : PrecipSubbasin(name), list_(list) {}

// Each node is copied and pointed at the new gage list, so the copy's nodes read the list that the
// copy was given.
InverseDistanceSubbasin::InverseDistanceSubbasin(const InverseDistanceSubbasin &other,
                                                 PrecipGageList *list)
    : PrecipSubbasin(other), counter_(other.counter_), list_(list) {
    for (const auto &node : other.nodes_) {
        nodes_.push_back(std::make_unique<PrecipitationNode>(*node));
        nodes_.back()->setList(list);
    }
}

std::unique_ptr<PrecipSubbasin> InverseDistanceSubbasin::clone() const {
    return std::make_unique<InverseDistanceSubbasin>(*this);
}

PrecipitationNode *InverseDistanceSubbasin::findNode(const std::string &name) const {
    for (const auto &node : nodes_)
        if (node->name() == name)
            return node.get();
    return nullptr;
}

// An empty name takes the first number above counter_ that no node uses. Example: counter_ 2 and a
// node named "3" give "4". counter_ grows for named nodes too; names are not checked for
// duplicates.
PrecipitationNode *InverseDistanceSubbasin::precipitationNode(const std::string &name) {
    std::string nodeName = name;
    if (nodeName.empty())
        for (int n = counter_ + 1;; ++n)
            if (!findNode(std::to_string(n))) {
                nodeName = std::to_string(n);
                break;
            }
    ++counter_;
    nodes_.push_back(std::make_unique<PrecipitationNode>(nodeName, list_));
    setModified(1);
    setComputeDirty(1);
    return nodes_.back().get();
}

// Returns -1 when the node is not in this subbasin; otherwise erasing frees the node and the
// decremented counter is returned.
int InverseDistanceSubbasin::removeNode(PrecipitationNode *node) {
    const auto it = std::find_if(nodes_.begin(), nodes_.end(),
                                 [&](const auto &n) { return n.get() == node; });
    if (it == nodes_.end())
        return -1;
    nodes_.erase(it);
    return --counter_;
}

// Weights are scaled to sum to 1. Example: 2 and 6 give 0.25 and 0.75; all zero gives equal
// shares; a negative sum fails.
int InverseDistanceSubbasin::normalizedNodeWeights(std::vector<double> &weights) {
    weights.clear();
    if (nodes_.empty()) {
        postMessage1("No precipitation nodes specified for subbasin %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    double sum = 0.0;
    for (const auto &node : nodes_) {
        weights.push_back(node->weight().value());
        sum += node->weight().value();
    }
    if (sum < 0.0) {
        postMessage1("Invalid precipitation node weights for subbasin %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (sum == 0.0)
        std::fill(weights.begin(), weights.end(), 1.0 / static_cast<double>(nodes_.size()));
    else if (sum != 1.0)
        for (double &w : weights)
            w /= sum;
    return 0;
}

// The flag is passed to every node, so write is needed for each of them.
void InverseDistanceSubbasin::setModified(int flag) {
    PrecipSubbasin::setModified(flag);
    for (const auto &node : nodes_)
        node->modified = flag;
}

// Only a set flag reaches the nodes; a cleared one leaves each node's check flag to its compute.
void InverseDistanceSubbasin::setComputeDirty(int flag) {
    PrecipSubbasin::setComputeDirty(flag);
    if (flag)
        for (const auto &node : nodes_)
            node->needsCheck = 1;
}

void InverseDistanceSubbasin::setUnitSystem(int unitSystem) {
    for (const auto &node : nodes_)
        node->setUnitSystem(unitSystem);
}

// Distances are measured from the first node only: above 75 km a warning goes to the log, above
// 200 km an error is posted and counted.
int InverseDistanceSubbasin::validate() {
    int errors = 0;
    for (const auto &node : nodes_)
        errors += node->validate();
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        const PrecipitationNode &first = *nodes_[0], &other = *nodes_[i];
        if (!first.latitude().isDefined() || !other.latitude().isDefined() ||
            !first.longitude().isDefined() || !other.longitude().isDefined())
            continue;
        const double km = greatCircleKm(first.latitude(), first.longitude(), other.latitude(),
                                        other.longitude());
        if (km <= 75.0)
            continue;
        const std::string text = "Excessive distance between nodes for subbasin " + name() +
                                 ";\n     The distance between nodes " + first.name() + " and " +
                                 other.name() + " is " + distanceText(km) + "\n";
        if (km > 200.0) {
            postMessage(text, kSeverityError, kMessageList);
            ++errors;
        } else {
            postMessage(text, kSeverityWarning, kMessageLog);
        }
    }
    return errors;
}

// A node's weight counts only in intervals where it has data. Example: weights 0.5 and 0.5 with
// node values 4 and missing give 0.5 × 4 / 0.5 = 4.
int InverseDistanceSubbasin::computeWithMissing(double ratio, int missingToZero) {
    const int prepared = prepareSeries();
    if (prepared != 0)
        return prepared;
    const DateTime start = series_.startTime();
    const int n = intervalCount();
    std::vector<double> weights;
    if (normalizedNodeWeights(weights) != 0)
        return -2;
    // Each node adds what it has; an interval where a node has no data is made of the nodes
    // that do, their weights taken as the whole.
    std::vector<double> sum(static_cast<std::size_t>(n), 0.0), weightSum(sum);
    for (std::size_t j = 0; j < nodes_.size(); ++j) {
        const std::vector<double> node = nodes_[j]->compute(n, start, weights[j]);
        for (int k = 0; k < n; ++k)
            if (node[static_cast<std::size_t>(k)] != M) {
                sum[static_cast<std::size_t>(k)] += node[static_cast<std::size_t>(k)] * weights[j];
                weightSum[static_cast<std::size_t>(k)] += weights[j];
            }
    }
    int invalid = 0;
    for (int k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        values_[i] = weightSum[i] > 0.0 ? sum[i] / weightSum[i] : M;
        // A negative result becomes 0 when missingToZero is 1 and missing otherwise, and is
        // counted for one message after the loop.
        if (values_[i] < 0.0) {
            values_[i] = missingToZero == 1 ? 0.0 : M;
            ++invalid;
        }
    }
    if (invalid > 0) {
        if (missingToZero == 1)
            postMessage1("Missing or invalid precipitation data set to zero for subbasin %s",
                         name(), kSeverityNote, kMessageLog);
        else
            postMessage1("Invalid precipitation data for subbasin %s", name(), kSeverityError,
                         kMessageList);
    }
    // Only positive values are scaled, so zeros and negative markers keep their value.
    if (ratio != 1.0)
        for (double &v : values_)
            if (v > 0.0)
                v *= ratio;
    // The dirty flag is cleared even when the store fails; a negative store result is returned,
    // any other result gives 0.
    const int stored = storeSeries();
    setComputeDirty(0);
    return stored < 0 ? stored : 0;
}

void InverseDistanceSubbasin::writeParameters(std::ostream &out) {
    for (const auto &node : nodes_)
        node->write(out);
    // Only the base flag is cleared here, since each node's write has already cleared its own.
    PrecipSubbasin::setModified(0);
}

// ---- method ----

std::unique_ptr<PrecipMethod> InverseDistanceMethod::clone(PrecipManager *owner) const {
    return std::make_unique<InverseDistanceMethod>(*this, owner);
}

PrecipSubbasin *InverseDistanceMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Cannot create precip subbasin;  name already used: %s",
                           kMessageList);
}

std::unique_ptr<PrecipSubbasin>
InverseDistanceMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    return std::make_unique<InverseDistanceSubbasin>(entry.name(), list_);
}

// The gage list's window runs from one interval after the run start to its end, so gage values
// line up with the subbasins' intervals.
int InverseDistanceMethod::compute(const PrecipSubbasinList &list) {
    const RunWindow run = currentRunWindow();
    if (list_) {
        DateTime first = run.start;
        first += run.interval;
        list_->setStartTime(first);
        list_->setEndTime(run.end);
    }
    for (PrecipSubbasin *p : list) {
        auto *sub = dynamic_cast<InverseDistanceSubbasin *>(p);
        // An entry that is not an inverse distance subbasin fails with -1; the first nonzero
        // result stops the loop.
        const int result = sub ? sub->computeWithMissing(ratio_, missingToZero_) : -1;
        if (result != 0)
            return result;
    }
    computeDirty_ = 0;
    if (list_)
        list_->setComputeDirty(0);
    return 0;
}

int InverseDistanceMethod::validate(const PrecipSubbasinList &list) {
    if (!list_)
        return PrecipMethod::validate(list);
    // Errors from the gage list come first and end validation before any coordinates are checked.
    const int gages = list_->validate();
    if (gages > 0)
        return gages;
    int errors = 0;
    const auto &all = list_->gages();
    for (std::size_t i = 0; i < all.size(); ++i) {
        PrecipGage &gage = *all[i];
        if (!gage.gageLatitude().isDefined()) {
            postMessage1("Latitude is not defined for gage %s", gage.name(), kSeverityError,
                         kMessageList);
            ++errors;
        }
        if (!gage.gageLongitude().isDefined()) {
            postMessage1("Longitude is not defined for gage %s", gage.name(), kSeverityError,
                         kMessageList);
            ++errors;
        }
        // Any error so far, missing coordinates or an earlier distance error, ends the loop at
        // this gage.
        if (errors > 0)
            return errors;
        if (i == 0)
            continue;
        // Distances are measured from the first gage only: above 200 km a warning, above 2500 km
        // an error that is counted.
        PrecipGage &first = *all[0];
        const double km = greatCircleKm(first.gageLatitude(), first.gageLongitude(),
                                        gage.gageLatitude(), gage.gageLongitude());
        if (km > 200.0) {
            const std::string text = std::string("Excessive distance between gages;\n     ") +
                                     "The distance between gage " + first.name() + " and " +
                                     gage.name() + " is " + distanceText(km);
            postMessage(text, km > 2500.0 ? kSeverityError : kSeverityWarning, kMessageList);
            if (km > 2500.0)
                ++errors;
        }
    }
    // The base validation runs only when no gage error was found.
    return errors > 0 ? errors : PrecipMethod::validate(list);
}

void InverseDistanceMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: Inverse Distance";
    endLine(out);
    out << "     Set Missing Data to Zero: " << (missingToZero_ ? "Yes" : "No");
    endLine(out);
    out << "End:";
    endLine(out);
    // Printing clears the modified flag, as the parameters are now written out.
    modified_ = 0;
}

} // namespace tal
