// The reservoir: Modified Puls and controlled-outflow routing through the store, mass balance,
// split runs at a saved state, failed inflow reads, sub-steps and copies with outlets.
#include "BasinTestSupport.h"
#include "StoredFlowTestSupport.h"

#include "tal/basin/Reservoir.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"
#include "tal/core/MissingValue.h"
#include "tal/routing/ControlledOutflowRouting.h"
#include "tal/routing/DamBreach.h"
#include "tal/routing/DamTop.h"
#include "tal/routing/ModifiedPulsReservoirRouting.h"
#include "tal/routing/Orifice.h"

#include <cmath>
#include <numeric>
#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// Each value goes into the matching index of the array, built as a PrecisionNumber with 3 as its
// second argument.
PrecisionNumberArray reservoirNumbers(const std::vector<double> &values) {
    PrecisionNumberArray a;
    for (std::size_t i = 0; i < values.size(); ++i)
        a.at(static_cast<int>(i)) = PrecisionNumber(values[i], 3);
    return a;
}

// Counts routingChanged calls, so the tests can check that one edit of the routing gives exactly
// one notice and that a rejected edit gives none.
class ReservoirRoutingWatcher : public ReservoirObserver {
public:
    using ReservoirObserver::ReservoirObserver;
    void routingChanged(const ReservoirRouting *) override { ++notices; }
    int notices = 0;
};

class ReservoirTest : public BasinTest {
protected:
    // Storage (1000 m3) against outflow (m3/s).
    void modifiedPuls(Reservoir &r) {
        // Storages are in 1000 m3. An initial storage of 50 lies halfway between the curve's
        // points 0 and 100, so the first outflow interpolates to 5 m3/s.
        r.setStorages(reservoirNumbers({0, 100, 200, 400, 800, 1600}));
        r.setOutflows(reservoirNumbers({0, 10, 25, 60, 150, 400}));
        r.setInitialCondition(kInitialStorage, "50");
    }
    // Elevations 100 to 110 m over 500,000 m2, an orifice with its centre at 100 m.
    ControlledOutflowRouting &controlled(Reservoir &r, const char *area = "1") {
        // setRoutingMethod returns the base routing type, and the cast relies on the code having
        // just asked for controlled outflow.
        auto *co = static_cast<ControlledOutflowRouting *>(
            r.setRoutingMethod(kReservoirRouteControlledOutflow));
        co->setRoutingCurveType(kCurveElevationStorage);
        co->setElevations(reservoirNumbers({100, 102, 104, 106, 108, 110}));
        co->setStorages(reservoirNumbers({0, 1000, 2000, 3000, 4000, 5000}));
        // At 102 m the curve gives 1000 (thousand m3), and the orifice centred at 100 m has 2 m of
        // head. With area 1 its discharge is 0.6 × 1 × sqrt(19.6133 × 2) ≈ 3.758 m3/s, where
        // 19.6133 is twice gravity.
        co->setInitialCondition(kInitialElevation, "102");
        auto *orifice = static_cast<Orifice *>(co->setConduit("Orifice"));
        orifice->setCoefficient("0.6");
        orifice->setArea(area);
        orifice->setCenterlineElevation("100");
        return *co;
    }
    // validate runs only on a fresh run (fromState 0). The -10 and -11 codes tell a failed
    // validation apart from a failed prepareCompute, and otherwise the result of compute is
    // returned.
    int run(Reservoir &r, StoredFlow &up, const DateTime &start, const DateTime &end,
            const char *runName, int fromState = 0) {
        up.setRunWindow(start, end, runName);
        r.setRunWindow(start, end, runName);
        if (fromState == 0 && r.validate() != 0)
            return -10;
        if (r.prepareCompute(fromState) != 0)
            return -11;
        return r.compute();
    }
    // inflow - outflow = change of storage for every interval, trapezoidal volumes in m3.
    void expectMassBalance(const std::vector<double> &in, const std::vector<double> &out,
                           const std::vector<double> &storage, double tolerance) {
        ASSERT_EQ(in.size(), out.size());
        ASSERT_EQ(in.size(), storage.size());
        for (std::size_t i = 1; i < in.size(); ++i) {
            // Hourly trapezoidal volume, compared with the storage change scaled from 1000 m3 to
            // m3. For the first interval, inflows 10 and 40 give 25 m3/s × 3600 s = 90,000 m3 in,
            // before the outflow is taken away.
            const double net = ((in[i - 1] + in[i]) - (out[i - 1] + out[i])) / 2.0 * 3600.0;
            EXPECT_NEAR(net, (storage[i] - storage[i - 1]) * 1000.0, tolerance) << i;
        }
    }
};

