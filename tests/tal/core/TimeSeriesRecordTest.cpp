// Time-series records: windows, regular and irregular reads and writes, units and missing values.
#include "StorageTestSupport.h"

#include "tal/core/SeriesNames.h"

#include <vector>

using namespace tal;

namespace {

class TimeSeriesRecordTest : public StorageTest {};

TEST_F(TimeSeriesRecordTest, RegularSeriesRoundTripUnderTheRunWindow) {
    // An hourly window from 01JAN2000 00:00 to 02JAN2000 00:00 spans 1440 minutes, so it holds
    // 1440 / 60 + 1 = 25 values, the count every call below expects.
    setRun("01JAN2000", "0000", "02JAN2000", "0000", 60);
    std::vector<double> flow(25);
    // Values run from 10 to 34, so the checks on the first and last values show whether both ends
    // of the series survived the round trip.
    for (int i = 0; i < 25; ++i)
        flow[static_cast<std::size_t>(i)] = 10.0 + i;
    {
        TimeSeriesRecord writer;
        writer.setPartB("OUTLET");
        writer.setPartC(kFlowName);
        writer.setUnitSystem(kUnitSystemMetric);
        // The last argument 1 sends the data to the file; the memory-only test passes 0 and sees
        // written stay 0.
        EXPECT_EQ(writer.store(flow.data(), 25, 1), 25);
        // The metric flow name gives a units label padded with spaces to eight characters.
        EXPECT_EQ(writer.dataBlock().unitsLabel, "M3/S    ");
    }
    // Purging the cached blocks makes the reader below go to the file rather than to the block the
    // writer left in memory.
    QorDataManager::purgeDataBlockCache();

    TimeSeriesRecord reader;
    // The lowercase B part still matches, since the pathname below comes out in upper case.
    reader.setPartB("outlet");
    reader.setPartC("FLOW");
    // The expected count comes from the run window alone, before any read has happened.
    EXPECT_EQ(reader.expectedCount(), 25);
    const double *values = nullptr;
    ASSERT_EQ(reader.retrieve(values, kUnitSystemMetric), 25);
    // Parts A, D and F stay empty, and E is named 1HOUR from the 60-minute run interval.
    EXPECT_EQ(reader.pathname(), "//OUTLET/FLOW//1HOUR//");
    EXPECT_EQ(reader.expectedValues, 25);
    EXPECT_DOUBLE_EQ(values[0], 10.0);
    EXPECT_DOUBLE_EQ(values[24], 34.0);
    // The block bounds read back are the two ends of the run window.
    EXPECT_EQ(reader.blockStart, at("01JAN2000", "0000"));
    EXPECT_EQ(reader.blockEnd, at("02JAN2000", "0000"));
    // On this same record a second retrieve is expected to return 0 and a third to return 25
    // again, so a repeated read does not simply repeat the first result.
    EXPECT_EQ(reader.retrieve(values, kUnitSystemMetric), 0);
    EXPECT_EQ(reader.retrieve(values, kUnitSystemMetric), 25);
}

} // namespace

