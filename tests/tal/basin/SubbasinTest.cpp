// Subbasin: every combination of its methods computed through the store, computes split at a
// state save, two losses in the state file, refused methods, flow ratios, missing
// precipitation, routine errors and the file lines.
#include "BasinTestSupport.h"

#include "tal/basin/ElementResults.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SnyderTransform.h"

#include <cmath>
#include <iomanip>
#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// A storm with its peak in the middle of the day, mm per hour.
const std::vector<double> kStorm{0.0, 0.0, 1.5, 4.0, 9.5, 17.0, 12.0, 6.5, 3.0, 1.0, 0.5, 0.0,
                                 0.0, 0.0, 2.0, 6.0, 8.5, 3.5, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// Fixture shared by every test below: it fixes a one-day hourly run and adds helpers. The helpers
// build a subbasin with known parameters, store its precipitation and drive one compute window the
// way a run does.
class SubbasinTest : public BasinTest {
protected:
    void SetUp() override {
        BasinTest::SetUp();
        // Midnight to midnight at 60 minutes gives 25 outflow ordinates (both ends included) and
        // 24 incremental precipitation values, the sizes the tests assert.
        setRun("01JAN2000", "0000", "02JAN2000", "0000", 60);
    }

    // Builds a subbasin from three method codes through DefaultAttributes, then fills in
    // parameters on whichever method class each code produced, detected with dynamic_cast. A code
    // that yields no method leaves a null pointer, which every cast skips. A class not listed
    // keeps its defaults. In each chain the first matching class wins.
    std::unique_ptr<Subbasin> make(int loss, int transform, int baseflow,
                                   const std::string &name = "Sub-1") {
        DefaultAttributes defaults;
        defaults.lossCode = loss;
        defaults.transformCode = transform;
        defaults.baseflowCode = baseflow;
        auto s = std::make_unique<Subbasin>(name, 0, 0, 0, 0, defaults);
        // The 50 km2 area is what turns volumes into depths in the summary tests, e.g. 86 400 m3
        // over 50 km2 is 1.728 mm.
        s->setArea("50");
        if (auto *ic = dynamic_cast<InitialConstantLoss *>(s->lossRate())) {
            ic->setInitialLoss("6");
            ic->setConstantLossRate("1.5");
            ic->setPercentImperviousArea("5");
        } else if (auto *scs = dynamic_cast<SCSCurveNumberLoss *>(s->lossRate())) {
            scs->setCurveNumber("78");
        }
        if (auto *t = dynamic_cast<SnyderTransform *>(s->transform())) {
            t->setTp("3");
            t->setCp("0.5");
        } else if (auto *c = dynamic_cast<ClarkTransform *>(s->transform())) {
            c->setTimeOfConcentration("3");
            c->setStorageCoefficient("2.5");
        } else if (auto *scs = dynamic_cast<SCSTransform *>(s->transform())) {
            scs->setLag("150");
        }
        if (auto *b = dynamic_cast<BoundedRecessionBaseflow *>(s->baseflow())) {
            b->setRecessionFactor("0.6");
            b->setFlowAreaRatio("0.04");
            // Twelve limits, one per month index 0 to 11, all the same so the month of the run
            // does not matter.
            PrecisionNumberArray limits(12);
            for (int m = 0; m < 12; ++m)
                limits.at(m).setText("1.5");
            b->setMonthlyLimits(limits);
        } else if (auto *r = dynamic_cast<RecessionBaseflow *>(s->baseflow())) {
            r->setRecessionFactor("0.7");
            r->setInitialFlow("2.5");
            r->setFlowToPeakRatio("0.3");
        } else if (auto *m = dynamic_cast<MonthlyConstantBaseflow *>(s->baseflow())) {
            // Month index i gets i + 1 (January 1, December 12), so each month has a different
            // flow.
            PrecisionNumberArray flows(12);
            for (int i = 0; i < 12; ++i)
                flows.at(i).setText(std::to_string(i + 1));
            m->setMonthlyFlows(flows);
        }
        return s;
    }

    // The run's precipitation of a subbasin, as the meteorologic model stores it.
    void storePrecipitation(const std::string &name, const std::string &run,
                            const std::vector<double> &values,
                            int unitSystem = kUnitSystemMetric) {
        // The record is keyed by part B = element name, C = PRECIP-INC and F = run. The first
        // value is stamped one interval after start_, so 24 hourly values end exactly at end_.
        TimeSeriesRecord record;
        record.setPartB(name);
        record.setPartC("PRECIP-INC");
        record.setPartF(run);
        record.setStartTime(start_ + 60);
        record.setEndTime(start_ + 60 * static_cast<long>(values.size()));
        record.setUnitSystem(unitSystem);
        // store returns the number of values written; anything short of the whole vector fails the
        // test here.
        ASSERT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
    }

    // One run of the subbasin over [from, to] as the run compute drives it.
    int runPart(Subbasin &s, const DateTime &from, const DateTime &to, const std::string &run,
                int fromState) {
        // The default window is set before the element's own windows so that records opened during
        // prepare and compute see the same span.
        QorDataManager::setDefaultStartTime(from);
        QorDataManager::setDefaultEndTime(to);
        s.setRunWindow(from, to, run);
        s.setTimeWindow(from, to);
        // Marks the subbasin for recompute so each call really computes, including repeated runs
        // of the same object.
        s.setComputeDirty(1);
        // -100 keeps a validation failure apart from the codes that prepareCompute and compute
        // return. fromState is 0 for a fresh start and 1 after readState.
        if (s.validate() != 0)
            return -100;
        if (int prepared = s.prepareCompute(fromState); prepared != 0)
            return prepared;
        return s.compute();
    }

    // readSeries reads over the fixture's start_/end_, so this swaps in [from, to], reads, and
    // restores both.
    std::vector<double> series(const std::string &b, const std::string &c, const std::string &f,
                               const DateTime &from, const DateTime &to) {
        // The window is restored before returning so later readSeries calls in the same test keep
        // the whole-run span.
        const DateTime keepStart = start_, keepEnd = end_;
        start_ = from;
        end_ = to;
        std::vector<double> v = readSeries(b, c, f);
        start_ = keepStart;
        end_ = keepEnd;
        return v;
    }
};

// 3 loss × 3 transform × 4 baseflow codes make 36 computes in one test, each stored under the same
// pathnames and read back before the next one overwrites them.
TEST_F(SubbasinTest, EveryCombinationOfMethodsComputes) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    for (int loss : {201, 203, 204})
        for (int transform : {302, 303, 304})
            for (int baseflow : {401, 402, 403, 405}) {
                // Message counts start from zero for each combination, so an error is blamed on
                // the combination that raised it.
                clearMessages();
                auto s = make(loss, transform, baseflow);
                const std::string combo = std::to_string(loss) + "/" +
                                          std::to_string(transform) + "/" +
                                          std::to_string(baseflow);
                ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0) << combo;
                EXPECT_EQ(s->isComputed(), 1) << combo;
                EXPECT_EQ(errorCount(), 0) << combo;
                const auto flow = readSeries("Sub-1", "FLOW");
                const auto direct = readSeries("Sub-1", "FLOW-DIRECT");
                const auto base = readSeries("Sub-1", "FLOW-BASE");
                // The excess is incremental like the precipitation, so it starts at start_ + 60
                // and has 24 values against the flow's 25.
                const auto excess = series("Sub-1", "PRECIP-EXCESS", "RUN", start_ + 60, end_);
                ASSERT_EQ(flow.size(), 25u) << combo;
                ASSERT_EQ(direct.size(), 25u) << combo;
                ASSERT_EQ(base.size(), 25u) << combo;
                ASSERT_EQ(excess.size(), 24u) << combo;
                double peak = 0.0;
                for (std::size_t i = 0; i < 25; ++i) {
                    // The tolerance grows with the flow: at flow 100 it is 1e-4 × 101 ≈ 0.01,
                    // leaving room for the float rounding of the stored series.
                    EXPECT_NEAR(flow[i], direct[i] + base[i], 1e-4 * (1.0 + flow[i])) << combo;
                    peak = std::max(peak, direct[i]);
                }
                // A direct-runoff peak above 1 shows the storm actually reached the outflow, not
                // just that the series exist.
                EXPECT_GT(peak, 1.0) << combo;
                // The excess never exceeds the rain.
                for (std::size_t i = 0; i < 24; ++i)
                    EXPECT_LE(excess[i], kStorm[i] + 1e-5) << combo;
            }
}

