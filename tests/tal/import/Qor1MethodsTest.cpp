// Method records: losses and baseflow carried from subbasin to subbasin, converted parameters,
// kinematic-wave channels, and the routing records of reaches and reservoirs.
#include "ImportTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SCSTransform.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/routing/ReservoirRouting.h"

using namespace tal;

namespace {

// subbasin() is null when the named element is not a Subbasin, so each cast result is asserted
// before it is used.
class Qor1MethodsTest : public ImportTest {
protected:
    Subbasin *subbasin(const std::string &name) {
        return dynamic_cast<Subbasin *>(basin_->getElement(name));
    }
    // The first IT field is the 15-minute interval; the lag test relies on it (3 intervals x 15 =
    // 45 minutes).
    const std::string it = card("IT", {"15", "01JAN00", "0000", "10"});
};

TEST_F(Qor1MethodsTest, LossAndBaseflowCarryOverToTheNextSubbasin) {
    // FIRST has only UC. A has LU, BF and UD. B has only BA and UC, so B's loss and baseflow can
    // only come from A's records.
    ASSERT_EQ(importDeck({it, text("KK", "  FIRST"), card("UC", {"1", "1"}), text("KK", "  A"),
                          card("LU", {".5", ".1", "5"}), card("BF", {"-2.0", "25"}),
                          card("UD", {"2.5"}), text("KK", "  B"), card("BA", {"3"}),
                          card("UC", {"1", "1"}), "ZZ"}),
              0);
    // The first subbasin of a file without loss records has none.
    EXPECT_EQ(subbasin("FIRST")->getLossRateType(), 201);
    EXPECT_EQ(subbasin("FIRST")->getBaseflowType(), 401);

    auto *loss = dynamic_cast<InitialConstantLoss *>(subbasin("B")->lossRate());
    ASSERT_NE(loss, nullptr);
    // The card's ".5" is read back as "0.5".
    EXPECT_EQ(loss->initialLoss().text(), "0.5");
    EXPECT_EQ(loss->constantLossRate().text(), "0.1");
    auto *baseflow = dynamic_cast<RecessionBaseflow *>(subbasin("B")->baseflow());
    ASSERT_NE(baseflow, nullptr);
    // A negative first field is a flow per area, a positive second one the threshold.
    EXPECT_EQ(baseflow->flowAreaRatio().text(), "2.0");
    EXPECT_EQ(baseflow->thresholdFlow().text(), "25");
    // The SCS lag is given in hours and kept in minutes.
    auto *scs = dynamic_cast<SCSTransform *>(subbasin("A")->transform());
    ASSERT_NE(scs, nullptr);
    // UD's 2.5 hours becomes 2.5 x 60 = 150 minutes, and the flag keeps the lag displayed in
    // hours.
    EXPECT_DOUBLE_EQ(scs->lag().value(), 150.0);
    EXPECT_EQ(scs->showLagInHours(), 1);
}

TEST_F(Qor1MethodsTest, AZeroInitialAbstractionIsSetOnlyWhenWrittenWithDecimals) {
    // A's initial abstraction is written "0" and B's "0.0"; only the form with decimals counts as
    // set. B's LS has five fields, the fourth and fifth (.2, 60) making the second loss.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("LS", {"0", "70"}), card("UC", {"1", "1"}),
                          text("KK", "  B"), card("LS", {"0.0", "70", "", ".2", "60"}),
                          card("UK", {"300", ".01", ".1"}), "ZZ"}),
              0);
    auto *a = static_cast<SCSCurveNumberLoss *>(subbasin("A")->lossRate());
    auto *b = static_cast<SCSCurveNumberLoss *>(subbasin("B")->lossRate());
    EXPECT_FALSE(a->initialAbstraction().isDefined());
    EXPECT_TRUE(b->initialAbstraction().isDefined());
    EXPECT_DOUBLE_EQ(b->initialAbstraction().value(), 0.0);
    // Four fields or more make a second loss of the same kind (kinematic wave only).
    ASSERT_NE(subbasin("B")->secondLossRate(), nullptr);
    EXPECT_EQ(static_cast<SCSCurveNumberLoss *>(subbasin("B")->secondLossRate())
                  ->curveNumber()
                  .text(),
              "60");
}

