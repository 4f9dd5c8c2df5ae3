// Tests of DmsAngle, RingBuffer and BrentsMethod.
#include "tal/core/BrentsMethod.h"
#include "tal/core/DmsAngle.h"
#include "tal/core/Messages.h"
#include "tal/core/RingBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <vector>

using namespace tal;

namespace {

// Each case stores one packed angle and reads it back three ways: degrees come straight from the
// given parts, while packed() reports them carried into range, so {106075} holds 10 deg 60 min 75
// s, which reads as 11.0208 degrees and packs back as 110115.
TEST(DmsAngle, PackedFormsAndSigns) {
    struct Case {
        int packed;
        double degrees;
        int packedBack;
    };
    const Case cases[] = {
        {381530, 38 + 15 / 60.0 + 30 / 3600.0, 381530},
        {-1213045, -(121 + 30 / 60.0 + 45 / 3600.0), -1213045},
        {-3000, -0.5, -3000}, // between -1 and 0 degrees: the sign stays
        {-45, -45 / 3600.0, -45},
        {3000, 0.5, 3000},
        {0, 0.0, 0},
        {106075, 10 + 60 / 60.0 + 75 / 3600.0, 110115}, // normalised: 11 01 15
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packed);
        DmsAngle a;
        a.setPacked(c.packed);
        EXPECT_NEAR(a.degrees(), c.degrees, 1e-12);
        EXPECT_EQ(a.packed(), c.packedBack);
        EXPECT_NEAR(a.radians(), c.degrees * M_PI / 180.0, 1e-12);
        DmsAngle back;
        back.setPacked(a.packed());
        // The != operator gives an int, so 0 here means the angle rebuilt from its own packed form
        // equals the original.
        EXPECT_EQ(back != a, 0);
    }
}

// A default angle is undefined: degrees and radians give -1e38, packed gives INT_MIN, and
// normalize refuses with -1.
TEST(DmsAngle, SetNormalisesAndRefusesNegativeParts) {
    DmsAngle a;
    EXPECT_EQ(a.isDefined(), 0);
    EXPECT_EQ(a.degrees(), -1e38);
    EXPECT_EQ(a.packed(), INT_MIN);
    EXPECT_EQ(a.normalize(), -1);
    EXPECT_EQ(a.radians(), -1e38);

    // 75 s carries to 1 min 15 s, and 60 min carries to 1 deg, so 10 59 75 becomes 11 00 15, which
    // packs to 110015.
    EXPECT_EQ(a.set(10, 59, 75), 0);
    EXPECT_EQ(a.packed(), 110015);
    // The sign of the degrees applies to the whole angle, so the carried parts are negated too.
    EXPECT_EQ(a.set(-10, 59, 75), 0);
    EXPECT_EQ(a.packed(), -110015);
    EXPECT_NEAR(a.radians(), -(11 + 15 / 3600.0) * M_PI / 180.0, 1e-12);

    // A negative minute or second part is refused with -1, and the angle keeps its previous value,
    // as the check after the second refusal shows.
    EXPECT_EQ(a.set(5, -1, 0), -1);
    EXPECT_EQ(a.set(5, 0, -1), -1);
    EXPECT_EQ(a.packed(), -110015);

    DmsAngle copy(a);
    EXPECT_EQ(copy != a, 0);
    DmsAngle other;
    other.set(11, 0, 15);
    EXPECT_EQ(other != a, 1); // same parts, other sign
    other = a;
    EXPECT_EQ(other != a, 0);
    EXPECT_EQ(other.radians(), a.radians());
}

// Collects what each push returns, in push order.
std::vector<double> pushAll(RingBuffer &ring, std::initializer_list<double> values) {
    std::vector<double> out;
    for (double v : values)
        out.push_back(ring.push(v));
    return out;
}

// The sizes match whole lag steps plus two: 0.5 and 0 steps give 2, 1.5 gives 3, and 2 gives 4.
// Slots start at zero, so with 1.5 steps the push of 20 reads halfway between 10 and 0, giving 5,
// and the push of 30 gives 15.
TEST(RingBuffer, LagsByWholeAndFractionalSteps) {
    struct Case {
        int lag;
        int interval;
        int size;
        std::vector<double> out;
    };
    const Case cases[] = {
        {90, 60, 3, {0, 5, 15, 25}},  // 1.5 steps: halfway between the two older values
        {0, 15, 2, {10, 20, 30, 40}}, // no lag
        {120, 60, 4, {0, 0, 10, 20}}, // two whole steps
        {30, 60, 2, {5, 15, 25, 35}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lag);
        RingBuffer ring;
        ASSERT_EQ(ring.setLag(c.lag, c.interval), 0);
        EXPECT_EQ(ring.size(), c.size);
        EXPECT_EQ(pushAll(ring, {10, 20, 30, 40}), c.out);
        // current() is the latest pushed value itself, not the lagged one.
        EXPECT_EQ(ring.current(), 40);
    }
}

// A lag of one whole step returns the value pushed just before. The first push reads an initial
// zero slot.
TEST(RingBuffer, NegativeResultsAndFill) {
    RingBuffer ring;
    ring.setLag(60, 60);
    EXPECT_EQ(ring.push(-5), 0);
    EXPECT_EQ(ring.push(3), 0); // -5 one step back reads as 0
    EXPECT_EQ(ring.push(4), 3);
    // fill(7) sets every slot, so the next push reads 7. After fill(-1e38) the push still reads
    // the 1 pushed before it, so that fill leaves the slots as they were.
    ring.fill(7);
    EXPECT_EQ(ring.push(1), 7);
    ring.fill(-1e38);
    EXPECT_EQ(ring.push(2), 1);

    // A zero interval or a negative lag is refused with -1.
    EXPECT_EQ(ring.setLag(10, 0), -1);
    EXPECT_EQ(ring.setLag(-10, 5), -1);
    EXPECT_EQ(ring.size(), 3); // unchanged
    RingBuffer empty;
    // A ring with no lag set returns the pushed value unchanged.
    EXPECT_EQ(empty.push(12.5), 12.5);
}

