// A trial on a synthetic subbasin: recovering known parameters from the subbasin's own
// simulated flow, the constraint penalty, the offered names and the trial block round trip.
#include "OptimizerTestSupport.h"

#include "tal/basin/BasinFile.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Source.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/optimizer/BasinOptimizer.h"
#include "tal/routing/MuskingumRouting.h"

#include <cmath>
#include <sstream>

using namespace tal;
using namespace optimizertest;

namespace {

// Fixture that builds a one-subbasin basin whose observed flow is its own computed flow, and that
// sets the trial windows.
class BasinOptimizerTest : public OptimizerTest {
protected:
    // A basin with one subbasin whose true flow is the observed flow of gage "Gage-1"; the
    // subbasin is then perturbed.
    Subbasin *syntheticSubbasin(BasinManager &basin) {
        // The three strings are the true constant loss rate, time of concentration and storage
        // coefficient (1.5, 3 and 2.5), which the trial later recovers.
        Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
        // The truth is 49 computed values. A peak above 10 makes sure the fit has a real
        // hydrograph to match rather than a flat flow.
        const std::vector<double> truth = computeBasin(basin, "Sub-1");
        EXPECT_EQ(truth.size(), 49u);
        double peak = 0.0;
        for (double v : truth)
            peak = std::max(peak, v);
        EXPECT_GT(peak, 10.0);
        // The truth is stored as gage Gage-1 and set as the observed flow before the parameters
        // are perturbed.
        addGage("Gage-1", truth);
        EXPECT_EQ(s->setObservedGage("Gage-1"), 0);
        // The parameters are perturbed to a loss rate of 3, Tc 5 and R 4.5, so the search has to
        // move all three back.
        dynamic_cast<InitialConstantLoss *>(s->lossRate())->setConstantLossRate("3");
        auto *clark = dynamic_cast<ClarkTransform *>(s->transform());
        clark->setTimeOfConcentration("5");
        clark->setStorageCoefficient("4.5");
        return s;
    }

    void setUpTrial(BasinOptimizer &trial) {
        // The same start_ and end_ bound both the trial and the element windows under kTrialId.
        trial.setStartTime(start_);
        trial.setEndTime(end_);
        trial.setElementWindows(start_, end_, kTrialId);
    }
};

TEST_F(BasinOptimizerTest, TrialRecoversKnownParametersFromItsOwnSimulatedFlow) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    trial.setSearchMethod(kSearchNelderMead);
    trial.setObjectiveFunction(kObjectiveSumSquaredResiduals);
    auto *rate = trial.addParameter("Sub-1", "Constant Loss Rate");
    auto *tc = trial.addParameter("Sub-1", "Time of Concentration");
    auto *r = trial.addParameter("Sub-1", "Clark Storage Coefficient");
    ASSERT_TRUE(rate && tc && r);
    // Initial values come from the perturbed methods: 3 and 5.
    EXPECT_EQ(rate->initialValue().storedValue(), 3.0);
    EXPECT_EQ(tc->initialValue().storedValue(), 5.0);

    // On failure, the last posted message is printed to show why.
    ASSERT_EQ(trial.prepare(), 0) << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(trial.optimizedFlag(), 1);
    // The tolerances are 0.05 on the rate and 0.1 on Tc and R.
    EXPECT_NEAR(rate->optimizedValue().storedValue(), 1.5, 0.05);
    EXPECT_NEAR(tc->optimizedValue().storedValue(), 3.0, 0.1);
    EXPECT_NEAR(r->optimizedValue().storedValue(), 2.5, 0.1);
    EXPECT_LT(trial.objectiveFunctionValue().storedValue(), 0.5);
    EXPECT_GT(trial.iterationCount(), 10);
    // The basin model itself keeps its perturbed values: the trial works on its copies.
    EXPECT_EQ(dynamic_cast<InitialConstantLoss *>(s->lossRate())->constantLossRate().text(), "3");