TEST_F(Qor1MethodsTest, KinematicWaveChannelsOfASubbasin) {
    // KW has two UK planes and three RK channels; ONE has one plane and a single channel.
    ASSERT_EQ(importDeck({it, text("KK", "  KW"), card("UK", {"300", ".01", ".1", "60"}),
                          card("UK", {"200", ".02", ".2", "40"}),
                          card("RK", {"1000", ".01", ".05", "1", "circ", "3"}),
                          card("RK", {"2000", ".01", ".04", "2", "DEEP"}),
                          card("RK", {"5000", ".005", ".035", "", "TRAP", "20", "", "YES"}),
                          text("KK", "  ONE"), card("UK", {"100", ".01", ".1"}),
                          card("RK", {"4000", ".01", ".04"}), "ZZ"}),
              0);
    auto *kw = dynamic_cast<KinematicWaveTransform *>(subbasin("KW")->transform());
    ASSERT_NE(kw, nullptr);
    EXPECT_EQ(kw->planeDefined(1), 1);
    EXPECT_EQ(kw->planeDefined(2), 1);
    KinematicWaveChannel channel;
    kw->getChannel(1, channel);
    // The lower-case "circ" is still recognised: it gets a different shape from DEEP.
    EXPECT_EQ(channel.shape, 2);
    EXPECT_EQ(channel.length.text(), "1000");
    kw->getChannel(2, channel);
    EXPECT_EQ(channel.shape, 1);
    // A width of 0 makes the side slope 1 when none is given.
    EXPECT_DOUBLE_EQ(channel.sideSlope.value(), 1.0);
    kw->getChannel(3, channel);
    EXPECT_EQ(channel.length.text(), "5000");
    // The TRAP channel's blank seventh field leaves the side slope at 0, and its eighth field YES
    // sets routeUpstream.
    EXPECT_DOUBLE_EQ(channel.sideSlope.value(), 0.0);
    EXPECT_EQ(kw->routeUpstream(), 1);
    // A subbasin with a kinematic-wave transform has a second loss.
    EXPECT_NE(subbasin("KW")->secondLossRate(), nullptr);

    // A single RK record is the main channel.
    ASSERT_NE(subbasin("ONE"), nullptr);
    auto *one = dynamic_cast<KinematicWaveTransform *>(subbasin("ONE")->transform());
    ASSERT_NE(one, nullptr);
    // The single channel lands in slot 3, leaving slot 1 empty.
    EXPECT_EQ(one->channelDefined(1), 0);
    EXPECT_EQ(one->channelDefined(3), 1);
}

TEST_F(Qor1MethodsTest, RoutingRecordsOfReaches) {
    // LAG's RT gives 3 in its third field; MUSK's RM starts with -1. STAG's RT with a 1 is
    // unsupported, and the RC that follows is reported as an unsupported identifier. MC's RD with
    // RC becomes a different routing; its sixth RC field is reported as the unsupported ELMAX.
    ASSERT_EQ(importDeck({it, text("KK", "  S"), card("UC", {"1", "1"}), text("KK", "  LAG"),
                          card("RT", {"0", "", "3"}), text("KK", "  MUSK"),
                          card("RM", {"-1", "2", ".2"}), text("KK", "  STAG"),
                          card("RT", {"1", "", "3"}), card("RC", {".1", ".05", ".1"}),
                          text("KK", "  MC"), card("RD", {"1000", ".001", ".04", "", "TRAP", "20", "1"}),
                          card("RC", {".1", ".05", ".1", "1000", ".001", "99"}), "ZZ"}),
              0);
    // Three control intervals of 15 minutes.
    auto *lag = dynamic_cast<LagRouting *>(static_cast<Reach *>(basin_->getElement("LAG"))
                                               ->routingMethod());
    ASSERT_NE(lag, nullptr);
    EXPECT_DOUBLE_EQ(lag->lag().value(), 45.0);
    auto *musk = dynamic_cast<MuskingumRouting *>(
        static_cast<Reach *>(basin_->getElement("MUSK"))->routingMethod());
    ASSERT_NE(musk, nullptr);
    // RM's first field of -1 leaves the step count at 0.
    EXPECT_EQ(musk->steps(), 0);
    EXPECT_EQ(listedCount("Unsupported method: straddle stagger routing"), 1);
    EXPECT_EQ(listedCount("Unsupported record identifier: RC"), 1);
    EXPECT_EQ(listedCount("Unsupported record variable: ELMAX on RC"), 1);
    EXPECT_EQ(basin_->getElement("MC")->routingCode(), 506);
}

TEST_F(Qor1MethodsTest, ReservoirInitialConditionsAndCurves) {
    // EQ starts from STOR with -1 and has storage-outflow cards (SV, SQ). AREA starts from ELEV
    // 101 and has area-elevation cards (SA, SE); each gives its own initial-condition and curve
    // type.
    ASSERT_EQ(importDeck({it, text("KK", "  S"), card("UC", {"1", "1"}), text("KK", "  EQ"),
                          card("RS", {"1", "STOR", "-1"}), card("SV", {"0", "10"}),
                          card("SQ", {"0", "100"}), card("SE", {"1", "2"}), text("KK", "  AREA"),
                          card("RS", {"1", "ELEV", "101"}), card("SA", {"1", "2"}),
                          card("SE", {"100", "110"}), card("SQ", {"0", "50"}), "ZZ"}),
              0);
    auto *eq = dynamic_cast<Reservoir *>(basin_->getElement("EQ"));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(eq->routing()->initialOutflowEqualsInflow(), 1);
    EXPECT_EQ(eq->getRoutingCurveType(), 2);
    auto *area = dynamic_cast<Reservoir *>(basin_->getElement("AREA"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getInitialConditionType(), 2);
    EXPECT_EQ(area->getRoutingCurveType(), 3);
}

} // namespace
