// The parameter name table, binding a parameter to a basin element's method, and writing its
// values into the method.
#include "tal/optimizer/BasinOptimizerParameter.h"

#include "platform/text/Text.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/methods/BaseflowMethod.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/TransformMethod.h"
#include "tal/routing/RoutingMethod.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tal {

namespace {

// Sentinel in the table's decimals column: a row holding it sets no minimum of its own, so
// initializeFromElement keeps the limit that the parameter code gives.
constexpr int kKeep = -9;

} // namespace

// Each row gives the name as written in the file, the optimizer code, the parameter code, a setup
// minimum with its decimals, and, on two rows, a flag that keeps the initial value of an
// every-subbasin loss factor. The last row, with an empty name and kEndCode, closes the table.
const std::vector<OptimizerParameterEntry> &optimizerParameterTable() {
    // The function-local static is built once, on the first call. Returning it by reference keeps
    // row addresses stable, so setName and initializeFromElement can hold pointers to rows.
    static const std::vector<OptimizerParameterEntry> table{
        {"BF Res.1 Storage Coef", 61, kParamLayerCoefficient, 0, kKeep},
        {"BF Res.2 Storage Coef", 62, kParamLayerCoefficient, 0, kKeep},
        {"BF Res.1 Number Steps", 63, kParamStepCount, 0, kKeep},
        {"BF Res.2 Number Steps", 64, kParamStepCount, 0, kKeep},
        {"Canopy Capacity", 32, kParamLayerCapacity, 0.1, 1},
        {"Canopy Capacity Scale Fact", 49, kParamScaleFactor, 0, kKeep},
        {"Clark Storage Coefficient", 0, kParamStorageCoefficient, 0.01, 2},
        {"Constant Loss Rate", 7, kParamLossRate, 0.001, 3},
        {"Const Rate Scale Factor", 8, kParamScaleFactor, 0, kKeep},
        {"Curve Number", 24, kParamCurveNumber, 35, 0},
        {"Curve Number Scale Factor", 25, kParamScaleFactor, 0, kKeep, true},
        {"GW1 Capacity", 36, kParamLayerCapacity, 0.1, 1},
        {"GW1 Capacity Scale Factor", 53, kParamScaleFactor, 0, kKeep},
        {"GW1 Init Storage", 30, kParamPercentStorage, 0, kKeep},
        {"GW1 Init Stor Scale Factor", 47, kParamScaleFactor, 0, kKeep},
        {"GW1 Max Perc Rate", 40, kParamPercolationRate, 0.01, 2},
        {"GW1 Perc Rate Scale Factor", 57, kParamScaleFactor, 0, kKeep},
        {"GW1 Storage Coef", 42, kParamLayerCoefficient, 0.1, 1},
        {"GW1 Stor Coef Scale Factor", 59, kParamScaleFactor, 0, kKeep},
        {"GW2 Capacity", 37, kParamLayerCapacity, 0.1, 1},
        {"GW2 Capacity Scale Factor", 54, kParamScaleFactor, 0, kKeep},
        {"GW2 Init Storage", 31, kParamPercentStorage, 0, kKeep},
        {"GW2 Init Stor Scale Factor", 48, kParamScaleFactor, 0, kKeep},
        {"GW2 Max Perc Rate", 41, kParamPercolationRate, 0.01, 2},
        {"GW2 Perc Rate Scale Factor", 58, kParamScaleFactor, 0, kKeep},
        {"GW2 Storage Coef", 43, kParamLayerCoefficient, 0.1, 1},
        {"GW2 Stor Coef Scale Factor", 60, kParamScaleFactor, 0, kKeep},
        {"Hydraulic Conductivity", 9, kParamConductivity, 0, kKeep},
        {"Hydr Cond Scale Factor", 10, kParamScaleFactor, 0, kKeep},
        {"Init Canopy Storage", 27, kParamPercentStorage, 0, kKeep},
        {"Init Canopy Stor Scale Fact", 44, kParamScaleFactor, 0, kKeep},
        {"Init Surface Storage", 28, kParamPercentStorage, 0, kKeep},
        {"Init Surf Stor Scale Factor", 45, kParamScaleFactor, 0, kKeep},
        {"Init Soil Storage", 29, kParamPercentStorage, 0, kKeep},
        {"Init Soil Stor Scale Factor", 46, kParamScaleFactor, 0, kKeep},
        {"Initial Abstraction", 21, kParamAbstraction, 0.001, 3},
        {"Init Abstract Scale Factor", 22, kParamScaleFactor, 0, kKeep},
        {"Init Abstraction Ratio", 23, kParamAbstractionRatio, 0, kKeep, true},
        {"Initial Baseflow", 65, kParamInitialFlow, 0.001, 3},
        {"Initial Baseflow Rate", 66, kParamInitialFlowPerArea, 0.0001, 4},
        {"Initial Deficit", 15, kParamDeficit, 0.001, 3},
        {"Init Deficit Scale Factor", 16, kParamScaleFactor, 0, kKeep},
        {"Initial Loss", 5, kParamLossDepth, 0.001, 3},
        {"Init Loss Scale Factor", 6, kParamScaleFactor, 0, kKeep},
        {"Lag", 75, kParamLagMinutes, 0.001, 3},
        {"Manning's n", 70, kParamManningsN, 0.0001, 4},
        {"Maximum Deficit", 17, kParamMaximumDeficit, 0.001, 3},
        {"Max Deficit Scale Factor", 18, kParamScaleFactor, 0, kKeep},
        {"Max Infil Rate", 38, kParamInfiltrationRate, 0.01, 2},
        {"Max Infil Rate Scale Factor", 55, kParamScaleFactor, 0, kKeep},
        {"Max Soil Perc Rate", 39, kParamPercolationRate, 0.01, 2},
        {"Soil Perc Rate Scale Factor", 56, kParamScaleFactor, 0, kKeep},
        {"Moisture Deficit", 11, kParamMoistureDeficit, 0.001, 3},
        {"Moist Deficit Scale Factor", 12, kParamScaleFactor, 0, kKeep},
        {"Muskingum K", 72, kParamMuskingumK, 0.001, 3},
        {"Muskingum x", 73, kParamMuskingumX, 0.001, 3},
        {"n-value Factor", 71, kParamRoughnessFactor, 0.01, 2},
        {"Number of Steps", 74, kParamStepCount, 1, 0},
        {"Pot Retention Scale Factor", 26, kParamRetentionScale, 0, kKeep},
        {"Recession Constant", 67, kParamRecessionConstant, 0.00001, 5},
        {"Recession Threshold Ratio", 69, kParamThresholdRatio, 0.0001, 4},
        {"Recession Threshold Flow", 68, kParamThresholdFlow, 0.001, 3},
        {"Recovery Factor", 19, kParamRecoveryFactor, 0, kKeep},
        {"Recovery Scale Factor", 20, kParamScaleFactor, 0, kKeep},
        {"SCS Lag", 4, kParamScsLag, 0, kKeep},
        {"Snyder Cp", 2, kParamPeakingCoefficient, 0, kKeep},
        {"Snyder Lag", 3, kParamSnyderLag, 0, kKeep},
        {"Soil Capacity", 34, kParamLayerCapacity, 0.1, 1},
        {"Soil Capacity Scale Factor", 51, kParamScaleFactor, 0, kKeep},
        {"Surface Capacity", 33, kParamLayerCapacity, 0.1, 1},
        {"Surface Cap. Scale Factor", 50, kParamScaleFactor, 0, kKeep},
        {"Tension Zone Capacity", 35, kParamLayerCapacity, 0.1, 1},
        {"Ten. Zone Cap. Scale Factor", 52, kParamScaleFactor, 0, kKeep},
        {"Time of Concentration", 1, kParamTimeOfConcentration, 0, kKeep},
        {"Wetting Front Suction", 13, kParamSuction, 0, kKeep},
        {"WetFront Suct Scale Factor", 14, kParamScaleFactor, 0, kKeep},
        {"", BasinOptimizerParameter::kEndCode, 0, 0, kKeep},
    };
    return table;
}

