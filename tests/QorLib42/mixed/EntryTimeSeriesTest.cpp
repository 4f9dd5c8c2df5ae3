// Entry points of regular time series: blank-padded caller texts in and out.
#include "QorLib42/mixed/Entry.h"
#include "QorLib42/mixed/EntryTimeSeries.h"

#include "EntryTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace entry_test;
using EntryTimeSeriesFiles = EntryTest;

TEST_F(EntryTimeSeriesFiles, StoreAndRetrieveThroughTheEntryPoints) {
    std::vector<std::int32_t> table(600, 0);
    std::int32_t status = -1;
    const std::string name = dir + "/series";
    zopen_(table.data(), name.data(), &status, static_cast<std::int32_t>(name.size()));
    ASSERT_EQ(status, 0);

    // Texts are fixed-length and blank-padded, as a caller declares them.
    std::string path = fixedText("/A/B/FLOW//1HOUR/RUN/", 80);
    const std::string date = fixedText("01JAN1990", 20), time = fixedText("0100", 8);
    const std::string units = fixedText("CFS", 12), type = fixedText("INST-VAL", 12);
    std::vector<float> v = {1.5f, 2.5f, 3.5f};
    std::int32_t n = 3, plan = 0;
    status = -1;
    zsrts_(table.data(), path.data(), date.data(), time.data(), &n, v.data(), units.data(),
           type.data(), &plan, &status, 80, 20, 8, 12, 12);
    EXPECT_EQ(status, 0);

    // Without a window: the D part names the block and comes back upper-cased.
    std::string block = fixedText("/A/B/FLOW/01jan1990/1HOUR/RUN/", 80);
    std::string gotUnits(12, '*'), gotType(12, '*');
    std::vector<float> out(3, 0.0f);
    std::int32_t count = 3, offset = -1;
    status = 0;
    zrrts_(table.data(), block.data(), "", "", &count, out.data(), gotUnits.data(),
           gotType.data(), &offset, &status, 80, 0, 0, 12, 12);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out, v);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(gotUnits, fixedText("CFS", 12));
    EXPECT_EQ(gotType, fixedText("INST-VAL", 12));
    EXPECT_EQ(block.substr(0, 30), "/A/B/FLOW/01JAN1990/1HOUR/RUN/");

    zclose_(table.data());
}

} // namespace
