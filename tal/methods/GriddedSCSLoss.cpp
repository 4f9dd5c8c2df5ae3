/*
 * Holds the two subbasin-wide values of the gridded SCS loss: a potential-retention scale factor
 * and an initial-abstraction ratio, which start at 1.0 and 0.2 in the basin's unit system.
 * Validation requires the scale factor but checks the ratio only when it is set. The basin file
 * can name each value by either of two keywords, and the method writes both back out. Parameters
 * are copied only from another method with the same code, together with the impervious area. A
 * compute called on the method itself posts an error and returns -1, and its saved state is only
 * the state head.
 */
#include "tal/methods/GriddedSCSLoss.h"

#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

namespace tal {

// The method reads, writes and checks its two values itself, and a trial of a gridded subbasin
// offers both by name but sets neither: the cells keep the model's values.
LossRateMethod::Table GriddedSCSLoss::parameterTable() {
    // Each entry has only a code and an optimiser name, with no accessor, so a trial can list
    // these values but cannot read or write them through the table.
    static const Parameter kTable[] = {
        {.code = kParamAbstractionRatio, .optimiserName = "Init Abstraction Ratio"},
        {.code = kParamRetentionScale, .optimiserName = "Pot Retention Scale Factor"},
    };
    return kTable;
}

GriddedSCSLoss::GriddedSCSLoss(MethodOwner &owner)
    : LossRateMethod(owner), scaleFactor_(kParamRetentionScale, kBasinModelKind),
      abstractionRatio_(kParamAbstractionRatio, kBasinModelKind) {
    // The defaults are given as text, so they are read in the basin's unit system in the same way
    // as values taken from the basin file.
    scaleFactor_.setText("1.0", basinUnitSystem());
    abstractionRatio_.setText("0.2", basinUnitSystem());
}

GriddedSCSLoss::GriddedSCSLoss(const GriddedSCSLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), scaleFactor_(other.scaleFactor_),
      abstractionRatio_(other.abstractionRatio_) {}

std::unique_ptr<LossRateMethod> GriddedSCSLoss::clone(MethodOwner &owner) const {
    return std::make_unique<GriddedSCSLoss>(*this, owner);
}

void GriddedSCSLoss::setUnitSystem(int unitSystem) {
    scaleFactor_.setUnitSystem(unitSystem);
    abstractionRatio_.setUnitSystem(unitSystem);
    LossRateMethod::setUnitSystem(unitSystem);
}

// Returns 1 when either value is defined, so a method whose two values were both cleared reports
// that it has no parameters.
int GriddedSCSLoss::hasParameters() const {
    return scaleFactor_.isDefined() || abstractionRatio_.isDefined() ? 1 : 0;
}

int GriddedSCSLoss::validate() {
    int errors = LossRateMethod::validate();
    const std::string name = owner_->ownerName();
    // The scale factor is required: an unset value and an out-of-range value each count as one
    // error. The ratio below is checked only when it is defined.
    if (!scaleFactor_.isDefined() || scaleFactor_.validate() != 0) {
        postMessage1("Invalid potential-retention scale-factor for subbasin %s", name,
                     kSeverityError, kMessageList);
        ++errors;
    }
    if (abstractionRatio_.isDefined() && abstractionRatio_.validate() != 0) {
        postMessage1("Invalid initial-abstraction ratio for subbasin %s", name, kSeverityError,
                     kMessageList);
        ++errors;
    }
    return errors;
}

int GriddedSCSLoss::compute() {
    postMessage1("Invalid call to compute function in GriddedSCSLoss for subbasin %s",
                 owner_->ownerName(), kSeverityError, kMessageNotice);
    return -1;
}

// When the other method is a different kind, its nonzero type code is returned and nothing here
// changes. The return is 0 only after both values and the impervious area are copied.
int GriddedSCSLoss::copyParameters(const LossRateMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const GriddedSCSLoss &>(other);
    scaleFactor_ = source.scaleFactor_;
    abstractionRatio_ = source.abstractionRatio_;
    copyImpervious(source);
    return 0;
}

void GriddedSCSLoss::writeParameters(std::ostream &os) {
    LossRateMethod::writeParameters(os);
    writeParameterLine(os, "Potential Retention Scale Factor", scaleFactor_);
    writeParameterLine(os, "Initial Abstraction Ratio", abstractionRatio_);
}

// No values follow the head, because the method carries nothing from one step to the next.
void GriddedSCSLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    os << "\n";
}

int GriddedSCSLoss::setPotentialRetentionScaleFactor(const std::string &text) {
    // The callback passed to setParameterText calls changed(), which marks the method as edited.
    return setParameterText(scaleFactor_, text, [this] { changed(); });
}

int GriddedSCSLoss::setInitialAbstractionRatio(const std::string &text) {
    return setParameterText(abstractionRatio_, text, [this] { changed(); });
}

// Each value accepts two keyword spellings. The setter's result is not checked, and the key is
// still reported as taken. Any other key goes to the base loss.
bool GriddedSCSLoss::takeKey(const KeywordLine &line) {
    if (line.key == "potentialretentionscalefactor" ||
        line.key == "potentialabstractionscalefactor") {
        setPotentialRetentionScaleFactor(line.value);
        return true;
    }
    if (line.key == "initialabstractionratio" || line.key == "initialabstractionfactor") {
        setInitialAbstractionRatio(line.value);
        return true;
    }
    return LossRateMethod::takeKey(line);
}

} // namespace tal