// Returns the fixed-point text with the fewest decimals, at least minimumDecimals, that reads back
// to exactly the same double. For 0.123 with a minimum of 1, "0.1" and "0.12" fail and "0.123" is
// returned; for 0.1 with a minimum of 2, "0.10" already reads back equal.
std::string exactNumberText(double value, int minimumDecimals) {
    char buffer[400];
    for (int d = minimumDecimals < 0 ? 0 : minimumDecimals; d <= 60; ++d) {
        std::snprintf(buffer, sizeof buffer, "%.*f", d, value);
        if (std::strtod(buffer, nullptr) == value)
            return buffer;
    }
    // Reached only when no precision up to 60 reads back equal (a NaN, for instance, never
    // compares equal); the 60-decimal text is returned.
    return buffer;
}

// An undefined number writes as empty text. A defined one never drops below its own decimals, so a
// value kept with 3 decimals prints at least 3.
std::string exactNumberText(const PrecisionNumber &number) {
    if (!number.isDefined())
        return std::string();
    return exactNumberText(number.storedValue(), number.decimals());
}

// The name, codes, family, part and the four method kinds are copied explicitly; everything else
// comes from the OptimizerParameter copy or from default initialisers.
BasinOptimizerParameter::BasinOptimizerParameter(const BasinOptimizerParameter &other)
    : OptimizerParameter(other), name_(other.name_), optimizerCode_(other.optimizerCode_),
      parameterCode_(other.parameterCode_), allSubbasins_(other.allSubbasins_),
      family_(other.family_), partIndex_(other.partIndex_), lossKind_(other.lossKind_),
      transformKind_(other.transformKind_), baseflowKind_(other.baseflowKind_),
      routingKind_(other.routingKind_) {}

