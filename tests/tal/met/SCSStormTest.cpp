// The SCS storm: the 24-hour distributions against the published table, the hyetograph of a
// run, mass kept whatever the interval, validation and the method block.
#include "MetTestSupport.h"

#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"

#include <fstream>
#include <numeric>
#include <sstream>

using namespace tal;

namespace {

// The published cumulative points, hour by hour at 0.1 hour: rows of hour and four types.
std::vector<std::array<double, 5>> publishedPoints() {
    // The CSV has a header line, which is skipped. Each following row has five comma-separated
    // numbers. A missing file yields no rows, which the 241-row check catches.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/scs-24h-distributions.csv");
    std::vector<std::array<double, 5>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::array<double, 5> row{};
        std::stringstream fields(line);
        std::string field;
        for (double &v : row) {
            std::getline(fields, field, ',');
            v = std::stod(field);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ScsDistributions, PassThroughEveryPublishedPoint) {
    const auto rows = publishedPoints();
    // 241 rows: every 0.1 hour from hour 0 through hour 24.
    ASSERT_EQ(rows.size(), 241u);
    for (const auto &row : rows) {
        // Hours become whole minutes, rounded to nearest: 0.1 hour is 6 minutes.
        const int minute = static_cast<int>(row[0] * 60.0 + 0.5);
        for (int type = kScsTypeI; type <= kScsTypeIII; ++type)
            EXPECT_DOUBLE_EQ(scsCumulativeFraction(type, minute), row[type]) << minute;
    }
    // Every other hour as the hydrology texts print it (3 or 4 decimals).
    struct Point {
        int hour;
        double i, ia, ii, iii;
    };
    const Point points[] = {{2, 0.035, 0.050, 0.022, 0.020},   {10, 0.515, 0.577, 0.181, 0.189},
                            {12, 0.684, 0.664, 0.663, 0.500},  {18, 0.886, 0.8598, 0.921, 0.928},
                            {22, 0.970, 0.9594, 0.977, 0.9808}};
    // The tolerance is half a unit in the last printed decimal: 5e-4 for the three-decimal columns
    // and 5e-5 for the four-decimal ones.
    for (const Point &p : points) {
        const int m = p.hour * 60;
        EXPECT_NEAR(scsCumulativeFraction(kScsTypeI, m), p.i, 5e-4) << p.hour;
        EXPECT_NEAR(scsCumulativeFraction(kScsTypeIA, m), p.ia, 5e-5) << p.hour;
        EXPECT_NEAR(scsCumulativeFraction(kScsTypeII, m), p.ii, 5e-4) << p.hour;
        EXPECT_NEAR(scsCumulativeFraction(kScsTypeIII, m), p.iii, 5e-5) << p.hour;
    }
}

TEST(ScsDistributions, OneMinuteTablesRiseFromZeroToOne) {
    for (int type = kScsTypeI; type <= kScsTypeIII; ++type) {
        // Each type starts at 0 and ends at exactly 1 over 1440 minutes, never decreasing minute
        // by minute.
        EXPECT_EQ(scsCumulativeFraction(type, 0), 0.0);
        EXPECT_EQ(scsCumulativeFraction(type, 1440), 1.0);
        for (int m = 1; m <= 1440; ++m)
            ASSERT_LE(scsCumulativeFraction(type, m - 1), scsCumulativeFraction(type, m)) << m;
    }
    // Type 0 is not a storm type and gives -1.
    EXPECT_EQ(scsCumulativeFraction(0, 60), -1.0);
}

TEST(ScsStormTypes, NamesReadWholeInAnyCase) {
    // Whole names match in any case. "Type 2" is not a name and gives 0.
    EXPECT_EQ(scsStormTypeFromName("type ii"), kScsTypeII);
    EXPECT_EQ(scsStormTypeFromName("TYPE IA"), kScsTypeIA);
    EXPECT_EQ(scsStormTypeFromName("Type 2"), 0);
    EXPECT_EQ(scsStormTypeName(kScsTypeIA), "Type Ia");
    EXPECT_EQ(scsStormTypeName(0), "Unknown");
}

class SCSStormTest : public MetTest {
protected:
    void run(const char *endDate, const char *endTime, int interval) {
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at(endDate, endTime));
        TimeSeriesBase::setDefaultInterval(interval);
    }
    // Setting precipCode in the attributes makes the manager start with the SCS method, and the
    // single entry "Sub" gets its subbasin object.
    std::unique_ptr<PrecipManager> model(int system) {
        DefaultAttributes attributes;
        attributes.metUnitSystem = system;
        attributes.precipCode = kSCSStormMethod;
        auto met = std::make_unique<PrecipManager>("Design", attributes);
        met->createMeteorologySubbasin("Sub");
        return met;
    }
    static SCSStormMethod &method(PrecipManager &met) {
        // The reference is valid only while the model's method is the SCS storm set up by model().
        return static_cast<SCSStormMethod &>(*met.precipMethod());
    }
    // This reads count values from the end of the first interval onward, in system 0, as an
    // English model stores them.
    std::vector<double> stored(int count, int interval) {
        TimeSeriesRecord record;
        record.setPartB("Sub");
        record.setPartC("PRECIP-INC");
        DateTime start = at("01JAN2000", "0000");
        start += interval;
        DateTime end = start;
        end += static_cast<std::int64_t>(count - 1) * interval;
        record.setStartTime(start);
        record.setEndTime(end);
        PrecisionNumberArray numbers;
        record.retrieveNumbers(numbers, 0);
        std::vector<double> values;
        for (int i = 0; i < numbers.count(); ++i)
            values.push_back(numbers.at(i).value());
        return values;
    }
};

TEST_F(SCSStormTest, TypeTwoTenInchesKeepsItsDepth) {
    run("02JAN2000", "0000", 60);
    auto met = model(kUnitSystemEnglish);
    ASSERT_EQ(met->precipMethodCode(), kSCSStormMethod);
    ASSERT_EQ(method(*met).setStormDepth("10"), 0);
    ASSERT_EQ(method(*met).setStormType("Type II"), 0);
    // The hyetograph is in millimetres: 10 inches is 254 mm. Index 12 covers minutes 660 to 720,
    // and 0.663 is the fraction at hour 12.
    const std::vector<double> mm = method(*met).hyetograph(25, 60);
    EXPECT_NEAR(mm[12], 254.0 * (0.663 - scsCumulativeFraction(kScsTypeII, 660)), 1e-9);
    ASSERT_EQ(met->computeAll(1), 0);
    // Stored values start one interval after the run start, so stored index 11 matches hyetograph
    // index 12.
    const std::vector<double> inches = stored(24, 60);
    ASSERT_EQ(inches.size(), 24u);
    // The 24 hourly depths add back to the 10 inches.
    EXPECT_NEAR(std::accumulate(inches.begin(), inches.end(), 0.0), 10.0, 1e-4);
    EXPECT_NEAR(inches[11], 10.0 * (0.663 - scsCumulativeFraction(kScsTypeII, 660)), 1e-4);
}

TEST_F(SCSStormTest, TheWholeDepthFallsWhenTheIntervalDoesNotDivideTheDay) {
    // 0000 to 0023 the next day is 1463 minutes.
    run("02JAN2000", "0023", 7); // 209 intervals of 7 minutes
    auto met = model(kUnitSystemMetric);
    method(*met).setStormDepth("100");
    method(*met).setStormType("Type III");
    const int n = TimeSeriesRecord::defaultTimeCount();
    ASSERT_EQ(n, 210);
    // n counts the times (210), one more than the intervals, and index 0 is the run start.
    const std::vector<double> values = method(*met).hyetograph(n, 7);
    // The 100 mm is kept exactly even though 7 does not divide 1440.
    EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 100.0, 1e-9);
    // 205 whole intervals to minute 1435, then the last five minutes in value 206.
    EXPECT_NEAR(values[206], 100.0 * (1.0 - scsCumulativeFraction(kScsTypeIII, 1435)), 1e-12);
    EXPECT_GT(values[206], 0.0);
    // Nothing falls after minute 1440.
    EXPECT_EQ(values[207], 0.0);
    // A run that stops with the day keeps the rest in its last interval.
    const std::vector<double> cut = method(*met).hyetograph(206, 7);
    // Cut at 206 values, the last interval ends at minute 1435, and the remaining five minutes are
    // added to it so the total stays 100.
    EXPECT_NEAR(std::accumulate(cut.begin(), cut.end(), 0.0), 100.0, 1e-9);
}

