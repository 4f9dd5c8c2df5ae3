// Modified Clark: the cells' travel times, routing coefficient, lag and state; parameters
// copied between gridded subbasins; unusable travel lengths refused.
#include "MethodTestSupport.h"

#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/SCSTransform.h"

#include <sstream>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture whose helper sets time of concentration and storage coefficient as text.
class ModClarkTest : public MethodTest {
protected:
    void set(ModClarkTransform &t, const char *tc, const char *r) {
        t.setTimeOfConcentration(tc);
        t.setStorageCoefficient(r);
    }
};

// Travel time is Tc (120 minutes) times length over the largest length: 5/10 gives 60, 10/10 gives
// 120, 0 gives 0 and (10/6)/10 gives 20.
TEST_F(ModClarkTest, TravelTimeIsTheCellsShareOfTcAndTheLagFollowsIt) {
    ModClarkTransform t(owner);
    t.setTimeOfConcentration("2");
    t.setStorageCoefficient("1");
    struct Case {
        double length, largest;
        int interval, travel, slots;
    };
    for (const Case c : {Case{5, 10, 15, 60, 6}, Case{10, 10, 15, 120, 10},
                         Case{0, 10, 15, 0, 2}, Case{10.0 / 6.0, 10, 15, 20, 3}}) {
        ModClarkCell cell;
        ASSERT_EQ(cell.setup(t, c.length, c.largest, 4.0, c.interval), 0);
        EXPECT_EQ(cell.travelTime(), c.travel) << c.length;
        EXPECT_EQ(cell.slots(), c.slots) << c.length;
    }
    // R = 1 hour at 60 minutes: c = 2/3.
    ModClarkCell hourly;
    ASSERT_EQ(hourly.setup(t, 0, 10, 4.0, 60), 0);
    // This fits c = dt / (R + dt/2) = 60 / (60 + 30) = 2/3.
    EXPECT_NEAR(hourly.routingCoefficient(), 2.0 / 3.0, 1e-15);
}

TEST_F(ModClarkTest, ReservoirOutflowComesOutLaggedByTheTravelTime) {
    ModClarkTransform t(owner);
    t.setTimeOfConcentration("2");
    t.setStorageCoefficient("1");
    // No lag, 60 minutes, 4 km2: q = 1 mm / 60 min x 4 km2 x 16.667 = 1.111 m3/s.
    ModClarkCell direct;
    ASSERT_EQ(direct.setup(t, 0, 10, 4.0, 60), 0);
    int fresh = 0;
    direct.initialise(fresh);
    // 16.667 turns mm x km2 per minute into m3/s: 1 mm on 4 km2 in 60 minutes is 4000 m3 / 3600 s.
    const double q = 1.0 / 60.0 * 4.0 * 16.667;
    EXPECT_NEAR(q, 1.111, 0.001);
    const double o1 = direct.step(1.0);
    EXPECT_NEAR(o1, 2.0 / 3.0 * q, 1e-12);
    // With no inflow the outflow keeps 1 - c = 1/3 of the last one.
    EXPECT_NEAR(direct.step(0.0), o1 / 3.0, 1e-12);

    // Half the largest travel length at 15 minutes: 60 minutes, four intervals later.
    ModClarkCell lagged;
    // Travel 60 minutes at 15 is four intervals, so the first four steps return nothing.
    ASSERT_EQ(lagged.setup(t, 5, 10, 4.0, 15), 0);
    lagged.initialise(fresh);
    // At 15 minutes c = 15 / (60 + 7.5) = 2/9.
    const double c = lagged.routingCoefficient();
    const double first = c * (1.0 / 15.0 * 4.0 * 16.667);
    EXPECT_EQ(lagged.step(1.0), 0.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lagged.step(0.0), 0.0);
    EXPECT_EQ(lagged.currentFlow(), 0.0);
    EXPECT_NEAR(lagged.step(0.0), first, 1e-12);
    // The flow of the present time, read again without moving the buffer on.
    EXPECT_NEAR(lagged.currentFlow(), first, 1e-12);
    EXPECT_NEAR(lagged.currentFlow(), first, 1e-12);

    // 20 minutes at 15: one third of the way from one interval back to two intervals back.
    ModClarkCell third;
    // Travel 20 minutes is 1 1/3 intervals, so the output lies between the reservoir outflows one
    // and two intervals back.
    ASSERT_EQ(third.setup(t, 10.0 / 6.0, 10, 4.0, 15), 0);
    third.initialise(fresh);
    const double o = third.step(1.0);
    // Both earlier outflows are still zero.
    EXPECT_EQ(o, 0.0);
    const double a = c * (1.0 / 15.0 * 4.0 * 16.667);
    const double b = (1.0 - c) * a;
    // One back is a and two back is 0: a - a/3 = 2a/3.
    EXPECT_NEAR(third.step(0.0), a * 2.0 / 3.0, 1e-12);
    // One back is b = (1 - c)a and two back is a: b plus a third of the gap to a.
    EXPECT_NEAR(third.step(0.0), b + (a - b) / 3.0, 1e-12);
}

