// The gridded soil moisture accounting loss.
#include "tal/methods/GriddedSMALoss.h"

#include "tal/core/Messages.h"

namespace tal {

// Clearing the unit means the method never holds a soil moisture unit of its own, because takeKey
// below also refuses the unit keyword.
GriddedSMALoss::GriddedSMALoss(MethodOwner &owner) : SMALoss(owner) {
    // The cells bring their units; the project's first unit is no default here.
    setSoilMoistureUnit(std::string());
}

GriddedSMALoss::GriddedSMALoss(const GriddedSMALoss &other, MethodOwner &owner)
    : SMALoss(other, owner) {}

std::unique_ptr<LossRateMethod> GriddedSMALoss::clone(MethodOwner &owner) const {
    return std::make_unique<GriddedSMALoss>(*this, owner);
}

// The base checks run first. Then each of the three surface storages must be set and in range, and
// every failure adds to the returned error count.
int GriddedSMALoss::validate() {
    int errors = LossRateMethod::validate();
    const std::string name = owner_->ownerName();
    // validateParameter returns the number of errors it posted for one value, using the unset
    // message or the range message, and that number is added to the total.
    auto check = [&](const ParameterValue &p, const char *unset, const char *range) {
        errors += validateParameter(p, unset, range, name);
    };
    check(initialCanopyStorage(), "Initial canopy storage is not set for subbasin %s",
          "Initial canopy storage exceeds range for subbasin %s");
    check(initialSurfaceStorage(), "Initial surface storage is not set for subbasin %s",
          "Initial surface storage exceeds range for subbasin %s");
    check(initialSoilStorage(), "Initial soil storage is not set for subbasin %s",
          "Initial soil storage exceeds range for subbasin %s");
    // Whether a cell's unit has groundwater layers is the cell's: only what is given is
    // checked here.
    if (initialGroundwater1Storage().isDefined())
        check(initialGroundwater1Storage(),
              "Initial groundwater layer 1 storage is not set for subbasin %s",
              "Initial groundwater layer 1 storage exceeds range for subbasin %s");
    // Like layer 1, layer 2 is checked only when it is defined, so an unset layer adds no error at
    // this level.
    if (initialGroundwater2Storage().isDefined())
        check(initialGroundwater2Storage(),
              "Initial groundwater layer 2 storage is not set for subbasin %s",
              "Initial groundwater layer 2 storage exceeds range for subbasin %s");
    return errors;
}

int GriddedSMALoss::compute() {
    postMessage1("Invalid call to compute function in GriddedSMALoss for subbasin %s",
                 owner_->ownerName(), kSeverityError, kMessageNotice);
    return -1;
}

// A method of another kind returns its type code and copies nothing. No soil moisture unit is
// copied, because the cells bring their own.
int GriddedSMALoss::copyParameters(const LossRateMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const GriddedSMALoss &>(other);
    setInitialCanopyStorageValue(source.initialCanopyStorage());
    setInitialSurfaceStorageValue(source.initialSurfaceStorage());
    setInitialSoilStorageValue(source.initialSoilStorage());
    setInitialGroundwater1StorageValue(source.initialGroundwater1Storage());
    setInitialGroundwater2StorageValue(source.initialGroundwater2Storage());
    copyImpervious(source);
    return 0;
}

// All five initial storages are written after the base lines, in the same order that
// copyParameters takes them.
void GriddedSMALoss::writeParameters(std::ostream &os) {
    LossRateMethod::writeParameters(os);
    writeParameterLine(os, "Initial Canopy Storage Percent", initialCanopyStorage());
    writeParameterLine(os, "Initial Surface Storage Percent", initialSurfaceStorage());
    writeParameterLine(os, "Initial Soil Storage Percent", initialSoilStorage());
    writeParameterLine(os, "Initial Gw1 Storage Percent", initialGroundwater1Storage());
    writeParameterLine(os, "Initial Gw2 Storage Percent", initialGroundwater2Storage());
}

// Returning false leaves the soilmoistureunit key untaken by this method, so a unit named in the
// basin file never reaches the SMA loss's reader.
bool GriddedSMALoss::takeKey(const KeywordLine &line) {
    if (line.key == "soilmoistureunit")
        return false;
    return SMALoss::takeKey(line);
}

} // namespace tal
