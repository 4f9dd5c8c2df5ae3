// Gridded records: their pathname times, reading by record kind, cell lookup and damaged headers.
#include "GridTestSupport.h"
#include "MetTestSupport.h"

#include "tal/core/Messages.h"
#include "tal/met/GriddedKstRecord.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using grid_test::makeGrid;
using grid_test::writeGrid;
using tal::GriddedRecord;

// The fixture's openRecord helper opens grids.kst in the test directory and sets path parts A, B,
// C and F. Records made through it therefore differ only in the D and E parts that setTimes fills
// in.
class GriddedRecordFile : public MetTest {
protected:
    // An ASSERT failure in this void helper returns only from the helper, so the calling test goes
    // on with a record that may not be open.
    void openRecord(GriddedRecord &record) {
        ASSERT_EQ(record.openFile(dir_ + "/grids.kst", 0), 0);
        record.setPartA("SHG");
        record.setPartB("BASIN");
        record.setPartC("PRECIP");
        record.setPartF("RADAR");
    }
};

// When 2400 is the start time, it is named as 0000 of the next day. When 2400 is the end time, it
// keeps the day that is ending. Case 1 keeps 01MAR2001:2400 as the end, and case 2 turns the same
// instant into 02MAR2001:0000 as the start.
TEST(GriddedRecordTimes, MidnightStartNamesTheDayThatBegins) {
    GriddedRecord record;
    const tal::DateTime d2300("01Mar2001", "2300", tal::kGranularityMinute);
    const tal::DateTime d2400("01Mar2001", "2400", tal::kGranularityMinute);
    const tal::DateTime d0100("02Mar2001", "0100", tal::kGranularityMinute);
    ASSERT_EQ(record.setTimes(d2300, d2400), 0);
    EXPECT_EQ(record.partD(), "01MAR2001:2300");
    EXPECT_EQ(record.partE(), "01MAR2001:2400");
    ASSERT_EQ(record.setTimes(d2400, d0100), 0);
    EXPECT_EQ(record.partD(), "02MAR2001:0000");
    EXPECT_EQ(record.partE(), "02MAR2001:0100");
    // An undefined start is refused with -1.
    EXPECT_EQ(record.setTimes(tal::DateTime(), d0100), -1);
}

TEST_F(GriddedRecordFile, ReadsTheGridOfEachKindAndLooksUpCells) {
    GriddedRecord record;
    openRecord(record);
    record.setTimes(at("01Mar2001", "0100"), at("01Mar2001", "0200"));
    // The float form of the missing sentinel, used both as a cell value and as the value expected
    // back for cells that fail the lookup.
    const float missing = static_cast<float>(tal::kMissingValue);
    // 3 by 2 cells from (100, 200): row 200 then row 201.
    const auto image = makeGrid(66, 100, 200, 3, 2, {1.5f, 0.0f, 2.25f, missing, 4.0f, 0.5f});
    // Kind 410 with a 66-word header is a grid kind: griddedData reads it back as kKindGrid2,
    // while kind 110 further down has no grid header.
    ASSERT_EQ(writeGrid(record, record.pathname(), image, 410), 0);

    GriddedRecord read;
    openRecord(read);
    read.setTimes(at("01Mar2001", "0100"), at("01Mar2001", "0200"));
    ASSERT_EQ(read.griddedData(), 0);
    EXPECT_EQ(read.recordKind(), tal::QorDataManager::kKindGrid2);
    // Status starts at 99 so that each case proves cellValue overwrote it.
    int status = 99;
    // Cells in the grid give status 0, and the cell that holds missing gives -1. Cells past any
    // edge give -2: x 99 and 103 lie just outside 100..102, and y 199 and 202 lie just outside
    // 200..201. For example, (101, 201) is row 1, column 1, which is cell 1*3+1 = 4, or 4.0.
    struct Case {
        int x, y;
        float value;
        int status;
    } cases[] = {{100, 200, 1.5f, 0},     {101, 200, 0.0f, 0},        {102, 200, 2.25f, 0},
                 {100, 201, missing, -1}, {101, 201, 4.0f, 0},        {102, 201, 0.5f, 0},
                 {99, 200, missing, -2},  {103, 200, missing, -2},    {100, 202, missing, -2},
                 {100, 199, missing, -2}, {INT32_MIN, 0, missing, -2}};
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(read.cellValue(c.x, c.y, status), c.value) << c.x << "," << c.y;
        EXPECT_EQ(status, c.status) << c.x << "," << c.y;
    }

    // A record that is not there, and a record of a kind without a grid header.
    GriddedRecord absent;
    openRecord(absent);
    absent.setTimes(at("02Mar2001", "0100"), at("02Mar2001", "0200"));
    // griddedData returns 1 for an absent record, and a lookup after that gives missing with
    // status -3.
    EXPECT_EQ(absent.griddedData(), 1);
    EXPECT_FLOAT_EQ(absent.cellValue(100, 200, status), missing);
    EXPECT_EQ(status, -3);

    GriddedRecord other;
    openRecord(other);
    other.setTimes(at("03Mar2001", "0100"), at("03Mar2001", "0200"));
    ASSERT_EQ(writeGrid(other, other.pathname(), image, 110), 0);
    // The same image stored as kind 110 is refused with -1.
    EXPECT_EQ(other.griddedData(), -1);
}

