// Block convolution of excess with a unit graph: worked blocks, carry-over, undefined excess.
#include "libHydro/Convolution.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hydro;

namespace {

// Collects one block's runoff together with the status code and message text the routine reported.
struct Block {
    std::vector<double> runoff;
    int32_t code = 0;
    std::string message;
};

// Runs one block through ConvoluteUnitgraph2 and chains blocks through carry, so repeated calls
// with the same carry vector continue one storm.
Block convolve(const std::vector<double>& u, std::vector<double>& carry,
               const std::vector<double>& excess) {
    Block out;
    const int32_t n = static_cast<int32_t>(u.size()), m = static_cast<int32_t>(excess.size());
    // A block of m excess values yields m + 1 runoff values, and the last one is a partial
    // boundary value that the next block completes; e.g. excess {2, 2} with ordinates {0, 1, 0.5}
    // gives {0, 2, 3}.
    const int32_t r = m + 1;
    // The copy keeps the incoming carry readable while the routine overwrites carry with the
    // outgoing one, which the next call then reads.
    std::vector<double> carryIn = carry;
    // Pre-filling with -7.0 makes any position the routine leaves unwritten fail the exact
    // comparisons.
    out.runoff.assign(static_cast<size_t>(r), -7.0);
    MessageBuffer message;
    ConvoluteUnitgraph2(
        {n, u.data(), carryIn.data(), carry.data(), m, excess.data(), r, out.runoff.data()},
        out.code, message);
    out.message = message.str();
    return out;
}

TEST(ConvoluteUnitgraph2, WorkedBlocksCarryTheUnfinishedResponse) {
    // Three ordinates with a zero at lag zero; two blocks.
    std::vector<double> u{0.0, 1.0, 0.5}, carry(3, 0.0);
    Block first = convolve(u, carry, {2.0, 2.0});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.runoff, (std::vector<double>{0.0, 2.0, 3.0}));
    // carry[0] = 3 repeats the partial boundary value runoff[2]; carry[1] = 1 is the second excess
    // times the lag-2 ordinate, 2 x 0.5, still to come.
    EXPECT_EQ(carry, (std::vector<double>{3.0, 1.0, 0.0}));
    Block second = convolve(u, carry, {0.0});
    EXPECT_EQ(second.runoff, (std::vector<double>{3.0, 1.0}));
    EXPECT_EQ(carry, (std::vector<double>{1.0, 0.0, 0.0}));
}

TEST(ConvoluteUnitgraph2, LagZeroOrdinateKeepsItsShareOfTheVolume) {
    // Half of the unit volume at lag zero: every mm of excess must come out as runoff.
    const std::vector<double> u{0.5, 0.5};
    std::vector<double> carry(2, 0.0);
    Block whole = convolve(u, carry, {2.0, 4.0});
    EXPECT_EQ(whole.runoff, (std::vector<double>{1.0, 3.0, 2.0}));
    double sum = 0.0;
    for (double q : whole.runoff)
        sum += q;
    // The runoff sums to 1 + 3 + 2 = 6, the same as the 2 + 4 of excess, because the ordinates add
    // up to one.
    EXPECT_DOUBLE_EQ(sum, 6.0);

    // The same excess in two blocks: the boundary value of the second block is the whole one.
    std::vector<double> split(2, 0.0);
    Block a = convolve(u, split, {2.0});
    EXPECT_EQ(a.runoff, (std::vector<double>{1.0, 1.0}));
    Block b = convolve(u, split, {4.0});
    // b.runoff[0] is the carried 1 plus 4 x 0.5, giving 3, the whole block's middle value; a's
    // last value of 1 lacked that share.
    EXPECT_EQ(b.runoff, (std::vector<double>{3.0, 2.0}));
}

TEST(ConvoluteUnitgraph2, SplitBlocksEqualOneBlockToTheLastDigit) {
    const std::vector<double> u{0.013, 0.7, 1.9, 1.1, 0.37, 0.11, 0.029};
    const std::vector<double> excess{0.3, 1.7, 2.9, 0.1, 0.0, 0.77, 1.31, 0.0, 0.0, 0.2};
    std::vector<double> carry(u.size(), 0.0);
    Block whole = convolve(u, carry, excess);
    // Each cut leaves block a with cut + 1 values, the last of them partial, so only a's first cut
    // values are compared with the whole run.
    for (size_t cut : {1u, 3u, 5u, 9u}) {
        std::vector<double> c(u.size(), 0.0);
        Block a = convolve(u, c, {excess.begin(), excess.begin() + static_cast<long>(cut)});
        Block b = convolve(u, c, {excess.begin() + static_cast<long>(cut), excess.end()});
        // Block a ends where block b starts; b's first value is the complete one.
        for (size_t i = 0; i < cut; ++i)
            EXPECT_EQ(a.runoff[i], whole.runoff[i]) << cut << " " << i;
        for (size_t i = 0; i < b.runoff.size(); ++i)
            EXPECT_EQ(b.runoff[i], whole.runoff[cut + i]) << cut << " " << i;
        EXPECT_EQ(c, carry) << cut;
    }
}

TEST(ConvoluteUnitgraph2, UndefinedExcessReachesOnlyWhatItFeeds) {
    std::vector<double> u{0.0, 1.0, 0.5}, carry(3, 0.0);
    Block out = convolve(u, carry, {1.0, kUndefined, 1.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.runoff[0], 0.0);
    EXPECT_EQ(out.runoff[1], 1.0);
    // The undefined second excess reaches runoff[2] and runoff[3] through the ordinates 1 and 0.5,
    // while runoff[1] stays 1.0 because its lag-zero ordinate is 0.
    EXPECT_TRUE(isUndefinedDbl(out.runoff[2]));
    EXPECT_TRUE(isUndefinedDbl(out.runoff[3]));
    EXPECT_EQ(out.runoff[4], 0.5);
    EXPECT_EQ(out.runoff[5], 0.0);
    EXPECT_EQ(out.runoff[6], 0.0);
}

TEST(ConvoluteUnitgraph2, TooSmallRunoffArrayIsItsOwnRoutinesError) {
    const std::vector<double> u{0.0, 1.0}, excess{1.0, 1.0};
    // carryOut and runoff start at 5.0, so the undefined checks show the routine wrote them even
    // though it failed.
    std::vector<double> carryIn(2, 0.0), carryOut(2, 5.0), runoff(2, 5.0);
    int32_t code = 0;
    MessageBuffer message;
    char name[33];
    int32_t number = 0, severity = 0;
    // r = 2 is one short of the m + 1 = 3 runoff values this block needs.
    const int32_t n = 2, m = 2, r = 2;
    convoluteunitgraph2_(&n, u.data(), carryIn.data(), carryOut.data(), &m, excess.data(), &r,
                         runoff.data(), &code, message.field().data(), kMessageLength);
    DecodeErrorCode(code, TextField(name, 33), number, severity);
    // The name field is 33 characters wide; only its first 19, the length of the routine name, are
    // compared.
    EXPECT_EQ(std::string(name, 33).substr(0, 19), "ConvoluteUnitgraph2");
    EXPECT_NE(routine::ConvoluteUnitgraph2, routine::AkimaCoefficients);
    EXPECT_EQ(number, 11);
    EXPECT_EQ(severity, kError);
    EXPECT_EQ(message.str(), "Programmer Error: Runoff array is too small");
    EXPECT_TRUE(isUndefinedDbl(runoff[0]));
    EXPECT_TRUE(isUndefinedDbl(carryOut[0]));
}

} // namespace