    // Sensitivities come from the optimised point, and applying leaves the copies there.
    ASSERT_EQ(trial.computeSensitivities(), 0);
    EXPECT_TRUE(rate->sensitivity().isDefined());
    // applyOptimizedValues writes the optimised values into the trial's copy of the location,
    // which then holds the rate to within 1e-12.
    ASSERT_EQ(trial.applyOptimizedValues(), 0);
    auto *copy = dynamic_cast<Subbasin *>(trial.location());
    EXPECT_NEAR(dynamic_cast<InitialConstantLoss *>(copy->lossRate())
                    ->constantLossRate()
                    .storedValue(),
                rate->optimizedValue().storedValue(), 1e-12);
}

TEST_F(BasinOptimizerTest, UnivariateRecoversOneParameter) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    // Tc and R are reset to their true values, so only the loss rate is off.
    dynamic_cast<ClarkTransform *>(s->transform())->setTimeOfConcentration("3");
    dynamic_cast<ClarkTransform *>(s->transform())->setStorageCoefficient("2.5");
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    trial.setSearchMethod(kSearchNelderMead);
    auto *rate = trial.addParameter("Sub-1", "Constant Loss Rate");
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(trial.prepare(), 0);
    // With a single parameter, the trial swaps in the univariate gradient search and posts a
    // notice. The configured search still reports Nelder Mead.
    EXPECT_TRUE(noticed("Univariate Gradient method will be used instead of Nelder Mead"));
    EXPECT_EQ(trial.searchMethod()->kind(), kSearchNelderMead);
    EXPECT_NEAR(rate->optimizedValue().storedValue(), 1.5, 0.1);
}

TEST_F(BasinOptimizerTest, PenaltyMultipliesDistancesOutsideTheConstraints) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    auto *rate = trial.addParameter("Sub-1", "Constant Loss Rate");
    auto *tc = trial.addParameter("Sub-1", "Time of Concentration");
    // The rate may not go below 1, and Tc may not go above 4.
    rate->setMinimum("1");
    tc->setMaximum("4");
    ASSERT_EQ(trial.prepare(), 0);
    std::vector<OptimizerValue> values{OptimizerValue(rate->initialValue()),
                                       OptimizerValue(tc->initialValue())};
    // The rate value 0.5 is 0.5 below its minimum, and the Tc value 6 is 2 above its maximum. The
    // expected penalty is (1.5 × 3.0) × 2.0 = 9.
    values[0].set(0.5, 1);
    values[1].set(6.0, 1);
    double penalty = 0.0;
    // setParameters takes the values and their count, and returns 0 even though both values lie
    // outside their limits.
    ASSERT_EQ(trial.setParameters(values.data(), 2, penalty), 0);
    EXPECT_DOUBLE_EQ(penalty, (1.5 * 3.0) * 2.0);
    // The values went into the copy even though they lie outside.
    auto *copy = dynamic_cast<Subbasin *>(trial.location());
    EXPECT_EQ(dynamic_cast<ClarkTransform *>(copy->transform())
                  ->timeOfConcentration()
                  .storedValue(),
              6.0);
}