// Six hourly inflows in m3/s, peaking at 90 at index 2.
const std::vector<double> kReservoirInflow = {10, 40, 90, 60, 30, 20};

} // namespace

TEST_F(ReservoirTest, ModifiedPulsHoldsTheMassBalance) {
    StoredFlow up("Up", kReservoirInflow);
    Reservoir r("R", 0, 0, 0, 0);
    modifiedPuls(r);
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    const auto out = readSeries("R", "FLOW");
    const auto storage = readSeries("R", "STORAGE");
    ASSERT_EQ(out.size(), 6u);
    EXPECT_NEAR(out[0], 5.0, 1e-9); // halfway along the first segment of the curve
    EXPECT_NEAR(storage[0], 50.0, 1e-9);
    // The series are stored in single precision.
    expectMassBalance(kReservoirInflow, out, storage, 0.05);
    // The peak outflow staying below the 90 m3/s inflow peak shows that the store has attenuated
    // the flood.
    EXPECT_LT(*std::max_element(out.begin(), out.end()), 90.0); // attenuated
}

TEST_F(ReservoirTest, ControlledOutflowHoldsTheMassBalance) {
    StoredFlow up("Up", kReservoirInflow);
    Reservoir r("R", 0, 0, 0, 0);
    controlled(r);
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    const auto out = readSeries("R", "FLOW");
    const auto storage = readSeries("R", "STORAGE");
    const auto elevation = readSeries("R", "ELEVATION");
    ASSERT_EQ(out.size(), 6u);
    // The full orifice discharge, as the file keeps it (single precision).
    EXPECT_NEAR(out[0], 0.6 * std::sqrt(19.6133 * 2.0), 1e-6);
    EXPECT_NEAR(storage[0], 1000.0, 1e-9);
    EXPECT_NEAR(elevation[0], 102.0, 1e-9);
    // The tolerance is 10 m3 here, against 0.05 m3 for Modified Puls.
    expectMassBalance(kReservoirInflow, out, storage, 10.0);
}

TEST_F(ReservoirTest, WithoutOutletsTheReservoirKeepsTheWholeInflow) {
    StoredFlow up("Up", kReservoirInflow);
    Reservoir r("R", 0, 0, 0, 0);
    auto &co = controlled(r);
    co.setConduit("circular pipe"); // no such outlet is built: the orifice goes
    // Asking for an unknown conduit leaves the routing with no outlets at all, not even the
    // orifice set up by controlled().
    EXPECT_EQ(co.outletCount(), 0);
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0);
    const auto out = readSeries("R", "FLOW");
    const auto storage = readSeries("R", "STORAGE");
    for (double q : out)
        EXPECT_EQ(q, 0.0);
    // With zero outflow the storage must rise by the whole trapezoidal inflow volume, for example
    // 90,000 m3 (90 in storage units) over the first hour.
    expectMassBalance(kReservoirInflow, out, storage, 1.0);
}

TEST_F(ReservoirTest, TotalOutflowIsTheSumOfTheOutlets) {
    Reservoir r("R", 0, 0, 0, 0);
    auto &co = controlled(r);
    auto *top = static_cast<LevelDamTop *>(co.setDamTop("Level Dam"));
    top->setOverflowCoefficient("1.7");
    top->setTopLength("100");
    top->setTopElevation("105");
    top->prepare(0);
    // At 106 m the orifice has 6 m of head. The dam top at 105 m has 1 m of head, which gives 1.7
    // × 100 = 170 m3/s over it. The total is the exact sum of the two outlets.
    EXPECT_EQ(co.totalOutflow(106.0), 0.6 * std::sqrt(19.6133 * 6.0) + 170.0);
}