TEST_F(SCSStormTest, TheWindowMustHoldTheWholeStorm) {
    run("01JAN2000", "2300", 60);
    auto met = model(kUnitSystemMetric);
    method(*met).setStormDepth("50");
    method(*met).setStormType("Type I");
    // 23 hours cannot hold the 24-hour storm, so the compute fails with the message below.
    EXPECT_EQ(met->computeAll(1), -1);
    EXPECT_EQ(listedCount("The time window is 23 hours. It must be at least 24 hours."), 1);
    run("01JAN2000", "2400", 60);
    EXPECT_EQ(met->computeAll(1), 0);
    const std::vector<double> depths = stored(24, 60);
    // The 24 stored depths sum to the 50 given.
    EXPECT_NEAR(std::accumulate(depths.begin(), depths.end(), 0.0), 50.0, 1e-3);
}

TEST_F(SCSStormTest, ValidationNamesEveryMissingPiece) {
    run("02JAN2000", "0000", 60);
    auto met = model(kUnitSystemMetric);
    // A name that does not parse is refused with -1 and leaves the type undefined.
    EXPECT_EQ(method(*met).setStormType("Type 2"), -1);
    // Depth and type are both undefined, so there are two validation errors.
    EXPECT_EQ(met->computeAll(1), 2);
    EXPECT_EQ(listedCount("The storm depth is not defined "), 1);
    EXPECT_EQ(listedCount("The SCS storm type is not defined"), 1);
    method(*met).setStormDepth("7000");
    method(*met).setStormType("type ia");
    run("05JAN2000", "0000", 2880);
    // Depth 7000 is invalid, and a 2880-minute interval is longer than the storm: again two
    // errors.
    EXPECT_EQ(met->computeAll(1), 2);
    EXPECT_EQ(listedCount("Invalid storm depth"), 1);
    EXPECT_EQ(listedCount("The time interval of 2880 minutes is longer than the 24-hour SCS storm"),
              1);

    method(*met).setStormDepth("3.5");
    std::ostringstream out;
    // The print keeps the depth text as given and writes the type's display name.
    method(*met).print(out);
    EXPECT_EQ(out.str(), "\nMethod Parameters: SCS Storm\n     Storm Depth: 3.5\n"
                         "     Storm Type: Type Ia\nEnd:\n");
    // modifiedFlag reads 0 after the setters and the print.
    EXPECT_EQ(method(*met).modifiedFlag(), 0);
}

} // namespace
