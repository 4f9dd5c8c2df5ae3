// Summary statistics, values at times and period values of time-series records.
#include "StorageTestSupport.h"

#include "tal/core/SeriesNames.h"

#include <vector>

using namespace tal;

namespace {

// The fixture writes hourly series to the file and builds matching readers, so each test reads the
// data as stored, not from the cache.
class TimeSeriesSummaryTest : public StorageTest {
protected:
    // An hourly series from 01JAN2000 01:00 with the given data type, written to the file.
    void storeHourly(const std::string &b, const std::vector<double> &values,
                     const std::string &type) {
        const int n = static_cast<int>(values.size());
        // Start and end are set equal here; the next line moves the end.
        setRun("01JAN2000", "0100", "01JAN2000", "0100", 60);
        // The end moves so the window holds exactly n hourly values; for n = 4 it ends at 04:00.
        QorDataManager::setDefaultEndTime(at("01JAN2000", "0100") + 60 * (n - 1));
        TimeSeriesRecord writer;
        writer.setPartB(b);
        writer.setPartC("SERIES");
        writer.setUnitsLabel("CFS");
        // The data type decides how the summaries and lookups below treat the values.
        writer.setDataTypeLabel(type);
        ASSERT_EQ(writer.store(values.data(), n, 1), n) << b;
        // The purge makes readers from readerFor go to the file.
        QorDataManager::purgeDataBlockCache();
    }

    // Returns a record with the matching B and C parts, ready to read.
    TimeSeriesRecord readerFor(const std::string &b) {
        TimeSeriesRecord record;
        record.setPartB(b);
        record.setPartC("SERIES");
        return record;
    }
};

TEST_F(TimeSeriesSummaryTest, SummaryOfARegularInstantaneousSeries) {
    // The values 0, 10, 20 and 10 fall at 01:00 through 04:00.
    storeHourly("S", {0, 10, 20, 10}, kInstValType);
    TimeSeriesRecord record = readerFor("S");
    double minimum, maximum, mean;
    DateTime minimumTime, maximumTime, centroid;
    int count, missing;
    ASSERT_EQ(record.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count,
                             missing),
              0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(missing, 0);
    EXPECT_DOUBLE_EQ(minimum, 0.0);
    EXPECT_EQ(minimumTime, at("01JAN2000", "0100"));
    EXPECT_DOUBLE_EQ(maximum, 20.0);
    EXPECT_EQ(maximumTime, at("01JAN2000", "0300"));
    // Instantaneous values are averaged over each hour from its two ends: 5 + 15 + 15 = 35 over
    // three hours.
    EXPECT_NEAR(mean, 35.0 / 3.0, 1e-12);
    // The centroid weighs each hourly average by its midpoint offset: (150 + 1350 + 2250) / 35 =
    // 107 minutes after integer division.
    const int centroidMinutes = (5 * 30 + 15 * 90 + 15 * 150) / 35;
    EXPECT_EQ(centroid, at("01JAN2000", "0100") + centroidMinutes);
}

TEST_F(TimeSeriesSummaryTest, SummaryCountsMissingValues) {
    // Only the 2 at 04:00 counts toward the mean, which is 2.0, while the minimum and maximum
    // still consider the 4.
    storeHourly("M", {kMissingValue, kMissingValue, 4, 2}, kPerAverType);
    TimeSeriesRecord record = readerFor("M");
    double minimum, maximum, mean;
    DateTime minimumTime, maximumTime, centroid;
    int count, missing;
    ASSERT_EQ(record.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count,
                             missing),
              0);
    // Both leading missing values are counted.
    EXPECT_EQ(missing, 2);
    EXPECT_DOUBLE_EQ(maximum, 4.0);
    EXPECT_EQ(maximumTime, at("01JAN2000", "0300"));
    EXPECT_DOUBLE_EQ(minimum, 2.0);
    EXPECT_DOUBLE_EQ(mean, 2.0); // period values after the first present one

    storeHourly("ALL", {kMissingValue, kMissingValue}, kInstValType);
    TimeSeriesRecord empty = readerFor("ALL");
    // A series with nothing present gives -2 and leaves the minimum and maximum missing.
    EXPECT_EQ(empty.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count,
                            missing),
              -2);
    EXPECT_EQ(minimum, kMissingValue);
    EXPECT_EQ(maximum, kMissingValue);
    EXPECT_EQ(missing, 2);
}

