// The frequency-based hypothetical and standard project storms: settings and checks, and
// stored hyetographs equal to the hydrology routines' own results for the same inputs.
#include "MetTestSupport.h"

#include "libHydro/DesignStorm.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/StandardProjectStorm.h"

#include <cstring>

using namespace tal;

namespace {

// Adds the storm-specific helpers to MetTest.
class DesignStormTest : public MetTest {
protected:
    // Sets the class-wide default start, end and interval. The models built afterwards take these
    // values, so this must be called before model().
    static void run(const char *endDate, const char *endTime, int interval) {
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at(endDate, endTime));
        TimeSeriesBase::setDefaultInterval(interval);
    }
    // Builds a precipitation model with the given method code and unit system, containing one
    // meteorology subbasin named Sub.
    std::unique_ptr<PrecipManager> model(int code, int system = kUnitSystemMetric) {
        DefaultAttributes attributes;
        attributes.metUnitSystem = system;
        attributes.precipCode = code;
        auto met = std::make_unique<PrecipManager>("Design", attributes);
        met->createMeteorologySubbasin("Sub");
        return met;
    }
    // The stored series of Sub in millimetres: n values from one interval after the start.
    std::vector<double> stored(int n, int interval) {
        TimeSeriesRecord record;
        record.setPartB("Sub");
        record.setPartC("PRECIP-INC");
        DateTime start = at("01JAN2000", "0000"), end = start;
        start += interval;
        // Moving the end n intervals past midnight, with the start one interval in, gives exactly
        // n values. The int64 cast keeps the product from overflowing int.
        end += static_cast<std::int64_t>(n) * interval;
        record.setStartTime(start);
        record.setEndTime(end);
        PrecisionNumberArray numbers;
        record.retrieveNumbers(numbers, kUnitSystemMetric);
        std::vector<double> values;
        for (int i = 0; i < numbers.count(); ++i)
            values.push_back(numbers.at(i).value());
        return values;
    }
};

TEST_F(DesignStormTest, FrequencyStormSettings) {
    run("02JAN2000", "0000", 60);
    auto met = model(kFrequencyStormMethod);
    // The cast assumes the method created for kFrequencyStormMethod is a FrequencyStormMethod.
    auto &storm = static_cast<FrequencyStormMethod &>(*met->precipMethod());
    storm.setExceedenceFrequency(0.5);
    EXPECT_EQ(storm.exceedenceFrequency().text(), "0.5");
    storm.setExceedenceFrequency(2.0);
    // Whole numbers are shown without a decimal part, so 2.0 is shown as "2".
    EXPECT_EQ(storm.exceedenceFrequency().text(), "2");

    // The third depth is lower than the second. The table is refused with -2, and the message
    // names the offending value.
    EXPECT_EQ(storm.setDepths(numbers({1.0, 1.5, 1.4}, 1)), -2);
    EXPECT_EQ(listedCount("Depths are not ascending in depth-duration table for 1.4"), 1);
    storm.setTotalDuration(1440);
    PrecisionNumberArray depths;
    // After the refused table, depths() reports 8 entries for a one-day duration.
    EXPECT_EQ(storm.depths(depths), 8);
    storm.setPercentBeforePeak(150);
    // Not ascending, too few depths for a day, no interval, peak outside 0 to 100.
    EXPECT_EQ(met->computeAll(1), 4);
    EXPECT_EQ(listedCount("Depth does not increase with duration in depth-duration table: 1.5, 1.4"),
              1);
    EXPECT_EQ(listedCount("Depth is not specified for storm duration in depth-duration table"), 1);
    EXPECT_EQ(listedCount("No time interval defined"), 1);
    EXPECT_EQ(listedCount("Invalid value for position of peak rainfall."), 1);
}