// Each method reads its input from the series the step before it wrote; once the subbasin has
// computed, none of its series but the outflow stays in memory, and a later read finds each
// in the file as the compute saw it.
TEST_F(SubbasinTest, MethodsKeepNoCopyOfWhatTheyReadAndLeaveOnlyTheOutflowInMemory) {
    std::vector<double> storm = kStorm;
    for (double &v : storm)
        v *= 0.1; // values a float cannot hold, as the file's copy would read back
    storePrecipitation("Sub-1", "RUN", storm);
    auto s = make(203, 302, 402);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    // Reads a record's whole series with unit system 0 into a vector, or an empty vector when
    // retrieve returns no values.
    auto readAll = [](TimeSeriesRecord &record) {
        record.timesChanged();
        const double *values = nullptr;
        const int n = record.retrieve(values, 0);
        std::vector<double> all = n > 0 ? std::vector<double>(values, values + n)
                                        : std::vector<double>();
        record.timesChanged();
        return all;
    };
    // Each reader is the input of the next method in line: the loss reads precipitation, the
    // transform reads the loss's excess, and the baseflow reads the transform's direct runoff.
    TimeSeriesRecord *readers[] = {&s->lossRate()->precipitationRecord(),
                                   &s->transform()->excessRecord(),
                                   &s->baseflow()->directRunoffRecord()};
    TimeSeriesRecord *writers[] = {&s->lossRate()->excessRecord(),
                                   &s->transform()->directRunoffRecord(),
                                   &s->baseflow()->baseflowRecord()};
    // After compute no reader or writer holds values in its data block, while the outflow record
    // does.
    for (TimeSeriesRecord *record : readers)
        EXPECT_TRUE(record->dataBlock().values.empty()) << record->pathname();
    for (TimeSeriesRecord *record : writers)
        EXPECT_TRUE(record->dataBlock().values.empty()) << record->pathname();
    EXPECT_FALSE(s->outflowRecord().dataBlock().values.empty());
    // The expected precipitation is the storm rounded through float, e.g. 0.1 × 1.5 comes back as
    // the nearest float, so exact equality proves the values came from the file and not from the
    // double vector.
    std::vector<double> stored(storm.size());
    for (std::size_t i = 0; i < storm.size(); ++i)
        stored[i] = static_cast<float>(storm[i]);
    EXPECT_EQ(readAll(*readers[0]), stored);
    // Comparing each reader with the writer before it shows that both see the same stored values.
    EXPECT_EQ(readAll(*readers[1]), readAll(s->lossRate()->excessRecord()));
    EXPECT_EQ(readAll(*readers[2]), readAll(s->transform()->directRunoffRecord()));
    // The excess is incremental (24 values); the direct runoff is on the outflow ordinates (25).
    EXPECT_EQ(readAll(*readers[1]).size(), 24u);
    EXPECT_EQ(readAll(*readers[2]).size(), 25u);
}

