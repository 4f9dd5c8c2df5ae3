// ModClarkTransform: the Clark parameters of a gridded subbasin, whose grid cells route their
// own excess (ModClarkCell: a linear reservoir, then a lag by the cell's share of the time of
// concentration). The transform itself computes nothing.
#pragma once

#include "tal/core/RingBuffer.h"
#include "tal/methods/ClarkTransform.h"

#include <istream>
#include <ostream>
#include <vector>

namespace tal {

class ModClarkTransform : public ClarkTransform {
public:
    static constexpr int kCode = 306;

    explicit ModClarkTransform(MethodOwner &owner);
    // From a Clark or a modified Clark transform: Tc and R.
    ModClarkTransform(const ClarkTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    // The grid cells compute the runoff.
    int compute() override { return -1; }
    // From a Clark or a modified Clark transform (one gridded subbasin to another).
    int copyParameters(const TransformMethod &other) override;

    // The checks of the cells' travel lengths (km or any one unit): the largest must be above
    // 0 and none negative or unset. Answers the number of errors posted.
    int validateTravelLengths(const std::vector<double> &travelLengths) const;
};

// A new transform of the code for a gridded subbasin, the modified Clark one included.
std::unique_ptr<TransformMethod> makeGriddedTransformMethod(int code, MethodOwner &owner);

class ModClarkCell {
public:
    ModClarkCell() = default;

    // 0; -1 (nothing set up, an error posted) when the transform's Tc or R is unset or not
    // above 0, the largest travel length is not above 0, the cell's is negative or beyond the
    // largest, or the interval is not above 0.
    int setup(const ModClarkTransform &transform, double travelLength, double largestLength,
              double areaKm2, int intervalMinutes);
    // Direct runoff (m3/s) of one interval's excess (mm).
    double step(double excessMm);
    int initialise(int &useSavedState);
    // The lagged flow for the present time without advancing.
    double currentFlow() const;
    void saveState(std::ostream &os) const;
    // The rest of a state line; 0 when it is not a modified Clark line.
    int loadState(std::istream &tokens);

    int travelTime() const { return travelTime_; }
    double routingCoefficient() const { return coefficient_; }
    int slots() const { return buffer_.size(); }

private:
    double tc_ = 0.0, r_ = 0.0;
    int travelTime_ = 0;
    double coefficient_ = 0.0;
    double area_ = 0.0;
    int interval_ = 0;
    RingBuffer buffer_;
};

} // namespace tal