TEST_F(BasinOptimizerTest, NamesOfferedByComponentAndRefusedNames) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    BasinOptimizer trial(basin, *s);
    // The offered components are the location itself and the all-subbasins component.
    EXPECT_EQ(trial.componentNames(), (std::vector<std::string>{"Sub-1", "All Subbasins"}));
    EXPECT_EQ(trial.parameterNames("Sub-1"),
              (std::vector<std::string>{"Initial Loss", "Constant Loss Rate",
                                        "Time of Concentration", "Clark Storage Coefficient"}));
    EXPECT_EQ(trial.parameterNames("All Subbasins"),
              (std::vector<std::string>{"Init Loss Scale Factor", "Const Rate Scale Factor"}));
    // An unknown component offers no names, and addParameter refuses it with a notice.
    EXPECT_TRUE(trial.parameterNames("Nowhere").empty());
    EXPECT_EQ(trial.addParameter("Nowhere", "Lag"), nullptr);
    EXPECT_TRUE(noticed("Nowhere is not a valid component name"));
    // Parameter names must match exactly, including case, so the lower-case form is refused.
    EXPECT_EQ(trial.addParameter("Sub-1", "constant loss rate"), nullptr);
    EXPECT_TRUE(noticed("'constant loss rate' is not a valid optimization parameter"));
    // A name that is not offered for this subbasin's methods is refused with its own notice.
    EXPECT_EQ(trial.addParameter("Sub-1", "Curve Number"), nullptr);
    EXPECT_TRUE(noticed("'Curve Number' is not a valid optimization parameter for"));
    // Surrounding spaces are trimmed. Adding the same name again returns the existing parameter
    // rather than a second one.
    auto *p = trial.addParameter("Sub-1", "  Constant Loss Rate ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(trial.addParameter("Sub-1", "Constant Loss Rate"), p);
    EXPECT_EQ(trial.parameterCount(), 1);
    // Set up from the method and the table: limits row 3, minimum 0.001 with 3 decimals.
    EXPECT_EQ(p->initialValue().text(), "1.5");
    // The minimum keeps its 3 decimals in its text.
    EXPECT_EQ(p->minimum().text(), "0.001");
    EXPECT_EQ(p->maximum().storedValue(), 300.0);
}

TEST_F(BasinOptimizerTest, AMethodReplacedInTheBasinModelReachesTheTrial) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    // The trial is on the heap so it can be destroyed partway through the test.
    auto trial = std::make_unique<BasinOptimizer>(basin, *s);
    ASSERT_NE(trial->addParameter("Sub-1", "Constant Loss Rate"), nullptr);
    ASSERT_NE(trial->addParameter("Sub-1", "Time of Concentration"), nullptr);
    // A new description is no method notice: the parameters stay.
    s->setDescription("Upper part of the basin");
    EXPECT_EQ(trial->parameterCount(), 2);
    // Another loss method: the trial's copy follows, the loss parameter goes, the transform's stays.
    ASSERT_NE(s->setLossRateMethod(204), nullptr);
    // The trial's copy of Sub-1 now carries loss method 204.
    auto *copy = dynamic_cast<Subbasin *>(trial->element("Sub-1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLossRateType(), 204);
    ASSERT_EQ(trial->parameterCount(), 1);
    EXPECT_EQ(trial->basinParameter(0)->parameterName(), "Time of Concentration");
    // Once the trial is gone, nothing of the subbasin reaches it.
    const int observers = s->observerCount();
    // Destroying the trial removes its observer from the subbasin.
    trial.reset();
    EXPECT_EQ(s->observerCount(), observers - 1);
    // A method change made after that must not reach the destroyed trial.
    ASSERT_NE(s->setLossRateMethod(203), nullptr);
}

TEST_F(BasinOptimizerTest, MissingObservedFlowFailsWithoutASearch) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    trial.addParameter("Sub-1", "Constant Loss Rate");
    // With no observed gage set, prepare fails before any iteration and posts the message exactly
    // once.
    EXPECT_EQ(trial.prepare(), -1);
    EXPECT_EQ(listedCount("Cannot find observed flow for Sub-1"), 1);
    EXPECT_EQ(trial.iterationCount(), 0);
    EXPECT_EQ(trial.optimizedFlag(), 0);
}