// The summary row of a subbasin carries the precipitation, the excess and the loss between.
TEST_F(SubbasinTest, TheSummaryRowCarriesPrecipitationExcessAndLoss) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto s = make(203, 302, 402);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    // Row entries 0, 1 and 2 are checked as precipitation, excess and precipitation minus excess.
    SummaryRow row;
    ASSERT_EQ(getSummary(*s, row), 0);
    double excess = 0;
    // The upper-case name finds the series written under Sub-1, as the positive excess total below
    // requires. Missing values are skipped so they do not enter the sum.
    for (double v : readSeries("SUB-1", "PRECIP-EXCESS"))
        if (v != kMissingValue)
            excess += v;
    // 76 mm is 55 mm from the first burst plus 21 mm from the second.
    EXPECT_NEAR(row.subbasinNumbers[0].value(), 76.0, 1e-4); // the storm's depth, added by hand
    EXPECT_NEAR(row.subbasinNumbers[1].value(), excess, 1e-3);
    EXPECT_NEAR(row.subbasinNumbers[2].value(), 76.0 - excess, 1e-3);
    EXPECT_GT(excess, 0.0);
    EXPECT_LT(excess, 76.0 - 6.0); // the initial loss at least
}

// Six code combinations are each computed whole over the day, and split at hour 9 with a state
// file between the halves. Both the final states and the stored series must match exactly.
TEST_F(SubbasinTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    storePrecipitation("Sub-1", "WHOLE", kStorm);
    storePrecipitation("Sub-1", "SPLIT", kStorm);
    // Nine hourly intervals after start_, i.e. 09:00, inside the first burst's recession and
    // before the second burst starts at 15:00.
    const DateTime save = start_ + 60 * 9;
    const struct {
        int loss, transform, baseflow;
    } combos[] = {{203, 303, 402}, {204, 302, 405}, {201, 304, 403}, {203, 304, 401},
                  {204, 303, 402}, {201, 302, 405}};
    for (const auto &c : combos) {
        const std::string combo = std::to_string(c.loss) + "/" + std::to_string(c.transform) +
                                  "/" + std::to_string(c.baseflow);
        {
            auto whole = make(c.loss, c.transform, c.baseflow);
            ASSERT_EQ(runPart(*whole, start_, end_, "WHOLE", 0), 0) << combo;
            // The whole run's final state is written so it can be compared character for character
            // with the state at the end of the second half.
            std::stringstream wholeState;
            whole->writeState(wholeState);

            auto first = make(c.loss, c.transform, c.baseflow);
            ASSERT_EQ(runPart(*first, start_, save, "SPLIT", 0), 0) << combo;
            std::stringstream state;
            first->writeState(state);
            // A fresh subbasin whose parameters would start elsewhere: only the state counts.
            auto second = make(c.loss, c.transform, c.baseflow);
            // Only recession baseflow codes have this parameter. Other combinations leave the
            // second subbasin as made.
            if (auto *r = dynamic_cast<RecessionBaseflow *>(second->baseflow()))
                r->setInitialFlow("40");
            std::string header;
            // writeState begins with a blank line and the subbasin header, and readState is handed
            // the stream just past them.
            std::getline(state, header); // the blank line
            std::getline(state, header);
            EXPECT_EQ(header, "Subbasin: Sub-1");
            ASSERT_EQ(second->readState(state), 0) << combo;
            // fromState 1 makes prepareCompute start from what readState loaded rather than from
            // the parameters.
            ASSERT_EQ(runPart(*second, save, end_, "SPLIT", 1), 0) << combo;
            // Every state value of every method, written to the last digit, ends alike.
            std::stringstream splitState;
            second->writeState(splitState);
            EXPECT_EQ(splitState.str(), wholeState.str()) << combo;
        }
        // The stored series, read back from the file once the subbasins are gone.
        for (const char *part : {"FLOW", "FLOW-DIRECT", "FLOW-BASE"}) {
            // Outflow, direct runoff and baseflow must match the unsplit run value for value over
            // all 25 ordinates.
            const auto split = series("Sub-1", part, "SPLIT", start_, end_);
            const auto unsplit = series("Sub-1", part, "WHOLE", start_, end_);
            ASSERT_EQ(split.size(), 25u) << combo << " " << part;
            EXPECT_EQ(split, unsplit) << combo << " " << part;
        }
        EXPECT_EQ(series("Sub-1", "PRECIP-EXCESS", "SPLIT", start_ + 60, end_),
                  series("Sub-1", "PRECIP-EXCESS", "WHOLE", start_ + 60, end_))
            << combo;
    }
}

// A second loss method is added with a smaller initial loss (4 against 6). Both remaining initial
// losses are written to the state and then read into a subbasin whose second loss starts at 9.
TEST_F(SubbasinTest, BothLossesOfATwoLossSubbasinReadBackFromTheState) {
    auto s = make(203, 303, 401);
    // setSecondLossRateMethod returns the new method; for code 203 it is an InitialConstantLoss,
    // as the state lines below confirm.
    auto *second = static_cast<InitialConstantLoss *>(s->setSecondLossRateMethod(203));
    ASSERT_NE(second, nullptr);
    second->setInitialLoss("4");
    second->setConstantLossRate("1");
    int fresh = 0;
    // A fresh prepare sets each remaining initial loss to its parameter, which is what writeState
    // prints: 6 for the first and 4 for the second.
    ASSERT_EQ(s->prepareCompute(fresh), 0);
    std::stringstream state;
    s->writeState(state);
    const std::string text = state.str();
    EXPECT_NE(text.find("  LossRate 1: Initial+Constant: 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  LossRate 2: Initial+Constant: 4\n"), std::string::npos) << text;

    auto back = make(203, 303, 401);
    auto *backSecond = static_cast<InitialConstantLoss *>(back->setSecondLossRateMethod(203));
    // The 9 differs from the saved 4, so reading back 4 proves the value came from the state.
    backSecond->setInitialLoss("9");
    backSecond->setConstantLossRate("1");
    std::istringstream in(text);
    std::string skip;
    // Skips the blank line and the header line that writeState puts first.
    std::getline(in, skip);
    std::getline(in, skip);
    ASSERT_EQ(back->readState(in), 0);
    int fromState = 1;
    ASSERT_EQ(back->prepareCompute(fromState), 0);
    EXPECT_EQ(static_cast<InitialConstantLoss *>(back->lossRate())->remainingInitialLoss(), 6.0);
    EXPECT_EQ(backSecond->remainingInitialLoss(), 4.0);
    // Changing the transform away from the kinematic wave drops the second loss.
    back->setTransformMethod(304);
    EXPECT_EQ(back->secondLossRate(), nullptr);
    // With the second loss gone, the first loss's number drops to 0.
    EXPECT_EQ(back->lossRate()->lossNumber(), 0);
}

