// BasinOptimizerParameter: one method parameter of one basin element, or one scale factor of
// every subbasin, that a trial may vary.
#pragma once

#include "tal/optimizer/Optimizer.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;

// Method families of a parameter.
enum ParameterFamily {
    kFamilyLoss = 0,
    kFamilyTransform = 1,
    kFamilyRouting = 2,
    kFamilyBaseflow = 3,
    kFamilyNone = 4,
};

// One row of the name table. The methods' own tables say which methods have the parameter
// and how it is got and set; this table holds what the optimiser adds: its code, the limits
// row of its values and the least value a search starts from.
struct OptimizerParameterEntry {
    const char *name;
    int optimizerCode;
    int parameterCode;
    double setupMinimum; // replaces the limits-table minimum when decimals >= 0
    int setupDecimals;   // -9: keep the limits-table minimum
    // For All Subbasins a trial starts a loss figure at a factor of 1, unless it keeps the
    // table's own initial value.
    bool keepsInitial = false;
};

// The 77 rows, the empty end row last.
const std::vector<OptimizerParameterEntry> &optimizerParameterTable();

class BasinOptimizerParameter : public OptimizerParameter {
public:
    static constexpr const char *kAllSubbasins = "All Subbasins";
    static constexpr int kEndCode = 76;

    BasinOptimizerParameter() = default;
    // The values, name, codes, flag, family, part and kinds; the element is left unbound.
    BasinOptimizerParameter(const BasinOptimizerParameter &other);
    ~BasinOptimizerParameter() override = default;

    void setElement(HydrologicElement *element) { element_ = element; }
    HydrologicElement *element() const { return element_; }
    void setAllSubbasins(int flag) { allSubbasins_ = flag; }
    void setFamilyAndLossKind(int family, int lossKind) {
        family_ = family;
        lossKind_ = lossKind;
    }

    std::string componentName() const;
    const std::string &parameterName() const { return name_; }
    int optimizerCode() const { return optimizerCode_; }
    int parameterCode() const { return parameterCode_; }
    int family() const { return family_; }
    int partIndex() const { return partIndex_; }
    int isAllSubbasins() const { return allSubbasins_; }
    int lossKind() const { return lossKind_; }
    int transformKind() const { return transformKind_; }
    int baseflowKind() const { return baseflowKind_; }
    int routingKind() const { return routingKind_; }

    // 0 when the name is valid for the bound element (then set up from it), else -1.
    int setName(const std::string &text);
    int setParameterByName(const std::string &text) { return setName(text); }
    int validate();
    void initializeFromElement();

    // Writes the value into the bound element's method: 0, or -1 with an internal error.
    int setParameterValue(const PrecisionNumber &value);
    // The same, except that the soil-moisture capacities, rates and coefficients go into the
    // unit the loss names: used when optimised values become part of the basin model.
    int setBaseParameterValue(const PrecisionNumber &value);
    // A scale factor into every matching subbasin of the list; otherwise setParameterValue.
    int setAllSubbasinsValue(const PrecisionNumber &value,
                             const std::vector<HydrologicElement *> &elements);

    int write(std::ostream &out);
    int saveValues(std::ostream &out) override { return write(out); }
    void writeParameterName(std::ostream &out) const;

private:
    // The method's present value of the addressed parameter; unset when there is none.
    PrecisionNumber currentValue();
    // Calls visit(method, row) with the bound method of the family and its row of this
    // parameter; otherwise when there is no such method or row.
    template <class Visit, class Answer> Answer withRow(Visit &&visit, Answer otherwise);
    void refuse(const char *familyText, const std::string &kindName);

    HydrologicElement *element_ = nullptr;
    std::string name_;
    int optimizerCode_ = kEndCode;
    int parameterCode_ = 0;
    int allSubbasins_ = 0;
    int family_ = kFamilyNone;
    int partIndex_ = 0;
    int lossKind_ = 0;
    int transformKind_ = 0;
    int baseflowKind_ = 0;
    int routingKind_ = 0;
};

// Numbers as text that read back to the same double: the number's own decimals when they
// do, more when they do not (fixed point, since the readers take no exponent).
std::string exactNumberText(double value, int minimumDecimals);
std::string exactNumberText(const PrecisionNumber &number);

} // namespace tal