namespace {

TEST_F(TimeSeriesRecordTest, EnglishStorageIsReadInTheProgramsMetricUnits) {
    // Four hourly values, at 01:00 through 04:00.
    setRun("01JAN2000", "0100", "01JAN2000", "0400", 60);
    const double acreFeet[] = {1.0, 2.0, kMissingValue, 4.0};
    {
        TimeSeriesRecord writer;
        writer.setPartB("RES");
        writer.setPartC(kStorageName);
        // An English unit system makes the block take an acre-feet label.
        writer.setUnitSystem(kUnitSystemEnglish);
        ASSERT_EQ(writer.store(acreFeet, 4, 1), 4);
        EXPECT_EQ(writer.dataBlock().unitsLabel, "ACFT    ");
        // The block keeps the model's missing value; the file gets the store's.
        EXPECT_EQ(writer.dataBlock().values[2], kMissingValue);
    }
    QorDataManager::purgeDataBlockCache();

    TimeSeriesRecord reader;
    reader.setPartB("RES");
    reader.setPartC(kStorageName);
    const double *values = nullptr;
    // Reading in metric returns -1 for this series, which holds one missing value; the irregular
    // round trip also gets -1 when a value is missing.
    ASSERT_EQ(reader.retrieve(values, kUnitSystemMetric), -1);
    EXPECT_EQ(reader.dataBlock().unitsLabel, "THOU M3");
    // One acre-foot is about 1.2334818 thousand cubic metres, so 1.0 reads as that and 4.0 as four
    // times it, with a looser tolerance for the larger number.
    EXPECT_NEAR(values[0], 1.2334818, 1e-6);
    EXPECT_NEAR(values[3], 4 * 1.2334818, 1e-5);
    // The missing value passes through the conversion instead of being multiplied.
    EXPECT_EQ(values[2], kMissingValue);
    // dataUnitSystem gives the system the values are in now, not the one they were stored in.
    EXPECT_EQ(reader.dataUnitSystem, kUnitSystemMetric);
}

TEST_F(TimeSeriesRecordTest, MetricRatesAndAreasConvertAsTheQuantitiesTheyName) {
    setRun("01JAN2000", "0100", "01JAN2000", "0200", 60);
    // Each case stores a value under a literal units label and expects it back in English, under
    // the label the conversion gives.
    struct Case {
        const char *label;
        double stored;
        double english;
        const char *englishLabel;
    };
    const Case cases[] = {
        {"MM/MIN", 25.4, 1.0, "INCHES/MIN"},
        {"SQ KM", 1.0, 0.3861022, "SQ MI"},
        {"KM2", 2.0, 0.7722043, "SQ MI"},
        {"THOU M2", 1.0, 0.2471054, "ACRES"},
        {"1000 CU M", 1.0, 0.8107132, "ACFT"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A separate B part for each case keeps each case in its own record.
        const std::string b = "CASE" + std::to_string(++n);
        TimeSeriesRecord writer;
        writer.setPartB(b);
        writer.setPartC("SOMETHING");
        // The label is set directly with no unit system, so the label text decides the conversion;
        // KM2 and SQ KM both become SQ MI.
        writer.setUnitsLabel(c.label);
        writer.setDataTypeLabel(kInstValType);
        // Two values fill the hourly window from 01:00 to 02:00.
        const double values[] = {c.stored, c.stored};
        ASSERT_EQ(writer.store(values, 2, 1), 2) << c.label;

        TimeSeriesRecord reader;
        reader.setPartB(b);
        reader.setPartC("SOMETHING");
        const double *read = nullptr;
        ASSERT_EQ(reader.retrieve(read, kUnitSystemEnglish), 2) << c.label;
        // For example 25.4 MM/MIN reads as 1 INCHES/MIN, and 1 SQ KM as 0.3861022 SQ MI.
        EXPECT_NEAR(read[0], c.english, 1e-6) << c.label;
        EXPECT_EQ(reader.dataBlock().unitsLabel, c.englishLabel);
    }
}

TEST_F(TimeSeriesRecordTest, SeriesWithoutAUnitSystemAreReadAsStored) {
    setRun("01JAN2000", "0100", "01JAN2000", "0200", 60);
    TimeSeriesRecord writer;
    writer.setPartB("CELL");
    // The infiltration name gives no unit system, so the writer labels the block UNSPECIF.
    writer.setPartC(kInfiltrationName);
    const double values[] = {0.5, 0.25};
    ASSERT_EQ(writer.store(values, 2, 1), 2);
    EXPECT_EQ(writer.dataBlock().unitsLabel, "UNSPECIF");
    // Converting such a block fails with -2, and the read below still gets 0.5 back after asking
    // for English.
    EXPECT_EQ(writer.convertDataUnits(kUnitSystemEnglish), -2);
    QorDataManager::purgeDataBlockCache();

    TimeSeriesRecord reader;
    reader.setPartB("CELL");
    reader.setPartC(kInfiltrationName);
    const double *read = nullptr;
    ASSERT_EQ(reader.retrieve(read, kUnitSystemEnglish), 2);
    EXPECT_DOUBLE_EQ(read[0], 0.5);
}

TEST_F(TimeSeriesRecordTest, StoredMissingValuesComeBackMissing) {
    setRun("01JAN2000", "0100", "01JAN2000", "0300", 60);
    const double all[] = {kMissingValue, kMissingValue, kMissingValue};
    TimeSeriesRecord writer;
    writer.setPartB("GAGE");
    writer.setPartC(kFlowName);
    // Storing a series that is all missing still reports all three values written.
    ASSERT_EQ(writer.store(all, 3, 1), 3);
    QorDataManager::purgeDataBlockCache();

    TimeSeriesRecord reader;
    reader.setPartB("GAGE");
    reader.setPartC(kFlowName);
    const double *read = nullptr;
    // -2 marks a read with no present value, and the buffer is still filled with the missing
    // value.
    EXPECT_EQ(reader.retrieve(read, 0), -2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read[i], kMissingValue);

    // A series never written reads as missing too.
    TimeSeriesRecord absent;
    absent.setPartB("NOWHERE");
    absent.setPartC(kFlowName);
    // This gives the same -2 and missing value as a stored series that is all missing, so the
    // status alone cannot tell the two apart.
    EXPECT_EQ(absent.retrieve(read, 0), -2);
    EXPECT_EQ(read[0], kMissingValue);
}

TEST_F(TimeSeriesRecordTest, PartEAndPathnameSetters) {
    TimeSeriesRecord record;
    // A regular E part sets the interval in minutes.
    EXPECT_EQ(record.setPartE("1HOUR"), 0);
    EXPECT_EQ(record.interval(), 60);
    // An irregular E part is accepted but leaves the earlier 60-minute interval in place.
    EXPECT_EQ(record.setPartE("IR-DAY"), 0);
    EXPECT_EQ(record.interval(), 60);
    EXPECT_EQ(record.partE(), "IR-DAY");
    // A name that gives no known interval fails with -3 and leaves the E part as it was.
    EXPECT_EQ(record.setPartE("7MINUTES"), -3);
    EXPECT_EQ(record.partE(), "IR-DAY");
    EXPECT_EQ(record.setInterval(15), 0); // an irregular E part keeps its name
    EXPECT_EQ(record.partE(), "IR-DAY");

    // A full pathname sets each part; E gives the 15-minute interval, and D is dropped, as the
    // next check shows.
    EXPECT_EQ(record.setPathname("/A/B/FLOW/01JAN2000/15MIN/RUN/"), 0);
    EXPECT_EQ(record.interval(), 15);
    EXPECT_EQ(record.partD(), ""); // a time-series record names no block
    // Parts given as KEY=VALUE pairs change only the parts they name.
    EXPECT_EQ(record.setPathnameParts("E=1DAY C=STAGE"), 0);
    EXPECT_EQ(record.interval(), 1440);
    EXPECT_EQ(record.partC(), "STAGE");
    // A slash-delimited pathname is refused here and changes nothing, so E stays 1DAY.
    EXPECT_EQ(record.setPathnameParts("/A/B/C/D/E/F/"), -3);
    EXPECT_EQ(record.partE(), "1DAY");

    std::string name;
    // 360 minutes is six hours, named 6HOUR; 7 minutes has no name and gives -3.
    EXPECT_EQ(intervalName(360, name), 0);
    EXPECT_EQ(name, "6HOUR");
    EXPECT_EQ(intervalName(7, name), -3);
    // The lookup ignores case, and it refuses irregular names and a 33-character string.
    EXPECT_EQ(intervalFromName("1hour"), 60);
    EXPECT_EQ(intervalFromName("IR-MONTH"), -3);
    EXPECT_EQ(intervalFromName(std::string(33, '1')), -3);
}

TEST_F(TimeSeriesRecordTest, IrregularSeriesRoundTrip) {
    // kUndefinedInterval gives the run no regular spacing, but the window still spans two days.
    setRun("01JAN2000", "0000", "03JAN2000", "0000", kUndefinedInterval);
    const DateTime times[] = {at("01JAN2000", "0130"), at("01JAN2000", "0745"),
                              at("02JAN2000", "1200")};
    const double values[] = {1.5, kMissingValue, 3.5};
    {
        TimeSeriesRecord writer;
        writer.setPartB("GAGE");
        writer.setPartC(kPrecipCumName);
        writer.setPartE("IR-MONTH");
        writer.setUnitSystem(kUnitSystemEnglish);
        // storeWithTimes pairs each value with its own time and reports all three stored.
        ASSERT_EQ(writer.storeWithTimes(times, values, 3, 1), 3);
        // The IR- E part makes the record irregular.
        EXPECT_EQ(writer.kind, QorDataManager::kKindIrregular);
        EXPECT_EQ(writer.interval(), 60); // a spacing for the estimate only
        // Two days are 2880 minutes, which gives 2880 / 60 + 1 = 49 hourly slots; the expected
        // count adds half again, 49 + 24 = 73.
        const int n = (2 * 1440) / 60 + 1;
        EXPECT_EQ(writer.expectedValues, n + n / 2);
    }
    QorDataManager::purgeDataBlockCache();

    TimeSeriesRecord reader;
    reader.setPartB("GAGE");
    reader.setPartC(kPrecipCumName);
    reader.setPartE("IR-MONTH");
    DateTimeArray readTimes;
    PrecisionNumberArray numbers;
    // Asking for metric converts the English inches, so 1.5 becomes 38.1 mm; -1 goes with the
    // missing second value.
    ASSERT_EQ(reader.retrieveNumbersWithTimes(readTimes, numbers, kUnitSystemMetric), -1);
    ASSERT_EQ(numbers.count(), 3);
    ASSERT_EQ(readTimes.count(), 3);
    EXPECT_NEAR(numbers.at(0).value(), 1.5 * 25.4, 1e-4);
    // A missing value comes back as an undefined number, not as the missing value itself.
    EXPECT_FALSE(numbers.at(1).isDefined());
    EXPECT_EQ(readTimes.at(2), times[2]);
    EXPECT_EQ(reader.dataBlock().unitsLabel, "MM");
    // A second read on the same record returns 0 and empties both arrays.
    EXPECT_EQ(reader.retrieveNumbersWithTimes(readTimes, numbers, kUnitSystemMetric), 0);
    EXPECT_EQ(numbers.count(), 0);
    EXPECT_EQ(readTimes.count(), 0);
}

TEST_F(TimeSeriesRecordTest, IrregularWriteFailures) {
    setRun("01JAN2000", "0000", "03JAN2000", "0000", kUndefinedInterval);
    TimeSeriesRecord record;
    record.setPartC(kFlowName);
    // The E part is irregular, but plain store supplies no times.
    record.setPartE("IR-DAY");
    const double values[] = {1.0};
    // The write fails with -2, and the message below is listed.
    EXPECT_EQ(record.store(values, 1, 1), -2);
    EXPECT_TRUE(listed("No times set to write irregular interval data to kst.  Path: "));
}

TEST_F(TimeSeriesRecordTest, NumbersKeepTheirPrecision) {
    setRun("01JAN2000", "0100", "01JAN2000", "0300", 60);
    struct Case {
        int decimals;
        int stored;
    };
    // A number with zero decimals is stored with precision 1, while one with three decimals keeps
    // 3.
    for (const Case c : {Case{0, 1}, Case{3, 3}}) {
        // Each pass starts with an empty block cache.
        QorDataManager::freeDataBlockCache();
        PrecisionNumberArray numbers(3);
        for (int i = 0; i < 3; ++i)
            numbers.at(i).set(1.0 + i, c.decimals);
        TimeSeriesRecord writer;
        writer.setPartB("P" + std::to_string(c.decimals));
        writer.setPartC(kFlowName);
        ASSERT_EQ(writer.storeNumbers(numbers, 1), 3);
        QorDataManager::purgeDataBlockCache();

        TimeSeriesRecord reader;
        reader.setPartB("P" + std::to_string(c.decimals));
        reader.setPartC(kFlowName);
        PrecisionNumberArray read;
        ASSERT_EQ(reader.retrieveNumbers(read, 0), 3);
        EXPECT_EQ(reader.dataBlock().precision, c.stored);
        EXPECT_EQ(read.at(2).decimals(), c.stored);
        // The value comes back unchanged; only its decimals may differ from what was written.
        EXPECT_DOUBLE_EQ(read.at(2).value(), 3.0);
    }
    TimeSeriesRecord empty;
    PrecisionNumberArray none;
    // An empty array stores nothing and gives -1.
    EXPECT_EQ(empty.storeNumbers(none, 1), -1);
}

TEST_F(TimeSeriesRecordTest, MemoryOnlyStoresServeOtherRecordsThroughTheCache) {
    setRun("01JAN2000", "0100", "01JAN2000", "0300", 60);
    const double values[] = {5.0, 6.0, 7.0};
    {
        TimeSeriesRecord writer;
        writer.setPartB("J1");
        writer.setPartC(kFlowCombineName);
        // A last argument of 0 keeps the block in memory, so written stays 0.
        ASSERT_EQ(writer.store(values, 3, 0), 3);
        EXPECT_EQ(writer.dataBlock().written, 0);
    }
    const double *read = nullptr;
    {
        // A separate record with the same parts finds the values in the cache.
        TimeSeriesRecord reader;
        reader.setPartB("J1");
        reader.setPartC(kFlowCombineName);
        ASSERT_EQ(reader.retrieve(read, 0), 3);
        EXPECT_DOUBLE_EQ(read[2], 7.0);
    }

    // Once the orphans are purged the data are gone, since they never reached the file.
    QorDataManager::purgeDataBlockCache();
    TimeSeriesRecord late;
    late.setPartB("J1");
    late.setPartC(kFlowCombineName);
    // After the purge this read gives -2, the same status as a series that was never written.
    EXPECT_EQ(late.retrieve(read, 0), -2);
}

TEST_F(TimeSeriesRecordTest, RecordsNamedByABlockDateFindTheirWindow) {
    TimeSeriesRecord writer;
    // With no setRun, the writer's own start and end times set a window of 25 hourly values.
    writer.setStartTime(at("01MAR2000", "0000"));
    writer.setEndTime(at("02MAR2000", "0000"));
    writer.setPartB("DAILY");
    writer.setPartC(kFlowName);
    writer.setPartE("1HOUR");
    std::vector<double> values(25, 3.0);
    ASSERT_EQ(writer.store(values.data(), 25, 1), 25);

    TimeSeriesRecord reader;
    reader.setPartB("DAILY");
    reader.setPartC(kFlowName);
    // The D part names a block date in place of start and end times.
    reader.setPartD("01MAR2000");
    reader.setPartE("1HOUR");
    // resolveWindow works out start and end from the D and E parts.
    ASSERT_EQ(reader.resolveWindow(), 0);
    // The start falls one hourly step after the block date.
    EXPECT_EQ(reader.startTime(), at("01MAR2000", "0100"));
    // The window ends with the month block that holds its start.
    EXPECT_EQ(reader.endTime(), at("01APR2000", "0000"));
}

} // namespace