TEST_F(DesignStormTest, FrequencyStormMatchesTheRoutineTimesTheRatio) {
    run("02JAN2000", "0000", 60);
    auto met = model(kFrequencyStormMethod);
    auto &storm = static_cast<FrequencyStormMethod &>(*met->precipMethod());
    // There are eight cumulative depths in millimetres, which matches the eight that depths()
    // reported for a one-day storm.
    const std::vector<double> depths = {10, 18, 30, 38, 42, 50, 60, 70};
    PrecisionNumberArray table;
    for (std::size_t i = 0; i < depths.size(); ++i)
        table.at(static_cast<int>(i)).set(depths[i], 0);
    storm.setExceedenceFrequency(1.0);
    ASSERT_EQ(storm.setDepths(table), 0);
    storm.setTotalDuration(1440);
    storm.setTimeInterval(60);
    storm.setPercentBeforePeak(50);
    ASSERT_EQ(storm.setStormSize("10"), 0);
    // The precipitation ratio of 1.2 scales the stored series, so each expected value is
    // multiplied by 1.2 below.
    met->setPrecipRatio(1.2);
    ASSERT_EQ(met->computeAll(1), 0);

    // The routine takes exceedence frequency 1.0 as period 100, storm size "10" as area 10.0, and
    // 50 percent before peak as 50. Its output buffer holds 25 values.
    const std::int32_t interval = 60, period = 100, count = 8, peak = 50, size = 25;
    const double area = 10.0;
    std::vector<double> expected(25, 0.0);
    std::int32_t computed = 0, code = 0;
    // The routine writes its message into this buffer, and the buffer length is passed last, after
    // the pointers.
    char message[199];
    freqbasedhypstorm1_(&interval, &period, &area, &count, depths.data(), &peak, &size, &computed,
                        expected.data(), &code, message, 199);
    ASSERT_EQ(code, 0);
    const std::vector<double> values = stored(24, 60);
    ASSERT_EQ(values.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        // The routine's first value is at the storm start, but stored values begin one interval
        // later. Stored value i is therefore compared with expected[i + 1], and zero is used past
        // the computed count.
        const double routine = i + 1 < computed ? expected[static_cast<std::size_t>(i + 1)] : 0.0;
        EXPECT_NEAR(values[static_cast<std::size_t>(i)], 1.2 * routine, 1e-4) << i;
    }

    // Without a storm size each subbasin gets a storm of its own area.
    storm.setStormSize("0");
    ASSERT_EQ(met->computeAll(1), 0);
    // Storm size "0" still computes, but a notice says the storm area is not set.
    EXPECT_EQ(listedCount("Storm area is not set for Frequency-Based Hypothetical Storm."), 1);
}

TEST_F(DesignStormTest, StandardProjectStormNeedsFourDays) {
    run("04JAN2000", "2359", 60 * 1); // 95 hours 59 minutes
    auto met = model(kStandardProjectStormMethod);
    auto &storm = static_cast<StandardProjectStormMethod &>(*met->precipMethod());
    // A new Standard Project Storm reports three missing settings: the index precipitation, the
    // storm size and the transposition factor of Sub.
    EXPECT_EQ(met->computeAll(1), 3);
    EXPECT_EQ(listedCount("The index precipitation is not defined "), 1);
    EXPECT_EQ(listedCount("The storm size is not defined"), 1);
    EXPECT_EQ(listedCount("Transposition factor is not defined for Sub"), 1);
    storm.setIndexPrecipitation("10");
    storm.setStormSize("200");
    static_cast<StandardProjectStormSubbasin *>(met->findMeteorologySubbasin("Sub")->precipSubbasin())
        ->setTransposition("0.9");
    // Once the settings are given, the only failure left is the window. Its 95 hours and 59
    // minutes are reported as 95 hours, so -1 is returned.
    EXPECT_EQ(met->computeAll(1), -1);
    EXPECT_EQ(listedCount("The time window is 95 hours. It must be at least 96 hours."), 1);
}

TEST_F(DesignStormTest, StandardProjectStormMatchesTheRoutineInMetricUnits) {
    run("05JAN2000", "0000", 60);
    // The settings are entered in English units, but the routine is called in metric.
    auto met = model(kStandardProjectStormMethod, kUnitSystemEnglish);
    auto &storm = static_cast<StandardProjectStormMethod &>(*met->precipMethod());
    storm.setIndexPrecipitation("10"); // inches: 254 mm reach the routine
    storm.setStormSize("200");         // square miles
    static_cast<StandardProjectStormSubbasin *>(met->findMeteorologySubbasin("Sub")->precipSubbasin())
        ->setTransposition("0.9");
    ASSERT_EQ(met->computeAll(1), 0);

    const std::int32_t interval = 60, nwq = 0, size = 97;
    // The area is converted with 200 square miles × 2.589988, which gives 517.9976 square
    // kilometres.
    const double index = 254.0, transposition = 0.9, area = 200.0 * 2.589988;
    // There are 96 hourly values plus the routine's value at the start, so the buffer size is 97.
    std::vector<double> expected(97, 0.0);
    std::int32_t returned = 0, code = 0;
    char message[199];
    standardprojectstorm_(&interval, &index, &transposition, &area, &nwq, &size, &returned,
                          expected.data(), &code, message, 199);
    ASSERT_EQ(code, 0);
    const std::vector<double> values = stored(96, 60);
    ASSERT_EQ(values.size(), 96u);
    double total = 0.0;
    for (int i = 0; i < 96; ++i) {
        // As in the frequency test, stored value i is matched with routine value i + 1.
        const double routine = i + 1 < returned ? expected[static_cast<std::size_t>(i + 1)] : 0.0;
        EXPECT_NEAR(values[static_cast<std::size_t>(i)], routine, 1e-3) << i;
        total += values[static_cast<std::size_t>(i)];
    }
    // A positive total rules out a match in which both series are all zeros.
    EXPECT_GT(total, 0.0);

    std::ostringstream out;
    storm.print(out);
    // The print output shows the parameters as entered, in inches and square miles, not the metric
    // values passed to the routine.
    EXPECT_EQ(out.str(), "\nMethod Parameters: Standard Project Storm\n"
                         "     Index Precipitation: 10\n     Storm Size: 200\nEnd:\n");
}

} // namespace