// Codes 202, 300 and 400 give no method at all. Each null method counts once in validate's result
// (3), lists its own message, and makes both prepare and compute return -1.
TEST_F(SubbasinTest, MissingMethodsAreReportedAndRefuseToCompute) {
    auto s = make(202, 300, 400);
    EXPECT_EQ(s->lossRate(), nullptr);
    // With no method the reported type is 200, not the 202 that was asked for.
    EXPECT_EQ(s->getLossRateType(), 200);
    EXPECT_EQ(s->validate(), 3);
    EXPECT_EQ(listedCount("No loss rate for Sub-1"), 1);
    EXPECT_EQ(listedCount("No transform for Sub-1"), 1);
    EXPECT_EQ(listedCount("No baseflow for Sub-1"), 1);
    int fresh = 0;
    EXPECT_EQ(s->prepareCompute(fresh), -1);
    EXPECT_EQ(s->compute(), -1);

    // An empty area alone makes validate return 1. Messages are cleared first so the count covers
    // only this subbasin.
    auto unset = make(201, 304, 401);
    unset->setArea("");
    clearMessages();
    EXPECT_EQ(unset->validate(), 1);
    EXPECT_EQ(listedCount("No area defined for subbasin Sub-1"), 1);
}

// Code 306 is refused on this subbasin: the setter returns null, the transform type falls to 300,
// and the subbasin is left with no transform, so validate reports it.
TEST_F(SubbasinTest, ModifiedClarkOnAPlainSubbasinIsRefusedWithAMessage) {
    auto s = make(201, 304, 401);
    EXPECT_EQ(s->setTransformMethod(306), nullptr);
    EXPECT_EQ(s->getTransformType(), 300);
    EXPECT_TRUE(noticed("The Modified Clark transform needs a gridded subbasin"));
    EXPECT_EQ(s->validate(), 1);
    EXPECT_EQ(listedCount("No transform for Sub-1"), 1);
}

// Counter registers itself with the subbasin through its constructor and counts each kind of
// change notice.
TEST_F(SubbasinTest, SameCodeKeepsTheObjectAndSendsNoNotice) {
    auto s = make(203, 303, 402);
    struct Counter : SubbasinObserver {
        using SubbasinObserver::SubbasinObserver;
        int loss = 0, transform = 0, baseflow = 0, ratio = 0;
        void lossRateChanged(const LossRateMethod *) override { ++loss; }
        void transformChanged(const TransformMethod *) override { ++transform; }
        void baseflowChanged(const BaseflowMethod *) override { ++baseflow; }
        void flowRatioChanged(const ParameterValue &) override { ++ratio; }
    } counter(s.get());
    LossRateMethod *loss = s->lossRate();
    // Setting the code already in use returns the same object and sends no notice. Only a real
    // change, 402 to 405, sends one.
    EXPECT_EQ(s->setLossRateMethod(203), loss);
    s->setTransformMethod(303);
    s->setBaseflowMethod(402);
    EXPECT_EQ(counter.loss + counter.transform + counter.baseflow, 0);
    s->setBaseflowMethod(405);
    EXPECT_EQ(counter.baseflow, 1);
    // Text that is not a number is rejected with -1 and no notice. A valid ratio returns 2 and
    // sends exactly one.
    EXPECT_EQ(s->setFlowRatio("abc"), -1);
    EXPECT_EQ(s->setFlowRatio("150"), 2);
    EXPECT_EQ(counter.ratio, 1);
    // canAddUpstream gives 0 even when passed null.
    EXPECT_EQ(s->canAddUpstream(nullptr), 0);
}

// Every run stores under Sub-1/FLOW/RUN, so each read must follow its own run before the next one
// overwrites it.
TEST_F(SubbasinTest, FlowRatiosScaleTheOutflowOneAfterTheOther) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto plain = make(203, 303, 402);
    ASSERT_EQ(runPart(*plain, start_, end_, "RUN", 0), 0);
    const auto unscaled = readSeries("Sub-1", "FLOW");

    auto doubled = make(203, 303, 402);
    doubled->setFlowRatio("2");
    ASSERT_EQ(runPart(*doubled, start_, end_, "RUN", 0), 0);
    const auto twice = readSeries("Sub-1", "FLOW");
    for (std::size_t i = 0; i < unscaled.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(twice[i]), static_cast<float>(2.0 * unscaled[i]));

    // The run ratio multiplies the parameter ratio: 2 × 0.5 = 1, so the outflow returns to the
    // unscaled values.
    doubled->setRunFlowRatio(0.5);
    ASSERT_EQ(runPart(*doubled, start_, end_, "RUN", 0), 0);
    const auto back = readSeries("Sub-1", "FLOW");
    for (std::size_t i = 0; i < unscaled.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(back[i]), static_cast<float>(unscaled[i]));
}