TEST_F(TimeSeriesSummaryTest, IrregularPeriodMeansAreTimeWeighted) {
    setRun("01JAN2000", "0000", "02JAN2000", "0000", kUndefinedInterval);
    const DateTime times[] = {at("01JAN2000", "0100"), at("01JAN2000", "0200"),
                              at("01JAN2000", "0500")};
    // The values 9, 2 and 4 fall at 01:00, 02:00 and 05:00.
    const double values[] = {9.0, 2.0, 4.0};
    TimeSeriesRecord record;
    record.setPartB("IRR");
    record.setPartC("SERIES");
    record.setPartE("IR-DAY");
    record.setUnitsLabel("CFS");
    record.setDataTypeLabel(kPerAverType);
    ASSERT_EQ(record.storeWithTimes(times, values, 3, 1), 3);
    double minimum, maximum, mean;
    DateTime minimumTime, maximumTime, centroid;
    int count, missing;
    ASSERT_EQ(record.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count,
                             missing),
              0);
    // Each value covers the time since the one before, so 2 spans 60 minutes and 4 spans 180,
    // giving (120 + 720) / 240 = 3.5; the 9 comes first and adds nothing.
    EXPECT_DOUBLE_EQ(mean, (2.0 * 60 + 4.0 * 180) / 240.0);
    // The first value still counts as the maximum.
    EXPECT_EQ(maximumTime, times[0]);
    EXPECT_EQ(minimumTime, times[1]);
}

TEST_F(TimeSeriesSummaryTest, ValuesAtTimesFollowTheDataType) {
    // INST-VAL interpolates, 15 halfway between 10 and 20, and is missing outside 01:00 to 03:00.
    // PER-CUM gives the share of an hour's total reached by the time: half of 20 at 01:30, three
    // quarters of 10 at 00:45. PER-AVER takes the value ending the hour that holds the time. Some
    // labels are padded to eight characters.
    struct Case {
        const char *type;
        const char *time;
        int status;
        double value;
    };
    // Stored hourly values 10, 20, 30 at 01:00, 02:00, 03:00.
    const Case cases[] = {
        {"INST-VAL", "0200", 0, 20.0},  {"INST-VAL", "0130", 0, 15.0},
        {"INST-VAL", "0030", -1, 0.0},  {"INST-VAL", "0400", -1, 0.0},
        {"PER-CUM ", "0130", 0, 10.0},  {"PER-CUM ", "0045", 0, 7.5},
        {"PER-AVER", "0230", 0, 30.0},  {"PER-AVER", "0300", 0, 30.0},
        {"UNKNOWN", "0130", -1, 0.0},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own B part, since storeHourly writes one series per B part.
        const std::string b = "V" + std::to_string(++n);
        storeHourly(b, {10, 20, 30}, c.type);
        TimeSeriesRecord record = readerFor(b);
        // Status starts at 9, so each case shows that valueAt wrote it.
        int status = 9;
        const double value = record.valueAt(at("01JAN2000", c.time), status);
        EXPECT_EQ(status, c.status) << c.type << " " << c.time;
        if (c.status == 0)
            EXPECT_NEAR(value, c.value, 1e-9) << c.type << " " << c.time;
        else
            EXPECT_EQ(value, kMissingValue);
    }
}

TEST_F(TimeSeriesSummaryTest, PeriodValuesFollowTheDataType) {
    storeHourly("PC", {10, 20, 30}, kPerCumType);
    TimeSeriesRecord perCum = readerFor("PC");
    int status = 9;
    // From 00:30 to 02:30 the total is half of the 10 ending at 01:00, all of the 20, and half of
    // the 30 ending at 03:00: 5 + 20 + 15 = 40.
    EXPECT_NEAR(perCum.periodValue(at("01JAN2000", "0030"), at("01JAN2000", "0230"), status),
                5.0 + 20.0 + 15.0, 1e-9);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(perCum.periodValue(at("01JAN2000", "0100"), at("01JAN2000", "0300"), status),
                50.0, 1e-9);

    storeHourly("IC", {1, 4, 9}, kInstCumType);
    TimeSeriesRecord instCum = readerFor("IC");
    // The period value is the difference of interpolated totals: 9 at 03:00 minus 2.5 at 01:30,
    // halfway between 1 and 4.
    EXPECT_NEAR(instCum.periodValue(at("01JAN2000", "0130"), at("01JAN2000", "0300"), status),
                9.0 - 2.5, 1e-9);
    EXPECT_EQ(status, 0);

    storeHourly("PA", {1, 2, 3}, kPerAverType);
    TimeSeriesRecord perAver = readerFor("PA");
    // A PER-AVER series gives no period value here, only the missing value and status -1.
    EXPECT_EQ(perAver.periodValue(at("01JAN2000", "0100"), at("01JAN2000", "0200"), status),
              kMissingValue);
    EXPECT_EQ(status, -1);
}

TEST_F(TimeSeriesSummaryTest, NoFileGivesStatusMinusThree) {
    // An empty default file name leaves no file to read.
    QorDataManager::setDefaultFileName("");
    TimeSeriesRecord record;
    int status = 0;
    EXPECT_EQ(record.valueAt(at("01JAN2000", "0100"), status), kMissingValue);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(record.periodValue(at("01JAN2000", "0100"), at("01JAN2000", "0200"), status),
              kMissingValue);
    EXPECT_EQ(status, -3);
}

} // namespace