TEST_F(ReservoirTest, FastDrainingStepsTakeSubStepsThatCoverTheInterval) {
    StoredFlow up("Up", {0, 0, 0, 0, 0, 0});
    Reservoir r("R", 0, 0, 0, 0);
    // An area of 50 gives 50 times the orifice discharge. At 101 m the curve gives 500 (thousand
    // m3), and with 1 m of head the orifice gives 0.6 × 50 × sqrt(19.6133) ≈ 133 m3/s.
    auto &co = controlled(r, "50"); // drains 1,000,000 m3 in well under an hour
    co.setInitialCondition(kInitialElevation, "101");
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    const auto &steps = co.stepLengths();
    ASSERT_GT(steps.size(), 5u);
    for (int s : steps)
        EXPECT_GT(s, 0);
    // Six hourly samples span five intervals, so the sub-step lengths, in seconds, must add up to
    // 5 × 3600 = 18,000 with no gap or overlap.
    EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), 5 * 3600);
    const auto storage = readSeries("R", "STORAGE");
    for (double s : storage)
        EXPECT_GE(s, 0.0);
    // Storage never goes below zero, even when the outflow would empty the store within one step,
    // and it ends below where it started.
    EXPECT_LT(storage.back(), storage.front());
}

TEST_F(ReservoirTest, AFailedInflowReadFailsTheComputeWithAMessage) {
    // The missing third value makes the reservoir's inflow read fail. The same failure is checked
    // for each routing method.
    StoredFlow up("Up", {10, 20, kMissingValue, 20, 10, 5});
    Reservoir r("R", 0, 0, 0, 0);
    modifiedPuls(r);
    ASSERT_EQ(r.addUpstream(&up), 0);
    EXPECT_LT(run(r, up, start_, end_, "RUN"), 0);
    ASSERT_FALSE(messageList().empty());
    EXPECT_NE(messageList().back().find("Cannot retrieve inflow data for R"), std::string::npos);
    // A failed compute leaves the reservoir not computed.
    EXPECT_EQ(r.isComputed(), 0);

    StoredFlow up2("Up2", {10, 20, kMissingValue, 20, 10, 5});
    Reservoir c("C", 0, 0, 0, 0);
    controlled(c);
    ASSERT_EQ(c.addUpstream(&up2), 0);
    // The messages are cleared so that the last message can only come from the controlled-outflow
    // run.
    clearMessages();
    EXPECT_LT(run(c, up2, start_, end_, "RUN"), 0);
    ASSERT_FALSE(messageList().empty());
    EXPECT_NE(messageList().back().find("Cannot retrieve inflow data for C"), std::string::npos);
}

// A run to 02:00 that saves its state, then a run from 02:00 from that state, gives the
// outflow of the whole run.
TEST_F(ReservoirTest, ARunSplitAtASavedStateEqualsTheWholeRun) {
    // The same split-run check runs for each routing method, and SCOPED_TRACE labels any failure
    // with the method code.
    for (int method : {kReservoirRouteModifiedPuls, kReservoirRouteControlledOutflow}) {
        SCOPED_TRACE(method);
        auto setUp = [&](Reservoir &r) {
            if (method == kReservoirRouteModifiedPuls)
                modifiedPuls(r);
            else
                controlled(r);
        };
        std::vector<double> whole;
        {
            StoredFlow up("Up", kReservoirInflow);
            Reservoir r("R", 0, 0, 0, 0);
            setUp(r);
            r.addUpstream(&up);
            ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0);
            whole = readSeries("R", "FLOW");
        }
        // 02:00 is the third hourly sample, index 2, so the first part gets the inflows 10, 40 and
        // 90 and ends there.
        const DateTime save = at("01JAN2000", "0200");
        std::stringstream state;
        {
            StoredFlow up("Up", {10, 40, 90});
            Reservoir r("R", 0, 0, 0, 0);
            setUp(r);
            r.addUpstream(&up);
            ASSERT_EQ(run(r, up, start_, save, "ONE"), 0);
            r.writeState(state);
        }
        // The second part starts with 90, the inflow at 02:00, so the two parts share the boundary
        // sample just as the whole run does.
        StoredFlow up("Up", {90, 60, 30, 20});
        Reservoir r("R", 0, 0, 0, 0);
        setUp(r);
        r.addUpstream(&up);
        std::string header;
        std::getline(state, header); // the blank line
        std::getline(state, header); // "Reservoir: R"
        // readState is handed the stream only after its two header lines have been skipped.
        ASSERT_EQ(r.readState(state), 0);
        // fromState 1 resumes from the state just read, and run skips validate for it.
        ASSERT_EQ(run(r, up, save, end_, "TWO", 1), 0);
        // The data-block cache is cleared before the second run's record is retrieved directly.
        QorDataManager::purgeDataBlockCache();
        // Parts B, C and F name the element, the series and the run. The window from 02:00 to the
        // end gives four values.
        TimeSeriesRecord record;
        record.setPartB("R");
        record.setPartC("FLOW");
        record.setPartF("TWO");
        record.setStartTime(save);
        record.setEndTime(end_);
        const double *values = nullptr;
        ASSERT_EQ(record.retrieve(values, kUnitSystemMetric), 4);
        const std::vector<double> second(values, values + 4);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(second[i], whole[2 + i], 1e-6 * whole[2]) << i;
    }
}