TEST_F(GriddedRecordFile, HeaderOfAnotherSizeThanTheKindIsAnError) {
    GriddedRecord record;
    openRecord(record);
    record.setTimes(at("01Mar2001", "0100"), at("01Mar2001", "0200"));
    // A 63-word header stored as kind 10, which needs 75 words.
    const auto image = makeGrid(63, 0, 0, 2, 1, {1.0f, 2.0f});
    ASSERT_EQ(writeGrid(record, record.pathname(), image, 420), 0);
    // The messages are cleared first, so the count holds only what this read reports.
    tal::clearMessages();
    EXPECT_EQ(record.griddedData(), -2);
    ASSERT_EQ(tal::messageCount(), 1);
    EXPECT_NE(tal::messageList()[0].find("Header size does not match needed"), std::string::npos);
    // A refused header leaves the record without values.
    EXPECT_EQ(record.hasValues(), 0);
}

// Every size in the header is held against the data actually read.
TEST(GriddedRecordDamage, SizesBeyondTheDataReadAreRefused) {
    // A 63-word header for a 2 by 2 grid whose lowest cell is (10, 20). Each case damages one word
    // of a copy of it.
    const auto good = makeGrid(63, 10, 20, 2, 2, {1.0f, 2.0f, 3.0f, 4.0f});
    struct Case {
        const char *name;
        int word;
        std::int32_t value;
    } cases[] = {
        {"cells x zero", 12, 0},
        {"cells y negative", 13, -5},
        {"cells far more than packed", 12, 1000000},
        {"cells overflow", 13, INT32_MAX},
        {"compressed size past the data", 16, 9},
        {"compressed size negative", 16, -4},
        {"range count too large", 22, 21},
        {"range count negative", 22, -1},
        {"lowest cell undefined", 10, INT32_MIN},
        {"last cell past the integers", 11, INT32_MAX},
        {"fewer cells than the header says", 12, 3},
    };
    for (const Case &c : cases) {
        auto header = good.header;
        // Only the named word changes, so each -2 comes from that one field.
        header[static_cast<std::size_t>(c.word)] = c.value;
        GriddedRecord record;
        tal::clearMessages();
        EXPECT_EQ(record.takeRecord(header.data(), 63, 63, good.data.data(),
                                    static_cast<int>(good.data.size())),
                  -2)
            << c.name;
        EXPECT_EQ(record.hasValues(), 0) << c.name;
        EXPECT_EQ(tal::errorCount(), 1) << c.name;
    }
    // A zero scale factor would divide by zero.
    auto header = good.header;
    const float zero = 0.0f;
    // The scale factor is stored as the bit pattern of a float inside an integer header word, so
    // it is copied in with memcpy rather than assigned.
    std::memcpy(&header[17], &zero, 4);
    GriddedRecord record;
    EXPECT_EQ(record.takeRecord(header.data(), 63, 63, good.data.data(), 2), -2);
    // Data shorter than the compressed size says.
    EXPECT_EQ(record.takeRecord(good.header.data(), 63, 63, good.data.data(), 1), -2);
    // A header length of 62 against the 63 that is needed is refused.
    EXPECT_EQ(record.takeRecord(good.header.data(), 62, 63, good.data.data(), 2), -2);
    // The sound record reads.
    ASSERT_EQ(record.takeRecord(good.header.data(), 63, 63, good.data.data(), 2), 0);
    int status = 0;
    // (11, 21) is row 1, column 1 from (10, 20), which is cell 1*2+1 = 3, or 4.0.
    EXPECT_FLOAT_EQ(record.cellValue(11, 21, status), 4.0f);
    EXPECT_EQ(status, 0);
}

TEST(GriddedRecordDamage, HeaderFieldsAreTaken) {
    auto image = makeGrid(63, -5, 7, 1, 1, {2.0f}, 10.0f, 1.0f);
    // The units occupy 12 bytes across header words 6 to 8. The zero after "MM" ends the text, and
    // the rest of the array is zero-filled.
    const char units[12] = {'M', 'M', 0};
    std::memcpy(&image.header[6], units, 12);
    image.header[4] = 1000;
    // A range count of 2 means two limits are read from words 23 and 24 and two counts from words
    // 43 and 44.
    image.header[22] = 2;
    image.header[23] = 5;
    image.header[24] = 10;
    image.header[43] = 7;
    image.header[44] = 8;
    GriddedRecord record;
    ASSERT_EQ(record.takeRecord(image.header.data(), 63, 63, image.data.data(), 1), 0);
    EXPECT_EQ(record.dataUnits(), "MM");
    EXPECT_EQ(record.gridStart().units(), 1000);
    EXPECT_EQ(record.gridEnd().isDefined(), 0);
    EXPECT_EQ(record.rangeLimits(), (std::vector<int>{5, 10}));
    EXPECT_EQ(record.rangeCounts(), (std::vector<int>{7, 8}));
    EXPECT_FLOAT_EQ(record.scaleFactor(), 10.0f);
    int status = 0;
    // A negative lowest x still finds its single cell.
    EXPECT_FLOAT_EQ(record.cellValue(-5, 7, status), 2.0f);
}

} // namespace