TEST_F(SubbasinTest, MissingHourOfPrecipitationStaysMissingThroughTheLoss) {
    std::vector<double> storm = kStorm;
    // Index 6 is the value stamped 07:00, the 12.0 mm hour right after the peak.
    storm[6] = kMissingValue;
    storePrecipitation("Sub-1", "RUN", storm);
    for (int loss : {201, 203, 204}) {
        clearMessages();
        auto s = make(loss, 304, 401);
        ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0) << loss;
        EXPECT_EQ(errorCount(), 0);
        const auto excess = series("Sub-1", "PRECIP-EXCESS", "RUN", start_ + 60, end_);
        ASSERT_EQ(excess.size(), 24u);
        // The missing value stays in place in the excess while its neighbours are computed, for
        // each of the three loss codes.
        EXPECT_EQ(excess[6], kMissingValue) << loss;
        EXPECT_NE(excess[5], kMissingValue) << loss;
        EXPECT_NE(excess[7], kMissingValue) << loss;
        // The runoff that the missing hour reaches is missing, the runoff before it is not.
        const auto direct = readSeries("Sub-1", "FLOW-DIRECT");
        // Excess index i is stamped at hour i + 1 and flow index j at hour j. Direct runoff at
        // hour 6 precedes the missing 07:00 hour, while hour 8 falls after it and is missing.
        EXPECT_NE(direct[6], kMissingValue) << loss;
        EXPECT_EQ(direct[8], kMissingValue) << loss;
    }
}

// An out-of-range impervious percentage makes the loss computation fail. The failed compute must
// store neither excess nor outflow and must leave the subbasin uncomputed.
TEST_F(SubbasinTest, RoutineErrorStoresNoBlock) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto s = make(203, 304, 401);
    static_cast<InitialConstantLoss *>(s->lossRate())->setPercentImperviousArea("150");
    // These are runPart's steps without validate, so the 150 % value gets through to prepare and
    // compute.
    QorDataManager::setDefaultStartTime(start_);
    QorDataManager::setDefaultEndTime(end_);
    s->setRunWindow(start_, end_, "RUN");
    int fresh = 0;
    ASSERT_EQ(s->prepareCompute(fresh), 0);
    EXPECT_EQ(s->compute(), -1);
    EXPECT_EQ(listedCount("Error in computing initial/constant loss for Sub-1"), 1);
    EXPECT_TRUE(readSeries("Sub-1", "PRECIP-EXCESS").empty());
    EXPECT_TRUE(readSeries("Sub-1", "FLOW").empty());
    EXPECT_EQ(s->isComputed(), 0);
}

