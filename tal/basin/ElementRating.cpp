// The rating-table side of HydrologicElement: its table and the stage of its outflow.
#include "tal/basin/HydrologicElement.h"
#include "tal/paireddata/RatingTable.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <vector>

namespace tal {

// Creates the table on first use, named after the element, so each setter below can work on it
// without a check of its own; getRatingTable and computeStage instead test for its absence and
// never create one.
RatingTable &HydrologicElement::ensureRatingTable() {
    if (!ratingTable_)
        ratingTable_ = std::make_unique<RatingTable>(name());
    return *ratingTable_;
}

void HydrologicElement::setRatingTable(const PrecisionNumberArray &stages,
                                       const PrecisionNumberArray &flows) {
    RatingTable &table = ensureRatingTable();
    table.setStages(stages);
    table.setFlows(flows);
    // Replacing stages and flows sets the flag to 1 but leaves the dirty and computed state as it
    // was, unlike a rename.
    ratingTableFlag_ = 1;
}

void HydrologicElement::setRatingTableName(const std::string &name) {
    RatingTable &table = ensureRatingTable();
    // An unchanged name returns here, so the flag, the dirty marks and the computed state stay
    // untouched.
    if (name == table.name())
        return;
    table.setName(name);
    ratingTableFlag_ = 1;
    // A new name makes the model and the compute dirty and clears the computed state, so results
    // must be computed again.
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
}

void HydrologicElement::setRatingTableInKst(int flag) {
    ensureRatingTable().setInKst(flag);
    // Here the flag follows the given value, so passing 0 clears it even though the table is kept.
    ratingTableFlag_ = flag;
}

int HydrologicElement::getRatingTable(PrecisionNumberArray &stages, PrecisionNumberArray &flows) {
    // Without a table both arrays are emptied and 0 is returned; otherwise the result is whatever
    // getFlows returns.
    if (!ratingTable_) {
        stages.setSize(0);
        flows.setSize(0);
        return 0;
    }
    ratingTable_->getStages(stages);
    return ratingTable_->getFlows(flows);
}

void HydrologicElement::deleteRatingTable() {
    ratingTable_.reset();
    ratingTableFlag_ = 0;
}

int HydrologicElement::computeStage() {
    if (!ratingTable_) {
        postMessage1("No rating table defined for %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    PrecisionNumberArray numbers;
    const int n = getOutflowValues(numbers);
    // A negative count from the outflow is passed back unchanged, and the stage record is left as
    // it was.
    if (n < 0)
        return n;
    std::vector<double> flows(static_cast<std::size_t>(n)), stages(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        flows[static_cast<std::size_t>(i)] = numbers.at(i).value();
    const int converted = ratingTable_->stagesFromFlows(n, flows.data(), stages.data());
    // A nonzero result from the conversion is returned before any stage record is created or
    // changed.
    if (converted != 0)
        return converted;
    if (!stageRecord_)
        stageRecord_ = std::make_unique<TimeSeriesRecord>();
    *stageRecord_ = outflowRecord_;
    stageRecord_->setPartB(name());
    stageRecord_->setPartC(kStageName);
    stageRecord_->setUnitSystem(basinUnitSystem());
    stageRecord_->timesChanged();
    const int stored = stageRecord_->store(stages.data(), n, 1);
    // Only a negative store result is passed on; any other store result gives 0.
    return stored < 0 ? stored : 0;
}

} // namespace tal
