// SMAGroundwaterBaseflow: routes the groundwater outflow of each soil moisture accounting
// layer through its own cascade of linear reservoirs and adds the layers up as baseflow.
#pragma once

#include "tal/methods/BaseflowMethod.h"

#include <deque>
#include <memory>
#include <vector>

namespace tal {

class SMAGroundwaterTransform {
public:
    static constexpr int kUnspecified = 0;
    virtual ~SMAGroundwaterTransform() = default;
    virtual int kind() const { return kUnspecified; }
    virtual void setUnitSystem(int system) = 0;
    virtual int validate() = 0;
    virtual int initialise(int startFromState) = 0;
    // Outflows (m3/s) of n ordinates from the inflow volume (m3) of the interval that ends at
    // each ordinate. With firstIsRunStart 1, ordinate 0 is the run's start: it takes the
    // starting outflows and volumes[0] is not used.
    virtual int compute(const double *volumes, double *outflows, int n, int minutes,
                        int firstIsRunStart) = 0;
    virtual void copyFrom(const SMAGroundwaterTransform &other) = 0;
    virtual std::unique_ptr<SMAGroundwaterTransform> clone() const = 0;
    virtual void write(std::ostream &os) const = 0;
    virtual void read(KeywordList &block, int layer) = 0;
    virtual void saveState(std::ostream &os) const = 0;
    // 0, or -1 for values that cannot be used.
    virtual int loadState(StateTokens &tokens) = 0;
};

class SMALinearReservoir : public SMAGroundwaterTransform {
public:
    static constexpr int kKind = 1;
    static constexpr int kMaxReservoirs = 100;

    SMALinearReservoir();
    SMALinearReservoir(const SMALinearReservoir &) = default;

    int kind() const override { return kKind; }
    void setUnitSystem(int system) override;
    int validate() override;
    int initialise(int startFromState) override;
    int compute(const double *volumes, double *outflows, int n, int minutes,
                int firstIsRunStart) override;
    void copyFrom(const SMAGroundwaterTransform &other) override;
    std::unique_ptr<SMAGroundwaterTransform> clone() const override;
    void write(std::ostream &os) const override;
    void read(KeywordList &block, int layer) override;
    void saveState(std::ostream &os) const override;
    int loadState(StateTokens &tokens) override;

    int setNumberOfReservoirs(const std::string &text);
    int setNumberOfReservoirsValue(const PrecisionNumber &number);
    int setStorageCoefficient(const std::string &text);
    int setStorageCoefficientValue(const PrecisionNumber &number);
    const ParameterValue &numberOfReservoirs() const { return count_; }
    const ParameterValue &storageCoefficient() const { return coefficient_; }
    const std::vector<double> &outflows() const { return outflows_; }

private:
    int reservoirCount() const;

    ParameterValue count_;
    ParameterValue coefficient_;
    std::vector<double> outflows_;
    std::vector<double> savedOutflows_;
    std::vector<double> work_;
};

class SMAGroundwaterBaseflow : public BaseflowMethod {
public:
    static constexpr int kCode = 404;
    // Layers a file or a state line may name.
    static constexpr int kMaxLayers = 100;

    explicit SMAGroundwaterBaseflow(MethodOwner &owner);
    SMAGroundwaterBaseflow(const SMAGroundwaterBaseflow &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const override;
    // The optimiser's figures of the first two layers, when they are linear reservoirs.
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setUnitSystem(int system) override;
    int validate() override;
    int initialise(int &startFromState) override;
    int copyParameters(const BaseflowMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    void readKeys(KeywordList &lines) override;
    int beginBlocks() override;
    int computeBlock(const double *direct, int count, const DateTime &firstTime, int step,
                     double *baseflow, double *total) override;
    // The routing of one block: depths[j] are the newly read outflow depths (mm per interval)
    // of layer j + 1, queued behind what earlier blocks left; missing or negative depths and
    // depths that never came count as none.
    int routeBlock(const std::vector<std::vector<double>> &depths, int count, int step,
                   double *baseflow);

    int transformCount() const { return static_cast<int>(transforms_.size()); }
    SMAGroundwaterTransform *layerTransform(int n) const;
    SMAGroundwaterTransform *layerTransformOrCreate(int n, int kind);
    int removeLayerTransform(int n);
    int transformKind() const;

private:
    std::vector<std::unique_ptr<SMAGroundwaterTransform>> transforms_;
    // Of the compute in hand: depths read but not yet routed, per layer.
    std::vector<std::deque<double>> pending_;
    bool atRunStart_ = true;
    std::vector<TimeSeriesRecord> layerRecords_;
};

} // namespace tal