TEST_F(SubbasinTest, FileLinesReadBackIntoAnEqualSubbasin) {
    // Writes a subbasin, reads its lines back into one built with no methods, and requires the
    // rewrite to be identical. Code 204 writes "LossRate: SCS" and a default impervious 0.0.
    auto s = make(204, 303, 405);
    s->setFlowRatio("1.25");
    std::ostringstream out;
    s->write(out);
    const std::string text = out.str();
    EXPECT_NE(text.find("\n     LossRate: SCS\n     Percent Impervious Area: 0.0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("     Flow Ratio: 1.25\n"), std::string::npos);

    // "End:" closes the block that readKeywordBlock gathers into keyword lines.
    std::istringstream in(text + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // Codes 200/300/400 give no methods, so every method comes from the read lines. The area is
    // set by hand to match the written subbasin.
    auto back = make(200, 300, 400, "Sub-1");
    back->setArea("50");
    back->readMethodKeys(lines);
    std::ostringstream again;
    back->write(again);
    EXPECT_EQ(again.str(), text);
}

TEST_F(SubbasinTest, CopiesCarryEveryMethodUnderTheNewName) {
    auto s = make(203, 302, 403);
    // The copy keeps every code, and its methods name the copy, not the original, as owner.
    Subbasin copy(*s);
    ASSERT_EQ(copy.getLossRateType(), 203);
    ASSERT_EQ(copy.getTransformType(), 302);
    ASSERT_EQ(copy.getBaseflowType(), 403);
    EXPECT_EQ(&copy.lossRate()->owner(), &copy);
    EXPECT_EQ(static_cast<InitialConstantLoss *>(copy.lossRate())->initialLoss().text(), "6");

    auto target = make(203, 302, 401, "Sub-2");
    // copyFrom returns 0 with the baseflow codes differing, and the target keeps its own 401.
    EXPECT_EQ(target->copyFrom(*s), 0);
    EXPECT_EQ(static_cast<SnyderTransform *>(target->transform())->tp().text(), "3");
    EXPECT_EQ(target->getBaseflowType(), 401); // another code: nothing to copy
}

} // namespace

namespace {

// The same storm and subbasin are computed in metric, then in English with the rain in inches and
// the area in square miles. The stored English outflow must be the metric one converted to cubic
// feet per second.
TEST_F(SubbasinTest, EnglishBasinReadsInchesAndWritesCubicFeetPerSecond) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    std::vector<double> metricFlow;
    {
        // The scope ends the metric subbasin before the English one is built; only its outflow
        // values are kept.
        auto s = make(201, 304, 401);
        ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
        metricFlow = readSeries("Sub-1", "FLOW");
    }
    // The same storm and subbasin in an English basin model.
    setBasinUnitSystem(kUnitSystemEnglish);
    std::vector<double> inches(kStorm);
    for (double &v : inches)
        v /= 25.4;
    storePrecipitation("Sub-2", "RUN", inches, kUnitSystemEnglish);
    auto s = make(201, 304, 401, "Sub-2");
    // 50 km2 / 2.589988 km2 per square mile ≈ 19.305 square miles.
    s->setArea(std::to_string(50.0 / 2.589988));
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    // Purging the cache makes the retrieve below read the stored block and its unit system from
    // the file.
    QorDataManager::purgeDataBlockCache();
    TimeSeriesRecord flow;
    flow.setPartB("Sub-2");
    flow.setPartC("FLOW");
    flow.setPartF("RUN");
    flow.setStartTime(start_);
    flow.setEndTime(end_);
    const double *cfs = nullptr;
    // kUnitSystemNone asks for the values as stored, without conversion, so the check sees the
    // English values themselves.
    ASSERT_EQ(flow.retrieve(cfs, kUnitSystemNone), 25);
    EXPECT_EQ(flow.unitSystem(), kUnitSystemEnglish);
    // One cubic metre is 1 / 0.3048³ ≈ 35.3147 cubic feet.
    const double cubicFeet = 1.0 / (0.3048 * 0.3048 * 0.3048);
    for (int i = 0; i < 25; ++i)
        EXPECT_NEAR(cfs[i], metricFlow[static_cast<std::size_t>(i)] * cubicFeet,
                    1e-5 * (1.0 + cfs[i]))
            << i;

    // Totals in inches with two decimals; the carry-over stays metric (m3/s).
    PrecisionNumber precipitation, excess;
    ASSERT_EQ(s->lossRate()->getTotals(precipitation, excess), 0);
    EXPECT_EQ(precipitation.decimals(), 2);
    // 76 mm / 25.4 ≈ 2.992 inches. With this loss code the excess total equals the precipitation.
    EXPECT_NEAR(precipitation.value(), 76.0 / 25.4, 1e-6);
    EXPECT_NEAR(excess.value(), 76.0 / 25.4, 1e-6);
    std::ostringstream state;
    s->writeState(state);
    // The basin goes back to metric before the reference subbasin is made, so the two prepares run
    // under different unit systems.
    setBasinUnitSystem(kUnitSystemMetric);
    auto metric = make(201, 304, 401);
    QorDataManager::setDefaultStartTime(start_);
    QorDataManager::setDefaultEndTime(end_);
    int fresh = 0;
    ASSERT_EQ(metric->prepareCompute(fresh), 0);
    // The transform's ordinates come out the same in both unit systems, element by element to
    // 1e-6.
    EXPECT_EQ(s->transform()->ordinates().size(), metric->transform()->ordinates().size());
    for (std::size_t i = 0; i < metric->transform()->ordinates().size(); ++i)
        EXPECT_NEAR(s->transform()->ordinates()[i], metric->transform()->ordinates()[i], 1e-6);
}

// With zero rain the outflow is baseflow only, so base and total volumes are both the constant
// flow times the run's duration.
TEST_F(SubbasinTest, VolumesOfAConstantBaseflowAreIntervalsTimesTheFlow) {
    storePrecipitation("Sub-1", "RUN", std::vector<double>(24, 0.0));
    auto s = make(201, 304, 403);
    // The run starts at 24:00 on 31 December: December and January both at 1 cms.
    PrecisionNumberArray flows(12);
    // Every month other than January and December gets 7, so any use of another month's flow would
    // show in the 86 400 m3 total.
    for (int m = 0; m < 12; ++m)
        flows.at(m).setText(m == 0 || m == 11 ? "1" : "7");
    static_cast<MonthlyConstantBaseflow *>(s->baseflow())->setMonthlyFlows(flows);
    PrecisionNumber base, direct, total;
    // Before any compute there is nothing to sum, so getVolumes fails and leaves base undefined.
    EXPECT_EQ(s->baseflow()->getVolumes(base, direct, total), -1);
    EXPECT_FALSE(base.isDefined());
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    ASSERT_EQ(s->baseflow()->getVolumes(base, direct, total), 0);
    // 1 cms over 25 ordinates: 24 intervals of an hour.
    EXPECT_DOUBLE_EQ(base.value(), 24 * 1.0 * 3600.0);
    EXPECT_DOUBLE_EQ(direct.value(), 0.0);
    EXPECT_DOUBLE_EQ(total.value(), 24 * 3600.0);
    // Summed again from the stored series when the results are reloaded.
    s->setReloadResults(1);
    ASSERT_EQ(s->baseflow()->getVolumes(base, direct, total), 0);
    EXPECT_DOUBLE_EQ(base.value(), 24 * 3600.0);
}

TEST_F(SubbasinTest, PrecipitationLossIsPrecipitationMinusExcess) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto s = make(203, 304, 401);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    // The loss record is Sub-1/PRECIP-LOSS, sibling of the excess record, and holds precipitation
    // minus excess for each of the 24 hours.
    TimeSeriesRecord &loss = *s->getLossRecord();
    EXPECT_EQ(loss.partC(), "PRECIP-LOSS");
    EXPECT_EQ(s->getExcessRecord()->partC(), "PRECIP-EXCESS");
    EXPECT_EQ(s->getExcessRecord()->partB(), "Sub-1");
    const double *values = nullptr;
    // The window is reset before retrieving so the read covers the whole stored loss series.
    loss.resetWindow();
    ASSERT_EQ(loss.retrieve(values, kUnitSystemMetric), 24);
    const auto excess = series("Sub-1", "PRECIP-EXCESS", "RUN", start_ + 60, end_);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_NEAR(values[i], kStorm[i] - excess[i], 1e-5) << i;
    PrecisionNumber precipitation, total;
    ASSERT_EQ(s->lossRate()->getTotals(precipitation, total), 0);
    // The total prints with one decimal: 55 + 21 = 76.0.
    EXPECT_EQ(precipitation.text(), "76.0");
}

} // namespace