TEST_F(BasinOptimizerTest, TrialBlockRoundTripsExactly) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    trial.setSearchMethod(kSearchNelderMead);
    trial.setObjectiveFunction(kObjectiveSumSquaredResiduals);
    trial.setPercentMissing("5");
    auto *rate = trial.addParameter("Sub-1", "Constant Loss Rate");
    auto *tc = trial.addParameter("Sub-1", "Time of Concentration");
    // Tc is locked and the rate's maximum is set to 20, so both a lock and a limit go through the
    // file.
    tc->setLocked(1);
    rate->setMaximum("20");
    ASSERT_EQ(trial.prepare(), 0);
    // A sensitivity set after prepare is saved as well.
    rate->setSensitivity("-12.5");

    std::ostringstream out;
    // Saving with the second argument set to 1 clears needsSaving.
    ASSERT_EQ(trial.saveValues(out, 1), 0);
    EXPECT_EQ(trial.needsSaving(), 0);

    BasinOptimizer back(basin, *s);
    std::istringstream in(out.str());
    KeywordList block;
    ASSERT_GT(readKeywordBlock(in, block), 0);
    // The first line names the location and is marked used here. The loop below then checks that
    // every line was read by one of the two readers.
    ASSERT_EQ(block.front().key, "optimizelocation");
    block.front().used = 1;
    ASSERT_EQ(back.readParameterKeys(block), 0);
    // Parameter keys are read first, then results; together they must consume every line.
    back.readResultKeys(block);
    for (const KeywordLine &line : block)
        EXPECT_EQ(line.used, 1) << line.key;
    ASSERT_EQ(back.parameterCount(), 2);
    auto *rate2 = back.basinParameter(0);
    // The values compare exactly, so they must have been written at full precision.
    EXPECT_EQ(rate2->optimizedValue().storedValue(), rate->optimizedValue().storedValue());
    EXPECT_EQ(rate2->initialValue().storedValue(), rate->initialValue().storedValue());
    EXPECT_EQ(rate2->maximum().text(), "20");
    EXPECT_EQ(rate2->sensitivity().storedValue(), -12.5);
    EXPECT_EQ(back.basinParameter(1)->isLocked(), 1);
    EXPECT_EQ(back.objectiveFunctionValue().storedValue(),
              trial.objectiveFunctionValue().storedValue());
    EXPECT_EQ(back.searchMethod()->kind(), kSearchNelderMead);
    EXPECT_EQ(back.objectiveFunction()->kind(), kObjectiveSumSquaredResiduals);
    EXPECT_EQ(back.startTime(), start_);
    EXPECT_EQ(back.endTime(), end_);
    EXPECT_EQ(back.percentMissing().text(), "5");
    EXPECT_EQ(back.isOptimized(), 1);
    EXPECT_EQ(back.needsSaving(), 0);
}

TEST_F(BasinOptimizerTest, ObjectiveValueOfZeroCountsAsOptimised) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    BasinOptimizer trial(basin, *s);
    // A block that holds only an objective value of 0.
    std::istringstream in("Optimize Location: Sub-1\n     Objective Function Value: 0\nEnd:\n");
    KeywordList block;
    readKeywordBlock(in, block);
    trial.readResultKeys(block);
    // A zero objective value still marks the trial as optimised, so a perfect fit is not read as
    // unset.
    EXPECT_EQ(trial.isOptimized(), 1);
}

TEST_F(BasinOptimizerTest, CopiedTrialKeepsParametersOnItsOwnElements) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    BasinOptimizer trial(basin, *s);
    trial.addParameter("Sub-1", "Constant Loss Rate");
    // The copy-constructed trial rebuilds its parameters on its own copied elements.
    BasinOptimizer copy(trial);
    ASSERT_EQ(copy.parameterCount(), 1);
    EXPECT_EQ(copy.basinParameter(0)->element(), copy.location());
    EXPECT_NE(copy.location(), trial.location());
    // A copy counts as unsaved.
    EXPECT_EQ(copy.needsSaving(), 1);
}