TEST_F(ReservoirTest, CopiesOwnTheirOutlets) {
    // The original is held on the heap so it can be destroyed while the copy is still in use.
    auto original = std::make_unique<Reservoir>("R", 0, 0, 0, 0);
    auto &co = controlled(*original);
    co.damBreach()->setBottomWidth("10");
    Reservoir copy(*original);
    auto *copied = dynamic_cast<ControlledOutflowRouting *>(copy.routing());
    ASSERT_NE(copied, nullptr);
    // Two outlets: the orifice from controlled() and the breach that damBreach() produced on the
    // original.
    ASSERT_EQ(copied->outletCount(), 2);
    EXPECT_NE(copied->conduit(), co.conduit());
    static_cast<Orifice *>(co.conduit())->setArea("7");
    // Changing the original's orifice area to 7 leaves the copy's area at 1, so the copy has
    // outlets of its own.
    EXPECT_EQ(static_cast<Orifice *>(copied->conduit())->area().value(), 1.0);
    original.reset();
    // The copy's outlets outlive the original and report to the copy.
    ReservoirRoutingWatcher watcher(&copy);
    static_cast<Orifice *>(copied->conduit())->setArea("3");
    EXPECT_EQ(watcher.notices, 1);
    // Tripling the area triples the orifice discharge at 102 m: 3 × 0.6 × sqrt(19.6133 × 2).
    EXPECT_NEAR(copied->totalOutflow(102.0), 3.0 * 0.6 * std::sqrt(19.6133 * 2.0), 1e-9);
}

TEST_F(ReservoirTest, ControlledOutflowParametersConvertWithTheUnitSystem) {
    Reservoir r("R", 0, 0, 0, 0);
    auto &co = controlled(r);
    // Both the basin and the reservoir are switched, and the stored parameters are then reported
    // in English units.
    setBasinUnitSystem(kUnitSystemEnglish);
    r.setUnitSystem(kUnitSystemEnglish);
    auto *orifice = static_cast<Orifice *>(co.conduit());
    // 100 m is 328.084 ft, 1 m2 is 10.7639 ft2, and the initial elevation of 102 m is 334.646 ft.
    EXPECT_NEAR(orifice->centerlineElevation().value(), 328.084, 1e-3);
    EXPECT_NEAR(orifice->area().value(), 10.7639, 1e-3);
    EXPECT_NEAR(r.getInitialValue()->value(), 334.646, 1e-3);
    // totalOutflow still takes 102 as metres and returns the metric discharge of about 3.758 m3/s.
    EXPECT_NEAR(co.totalOutflow(102.0), 0.6 * std::sqrt(19.6133 * 2.0), 1e-3);
}