namespace {

// The element-kind row for subbasins creates one from the basin defaults and copies it, both
// keeping the three method codes.
TEST_F(SubbasinTest, ElementKindTableMakesSubbasinsWithTheBasinDefaults) {
    const ElementKindRow *row = findElementKind(kElementSubbasin);
    ASSERT_NE(row, nullptr);
    DefaultAttributes defaults;
    defaults.lossCode = 204;
    defaults.transformCode = 303;
    defaults.baseflowCode = 403;
    auto made = row->create("Sub-9", defaults, 1, 2, 3, 4);
    ASSERT_EQ(made->kind(), kElementSubbasin);
    auto &s = static_cast<Subbasin &>(*made);
    EXPECT_EQ(s.getLossRateType(), 204);
    EXPECT_EQ(s.getTransformType(), 303);
    EXPECT_EQ(s.getBaseflowType(), 403);
    auto copy = row->copy(*made);
    EXPECT_EQ(static_cast<Subbasin &>(*copy).getBaseflowType(), 403);
}

} // namespace

namespace {

// No precipitation is stored for this run, so the compute fails with a negative code and a
// message, and no outflow is written.
TEST_F(SubbasinTest, AbsentPrecipitationIsAnErrorNotAMissingStorm) {
    auto s = make(203, 304, 401);
    const int result = runPart(*s, start_, end_, "RUN", 0);
    EXPECT_LT(result, 0);
    EXPECT_EQ(listedCount("Cannot retrieve precipitation data for Sub-1"), 1);
    EXPECT_TRUE(readSeries("Sub-1", "FLOW").empty());
}

} // namespace

namespace {

// A subbasin in a basin model, computed by the basin compute as a run drives it.
class SubbasinInBasinTest : public SubbasinTest {
protected:
    // Builds a basin of one subbasin draining to a sink, with defaults 204/303/402, the codes the
    // casts below rely on.
    std::unique_ptr<BasinManager> makeBasin() {
        DefaultAttributes defaults;
        defaults.lossCode = 204;
        defaults.transformCode = 303;
        defaults.baseflowCode = 402;
        auto basin = std::make_unique<BasinManager>("Basin", defaults);
        auto *s = static_cast<Subbasin *>(basin->addElement("Sub-1", kElementSubbasin, 0, 0, 0, 0));
        EXPECT_NE(s, nullptr);
        if (!s)
            return basin;
        s->setArea("50");
        static_cast<SCSCurveNumberLoss *>(s->lossRate())->setCurveNumber("81");
        auto *clark = static_cast<ClarkTransform *>(s->transform());
        clark->setTimeOfConcentration("3");
        clark->setStorageCoefficient("2.5");
        auto *r = static_cast<RecessionBaseflow *>(s->baseflow());
        r->setRecessionFactor("0.7");
        r->setFlowAreaRatio("0.05");
        r->setThresholdFlow("0");
        EXPECT_NE(basin->addElement("Outlet", kElementSink, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(basin->linkElements("Sub-1", "Outlet"), 0);
        return basin;
    }

    // Mirrors runPart for a whole basin. computeFlows may return a positive value, so the tests
    // accept any result of 0 or more.
    int runBasin(BasinManager &basin, const DateTime &from, const DateTime &to,
                 const std::string &run, int startState) {
        QorDataManager::setDefaultStartTime(from);
        QorDataManager::setDefaultEndTime(to);
        basin.setRunWindow(from, to, run);
        basin.setTimeWindow(from, to);
        if (basin.validate() != 0)
            return -100;
        if (int prepared = basin.prepareCompute(startState); prepared != 0)
            return prepared;
        return basin.computeFlows(1);
    }
};

// Same split check as for a lone subbasin, but driven by the basin compute, with the save at hour
// 7. The two final basin states must be identical.
TEST_F(SubbasinInBasinTest, BasinComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    storePrecipitation("Sub-1", "WHOLE", kStorm);
    storePrecipitation("Sub-1", "SPLIT", kStorm);
    const DateTime save = start_ + 60 * 7;
    {
        auto whole = makeBasin();
        ASSERT_GE(runBasin(*whole, start_, end_, "WHOLE", 0), 0);
        auto first = makeBasin();
        ASSERT_GE(runBasin(*first, start_, save, "SPLIT", 0), 0);
        std::stringstream state;
        // The state is written with a name; the final states are written under different names
        // ("a", "b") yet must match.
        ASSERT_EQ(first->writeState(state, "split.state"), 0);
        auto second = makeBasin();
        ASSERT_EQ(second->readState(state), 0);
        ASSERT_GE(runBasin(*second, save, end_, "SPLIT", 1), 0);
        std::stringstream a, b;
        whole->writeState(a, "a");
        second->writeState(b, "b");
        EXPECT_EQ(a.str(), b.str());
    }
    const auto split = series("Outlet", "FLOW", "SPLIT", start_, end_);
    ASSERT_EQ(split.size(), 25u);
    EXPECT_EQ(split, series("Outlet", "FLOW", "WHOLE", start_, end_));
    // The sink's stored flow equals the subbasin's, value for value.
    EXPECT_EQ(split, series("Sub-1", "FLOW", "WHOLE", start_, end_));
}

} // namespace

namespace {

// With flows of 1 in every month and a loss code that keeps all 76 mm as excess, the summary's
// depths and volumes can be checked against known numbers.
TEST_F(SubbasinTest, VolumeSummaryGathersTheMethodsTotals) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto s = make(201, 304, 403);
    PrecisionNumberArray flows(12);
    for (int m = 0; m < 12; ++m)
        flows.at(m).setText("1");
    static_cast<MonthlyConstantBaseflow *>(s->baseflow())->setMonthlyFlows(flows);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    SubbasinVolumeSummary summary;
    ASSERT_EQ(s->getVolumeSummary(summary), 0);
    EXPECT_EQ(summary.precipitationDepth.text(), "76.0");
    EXPECT_EQ(summary.excessDepth.text(), "76.0");
    EXPECT_EQ(summary.lossDepth.text(), "0.0");
    // 1 cms for 24 hours: 86 400 m3, 1.728 mm over 50 km2.
    EXPECT_EQ(summary.baseflowVolume.text(), "86.40");
    EXPECT_EQ(summary.baseflowDepth.text(), "1.7");
    // The direct runoff is what part of the 76 mm reached the outlet inside the window.
    EXPECT_GT(summary.directRunoffDepth.value(), 30.0);
    EXPECT_LT(summary.directRunoffDepth.value(), 76.0);
    // The discharge depth is within 0.2 mm of direct runoff plus baseflow depth.
    EXPECT_NEAR(summary.dischargeDepth.value(),
                summary.directRunoffDepth.value() + summary.baseflowDepth.value(), 0.2);
    EXPECT_GT(summary.peakDischarge.value(), 1.0);
    EXPECT_FALSE(summary.stageAtPeak.isDefined());
}

} // namespace

namespace {

// The table puts each series on the 25 outflow rows. Before a compute it fails with -1 and zero
// rows.
TEST_F(SubbasinTest, SeriesTableLaysEverySeriesOnTheOutflowRows) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    auto s = make(203, 304, 402);
    SubbasinSeriesTable table;
    EXPECT_EQ(s->getSeriesTable(table), -1);
    EXPECT_EQ(table.rows, 0);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    ASSERT_EQ(s->getSeriesTable(table), 0);
    ASSERT_EQ(table.rows, 25);
    // The incremental series start one interval after the outflow: row 0 is unset.
    for (PrecisionNumberArray *column : {&table.precipitation, &table.loss, &table.excess}) {
        ASSERT_EQ(column->count(), 25);
        EXPECT_FALSE(column->at(0).isDefined());
        EXPECT_EQ(column->at(0).decimals(), -2);
    }
    // Row i holds the rain of hour i, i.e. kStorm[i - 1]. In each row loss and excess add up to
    // the precipitation, and direct runoff and baseflow add up to the outflow.
    for (int i = 1; i < 25; ++i) {
        EXPECT_NEAR(table.precipitation.at(i).value(), kStorm[static_cast<std::size_t>(i - 1)], 1e-6);
        EXPECT_NEAR(table.loss.at(i).value() + table.excess.at(i).value(),
                    table.precipitation.at(i).value(), 1e-5)
            << i;
        EXPECT_NEAR(table.outflow.at(i).value(),
                    table.directRunoff.at(i).value() + table.baseflow.at(i).value(), 1e-4);
    }
    // Row 5 holds kStorm[4] = 9.5, shown with one decimal.
    EXPECT_EQ(table.precipitation.at(5).decimals(), 1);
    EXPECT_EQ(table.directRunoff.maxDecimals(), table.outflow.maxDecimals());
    EXPECT_EQ(table.observed, 0);
}

} // namespace

