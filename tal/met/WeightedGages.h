// The Weighted Gages method: a storm volume weighted over gage totals, distributed in time by
// a weighted mix of the recording gages' series.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipMethod.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class WeightedGagesMethod;

// The weights one subbasin gives one gage.
class GageWeight {
public:
    explicit GageWeight(PrecipGage *gage);
    PrecipGage *gage() const { return gage_; }
    ParameterValue &volumeWeight() { return volume_; }
    ParameterValue &temporalWeight() { return temporal_; }
    int setVolumeWeight(const std::string &text, int mark);
    int setTemporalWeight(const std::string &text, int mark);
    int validate();
    int modified = 1;
    int needsCheck = 1;

private:
    PrecipGage *gage_;
    ParameterValue volume_;
    ParameterValue temporal_;
};

class WeightedGagesSubbasin : public PrecipSubbasin {
public:
    WeightedGagesSubbasin(const std::string &name, WeightedGagesMethod *method,
                          PrecipGageList *list);
    // Index and weights, for the gages of the same names in the given list.
    WeightedGagesSubbasin(const WeightedGagesSubbasin &other, WeightedGagesMethod *method,
                          PrecipGageList *list);
    WeightedGagesSubbasin(const WeightedGagesSubbasin &other)
        : WeightedGagesSubbasin(other, other.method_, other.list_) {}
    ~WeightedGagesSubbasin() override;
    int precipSubbasinCode() const override { return kWeightedGagesSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;

    GageWeight *addGage(const std::string &gageName);
    int removeGage(const std::string &gageName);
    int setIndexPrecipitation(const std::string &text);
    const ParameterValue &indexPrecipitation() const { return index_; }
    const std::vector<std::unique_ptr<GageWeight>> &weights() const { return weights_; }

    // The volume and temporal weights scaled to sum to 1, in weight order (unset stays unset);
    // 0, or -1 with an error when a kind has no weight. The weights themselves stay as typed.
    int normalizedWeights(std::vector<double> &volume, std::vector<double> &temporal);

    void setModified(int flag) override;
    void setComputeDirty(int flag) override;
    int isModified() const override;
    int isComputeDirty() const override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int computePrecip(double ratio) override;
    void writeParameters(std::ostream &out) override;

private:
    class ListFollower;

    WeightedGagesMethod *method_;
    PrecipGageList *list_;
    ParameterValue index_;
    std::vector<std::unique_ptr<GageWeight>> weights_;
    std::unique_ptr<ListFollower> follower_;
};

class WeightedGagesMethod : public PrecipMethod {
public:
    explicit WeightedGagesMethod(PrecipManager *owner);
    WeightedGagesMethod(const WeightedGagesMethod &other, PrecipManager *owner);
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kWeightedGagesMethod; }
    void bindGageList(PrecipGageList *list) override { list_ = list; }
    PrecipGageList *gageList() const { return list_; }

    void setUseQor1Weighting(int flag) { qor1_ = flag; }
    int useQor1Weighting() const { return qor1_; }
    // The method's own switch: missing gage readings become 0 instead of failing.
    void setMissingDataToZero(int flag) { missingToZero_ = flag; }
    int missingDataToZero() const { return missingToZero_; }

    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int compute(const PrecipSubbasinList &list) override;
    int validate(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

private:
    PrecipGageList *list_ = nullptr;
    int qor1_ = 1;
    int missingToZero_ = 1;
};

} // namespace tal