TEST_F(ReservoirTest, RoutingCodesAndValidation) {
    Reservoir r("R", 0, 0, 0, 0);
    // A new reservoir reports Modified Puls as its routing code.
    EXPECT_EQ(r.routingCode(), kReservoirRouteModifiedPuls);
    ReservoirRoutingWatcher watcher(&r);
    // An unknown routing code returns null and raises no notice.
    EXPECT_EQ(r.setRoutingMethod(503), nullptr);
    EXPECT_EQ(watcher.notices, 0);
    EXPECT_EQ(r.getStorages(*std::make_unique<PrecisionNumberArray>()), 0);
    // With no curve, getStorages counts 0 and validate reports one problem: the message that the
    // routing method is not set.
    EXPECT_EQ(r.validate(), 1);
    EXPECT_NE(messageList().back().find("Routing method has not been set for reservoir R"),
              std::string::npos);
    r.setRoutingMethod(kReservoirRouteModifiedPuls);
    EXPECT_EQ(watcher.notices, 1);
    clearMessages();
    r.setStorages(reservoirNumbers({0, 100, 50}));
    r.setOutflows(reservoirNumbers({0, 10, 20}));
    r.setInitialCondition(kInitialElevation, "5");
    // Two problems: an elevation initial condition with a storage-outflow curve, and storages that
    // fall from 100 to 50.
    EXPECT_EQ(r.validate(), 2); // elevation with a storage-outflow curve, and the descent
    // Validation does not change the invalid settings: the initial condition type and curve type
    // are still reported as they were set.
    EXPECT_EQ(r.getInitialConditionType(), kInitialElevation);
    EXPECT_EQ(r.getRoutingCurveType(), kCurveStorageOutflow);
}

TEST_F(ReservoirTest, InitialStorageOutsideTheCurveIsAnInvalidInitialCondition) {
    Reservoir r("R", 0, 0, 0, 0);
    modifiedPuls(r);
    // 1700 lies above the curve's top storage of 1600, so prepareCompute fails with -1. The top
    // value itself is accepted.
    r.setInitialCondition(kInitialStorage, "1700");
    int fresh = 0;
    EXPECT_EQ(r.prepareCompute(fresh), -1);
    EXPECT_NE(messageList().back().find("Invalid initial condition for reservoir R"),
              std::string::npos);
    r.setInitialCondition(kInitialStorage, "1600");
    EXPECT_EQ(r.prepareCompute(fresh), 0);
}

TEST_F(ReservoirTest, BlockLinesOfAControlledOutflowReservoir) {
    Reservoir r("R", 0, 0, 0, 0);
    // Every key starts unused except the reservoir line. orificearea comes before conduit, yet the
    // area of 2 still reaches the orifice, and developmenttime reaches the breach.
    KeywordList keys = {{"reservoir", "R", 1},
                        {"route", "Controlled Outflow", 0},
                        {"routingcurve", "Elevation-Storage", 0},
                        {"initialelevation", "101", 0},
                        {"orificearea", "2", 0},
                        {"conduit", "Orifice", 0},
                        {"dambreach", "", 0},
                        {"developmenttime", "30", 0},
                        {"end", "", 0}};
    r.readRoutingKeys(keys);
    auto *co = dynamic_cast<ControlledOutflowRouting *>(r.routing());
    ASSERT_NE(co, nullptr);
    EXPECT_EQ(co->routingCurveType(), kCurveElevationStorage);
    ASSERT_NE(co->conduit(), nullptr);
    EXPECT_EQ(static_cast<Orifice *>(co->conduit())->area().value(), 2.0);
    ASSERT_NE(co->existingDamBreach(), nullptr);
    for (const auto &k : keys)
        EXPECT_EQ(k.used, 1) << k.key;
    std::ostringstream out;
    co->write(out);
    EXPECT_NE(out.str().find("     Route: Controlled Outflow\n     Routing Curve: "
                             "Elevation-Storage\n     Initial Elevation: 101\n"),
              std::string::npos);
    // No coefficient was given, so the orifice coefficient line is written empty.
    EXPECT_NE(out.str().find("     Conduit: Orifice\n     Orifice Coefficient: \n"
                             "     Orifice Area: 2\n"),
              std::string::npos);
    EXPECT_NE(out.str().find("     DamBreach:\n"), std::string::npos);
}

