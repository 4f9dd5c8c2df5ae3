// The meteorologic model and the method bases: entries, methods by code, the compute with its
// flags and series, and evapotranspiration zones.
#include "MetTestSupport.h"

#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"

#include <array>

using namespace tal;

namespace {

// A subbasin that rains a fixed depth every interval; a negative depth fails its compute.
class FixedSubbasin : public PrecipSubbasin {
public:
    // The depth is fixed per entry by FixedMethod::createPrecipSubbasin: -1 for "Bad", 99 for
    // "Odd" and 2.54 for any other name.
    FixedSubbasin(const std::string &name, double depth) : PrecipSubbasin(name), depth_(depth) {}
    int precipSubbasinCode() const override { return kSpecifiedAverageSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override {
        return std::make_unique<FixedSubbasin>(*this);
    }
    // Only the depth 99, given to an entry named "Odd", reports a validation error. That makes the
    // later computeAll return a count of 1 instead of computing.
    int validate() override { return depth_ == 99.0 ? 1 : 0; }
    int computePrecip(double ratio) override {
        // The count goes up before any check, so a compute that fails still counts. An entry that
        // was never reached keeps 0, which is how the failure test tells that the compute stopped
        // early.
        ++computes;
        if (depth_ < 0)
            return -1;
        // The series has to be prepared before values_ is filled. If that fails, -1 comes back and
        // nothing is written.
        if (prepareSeries() != 0)
            return -1;
        // Each interval gets depth times ratio. With the ratio 1 that computeAll(1) passes in
        // these tests, that is 2.54 per interval.
        for (double &v : values_)
            v = depth_ * ratio;
        // The result of storing the series is the result of the whole compute.
        return storeSeries();
    }
    int computes = 0;

private:
    double depth_;
};

// The test method: it owns nothing of its own and only decides which FixedSubbasin each
// meteorology entry gets.
class FixedMethod : public PrecipMethod {
public:
    using PrecipMethod::PrecipMethod;
    // Used by clone so that a copy is attached to the manager that asked for it.
    FixedMethod(const FixedMethod &other, PrecipManager *owner) : PrecipMethod(other, owner) {}
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override {
        return std::make_unique<FixedMethod>(*this, owner);
    }
    int methodCode() const override { return kSpecifiedAverageMethod; }
    // Adding goes through the owner, with the duplicate-name message at notice level.
    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override {
        return addThroughOwner(name, "Cannot create precip subbasin;  Name already used: %s",
                               kMessageNotice);
    }
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override {
        // The name picks the behaviour: "Bad" makes the compute fail, "Odd" makes validation fail,
        // and anything else rains 2.54 each interval.
        const double depth = entry.name() == "Bad" ? -1.0 : entry.name() == "Odd" ? 99.0 : 2.54;
        return std::make_unique<FixedSubbasin>(entry.name(), depth);
    }
};

class MetModelTest : public MetTest {
protected:
    // The run goes from 0000 to 0300 with a 60-minute step, so stored() reads three hourly values,
    // ending at 0100, 0200 and 0300.
    void SetUp() override {
        MetTest::SetUp();
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at("01JAN2000", "0300"));
        TimeSeriesBase::setDefaultInterval(60);
    }
    // A model that holds the test method.
    std::unique_ptr<PrecipManager> model() {
        DefaultAttributes attributes;
        auto met = std::make_unique<PrecipManager>("Storm", attributes);
        EXPECT_EQ(met->precipMethod(), nullptr); // 508: no method
        return met;
    }
    // The static_cast relies on adoptPrecipMethod handing back the FixedMethod it was given.
    static FixedMethod *useFixed(PrecipManager &met) {
        return static_cast<FixedMethod *>(met.adoptPrecipMethod(std::make_unique<FixedMethod>(&met)));
    }