TEST_F(BasinOptimizerTest, EachTrialOwnsItsLocalFlowPattern) {
    BasinManager basin("Basin", DefaultAttributes{});
    // A constant source of 5 flows into reach R-1.
    auto *source = static_cast<Source *>(basin.addElement("Src", kElementSource, 0, 0, 0, 0));
    auto *reach = dynamic_cast<Reach *>(basin.addElement("R-1", kElementReach, 0, 0, 0, 0));
    ASSERT_TRUE(source && reach);
    source->setConstantValue("5");
    ASSERT_EQ(basin.linkElements("Src", "R-1"), 0);
    auto trial = std::make_unique<BasinOptimizer>(basin, *reach);
    // Local flow is created for the reach location.
    ASSERT_NE(trial->createLocalFlowPattern(), nullptr);
    BasinOptimizer copy(*trial);
    ASSERT_NE(copy.localFlowPattern(), nullptr);
    // The copy holds its own pattern, tied to its own location and of the observed kind.
    EXPECT_NE(copy.localFlowPattern(), trial->localFlowPattern());
    EXPECT_EQ(copy.localFlowPattern()->reach(), copy.location());
    EXPECT_EQ(copy.localFlowPattern()->patternKind(), kPatternObserved);
    // With the original trial gone, the copy's pattern and its reach still work.
    trial.reset();
    EXPECT_EQ(copy.localFlowPattern()->reach()->name(), "R-1");

    // A subbasin location has no local flow.
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    BasinOptimizer atSubbasin(basin, *s);
    // A subbasin location gets no pattern, only a notice.
    EXPECT_EQ(atSubbasin.createLocalFlowPattern(), nullptr);
    EXPECT_TRUE(noticed("Local flow can only be used for a reach"));
}

TEST_F(BasinOptimizerTest, PercentMissingFlowChecks) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    // 49 ordinates, 5 of them missing: 10.20 % missing.
    std::vector<double> observed(49, 3.0);
    // Five missing values at indices 3, 9, 15, 21 and 27: 5 / 49 = 10.204 %, shown as 10.20%.
    for (int i : {3, 9, 15, 21, 27})
        observed[static_cast<std::size_t>(i)] = kMissingValue;
    addGage("Gage-1", observed);
    ASSERT_EQ(s->setObservedGage("Gage-1"), 0);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    struct Case {
        const char *allowed;
        int errors;
        const char *message;
    };
    // 50 is allowed but the missing data is still reported, without an error. Above 50 is refused.
    // 5 lies below the 10.20 % that is missing. An empty value counts as not set. -1 is both
    // invalid and below 10.20 %, so it gives two errors.
    const std::vector<Case> cases{
        {"50", 0, "Observed hydrograph contains 10.20% missing data for location Sub-1"},
        {"50.01", 1, "Percent missing flow allowed is greater than 50%"},
        {"5", 1, "Observed hydrograph contains 10.20% missing data for location Sub-1"},
        {"", 1, "Percent missing flow allowed is not set"},
        // Invalid, and below the 10.20 % missing as well.
        {"-1", 2, "Invalid percent missing flow allowed"},
    };
    for (const Case &c : cases) {
        clearMessages();
        trial.setPercentMissing(c.allowed);
        EXPECT_EQ(trial.validatePercentMissing(), c.errors) << c.allowed;
        EXPECT_EQ(listedCount(c.message), 1) << c.allowed;
    }
    // With no missing ordinate nothing is said.
    BasinOptimizer clean(basin, *s);
    addGage("Gage-2", std::vector<double>(49, 3.0));
    ASSERT_EQ(s->setObservedGage("Gage-2"), 0);
    // This trial is built after the gage change, so it sees Gage-2, which has no missing values.
    BasinOptimizer full(basin, *s);
    setUpTrial(full);
    clearMessages();
    EXPECT_EQ(full.validatePercentMissing(), 0);
    EXPECT_EQ(listedCount("missing data"), 0);
}

// A trial whose observed flow is missing altogether (a record the gage's file lacks reads as
// missing values) cannot be optimised: it fails with a message naming the location.
TEST_F(BasinOptimizerTest, ATrialWithoutObservedFlowFails) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    // Every value is missing: 100 %.
    addGage("Empty", std::vector<double>(49, kMissingValue));
    ASSERT_EQ(s->setObservedGage("Empty"), 0);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    trial.setSearchMethod(kSearchNelderMead);
    trial.setObjectiveFunction(kObjectiveSumSquaredResiduals);
    ASSERT_NE(trial.addParameter("Sub-1", "Constant Loss Rate"), nullptr);
    trial.setPercentMissing("50");
    clearMessages();
    // 100 % missing exceeds the 50 allowed, which gives one error.
    EXPECT_EQ(trial.validatePercentMissing(), 1);
    EXPECT_EQ(listedCount("Observed hydrograph contains 100.00% missing data for location Sub-1"),
              1);
    clearMessages();
    // prepare then fails as if there were no observed flow at all.
    EXPECT_NE(trial.prepare(), 0);
    EXPECT_EQ(listedCount("Cannot find observed flow for Sub-1"), 1);
}

