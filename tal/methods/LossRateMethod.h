// LossRateMethod: the base of the loss methods, which turn a subbasin's incremental
// precipitation into precipitation excess, and the registry of the family.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/methods/MethodRegistry.h"
#include "tal/methods/MethodSupport.h"

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tal {

class PrecipManager;

class LossRateMethod : public ParameterTable<LossRateMethod> {
public:
    static constexpr int kCode = 200;

    explicit LossRateMethod(MethodOwner &owner);
    // The copy for another subbasin: parameters, totals and records; no value buffers.
    LossRateMethod(const LossRateMethod &other, MethodOwner &owner);
    LossRateMethod(const LossRateMethod &) = delete;
    LossRateMethod &operator=(const LossRateMethod &) = delete;
    virtual ~LossRateMethod();

    // ---- the lifecycle every loss method shares ----
    virtual int type() const { return kCode; }
    // Display name of type(), from the registry.
    std::string name() const;
    virtual std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const = 0;
    virtual void setUnitSystem(int unitSystem);
    virtual void setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                       const std::string &run);
    virtual void setPathnames();
    virtual void setTimeWindow(const DateTime &start, const DateTime &end);
    // 1 when the method has a parameter set; a second loss computes only then.
    virtual int hasParameters() const { return 1; }
    // Number of errors posted.
    virtual int validate();
    // Initial conditions from the parameters, or (startFromState 1) from the loaded state.
    virtual int initialise(int &startFromState) = 0;
    // Reads the precipitation and writes the excess of the whole window block by block.
    virtual int compute();
    // Copies the parameters of a method of the same code and answers 0; else answers the
    // other's code and changes nothing. The table's values and the impervious percent unless a
    // method keeps more.
    virtual int copyParameters(const LossRateMethod &other);
    // Basin-file lines.
    virtual void writeParameters(std::ostream &os);
    // The state line, ended.
    virtual void saveState(std::ostream &os);
    // The rest of a state line after "LossRate:"; 0, or -1 for a line of this method's name
    // whose values cannot be used (posted).
    virtual int loadState(StateTokens &tokens);
    // Takes the method's keys from the element block (the selecting key already taken).
    virtual void readKeys(KeywordList &lines);

    // ---- one compute on plain arrays (millimetres) ----
    // Per-compute setup after initialise(): parameters into the units of the arithmetic.
    virtual int beginBlocks() { return 0; }
    // Fills excess[0..count) from precipitation[0..count) and advances the state. A missing
    // precipitation gives a missing excess. A negative answer (an error already posted)
    // leaves the block unstored.
    virtual int computeBlock(const double *precipitation, int count, double *excess) = 0;

    // ---- the shared parameters and series ----
    int setPercentImperviousArea(const std::string &text);
    int setPercentImperviousAreaValue(const PrecisionNumber &number);
    const ParameterValue &percentImperviousArea() const { return percentImpervious_; }
    // The percent / 100 when the percent is set, else 0: always what the file says.
    double imperviousFraction() const;
    void copyImpervious(const LossRateMethod &other);
    void setMeteorologicModel(PrecipManager *model) { meteorologicModel_ = model; }
    PrecipManager *meteorologicModel() const { return meteorologicModel_; }
    void setLossNumber(int number);
    int lossNumber() const { return lossNumber_; }
    void setTotalsStale(int flag) { totalsStale_ = flag; }

    void prepareCompute();
    int storeExcessBlock(const double *precipitation, int precipitationSystem);
    int setExcessOrdinate(double value, int index);
    void resetTimeWindow();
    // Totals of precipitation and excess in the basin model's units; -1 before a compute.
    int getTotals(PrecisionNumber &precipitation, PrecisionNumber &excess);
    TimeSeriesRecord &precipLossSeries();
    TimeSeriesRecord &precipitationRecord() { return precipRecord_; }
    TimeSeriesRecord &excessRecord() { return excessRecord_; }
    MethodOwner &owner() const { return *owner_; }
    void setOwner(MethodOwner &owner) { owner_ = &owner; }

protected:
    friend class ParameterTable<LossRateMethod>;
    void changed();
    // The family's setter convention and validation message, for the parameter table.
    int takeNumber(ParameterValue &parameter, const PrecisionNumber &number);
    int takeText(ParameterValue &parameter, const std::string &text);
    int postInvalid(const char *format) const;
    // A block of count precipitation values in the record's units: the values in millimetres
    // (the values themselves when they are metric, else a converted copy the method keeps until
    // the next block), with excess_ cleared to the block's size and blockCount_ set.
    const double *startPrecipitationBlock(const double *values, int count);
    // "Error in computing ... for %s" through postLibraryError: -1 for an error.
    int postRoutineError(const char *format, const std::string &message, int code);
    // Writes the head of the state line (not ended).
    void writeStateHead(std::ostream &os);
    // Takes the state value of a one-value method whose code matches; 0 when the line names
    // another method (nothing read), 1 when value was read, -1 for a bad value (posted).
    int readOneStateValue(StateTokens &tokens, double &value);
    virtual bool takeKey(const KeywordLine &line);

    MethodOwner *owner_;
    PrecipManager *meteorologicModel_ = nullptr;
    int lossNumber_ = 0;
    ParameterValue percentImpervious_;
    int blockCount_ = 0;
    double totalPrecipitation_ = 0.0;
    double totalExcess_ = 0.0;
    TimeSeriesRecord precipRecord_;
    TimeSeriesRecord excessRecord_;
    std::unique_ptr<TimeSeriesRecord> lossRecord_;
    std::vector<double> excess_;
    std::vector<double> millimetres_;
    int totalsStale_ = 1;
};

// The registry of the loss family (codes 200 to 209); one row per method.
std::span<const MethodKind<LossRateMethod>> lossRateRegistry();
// A new method of the code (0 and 201 make the none loss); null for codes without a class.
std::unique_ptr<LossRateMethod> makeLossRateMethod(int code, MethodOwner &owner);

} // namespace tal