    // This reads back the PRECIP-INC record whose part B is the entry's name, over the three run
    // intervals, in the requested unit system.
    std::vector<double> stored(const std::string &name, int system) {
        TimeSeriesRecord record;
        record.setPartB(name);
        record.setPartC("PRECIP-INC");
        record.setStartTime(at("01JAN2000", "0100"));
        record.setEndTime(at("01JAN2000", "0300"));
        const double *values = nullptr;
        // retrieve points values at its data and returns the count. A count of zero or less gives
        // an empty vector, so a comparison fails cleanly instead of reading through a null
        // pointer.
        const int n = record.retrieve(values, system);
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>{};
    }
};

// Method codes map to names both ways. Name lookup ignores case but needs the whole name, so "SCS"
// alone falls back to 508, the unknown code.
TEST(PrecipMethodNames, CodesAndNames) {
    EXPECT_EQ(precipMethodName(507), "SCS Storm");
    EXPECT_EQ(precipMethodName(500), "Frequency Based Hypothetical");
    EXPECT_EQ(precipMethodName(508), "Unknown");
    EXPECT_EQ(precipMethodFromName("scs STORM"), 507);
    EXPECT_EQ(precipMethodFromName("Inverse Distance Squared"), 503);
    EXPECT_EQ(precipMethodFromName("SCS"), 508);
}

// Without a method, computeAll fails with -1, but entries can still be made. Entry names compare
// without case, so "SUB-1" collides with "Sub-1".
TEST_F(MetModelTest, AModelWithoutAMethodDoesNotCompute) {
    auto met = model();
    EXPECT_EQ(met->precipMethodCode(), kNoMethod);
    EXPECT_EQ(met->computeAll(1), -1);
    EXPECT_NE(met->createMeteorologySubbasin("Sub-1"), nullptr);
    EXPECT_EQ(met->createMeteorologySubbasin("SUB-1"), nullptr);
    EXPECT_TRUE(noticed("Cannot create meteorology subbasin;  Name, SUB-1, is already used"));
}

// Each entry gets an object from the adopted method, and lookups ignore case, so "north" finds
// North.
TEST_F(MetModelTest, EntriesGetObjectsOfTheMethodAndAComputeStoresThem) {
    auto met = model();
    useFixed(*met);
    met->createMeteorologySubbasin("North");
    met->createMeteorologySubbasin("South");
    ASSERT_NE(met->findMeteorologySubbasin("north")->precipSubbasin(), nullptr);
    EXPECT_EQ(met->componentCount(), 2);
    met->setPrecipRatio(kMissingValue); // an unset ratio is 1
    ASSERT_EQ(met->computeAll(1), 0);
    EXPECT_EQ(met->isComputeDirty(), 0);
    const double mm = static_cast<float>(2.54); // the file keeps single precision
    // Three intervals of 2.54 each, read in metric.
    EXPECT_EQ(stored("North", kUnitSystemMetric), (std::vector<double>{mm, mm, mm}));

    // Selecting by elements: names ignore case, elements without an entry are skipped.
    class Sub : public Element {
    public:
        using Element::Element;
        // Reporting the subbasin kind is what lets these elements be matched against entries by
        // name.
        int kind() const override { return kElementSubbasin; }
    };
    Sub south("SOUTH", 0, 0, 0, 0), west("West", 0, 0, 0, 0);
    const std::vector<Element *> elements = {&south, &west};
    // "SOUTH" matches the South entry, and West has no entry, so one object is selected.
    EXPECT_EQ(met->selectPrecipSubbasins(elements).size(), 1u);
    // Right after a successful computeAll, the selected elements need no compute.
    EXPECT_EQ(met->isComputeNeededFor(elements), 0);

    // A method of the same code keeps the objects; a new method drops them.
    PrecipSubbasin *north = met->findMeteorologySubbasin("North")->precipSubbasin();
    // A second FixedMethod is adopted. The entry's object pointer is read again just below.
    useFixed(*met);
    EXPECT_EQ(met->findMeteorologySubbasin("North")->precipSubbasin(), nullptr);
    // Only the pointer taken before the second adoption is checked to be non-null; it is never
    // dereferenced afterwards.
    EXPECT_NE(north, nullptr);
}

// "Bad" fails its compute, so computeAll returns -1. After's count of 0 shows that the compute
// stopped before reaching After, and the model stays dirty.
TEST_F(MetModelTest, AFailureStopsTheComputeAndLeavesItDirty) {
    auto met = model();
    useFixed(*met);
    met->createMeteorologySubbasin("Bad");
    met->createMeteorologySubbasin("After");
    EXPECT_EQ(met->computeAll(1), -1);
    auto *after = static_cast<FixedSubbasin *>(met->findMeteorologySubbasin("After")->precipSubbasin());
    EXPECT_EQ(after->computes, 0);
    EXPECT_EQ(met->isComputeDirty(), 1);

    // Validation errors are counted and nothing is computed.
    met->deleteMeteorologySubbasin("Bad");
    // Odd's validate returns 1. computeAll returns that count, and After is still not computed, so
    // validation covers the entries before any compute runs.
    met->createMeteorologySubbasin("Odd");
    EXPECT_EQ(met->computeAll(1), 1);
    EXPECT_EQ(after->computes, 0);
}

TEST_F(MetModelTest, EnglishModelsStoreInchesAndShortWindowsFail) {
    DefaultAttributes attributes;
    // An English model stores inches. Reading with system 0 gives 2.54 mm as 0.1.
    attributes.metUnitSystem = kUnitSystemEnglish;
    PrecipManager met("Storm", attributes);
    useFixed(met);
    met.createMeteorologySubbasin("North");
    ASSERT_EQ(met.computeAll(1), 0);
    const std::vector<double> inches = stored("North", 0);
    ASSERT_EQ(inches.size(), 3u);
    EXPECT_NEAR(inches[0], 0.1, 1e-6); // 2.54 mm

    // Ending 30 minutes after the start is shorter than one 60-minute interval, so the subbasin
    // cannot size its series and the compute fails.
    QorDataManager::setDefaultEndTime(at("01JAN2000", "0030"));
    EXPECT_EQ(met.computeAll(1), -1);
    EXPECT_TRUE(noticed("Cannot determine number of time intervals in time window for subbasin North"));
}

// Zones exist only after an ET method is set. Zone names compare with case, unlike entry names. A
// copy needs an existing source, and turning evapotranspiration off drops the method, which
// turning it back on does not restore.
TEST_F(MetModelTest, EvapotranspirationZonesAndTheirSwitch) {
    auto met = model();
    EXPECT_EQ(met->createETZone("Valley"), nullptr);
    ASSERT_NE(met->setETMethod(kMonthlyEvaporation), nullptr);
    ASSERT_NE(met->createETZone("Valley"), nullptr);
    EXPECT_NE(met->createETZone("VALLEY"), nullptr); // zone names compare exactly
    EXPECT_EQ(met->createETZone("Valley"), nullptr);
    EXPECT_TRUE(noticed("Cannot create evapotranspiration zone;  Name already used: Valley"));
    EXPECT_NE(met->copyETZone("Valley", "Hills"), nullptr);
    EXPECT_EQ(met->copyETZone("Nowhere", "Plain"), nullptr);
    EXPECT_TRUE(noticed("Cannot copy from evapotranspiration zone Nowhere"));
    met->createMeteorologySubbasin("North")->setZoneName("Hills");
    // The record is found through the entry's zone name, and the entry itself is looked up without
    // case.
    EXPECT_EQ(met->evapotranspirationRecord("north"), &met->etMethod()->findZone("Hills")->series());
    met->setEnableEvapotranspiration(0);
    EXPECT_EQ(met->etMethod(), nullptr);
    met->setEnableEvapotranspiration(1);
    EXPECT_EQ(met->etMethod(), nullptr);
}

class ETZoneTest : public MetTest {};

std::vector<std::string> texts(std::initializer_list<const char *> items) {
    return std::vector<std::string>(items.begin(), items.end());
}

TEST_F(ETZoneTest, MonthlyDepthsSpreadOverTheMonthsMinutes) {
    // Minutes per month: February 2000 is a leap month (29 × 1440 = 41760), 1900 is not (28 × 1440
    // = 40320), April has 30 × 1440 = 43200 and January 31 × 1440 = 44640.
    EXPECT_EQ(minutesInMonth(at("15FEB2000", "1200")), 41760);
    EXPECT_EQ(minutesInMonth(at("15FEB1900", "1200")), 40320);
    EXPECT_EQ(minutesInMonth(at("15APR2001", "1200")), 43200);
    EXPECT_EQ(minutesInMonth(at("15JAN2001", "1200")), 44640);

    // English input: 6 inches of pan evaporation a month with a coefficient of 0.7, read back in
    // metric.
    setMetUnitSystem(kUnitSystemEnglish);
    QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
    QorDataManager::setDefaultEndTime(at("01JAN2000", "0300"));
    TimeSeriesBase::setDefaultInterval(60);
    MonthlyEvaporationZone zone("Valley");
    std::vector<std::string> pans(12, "6"), coefficients(12, "0.7");
    ASSERT_EQ(zone.setPanEvaporation(pans), 0);
    ASSERT_EQ(zone.setCoefficients(coefficients), 0);
    EXPECT_EQ(zone.validate(), 0);
    ASSERT_EQ(zone.compute(), 0);
    TimeSeriesRecord series = zone.series();
    series.resetWindow();
    const double *values = nullptr;
    ASSERT_EQ(series.retrieve(values, kUnitSystemMetric), 4); // from the run's start itself
    // January has 744 hours (31 × 24), so each hour carries 6 × 25.4 × 0.7 / 744 mm.
    EXPECT_NEAR(values[1], 6 * 25.4 * 0.7 / 744.0, 1e-5);
    // A month of hours gives the month's pan depth times its coefficient.
    EXPECT_NEAR(values[1] * 744.0, 6 * 25.4 * 0.7, 1e-3);
}

TEST_F(ETZoneTest, ValidationAndTheZoneBlock) {
    MonthlyEvaporationZone zone("Valley");
    // An empty zone has two errors. With pan values set, one remains, and the coefficient message
    // is listed once by each validate call.
    EXPECT_EQ(zone.validate(), 2);
    std::vector<std::string> pans(12, "1.5"), coefficients(12, "0.7");
    zone.setPanEvaporation(pans);
    EXPECT_EQ(zone.validate(), 1);
    EXPECT_EQ(listedCount("Evapotranspiration coefficient is not defined for zone Valley"), 2);

    // Fourteen lines: two warnings, the first twelve kept.
    KeywordList lines;
    for (int i = 0; i < 14; ++i)
        lines.push_back({"panevaporation", std::to_string(i + 1)});
    for (int i = 0; i < 12; ++i)
        lines.push_back({"evapotranspirationcoefficient", "0.5"});
    // The "end" line closes the zone block.
    lines.push_back({"end", ""});
    zone.readKeys(lines);
    EXPECT_EQ(listedCount("More than 12 Evapotranspiration Coefficients"), 2);
    std::array<ParameterValue, 12> months;
    zone.panEvaporation(months);
    // December holds "12", from the twelfth pan line, so the thirteenth and fourteenth lines are
    // dropped.
    EXPECT_EQ(months[11].text(), "12");
    std::ostringstream out;
    zone.print(out);
    // rfind with position 0 only matches at the start, so this checks that the printout begins
    // with the zone header and January's pan value of 1.
    EXPECT_EQ(out.str().rfind("Evapotranspiration Zone: Valley\n     Pan Evaporation: 1\n", 0), 0u);
}

// A list with a value that does not parse, or with fewer than twelve values, returns -1 and lists
// the message. Every month keeps its earlier "2".
TEST_F(ETZoneTest, ALineThatStopsEarlyChangesNoMonth) {
    MonthlyEvaporationZone zone("Valley");
    std::vector<std::string> pans(12, "2");
    ASSERT_EQ(zone.setPanEvaporation(pans), 0);
    std::vector<std::string> shortYear = {"9", "9", "x", "9"};
    EXPECT_EQ(zone.setPanEvaporation(shortYear), -1);
    EXPECT_EQ(zone.setPanEvaporation(std::vector<std::string>(11, "9")), -1);
    EXPECT_EQ(listedCount("Evapotranspiration zone Valley needs twelve monthly pan evaporation values"), 2);
    std::array<ParameterValue, 12> months;
    zone.panEvaporation(months);
    for (const auto &m : months)
        EXPECT_EQ(m.text(), "2");
}

} // namespace