TEST(RingBuffer, StateRoundTripResumesWhereItStopped) {
    RingBuffer ring;
    ring.setLag(90, 60);
    pushAll(ring, {10, 20, 30, 40});
    std::ostringstream state;
    state << std::setprecision(17);
    ring.writeState(state);
    // The state is the slot count followed by the last values, oldest first: size 3 after 10, 20,
    // 30, 40 keeps 20, 30 and 40.
    EXPECT_EQ(state.str(), " 3 20 30 40");

    RingBuffer resumed;
    std::istringstream line(state.str());
    ASSERT_EQ(resumed.readState(line), 0);
    EXPECT_EQ(resumed.savedCount(), 3);
    // readState only keeps the saved values. They reach the slots once the lag is set and
    // setInitialValues is called with a nonzero flag, after which both rings give the same
    // outputs.
    resumed.setLag(90, 60);
    int fromState = 1;
    EXPECT_EQ(resumed.setInitialValues(fromState), 0);
    EXPECT_EQ(pushAll(resumed, {50, 60}), pushAll(ring, {50, 60}));

    // A larger buffer starts with the saved values in its oldest slots and zeros after them;
    // clearing the flag zeroes every slot.
    RingBuffer larger(resumed);
    // 180 over 60 is three whole steps, so by the rule above this ring has five slots, two more
    // than were saved.
    larger.setLag(180, 60);
    larger.setInitialValues(fromState);
    EXPECT_EQ(pushAll(larger, {1, 2, 3, 4}), (std::vector<double>{40, 0, 0, 1}));
    int fresh = 0;
    larger.setInitialValues(fresh);
    EXPECT_EQ(pushAll(larger, {1}), (std::vector<double>{0}));
}

// Every bad line is refused with -1 and leaves the two values read before. The bad lines are an
// empty line, a count that is not a number, a negative count, too few values, a value that is not
// a number, a huge count, a count that overflows, and nan. A count of 0 is accepted and clears the
// saved values.
TEST(RingBuffer, BadStateLinesAreRefusedAndLoseNothing) {
    RingBuffer ring;
    std::istringstream good(" 2 1.5 2.5");
    ASSERT_EQ(ring.readState(good), 0);
    const char *bad[] = {
        "",         "abc 1", "-1", "2 1.0", "3 1 x 2", "2147483647 1.0", "99999999999999999999 1",
        "2 1.0 nan"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        std::istringstream line(text);
        EXPECT_EQ(ring.readState(line), -1);
        EXPECT_EQ(ring.savedCount(), 2);
    }
    std::istringstream zero("0");
    EXPECT_EQ(ring.readState(zero), 0);
    EXPECT_EQ(ring.savedCount(), 0);
}

// Gives x*x + offset and counts its calls, so solving it for a target of 2 finds the square root
// of two.
struct Square : RootFunction {
    double offset = 0.0;
    int calls = 0;
    double value(double x) override {
        ++calls;
        return x * x + offset;
    }
};

class BrentsMethodTest : public ::testing::Test {
protected:
    void SetUp() override { clearMessages(); }
    void TearDown() override { clearMessages(); }
    RecordingMessageSink sink_; // registered while it lives: nothing reaches standard error
};

TEST_F(BrentsMethodTest, SolvesSquareRootOfTwo) {
    struct Case {
        double lower;
        double upper;
    };
    // Only the first and last ranges already hold the root. For [2, 3] and the empty range [2, 2],
    // x*x - 2 has one sign at both ends, so solve must widen the range before it can converge.
    for (const Case c : {Case{1, 2}, Case{2, 3}, Case{2, 2}, Case{0.5, 10}}) {
        SCOPED_TRACE(c.lower);
        Square f;
        BrentsMethod brent;
        EXPECT_NEAR(brent.solve(f, 2.0, c.lower, c.upper, 1e-9), std::sqrt(2.0), 1e-8);
    }
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(BrentsMethodTest, BracketWidensOrGivesUp) {
    Square f;
    BrentsMethod brent;
    double x1 = 2, x2 = 2, f1 = 0, f2 = 0;
    // Starting from the single point 2, bracket widens until the two ends differ in sign, which
    // moves the lower end below the root and returns 1.
    EXPECT_EQ(brent.bracket(f, 2.0, x1, x2, f1, f2), 1);
    EXPECT_LT(f1 * f2, 0.0);
    EXPECT_LT(x1, std::sqrt(2.0));

    Square never;
    never.offset = 1.0;
    double a = 1, b = 2, fa = 0, fb = 0;
    EXPECT_EQ(brent.bracket(never, 0.0, a, b, fa, fb), 0);
    EXPECT_EQ(never.calls, 52); // two ends, then 50 widenings

    // With no sign change to be found, solve gives the -1e38 sentinel and posts exactly one error.
    EXPECT_EQ(brent.solve(never, 0.0, 1, 2, 1e-9), -1e38);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(messageList()[0], "ERROR:  Root is not bracketed in BrentsMethod::solve");
    EXPECT_EQ(errorCount(), 1);
}

} // namespace