TEST_F(ReservoirTest, ABreachGrowsDuringTheRouteAndReleasesTheReservoir) {
    // A steady 100 m3/s of inflow raises the water from 102 m past the 102.2 m trigger. The breach
    // then widens between 100 m and 108 m from a 20 m bottom.
    StoredFlow up("Up", {100, 100, 100, 100, 100, 100});
    Reservoir r("R", 0, 0, 0, 0);
    auto &co = controlled(r);
    DamBreach *b = co.damBreach();
    b->setTopElevation("108");
    b->setBottomElevation("100");
    b->setBottomWidth("20");
    b->setSideSlope("1");
    b->setTriggerElevation("102.2");
    b->setDevelopmentTime("120");
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(b->started(), 1);
    // By the end of the run the breach has started and is fully developed.
    EXPECT_EQ(b->progress(), 1.0);
    const auto out = readSeries("R", "FLOW");
    const auto storage = readSeries("R", "STORAGE");
    // Five step lengths means one step per hour, with no sub-steps.
    if (co.stepLengths().size() == 5u) {
        expectMassBalance({100, 100, 100, 100, 100, 100}, out, storage, 10.0);
    } else {
        // Sub-steps balance within the step; the hourly series then balances to a few per cent.
        const double in = 5 * 100 * 3600.0;
        double released = 0.0;
        for (std::size_t i = 1; i < out.size(); ++i)
            released += (out[i - 1] + out[i]) / 2.0 * 3600.0;
        EXPECT_NEAR(in - released, (storage.back() - storage.front()) * 1000.0, 0.03 * in);
    }
    // The final outflow exceeds the 100 m3/s inflow, so the store is emptying.
    EXPECT_GT(out.back(), 100.0); // the open breach drains the reservoir
}

// Equal areas of 100,000 m2 a metre apart hold 100,000 m3 per metre.
TEST_F(ReservoirTest, ElevationAreaOutflowCurveGivesStorageElevationAndAreaSeries) {
    StoredFlow up("Up", kReservoirInflow);
    Reservoir r("R", 0, 0, 0, 0);
    r.setOutflows(reservoirNumbers({0, 10, 30, 60, 200}));
    r.setElevations(reservoirNumbers({0, 1, 2, 3, 5}));
    // Areas are in 1000 m2. Giving elevations and areas with the outflows makes the curve
    // elevation-area-outflow.
    r.setAreas(reservoirNumbers({100, 100, 100, 100, 100}));
    EXPECT_EQ(r.getRoutingCurveType(), kCurveElevationAreaOutflow);
    // 0.5 m over 100,000 m2 holds 50 (thousand m3), and the outflow at 0.5 m interpolates to 5
    // m3/s.
    r.setInitialCondition(kInitialElevation, "0.5");
    ASSERT_EQ(r.addUpstream(&up), 0);
    ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    const auto out = readSeries("R", "FLOW");
    const auto storage = readSeries("R", "STORAGE");
    const auto elevation = readSeries("R", "ELEVATION");
    const auto area = readSeries("R", "AREA");
    ASSERT_EQ(elevation.size(), 6u);
    ASSERT_EQ(area.size(), 6u);
    EXPECT_NEAR(storage[0], 50.0, 1e-6);
    EXPECT_NEAR(out[0], 5.0, 1e-6);
    for (std::size_t i = 0; i < 6; ++i) {
        // With a constant area, elevation is storage divided by 100, for example 50 / 100 = 0.5 m.
        EXPECT_NEAR(elevation[i], storage[i] / 100.0, 1e-4) << i;
        EXPECT_NEAR(area[i], 100.0, 1e-6) << i;
    }
    expectMassBalance(kReservoirInflow, out, storage, 0.05);
    ReservoirFlowSummary summary;
    ASSERT_EQ(r.getFlowSummary(summary), 0);
    EXPECT_NEAR(summary.peakStorage.value(), *std::max_element(storage.begin(), storage.end()),
                0.01);
    EXPECT_NEAR(summary.peakElevation.value(),
                *std::max_element(elevation.begin(), elevation.end()), 0.001);
    // The peak inflow is the 90 m3/s of the input series.
    EXPECT_EQ(summary.peakInflow.value(), 90.0);
    ReservoirSeriesTable table;
    ASSERT_EQ(r.getSeriesTable(table), 0);
    ASSERT_EQ(table.rows, 6);
    ASSERT_EQ(table.storage.count(), 6);
    ASSERT_EQ(table.elevation.count(), 6);
    EXPECT_NEAR(table.storage.at(0).value(), 50.0, 1e-6);
    EXPECT_NEAR(table.elevation.at(0).value(), 0.5, 1e-6);
    // Inflow index 2 is the 90 m3/s peak.
    EXPECT_EQ(table.inflow.at(2).value(), 90.0);
    EXPECT_EQ(table.stage, 0);
}