// The every-subbasin label comes first; otherwise the bound element's name, or empty text while no
// element is bound.
std::string BasinOptimizerParameter::componentName() const {
    if (allSubbasins_)
        return kAllSubbasins;
    return element_ ? element_->name() : std::string();
}

namespace {

// Strips spaces and tabs only, so "  Lag \t" becomes "Lag"; an all-blank text gives an empty
// string.
std::string trimmed(const std::string &text) {
    const std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    const std::size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

// A gridded subbasin is a subbasin too.
Subbasin *asSubbasin(HydrologicElement *e) {
    // dynamic_cast yields null for other element kinds and for a null element, so callers test the
    // result instead of checking the element's kind first.
    return dynamic_cast<Subbasin *>(e);
}

Reach *asReach(HydrologicElement *e) {
    return dynamic_cast<Reach *>(e);
}

// The row of a method kind's table that the optimiser knows by the name; null when the kind
// declares none. Factors of every subbasin are rows of their own kind.
template <class Table>
auto rowOfTable(Table table, const std::string &name, bool factorOfAll)
    -> decltype(findOptimiserParameter(table, name)) {
    // The factorOfAll check keeps the two sets of rows apart: an ordinary lookup never returns an
    // every-subbasin factor row, and a factor lookup never returns an ordinary row.
    auto *row = findOptimiserParameter(table, name);
    return row && row->factorOfAll == factorOfAll ? row : nullptr;
}

template <class Method>
auto kindRow(std::span<const MethodKind<Method>> kinds, int kind, const std::string &name,
             bool factorOfAll = false) -> const MethodParameter<Method> * {
    // Null when the kind code is not registered or the kind has no parameter table.
    const auto *found = findMethodKind(kinds, kind);
    return found && found->parameters ? rowOfTable(found->parameters(), name, factorOfAll)
                                      : nullptr;
}

// Routing counterpart of kindRow, going through findRoutingKind; it looks up ordinary rows only.
const MethodParameter<RoutingMethod> *routingKindRow(int kind, const std::string &name) {
    const RoutingKind *found = findRoutingKind(kind);
    return found && found->parameters ? rowOfTable(found->parameters(), name, false) : nullptr;
}

// The first row of any kind of the family with the name; null when no kind has one.
template <class Method>
auto familyRow(std::span<const MethodKind<Method>> kinds, const std::string &name)
    -> const MethodParameter<Method> * {
    // Kinds are tried in registry order, and the first kind that declares the name wins. Each kind
    // is looked up again by its code inside kindRow.
    for (const auto &kind : kinds)
        if (const auto *row = kindRow(kinds, kind.code, name))
            return row;
    return nullptr;
}

// Same search across every registered routing kind.
const MethodParameter<RoutingMethod> *routingFamilyRow(const std::string &name) {
    for (const RoutingKind &kind : routingKinds())
        if (const auto *row = routingKindRow(kind.code, name))
            return row;
    return nullptr;
}

} // namespace

// Picks the method on element_ that the family and part name, finds that method's row for name_,
// and returns visit(method, row). It returns otherwise when the element is of the wrong kind, the
// method is null, or the method has no such row. The lookup here skips the factorOfAll filter.
template <class Visit, class Answer>
Answer BasinOptimizerParameter::withRow(Visit &&visit, Answer otherwise) {
    // A generic lambda, instantiated once for each method type the switch passes in.
    auto call = [&](auto *method) -> Answer {
        if (!method)
            return otherwise;
        const auto *row = findOptimiserParameter(method->parameters(), name_);
        return row ? visit(*method, *row) : otherwise;
    };
    Subbasin *sub = asSubbasin(element_);
    Reach *reach = asReach(element_);
    switch (family_) {
    case kFamilyLoss:
        // Part 1 selects the second loss rate; any other part selects the first.
        return sub ? call(partIndex_ == 1 ? sub->secondLossRate() : sub->lossRate()) : otherwise;
    case kFamilyTransform:
        return sub ? call(sub->transform()) : otherwise;
    case kFamilyBaseflow:
        return sub ? call(sub->baseflow()) : otherwise;
    case kFamilyRouting:
        return reach ? call(reach->routingMethod()) : otherwise;
    default:
        return otherwise;
    }
}

// Parses text such as "Muskingum K (2)": the name is the trimmed text before '(', and the suffix
// sets the part ("(1)" gives 0, "(2)" gives 1, "(Main)" in any case gives 2). Without a suffix,
// partIndex_ is left as it was. validate must run before initializeFromElement, because it sets
// the family and kinds that withRow uses.
int BasinOptimizerParameter::setName(const std::string &text) {
    const std::size_t paren = text.find('(');
    const std::string name = trimmed(paren == std::string::npos ? text : text.substr(0, paren));
    if (text.find("(1)") != std::string::npos)
        partIndex_ = 0;
    else if (text.find("(2)") != std::string::npos)
        partIndex_ = 1;
    else if (plat::text::lower(text).find("(main)") != std::string::npos)
        partIndex_ = 2;

    const OptimizerParameterEntry *found = nullptr;
    for (const OptimizerParameterEntry &entry : optimizerParameterTable())
        if (name == entry.name) {
            found = &entry;
            break;
        }
    // Table names match exactly, case included. The empty-name check keeps the closing row from
    // ever matching. On failure optimizerCode_ keeps its old value.
    if (!found || name.empty()) {
        name_.clear();
        parameterCode_ = 0;
        family_ = kFamilyNone;
        postMessage1("'%s' is not a valid optimization parameter", name, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    name_ = found->name;
    optimizerCode_ = found->optimizerCode;
    parameterCode_ = found->parameterCode;
    // A refused name returns here with name_ and codes already set but limits and values
    // untouched.
    if (const int checked = validate(); checked != 0)
        return checked;
    initializeFromElement();
    return 0;
}

// The family text is appended to the format, giving for example "'X' is not a valid optimization
// parameter for <kind> Loss Rate".
void BasinOptimizerParameter::refuse(const char *familyText, const std::string &kindName) {
    postMessage2(std::string("'%s' is not a valid optimization parameter for %s ") + familyText,
                 name_, kindName, kSeverityError, kMessageNotice);
}

// Returns 0 when the element's current method kind declares the name, and -1, after posting a
// message, when the family is found but the kind lacks it. An unbound or wrong-kind element counts
// as kind 0.
int BasinOptimizerParameter::validate() {
    Subbasin *sub = asSubbasin(element_);
    Reach *reach = asReach(element_);
    // The family whose methods declare the name; a name both a transform and a routing
    // declare belongs to the family of the element's kind. A name no method declares (the
    // factors of every subbasin) leaves the family as it is.
    const bool loss = familyRow(lossRateRegistry(), name_) != nullptr;
    const auto *transform = familyRow(transformRegistry(), name_);
    const bool baseflow = familyRow(baseflowRegistry(), name_) != nullptr;
    const auto *routing = routingFamilyRow(name_);
    // Only the first routing row found decides this, and it applies even if the name is refused
    // further down.
    if (routing && routing->whole)
        setIntegerValued(1);

    // Loss is checked before every other family. Parts are meaningful only under a kinematic-wave
    // transform (writeParameterName writes a suffix only then), so under any other transform the
    // part is reset to 0.
    if (loss) {
        family_ = kFamilyLoss;
        lossKind_ = sub ? sub->getLossRateType() : 0;
        transformKind_ = sub ? sub->getTransformType() : 0;
        if (transformKind_ != Subbasin::kKinematicWaveCode)
            partIndex_ = 0;
        if (kindRow(lossRateRegistry(), lossKind_, name_))
            return 0;
        refuse("Loss Rate", lossKindName(lossKind_));
        return -1;
    }
    // For a name both families declare, a subbasin keeps the transform and a reach keeps the
    // routing. Any other element, or none, returns 0 without setting the family.
    if (transform && routing) {
        if (element_ && element_->kind() == kElementSubbasin)
            routing = nullptr;
        else if (element_ && element_->kind() == kElementReach)
            transform = nullptr;
        else
            return 0;
    }
    if (transform) {
        family_ = kFamilyTransform;
        transformKind_ = sub ? sub->getTransformType() : 0;
        if (kindRow(transformRegistry(), transformKind_, name_))
            return 0;
        refuse("Transform", transformKindName(transformKind_));
        return -1;
    }
    if (baseflow) {
        family_ = kFamilyBaseflow;
        baseflowKind_ = sub ? sub->getBaseflowType() : 0;
        if (kindRow(baseflowRegistry(), baseflowKind_, name_))
            return 0;
        refuse("Baseflow", baseflowKindName(baseflowKind_));
        return -1;
    }
    if (routing) {
        family_ = kFamilyRouting;
        routingKind_ = reach ? reach->getRoutingType() : 0;
        if (routingKindRow(routingKind_, name_))
            return 0;
        refuse("Routing", routeKindName(routingKind_));
        return -1;
    }
    return 0;
}

// Reads the bound method's number for the current part; undefined when withRow finds no method or
// row.
PrecisionNumber BasinOptimizerParameter::currentValue() {
    return withRow([&](const auto &method,
                       const auto &row) { return method.parameterNumber(row, partIndex_); },
                   PrecisionNumber());
}

// Step order matters: limits come from the parameter code, then a row's named part may override
// partIndex_, and only then is the current value read, so the value read belongs to the chosen
// part.
void BasinOptimizerParameter::initializeFromElement() {
    initial_.set(kMissingValue, -2);
    initial_.setParameter(parameterCode_, kBasinModelKind);
    minimum_ = initial_.minimumLimit();
    maximum_ = initial_.maximumLimit();
    // Keeps the limit values but marks their decimals -1, so the widening further down always
    // raises them to the initial value's decimals.
    minimum_.set(minimum_.storedValue(), -1);
    maximum_.set(maximum_.storedValue(), -1);
    withRow(
        [&](const auto &, const auto &row) {
            if (row.namedPart >= 0)
                partIndex_ = row.namedPart;
            return 0;
        },
        0);
    if (!allSubbasins_) {
        const PrecisionNumber current = currentValue();
        if (current.isDefined())
            initial_.set(current.storedValue(), isIntegerValued() ? 0 : current.decimals());
    }
    // No break, so the last row with the code wins.
    const OptimizerParameterEntry *entry = nullptr;
    for (const OptimizerParameterEntry &row : optimizerParameterTable())
        if (row.optimizerCode == optimizerCode_)
            entry = &row;
    // For "Curve Number" the row sets a minimum of 35 with 0 decimals.
    if (entry && entry->setupDecimals != kKeep)
        minimum_.setValidated(entry->setupMinimum, entry->setupDecimals);
    // An every-subbasin loss factor starts at 1.00 unless its row asks to keep the initial value.
    if (allSubbasins_ && family_ == kFamilyLoss && !(entry && entry->keepsInitial))
        initial_.set(1.0, 2);
    // An undefined initial value gives -2, which skips the block below, so the limits stay at -1
    // decimals and optimized_ is left untouched.
    const int d = initial_.isDefined() ? initial_.decimals() : -2;
    if (d >= 0) {
        if (minimum_.decimals() < d)
            minimum_.setDecimals(d);
        if (maximum_.decimals() < d)
            maximum_.setDecimals(d);
        // The optimized value shows one decimal more than the initial value: an initial of 0.125
        // (3 decimals) gives limits of at least 3 decimals and an optimized value of 4.
        optimized_.setParameter(parameterCode_, kBasinModelKind);
        if (optimized_.isDefined())
            optimized_.setDecimals(d + 1);
    }
}

int BasinOptimizerParameter::setParameterValue(const PrecisionNumber &value) {
    // A loss has no main channel: the kinematic-wave part names only the transform's.
    if (family_ == kFamilyLoss && partIndex_ == 2)
        return 0;
    // Whatever the method's setter returns is discarded, and 0 is returned even when withRow finds
    // nothing to set.
    withRow(
        [&](auto &method, const auto &row) { return method.setParameter(row, value, partIndex_); },
        0);
    return 0;
}

// Routed the same way as setParameterValue, but through setParameterInModel.
int BasinOptimizerParameter::setBaseParameterValue(const PrecisionNumber &value) {
    if (family_ == kFamilyLoss && partIndex_ == 2)
        return 0;
    withRow([&](auto &method,
                const auto &row) { return method.setParameterInModel(row, value, partIndex_); },
            0);
    return 0;
}

// A single-element parameter defers to setParameterValue. An every-subbasin factor is written into
// each subbasin whose loss kind equals the kind recorded by validate; subbasins with other loss
// kinds are skipped.
int BasinOptimizerParameter::setAllSubbasinsValue(
    const PrecisionNumber &value, const std::vector<HydrologicElement *> &elements) {
    if (!allSubbasins_)
        return setParameterValue(value);
    // Only losses whose kind keeps factors of its own take them; the others have no such
    // number to take.
    if (family_ != kFamilyLoss || !kindRow(lossRateRegistry(), lossKind_, name_, true))
        return 0;
    for (HydrologicElement *e : elements) {
        Subbasin *sub = asSubbasin(e);
        if (!sub || sub->getLossRateType() != lossKind_)
            continue;
        // Both loss methods of the subbasin take the factor; a null second loss is skipped.
        for (LossRateMethod *loss : {sub->lossRate(), sub->secondLossRate()})
            if (loss)
                if (const auto *row = rowOfTable(loss->parameters(), name_, true))
                    loss->setParameter(*row, value);
    }
    return 0;
}

// The suffix matches what setName parses ("(1)", "(2)", and "(Main)" in any case), so a written
// name reads back to the same part. It is written only under a kinematic-wave transform.
void BasinOptimizerParameter::writeParameterName(std::ostream &out) const {
    out << name_;
    if (transformKind_ == Subbasin::kKinematicWaveCode) {
        static const char *kSuffix[] = {" (1)", " (2)", " (Main)"};
        if (partIndex_ >= 0 && partIndex_ <= 2)
            out << kSuffix[partIndex_];
    }
}

// Writes the trial's parameter block with five-space indents. Undefined values are left out, while
// Locked is always written.
int BasinOptimizerParameter::write(std::ostream &out) {
    out << '\n';
    out << "     Component: " << componentName() << '\n';
    out << "     Parameter: ";
    writeParameterName(out);
    out << '\n';
    if (initial_.isDefined())
        out << "     Initial Value: " << exactNumberText(initial_) << '\n';
    if (minimum_.isDefined())
        out << "     Minimum Constraint: " << exactNumberText(minimum_) << '\n';
    if (maximum_.isDefined())
        out << "     Maximum Constraint: " << exactNumberText(maximum_) << '\n';
    out << (locked_ ? "     Locked: Yes\n" : "     Locked: No\n");
    if (optimized_.isDefined())
        out << "     Optimized Value: " << exactNumberText(optimized_) << '\n';
    if (sensitivity_.isDefined())
        out << "     Sensitivity: " << exactNumberText(sensitivity_) << '\n';
    // The stream's boolean state reports any failure during the writes as -1.
    return out ? 0 : -1;
}

} // namespace tal