namespace {

// A gage of constant 10 makes each residual equal to the outflow minus 10 on all 25 rows.
TEST_F(SubbasinTest, SeriesTableCarriesObservedFlowAndResiduals) {
    storePrecipitation("Sub-1", "RUN", kStorm);
    addGage("GAGE-1", std::vector<double>(25, 10.0));
    auto s = make(201, 304, 401);
    ASSERT_EQ(s->setObservedGage("GAGE-1"), 0);
    ASSERT_EQ(runPart(*s, start_, end_, "RUN", 0), 0);
    SubbasinSeriesTable table;
    ASSERT_EQ(s->getSeriesTable(table), 0);
    ASSERT_EQ(table.observed, 1);
    ASSERT_EQ(table.residuals.count(), 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(table.observedFlow.at(i).value(), 10.0);
        EXPECT_NEAR(table.residuals.at(i).value(), table.outflow.at(i).value() - 10.0, 1e-9);
    }
}

} // namespace

#include "tal/methods/SMAGroundwaterBaseflow.h"
#include "tal/methods/SMALoss.h"

namespace {

// Soil moisture units are bound by name to the loss of code 208. For code 203 setSoilMoistureUnits
// returns the loss code instead of 0.
TEST_F(SubbasinTest, SoilMoistureUnitsReachOnlyTheSmaLossAndTheBaseflowSeesTheLossKind) {
    SoilMoistureUnitList units("P", 0, std::filesystem::temp_directory_path().string());
    // The unit named "Loam" is found from the loss's "LOAM".
    units.createUnit("Loam")->setGroundwaterStorageCapacity(2, "10");
    auto sma = make(208, 0, 404);
    auto *loss = static_cast<SMALoss *>(sma->lossRate());
    loss->setSoilMoistureUnit("LOAM");
    EXPECT_EQ(sma->setSoilMoistureUnits(&units), 0);
    // Bound ignoring case: the unit's two groundwater layers are made for the loss.
    EXPECT_NE(loss->groundwaterLayer(2), nullptr);
    EXPECT_EQ(loss->groundwaterLayer(3), nullptr);
    // An unknown unit name still returns 0 but leaves the loss with no unit.
    loss->setSoilMoistureUnit("Nowhere");
    EXPECT_EQ(sma->setSoilMoistureUnits(&units), 0);
    EXPECT_EQ(loss->soilMoistureUnit(), nullptr);
    EXPECT_EQ(sma->ownerLossKind(), 208);

    auto ic = make(203, 0, 404);
    EXPECT_EQ(ic->setSoilMoistureUnits(&units), 203);
    auto *baseflow = static_cast<SMAGroundwaterBaseflow *>(ic->baseflow());
    // The groundwater baseflow is given a linear-reservoir layer under a subbasin whose loss code
    // is 203, and validate reports one problem.
    baseflow->layerTransformOrCreate(1, SMALinearReservoir::kKind);
    clearMessages();
    EXPECT_EQ(baseflow->validate(), 1);
    // The unit list is left marked unchanged when the test ends.
    units.setChanged(0);
}

} // namespace
