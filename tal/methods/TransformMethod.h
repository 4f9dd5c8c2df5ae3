// TransformMethod: the base of the transform methods, which turn a subbasin's excess into
// direct runoff, with the unit-graph convolution and its carry-over; and the family registry.
#pragma once

#include "tal/core/TimeSeries.h"
#include "tal/methods/MethodRegistry.h"
#include "tal/methods/MethodSupport.h"

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tal {

class TransformMethod : public ParameterTable<TransformMethod> {
public:
    static constexpr int kCode = 300;

    explicit TransformMethod(MethodOwner &owner);
    // The copy for another subbasin: the parameters only (done by the derived classes); the
    // records, ordinates and carry-over start afresh.
    TransformMethod(const TransformMethod &other, MethodOwner &owner);
    TransformMethod(const TransformMethod &) = delete;
    TransformMethod &operator=(const TransformMethod &) = delete;
    virtual ~TransformMethod();

    // ---- the lifecycle every transform shares ----
    virtual int type() const { return kCode; }
    std::string name() const;
    virtual std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const = 0;
    virtual void setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                       const std::string &run);
    virtual void setPathnames();
    virtual void setTimeWindow(const DateTime &start, const DateTime &end);
    virtual void setUnitSystem(int unitSystem) { setParameterUnitSystem(unitSystem); }
    // Number of errors posted; the table's values unless a method checks more.
    virtual int validate() { return validateParameters(); }
    virtual int compute() = 0;
    virtual int initialise(int &startFromState) = 0;
    // Copies the parameters of a transform of the same code; answers 0, else the other's code.
    virtual int copyParameters(const TransformMethod &other);
    virtual void writeParameters(std::ostream &os);
    virtual void saveState(std::ostream &os);
    // The rest of a state line after "Transform:"; 0, or -1 for a bad line of this method.
    virtual int loadState(StateTokens &tokens);
    virtual void readKeys(KeywordList &lines);

    // ---- the unit-graph convolution ----
    void resetRunoffWindow();
    int computeDirectRunoff();
    // One block on plain arrays: m excess values (mm) give m + 1 runoff values (m3/s), the
    // first being the flow at the block's start; the carry-over moves on. -1 for an error.
    int convolveBlock(const double *excess, int m, double *runoff);
    int initCarryOver(int useSavedState);
    void writeCarryOver(std::ostream &os);
    int readCarryOver(StateTokens &tokens);

    const std::vector<double> &ordinates() const { return ordinates_; }
    const std::vector<double> &carryOver() const { return carryOver_; }
    const std::vector<double> &savedCarryOver() const { return savedCarryOver_; }
    TimeSeriesRecord &excessRecord() { return excessRecord_; }
    TimeSeriesRecord &directRunoffRecord() { return runoffRecord_; }
    MethodOwner &owner() const { return *owner_; }

protected:
    friend class ParameterTable<TransformMethod>;
    void changed();
    // The family's setter convention and validation message, for the parameter table.
    int takeNumber(ParameterValue &parameter, const PrecisionNumber &number);
    int takeText(ParameterValue &parameter, const std::string &text);
    int postInvalid(const char *format) const;
    // The most ordinates the present parameters give at the run's interval; 0 when unknown.
    virtual int ordinateLimit() const { return 0; }
    // Gives the method its unit graph (or none on failure).
    void setOrdinates(std::vector<double> ordinates) { ordinates_ = std::move(ordinates); }
    void clearOrdinates() { ordinates_.clear(); }

    MethodOwner *owner_;
    TimeSeriesRecord excessRecord_;
    TimeSeriesRecord runoffRecord_;
    std::vector<double> ordinates_;
    std::vector<double> carryOver_;
    std::vector<double> savedCarryOver_;
};

std::span<const MethodKind<TransformMethod>> transformRegistry();
// A new transform of the code; null for codes without a class. A plain subbasin is given no
// transform for 306 (the modified Clark transform needs grid cells).
std::unique_ptr<TransformMethod> makeTransformMethod(int code, MethodOwner &owner);

} // namespace tal