TEST_F(ReservoirTest, InitialOutflowEqualsInflowStartsWhereTheOutflowIsTheFirstInflow) {
    {
        StoredFlow up("Up", kReservoirInflow);
        Reservoir r("R", 0, 0, 0, 0);
        modifiedPuls(r);
        // The initial outflow is set to the first inflow, 10 m3/s, which drops any explicit
        // initial condition. Storage 100 is where the curve reaches 10 m3/s.
        r.setInitialOutflowEqualsInflow(1);
        EXPECT_EQ(r.getInitialConditionType(), kInitialNone);
        ASSERT_EQ(r.addUpstream(&up), 0);
        ASSERT_EQ(run(r, up, start_, end_, "RUN"), 0);
        EXPECT_NEAR(readSeries("R", "FLOW")[0], 10.0, 1e-6);
        EXPECT_NEAR(readSeries("R", "STORAGE")[0], 100.0, 1e-6);
    }
    const double q0 = 0.6 * std::sqrt(19.6133 * 2.0);
    // The inflow equals the orifice discharge at 102 m, so the level should not move.
    StoredFlow up("Up2", {q0, q0, q0, q0, q0, q0});
    Reservoir c("C", 0, 0, 0, 0);
    controlled(c);
    c.setInitialOutflowEqualsInflow(1);
    ASSERT_EQ(c.addUpstream(&up), 0);
    ASSERT_EQ(run(c, up, start_, end_, "RUN"), 0);
    const auto elevation = readSeries("C", "ELEVATION");
    ASSERT_EQ(elevation.size(), 6u);
    for (double e : elevation)
        EXPECT_NEAR(e, 102.0, 1e-3); // a steady state
}

// A curve edited without a table name is kept in the reservoir's own record of the KST file
// when the basin is written, and read back from there by the next reader of the block.
TEST_F(ReservoirTest, AnUnnamedCurveIsStoredInTheKstAndReadBack) {
    {
        Reservoir r("R", 0, 0, 0, 0);
        modifiedPuls(r);
        std::ostringstream out;
        r.write(out);
        // A curve with no table name is written with "Routing Table in KST: Yes".
        EXPECT_NE(out.str().find("     Route: Modified Puls\n     Routing Curve: Storage-Outflow\n"
                                 "     Initial Storage: 50\n     Routing Table in KST: Yes\n"),
                  std::string::npos)
            << out.str();
    }
    // The cache is cleared so the reader below gets its curve only through the routingtableinkst
    // key.
    QorDataManager::purgeDataBlockCache();
    Reservoir r("R", 0, 0, 0, 0);
    KeywordList keys = {{"reservoir", "R", 1},
                        {"route", "Modified Puls", 0},
                        {"routingcurve", "Storage-Outflow", 0},
                        {"initialstorage", "50", 0},
                        {"routingtableinkst", "Yes", 0},
                        {"end", "", 0}};
    r.readRoutingKeys(keys);
    PrecisionNumberArray storages;
    PrecisionNumberArray outflows;
    // All six points are read back, and the curve is then valid.
    ASSERT_EQ(r.getStorages(storages), 6);
    ASSERT_EQ(r.getOutflows(outflows), 6);
    EXPECT_EQ(storages.at(5).value(), 1600.0);
    EXPECT_EQ(outflows.at(3).value(), 60.0);
    EXPECT_EQ(r.validate(), 0);
}

// Without an outflow curve an initial outflow is found through the outlets' discharge.
TEST_F(ReservoirTest, ControlledOutflowTakesAnInitialOutflowThroughItsOutlets) {
    StoredFlow up("Up", kReservoirInflow);
    Reservoir r("R", 0, 0, 0, 0);
    auto &co = controlled(r);
    co.setInitialCondition(kInitialOutflow, "3.758"); // the orifice's discharge at 102 m
    int fresh = 0;
    ASSERT_EQ(r.prepareCompute(fresh), 0);
    // Interpolated between the curve's elevations 102 and 104.
    EXPECT_NEAR(co.stateElevation(), 102.0, 1e-3);
}