TEST_F(BasinOptimizerTest, StepParameterIsSearchedOneWholeStepAtATime) {
    // A subbasin into a Muskingum reach with 3 steps; its routed flow is the observed flow.
    BasinManager basin("Basin", DefaultAttributes{});
    // The truth uses K 3, x 0.2 and 3 steps, routing the subbasin's flow.
    addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    auto *reach = dynamic_cast<Reach *>(basin.addElement("R-1", kElementReach, 0, 0, 0, 0));
    ASSERT_NE(reach, nullptr);
    auto *musk = dynamic_cast<MuskingumRouting *>(reach->setRoutingMethod(503));
    ASSERT_NE(musk, nullptr);
    musk->setK("3");
    musk->setX("0.2");
    musk->setStepsValue(3);
    ASSERT_EQ(basin.linkElements("Sub-1", "R-1"), 0);
    const std::vector<double> truth = computeBasin(basin, "R-1");
    ASSERT_EQ(truth.size(), 49u);
    addGage("Gage-1", truth);
    ASSERT_EQ(reach->setObservedGage("Gage-1"), 0);
    // The reach is perturbed to K 5 and a single step.
    musk->setK("5");
    musk->setStepsValue(1);

    BasinOptimizer trial(basin, *reach);
    setUpTrial(trial);
    trial.setObjectiveFunction(kObjectiveSumSquaredResiduals);
    EXPECT_EQ(trial.parameterNames("R-1"),
              (std::vector<std::string>{"Muskingum K", "Muskingum x", "Number of Steps"}));
    auto *k = trial.addParameter("R-1", "Muskingum K");
    auto *steps = trial.addParameter("R-1", "Number of Steps");
    ASSERT_TRUE(k && steps);
    // Steps is integer valued and starts at the method's value of 1, which is also its minimum.
    EXPECT_EQ(steps->isIntegerValued(), 1);
    EXPECT_EQ(steps->initialValue().text(), "1");
    EXPECT_EQ(steps->minimum().text(), "1");
    // An upper limit of 5 bounds the step search.
    steps->setMaximum("5");
    ASSERT_EQ(trial.prepare(), 0) << (messageList().empty() ? "" : messageList().back());
    // The step count is recovered exactly, as a whole number with no decimals.
    EXPECT_EQ(steps->optimizedValue().storedValue(), 3.0);
    EXPECT_EQ(steps->optimizedValue().decimals(), 0);
    EXPECT_NEAR(k->optimizedValue().storedValue(), 3.0, 0.1);

    // With K locked only the steps are searched, one compute per step.
    k->setInitialValue("3");
    k->setLocked(1);
    // A second prepare on the same trial, now starting from K 3.
    ASSERT_EQ(trial.prepare(), 0);
    EXPECT_EQ(steps->optimizedValue().storedValue(), 3.0);
    // Steps 1, 2, 3, 4 (worse: stop), then 3 once more.
    EXPECT_EQ(trial.iterationCount(), 5);
}

