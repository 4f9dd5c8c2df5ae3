// SpecifiedUHTransform: a unit graph the user gives as ordinates of a project table, resampled
// to the run's interval when the two intervals differ.
#pragma once

#include "tal/core/PrecisionNumber.h"
#include "tal/methods/TransformMethod.h"

namespace tal {

class SpecifiedUHTransform : public TransformMethod {
public:
    static constexpr int kCode = 305;

    explicit SpecifiedUHTransform(MethodOwner &owner);
    SpecifiedUHTransform(const SpecifiedUHTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    // Converts the ordinates (flow per depth, both units) into the given system.
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;
    int copyParameters(const TransformMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;

    int setUnitHydrographName(const std::string &name);
    // Ordinates in the basin model's units (cfs per inch or m3/s per mm) at their interval.
    int setOrdinates(const PrecisionNumberArray &ordinates, int intervalMinutes);
    int getOrdinates(PrecisionNumberArray &ordinates, int &intervalMinutes);
    int setIntervalText(const std::string &text);
    void setInKst(int flag) { inKst_ = flag; }

    const std::string &unitHydrographName() const { return name_; }
    int ordinateInterval() const { return interval_; }
    int ordinateUnitSystem() const { return ordinateSystem_; }
    int inKst() const { return inKst_; }
    const PrecisionNumberArray &givenOrdinates() const { return given_; }

    // Takes the ordinates from the table of the name, else (older basin files) from the
    // subbasin's own record; 0, or -1 with an error posted.
    int readUnitHydrograph();

    // The ordinates of n values q at interval du resampled to interval dt through the Akima
    // spline of their cumulative volume; the first is 0.
    static std::vector<double> resample(const std::vector<double> &q, int du, int dt);

private:
    std::string name_;
    int interval_ = 0;
    PrecisionNumberArray given_;
    int ordinateSystem_ = 0;
    int inKst_ = 0;
};

} // namespace tal
