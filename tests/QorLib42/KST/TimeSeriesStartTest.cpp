// A regular series whose first time is given as numbers (day number and minutes of the day)
// stores the same file, word for word, and reads the same values as one given as date and time
// texts.
#include "TimeSeriesTestSupport.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/KST/KstTimeSeriesStart.h"

#include <vector>

namespace {

using namespace kst_test;

struct StartCase {
    const char *date, *time;
    std::int32_t julian, minutes; // worked out by hand: days since 31 December 1899
    std::int32_t count;
};

// A month end crossed at 23:00, midnight written both ways, a start between two interval
// boundaries, and a leap day.
const StartCase kStarts[] = {
    {"31JAN1990", "2300", 32903, 1380, 4},
    {"31JAN1990", "2400", 32903, 1440, 3},
    {"01FEB1990", "0000", 32904, 0, 3},
    {"01JAN1990", "0030", 32873, 30, 2},
    {"29FEB2000", "0100", 36584, 60, 30},
};

class TimeSeriesStart : public KstTest {
protected:
    void SetUp() override {
        KstTest::SetUp();
        // The files carry the time they were written: one fixed time for both.
        qor::gen::setFixedClock({.year = 2024, .month = 5, .day = 6, .hour = 7, .minute = 8});
    }
    void TearDown() override {
        qor::gen::resetClock();
        KstTest::TearDown();
    }
    // Stores the values in a new file, the start given as texts or as numbers.
    std::vector<unsigned char> storedFile(const std::string &name, const StartCase &c, bool numbers,
                                          const std::vector<float> &values) {
        EXPECT_EQ(open(name), 0);
        qor::kst::TsStore request{.path = "/B/L/FLOW//1HOUR/R/"};
        request.nvals = static_cast<std::int32_t>(values.size());
        request.run.values = values.data();
        request.units = "CFS", request.type = "INST-VAL";
        std::int32_t status = -99;
        if (numbers) {
            qor::kst::ZSRTSX(table(), request, {c.julian, c.minutes}, status);
        } else {
            request.date = c.date, request.time = c.time;
            qor::kst::ZSRTSX(table(), request, status);
        }
        EXPECT_EQ(status, 0) << c.date << " " << c.time;
        EXPECT_EQ(qor::kst::ZCLOSE(table()), 0);
        return readBytes(path(name));
    }
    qor::kst::TsRetrieved readBack(const std::string &name, const StartCase &c, bool numbers,
                                   std::vector<float> &values) {
        EXPECT_EQ(open(name), 0);
        qor::kst::TsRetrieve request;
        request.capacity = static_cast<std::int32_t>(values.size());
        request.values = values.data();
        qor::kst::TsRetrieved got;
        std::string p = "/B/L/FLOW//1HOUR/R/";
        if (numbers) {
            qor::kst::ZRRTSX(table(), p, request, {c.julian, c.minutes}, got);
        } else {
            request.date = c.date, request.time = c.time;
            qor::kst::ZRRTSX(table(), p, request, got);
        }
        qor::kst::ZCLOSE(table());
        return got;
    }
};

TEST_F(TimeSeriesStart, NumbersStoreAndReadAsTheirDateAndTimeTexts) {
    for (const StartCase &c : kStarts) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        std::vector<float> values(static_cast<std::size_t>(c.count));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 10.0f + static_cast<float>(i);
        const std::string texts = std::string("texts-") + c.date + c.time + ".kst";
        const std::string numbers = std::string("numbers-") + c.date + c.time + ".kst";
        const auto fromTexts = storedFile(texts, c, false, values);
        const auto fromNumbers = storedFile(numbers, c, true, values);
        ASSERT_GT(fromTexts.size(), 512u);
        EXPECT_TRUE(fromTexts == fromNumbers);

        // Read back from either start: the run as stored, with the same offset.
        std::vector<float> a(values.size() + 2, -1.0f), b(values.size() + 2, -1.0f);
        const auto gotTexts = readBack(texts, c, false, a);
        const auto gotNumbers = readBack(texts, c, true, b);
        EXPECT_EQ(gotNumbers.status, gotTexts.status);
        EXPECT_EQ(gotNumbers.offset, gotTexts.offset);
        EXPECT_EQ(gotNumbers.nvals, static_cast<std::int32_t>(a.size()));
        EXPECT_EQ(a, b);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(b[i], values[i]) << i;
    }
}

TEST_F(TimeSeriesStart, MinutesOutsideTheDayAreRefusedAsABadStart) {
    ASSERT_EQ(open("bad.kst"), 0);
    const float one = 1.0f;
    for (std::int32_t minutes : {-5, 1441}) {
        qor::kst::TsStore request{.path = "/B/L/FLOW//1HOUR/R/"};
        request.nvals = 1;
        request.run.values = &one;
        std::int32_t status = -99;
        qor::kst::ZSRTSX(table(), request, {32903, minutes}, status);
        EXPECT_EQ(status, qor::kst::TS_BAD_DATE) << minutes;
    }
}

} // namespace