// The names a trial offers for each element of the basin of every method kind, worked out from
// the methods each element has: loss, then transform, then baseflow names; none for a method
// the optimiser does not set.
TEST_F(BasinOptimizerTest, NamesOfferedForEveryMethodKind) {
    BasinManager basin("Basin", DefaultAttributes{});
    // The basin is read from a shared test file that holds every element kind.
    BasinFileReader reader;
    ASSERT_EQ(reader.read(std::string(TEST_DATA_DIR) + "/../../basin/data/AllKinds.basin", basin),
              0);
    // The trial is placed at the outlet; parameterNames answers for any component in the basin.
    HydrologicElement *outlet = basin.getElement("Sink-1");
    ASSERT_NE(outlet, nullptr);
    BasinOptimizer trial(basin, *outlet);
    using Names = std::vector<std::string>;
    const Names clark{"Time of Concentration", "Clark Storage Coefficient"};
    // Appends b to a copy of a.
    auto joined = [](Names a, const Names &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::pair<const char *, Names>> cases{
        // Initial and constant, Clark; recession with its initial flow and threshold given as
        // flows.
        {"Sub-IC", joined(joined({"Initial Loss", "Constant Loss Rate"}, clark),
                          {"Initial Baseflow", "Recession Constant", "Recession Threshold Flow"})},
        // SCS curve number (abstraction first), Snyder; a monthly constant baseflow.
        {"Sub-SCS", {"Initial Abstraction", "Curve Number", "Snyder Lag", "Snyder Cp"}},
        {"Sub-None", {"SCS Lag"}},
        {"Sub-Grid", joined({"Init Abstraction Ratio", "Pot Retention Scale Factor"}, clark)},
        // A gridded subbasin without a transform line takes the basin's default, Clark.
        {"Grid-1", joined({"Initial Loss", "Constant Loss Rate"}, clark)},
        // The first loss only; the kinematic wave's planes share the one name.
        {"Sub-GA",
         {"Initial Loss", "Moisture Deficit", "Wetting Front Suction", "Hydraulic Conductivity",
          "Manning's n"}},
        // Soil moisture accounting without a unit: no groundwater layer to offer.
        {"Sub-SMA",
         {"Init Canopy Storage", "Init Surface Storage", "Init Soil Storage", "Canopy Capacity",
          "Surface Capacity", "Soil Capacity", "Tension Zone Capacity", "Max Infil Rate",
          "Max Soil Perc Rate"}},
        // Deficit and constant (the rate first), modified Clark.
        {"Sub-MC", joined({"Constant Loss Rate", "Initial Deficit", "Maximum Deficit",
                           "Recovery Factor"},
                          clark)},
        {"Grid-SMA", clark},
        {"Reach-MP", {"Number of Steps"}},
        {"Reach-M8", {}},
        {"Reach-1", {"Muskingum K", "Muskingum x", "Number of Steps"}},
        {"Reach-2", {"Lag"}},
        {"Reach-3", {}},
        {"Reach-4", {"Manning's n"}},
        {"Reach-5", {}},
    };
    // Each component's names must match the expected list exactly, in order.
    for (const auto &[component, names] : cases)
        EXPECT_EQ(trial.parameterNames(component), names) << component;
}

// For every subbasin at once: the factors of the first subbasin's loss kind.
TEST_F(BasinOptimizerTest, FactorsOfferedForEverySubbasinFollowTheFirstLoss) {
    // Each pair is a loss code and its scale-factor names; the last code offers none.
    const std::vector<std::pair<int, std::vector<std::string>>> cases{
        {203, {"Init Loss Scale Factor", "Const Rate Scale Factor"}},
        {204, {"Init Abstract Scale Factor", "Pot Retention Scale Factor"}},
        {205,
         {"Init Loss Scale Factor", "Moist Deficit Scale Factor", "WetFront Suct Scale Factor",
          "Hydr Cond Scale Factor"}},
        {206,
         {"Const Rate Scale Factor", "Init Deficit Scale Factor", "Max Deficit Scale Factor",
          "Recovery Scale Factor"}},
        {208,
         {"Init Canopy Stor Scale Fact", "Init Surf Stor Scale Factor",
          "Init Soil Stor Scale Factor", "Canopy Capacity Scale Fact", "Surface Cap. Scale Factor",
          "Soil Capacity Scale Factor", "Ten. Zone Cap. Scale Factor",
          "Max Infil Rate Scale Factor", "Soil Perc Rate Scale Factor",
          "GW1 Init Stor Scale Factor", "GW1 Capacity Scale Factor", "GW1 Perc Rate Scale Factor",
          "GW1 Stor Coef Scale Factor", "GW2 Init Stor Scale Factor", "GW2 Capacity Scale Factor",
          "GW2 Perc Rate Scale Factor", "GW2 Stor Coef Scale Factor"}},
        {201, {}},
    };
    for (const auto &[loss, names] : cases) {
        // A fresh basin for each case, so the subbasin's loss is the first and only one.
        BasinManager basin("Basin", DefaultAttributes{});
        Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
        s->setLossRateMethod(loss);
        BasinOptimizer trial(basin, *s);
        EXPECT_EQ(trial.parameterNames("All Subbasins"), names) << loss;
    }
}

TEST_F(BasinOptimizerTest, InitialValueOutsideItsLimitsStopsTheTrial) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = syntheticSubbasin(basin);
    BasinOptimizer trial(basin, *s);
    setUpTrial(trial);
    auto *rate = trial.addParameter("Sub-1", "Constant Loss Rate");
    ASSERT_NE(rate, nullptr);
    // -1 lies below and 301 above the rate's limits of 0.001 and 300 seen in the names test; empty
    // text is not a value at all.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"-1", "Specified initial value is below accepted range.\n     Element: Sub-1, "
               "Parameter: Constant Loss Rate"},
        {"301", "Specified initial value is above accepted range."},
        {"", "Specified initial value is invalid."},
    };
    for (const auto &[text, message] : cases) {
        clearMessages();
        rate->setInitialValue(text);
        // Each case stops prepare with -1, a single message and no search.
        EXPECT_EQ(trial.prepare(), -1) << text;
        EXPECT_EQ(listedCount(message), 1) << text;
        EXPECT_EQ(trial.iterationCount(), 0) << text;
        EXPECT_EQ(trial.optimizedFlag(), 0) << text;
    }
}

