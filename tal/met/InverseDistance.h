// The Inverse Distance Squared method: at precipitation nodes in a subbasin, the nearest gage
// with data in each quadrant, weighted by the inverse square of its distance.
#pragma once

#include "tal/core/DmsAngle.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipMethod.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class InverseDistanceMethod;

class PrecipitationNode {
public:
    PrecipitationNode(const std::string &name, PrecipGageList *list);
    const std::string &name() const { return name_; }
    void setList(PrecipGageList *list) { list_ = list; }
    ParameterValue &weight() { return weight_; }
    ParameterValue &indexPrecipitation() { return index_; }
    const DmsAngle &latitude() const { return latitude_; }
    const DmsAngle &longitude() const { return longitude_; }
    int setWeight(const std::string &text);
    int setIndexPrecipitation(const std::string &text);
    // Any packed dddmmss integer; -1 for a text without one.
    int setLatitude(const std::string &packed);
    int setLongitude(const std::string &packed);
    void setLatitude(const DmsAngle &angle);
    void setLongitude(const DmsAngle &angle);
    void setUnitSystem(int unitSystem);
    int validate();
    // The node's value for each of n intervals ending at start + k intervals: -1e38 where no
    // gage has data. A gage at the node itself, when it has data, gives the value alone.
    std::vector<double> compute(int n, const DateTime &start, double weightOverride);
    void write(std::ostream &out);

    int modified = 1;
    int needsCheck = 1;

private:
    std::string name_;
    PrecipGageList *list_;
    DmsAngle latitude_;
    DmsAngle longitude_;
    ParameterValue weight_;
    ParameterValue index_;
};

class InverseDistanceSubbasin : public PrecipSubbasin {
public:
    InverseDistanceSubbasin(const std::string &name, PrecipGageList *list);
    InverseDistanceSubbasin(const InverseDistanceSubbasin &other, PrecipGageList *list);
    InverseDistanceSubbasin(const InverseDistanceSubbasin &other)
        : InverseDistanceSubbasin(other, other.list_) {}
    int precipSubbasinCode() const override { return kInverseDistanceSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;

    PrecipitationNode *precipitationNode(const std::string &name);
    int removeNode(PrecipitationNode *node);
    PrecipitationNode *findNode(const std::string &name) const;
    const std::vector<std::unique_ptr<PrecipitationNode>> &nodes() const { return nodes_; }
    int nodeCounter() const { return counter_; }
    // The node weights scaled to sum to 1 (all equal when they sum to 0); the nodes' own
    // weights stay as typed. 0, or -1 with an error.
    int normalizedNodeWeights(std::vector<double> &weights);

    void setModified(int flag) override;
    void setComputeDirty(int flag) override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int computePrecip(double) override { return -1; }
    int computeWithMissing(double ratio, int missingToZero);
    void writeParameters(std::ostream &out) override;

private:
    int counter_ = 0;
    std::vector<std::unique_ptr<PrecipitationNode>> nodes_;
    PrecipGageList *list_;
};

class InverseDistanceMethod : public PrecipMethod {
public:
    explicit InverseDistanceMethod(PrecipManager *owner) : PrecipMethod(owner) {}
    InverseDistanceMethod(const InverseDistanceMethod &other, PrecipManager *owner)
        : PrecipMethod(other, owner), missingToZero_(other.missingToZero_) {}
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kInverseDistanceMethod; }
    void bindGageList(PrecipGageList *list) override { list_ = list; }
    PrecipGageList *gageList() const { return list_; }
    void setMissingDataToZero(int flag) { missingToZero_ = flag; }
    int missingDataToZero() const { return missingToZero_; }

    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int compute(const PrecipSubbasinList &list) override;
    int validate(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

private:
    PrecipGageList *list_ = nullptr;
    int missingToZero_ = 1;
};

// Great-circle distance in kilometres between two angles.
double greatCircleKm(const DmsAngle &lat1, const DmsAngle &lon1, const DmsAngle &lat2,
                     const DmsAngle &lon2);

} // namespace tal