TEST_F(ModClarkTest, CellStateReadsBackToTheSameFlows) {
    ModClarkTransform t(owner);
    t.setTimeOfConcentration("2");
    // A storage coefficient of 1.3 gives a coefficient with no short decimal form, to test exact
    // reading back.
    t.setStorageCoefficient("1.3");
    ModClarkCell a, b, whole;
    for (ModClarkCell *cell : {&a, &b, &whole})
        ASSERT_EQ(cell->setup(t, 10.0 / 6.0, 10, 4.0, 15), 0);
    int fresh = 0, fromState = 1;
    a.initialise(fresh);
    whole.initialise(fresh);
    const std::vector<double> e{1.0 / 3.0, 2.7, 0.0, 5.1, 0.3, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(a.step(e[i]), whole.step(e[i]));
    std::ostringstream state;
    a.saveState(state);
    // The state leads with the tag and the slot count, 3 for 20 minutes at 15.
    EXPECT_EQ(state.str().rfind(" ModClark: 3 ", 0), 0u) << state.str();
    std::istringstream other(" Clark: 3 1 2 3");
    // Another method's tag is taken without error and changes nothing, so the real state still
    // loads next.
    EXPECT_EQ(b.loadState(other), 0);
    std::istringstream tokens(state.str());
    ASSERT_EQ(b.loadState(tokens), 0);
    // Starting from state keeps the loaded buffer.
    b.initialise(fromState);
    EXPECT_EQ(b.currentFlow(), whole.currentFlow());
    for (std::size_t i = 4; i < e.size(); ++i)
        EXPECT_EQ(b.step(e[i]), whole.step(e[i])) << i;
}

TEST_F(ModClarkTest, UnusableTravelLengthsAndAnUnsetTcAreRefused) {
    ModClarkTransform t(owner);
    set(t, "2", "1");
    ModClarkCell cell;
    // Refused: no largest length, a negative length, a zero interval, and an unset time of
    // concentration.
    EXPECT_EQ(cell.setup(t, 0, 0, 4.0, 15), -1);
    EXPECT_EQ(cell.setup(t, -1, 10, 4.0, 15), -1);
    EXPECT_EQ(cell.setup(t, 5, 10, 4.0, 0), -1);
    ModClarkTransform unset(owner);
    unset.setStorageCoefficient("1");
    EXPECT_EQ(cell.setup(unset, 5, 10, 4.0, 15), -1);
    EXPECT_TRUE(listed("Cannot set up the modified Clark grid cells of subbasin Sub-1"));
    EXPECT_EQ(unset.validate(), 1);
    EXPECT_TRUE(listed("Time of concentration is not set for subbasin Sub-1"));

    clearMessages();
    // Travel lengths fail if none is above zero or any is missing; zeros beside a positive length
    // are accepted.
    EXPECT_EQ(t.validateTravelLengths({0.0, 0.0}), 1);
    EXPECT_TRUE(listed("No grid cell with a travel length above 0 for subbasin Sub-1"));
    EXPECT_EQ(t.validateTravelLengths({3.0, kMissingValue}), 1);
    EXPECT_EQ(t.validateTravelLengths({3.0, 0.0, 7.5}), 0);
}

TEST_F(ModClarkTest, ParametersCopyBetweenGriddedSubbasinsAndFromClark) {
    ModClarkTransform source(owner);
    set(source, "2.5", "1.25");
    ModClarkTransform target(owner);
    // Time of concentration and storage coefficient copy from the same kind and from plain Clark.
    EXPECT_EQ(target.copyParameters(source), 0);
    EXPECT_EQ(target.timeOfConcentration().text(), "2.5");
    EXPECT_EQ(target.storageCoefficient().text(), "1.25");
    ClarkTransform clark(owner);
    clark.setTimeOfConcentration("4");
    clark.setStorageCoefficient("3");
    EXPECT_EQ(target.copyParameters(clark), 0);
    EXPECT_EQ(target.timeOfConcentration().text(), "4");
    SCSTransform scs(owner);
    // A transform without those parameters is refused with its own code.
    EXPECT_EQ(target.copyParameters(scs), SCSTransform::kCode);

    // The copy constructor keeps the source's parameters under the given owner.
    ModClarkTransform copy(source, owner);
    EXPECT_EQ(copy.type(), 306);
    EXPECT_EQ(copy.storageCoefficient().text(), "1.25");
    EXPECT_EQ(copy.compute(), -1);
    std::ostringstream os;
    copy.writeParameters(os);
    EXPECT_EQ(os.str(), "     Transform: Modified Clark\n     Time of Concentration: 2.5\n"
                        "     Storage Coefficient: 1.25\n");
    // Code 306 is made only by the gridded factory.
    EXPECT_EQ(makeTransformMethod(306, owner), nullptr);
    auto gridded = makeGriddedTransformMethod(306, owner);
    ASSERT_TRUE(gridded);
    EXPECT_EQ(gridded->name(), "Modified Clark");
}

} // namespace