TEST_F(BasinOptimizerTest, ParametersThatNoLongerFitTheMethodAreDropped) {
    BasinManager basin("Basin", DefaultAttributes{});
    Subbasin *s = addSubbasin(basin, "Sub-1", "1.5", "3", "2.5");
    // Recession baseflow 402, with the initial flow given as a ratio to area and the threshold as
    // a ratio to the peak.
    auto *recession = dynamic_cast<RecessionBaseflow *>(s->setBaseflowMethod(402));
    ASSERT_NE(recession, nullptr);
    recession->setRecessionFactor("0.7");
    recession->setFlowAreaRatio("0.04");
    recession->setFlowToPeakRatio("0.3");
    BasinOptimizer trial(basin, *s);
    const auto names = trial.parameterNames("Sub-1");
    // So the names offered are the rate and ratio forms.
    EXPECT_NE(std::find(names.begin(), names.end(), "Initial Baseflow Rate"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Recession Threshold Ratio"), names.end());
    ASSERT_NE(trial.addParameter("Sub-1", "Initial Baseflow Rate"), nullptr);
    ASSERT_NE(trial.addParameter("Sub-1", "Recession Constant"), nullptr);
    ASSERT_NE(trial.addParameter("Sub-1", "Time of Concentration"), nullptr);

    // The initial flow becomes a flow: the rate parameter goes, the others stay.
    recession->setInitialFlow("2.5");
    // updateFromBasin rechecks each parameter against the changed methods, drops those that no
    // longer fit with a notice, and returns 0.
    ASSERT_EQ(trial.updateFromBasin(basin), 0);
    EXPECT_TRUE(noticed("Method has changed.\nOptimizer parameter Initial Baseflow Rate is not "
                        "valid for subbasin Sub-1"));
    ASSERT_EQ(trial.parameterCount(), 2);
    EXPECT_EQ(trial.basinParameter(0)->parameterName(), "Recession Constant");

    // Another transform: the transform parameter goes.
    s->setTransformMethod(304);
    ASSERT_EQ(trial.updateFromBasin(basin), 0);
    // The copy computes with the basin model's new transform.
    EXPECT_EQ(dynamic_cast<Subbasin *>(trial.location())->getTransformType(), 304);
    // Tc goes along with the Clark transform, and the recession constant is left.
    ASSERT_EQ(trial.parameterCount(), 1);
    EXPECT_EQ(trial.basinParameter(0)->parameterName(), "Recession Constant");
}

} // namespace
