// The gage manager: gages by type and name, the gage window and the .gage file.
#include "MetTestSupport.h"

#include "tal/met/GageManager.h"

using namespace tal;

namespace {

// Adds nothing to MetTest. The tests use its gage file path, its notice checks and openGages().
class GageManagerTest : public MetTest {};

// Creek has every field set and two time windows added in date order. Airport is local to the
// project and incremental. Plain has no type and no units.
void addGages(GageManager &gages) {
    Gage *creek = gages.addGage("Creek at Mill", kFlowGage);
    creek->setDescription("USGS 0123");
    creek->setLatitude("394530");
    creek->setLongitude("-1051500");
    creek->setUnits("CFS");
    creek->openKstFile("observed.kst");
    creek->setPathnameText("/CREEK/MILL/FLOW//15MIN/USGS/");
    creek->addTimeWindow(DateTime("01JAN2000", "0000", kGranularityMinute),
                         DateTime("02JAN2000", "1200", kGranularityMinute));
    creek->addTimeWindow(DateTime("05MAR2001", "0600", kGranularityMinute),
                         DateTime("06MAR2001", "0000", kGranularityMinute));
    Gage *rain = gages.addGage("Airport", kPrecipitationGage);
    rain->setLocalToProject(1);
    rain->setPrecipitationType(kPrecipIncremental);
    gages.addGage("Plain", kPrecipitationGage); // no type, no units
}

TEST_F(GageManagerTest, AGageFileRoundTripsLineForLine) {
    {
        // The manager is kept in a scope so it is destroyed before the file is read back.
        auto gages = openGages();
        addGages(*gages);
        ASSERT_EQ(gages->save(), 0);
    }
    const std::string first = readText(gagePath());
    // The time windows are written latest first, the reverse of the order they were added in.
    EXPECT_EQ(first.rfind("Gage: Creek at Mill\n"
                          "     Description: USGS 0123\n"
                          "     Latitude:  394530\n"
                          "     Longitude: -1051500\n"
                          "     Gage Type: Flow\n"
                          "     Units: CFS\n"
                          "     Local to Project: NO\n"
                          "     Start Time: 5 March 2001,  06:00\n"
                          "     End Time: 6 March 2001,  00:00\n"
                          "     Start Time: 1 January 2000,  00:00\n"
                          "     End Time: 2 January 2000,  12:00\n"
                          "     KST File: ",
                          0),
              0u)
        << first;
    // Airport has no pathname of its own, so one is written from its name in upper case and its
    // precipitation type.
    EXPECT_NE(first.find("observed.kst\n     Pathname: /CREEK/MILL/FLOW//15MIN/USGS/\nEnd:\n"
                         "Gage: Airport\n"
                         "     Gage Type: Precipitation\n"
                         "     Precipitation Type: Incremental\n"
                         "     Local to Project: YES\n"
                         "     Pathname: //AIRPORT/PRECIP-INC///GAGE/\n"
                         "End:\n"),
              std::string::npos)
        << first;

    auto gages = openGages();
    // Reading the file does not mark the manager as modified.
    EXPECT_EQ(gages->isModified(), 0);
    // The name lookup ignores case, and flow and precipitation gages are kept in separate lists.
    Gage *creek = gages->findGage("CREEK AT MILL", kFlowGage);
    ASSERT_NE(creek, nullptr);
    EXPECT_EQ(creek->latitude().packed(), 394530);
    EXPECT_EQ(creek->timeWindows().size(), 2u);
    EXPECT_EQ(gages->findGage("Airport", kPrecipitationGage)->localToProject(), 1);
    EXPECT_EQ(gages->findGage("Airport", kFlowGage), nullptr);
    // Marked modified before writing the copy. A copy identical to the first file shows the read
    // and write round trip loses nothing.
    gages->setModified(1);
    const std::string copy = dir_ + "/copy.gage";
    ASSERT_EQ(gages->writeFile(copy), 0);
    EXPECT_EQ(readText(copy), first);
}

TEST_F(GageManagerTest, NoFileNoGagesAndNoWriteUntilAChange) {
    auto gages = openGages();
    EXPECT_TRUE(gages->flowGages().empty());
    EXPECT_TRUE(sink_->notices().empty());
    // With no change, save() succeeds but creates no file.
    EXPECT_EQ(gages->save(), 0);
    EXPECT_FALSE(std::filesystem::exists(gagePath()));
    // The window is not kept in the gage file.
    gages->setTimeInterval(15);
    EXPECT_EQ(gages->isModified(), 0);
    gages->addGage("G", kFlowGage);
    // Destroying the manager after a change writes the file.
    gages.reset();
    EXPECT_NE(readText(gagePath()).find("Gage: G\n"), std::string::npos);
}

TEST_F(GageManagerTest, NamesAreUniquePerListIgnoringCase) {
    // The file holds a duplicate flow name that differs only in case, the same name as a
    // precipitation gage, and a gage of unknown type.
    writeText(gagePath(), "Gage: Creek\n     Gage Type: Flow\nEnd:\n"
                          "Gage: CREEK\n     Gage Type: flow\nEnd:\n"
                          "Gage: Creek\n     Gage Type: Precipitation\nEnd:\n"
                          "Gage: Odd\n     Gage Type: Snow\nEnd:\n");
    auto gages = openGages();
    // Only the first Creek is kept among the flow gages. The precipitation Creek is kept because
    // names are unique per list, and the Snow gage is dropped.
    EXPECT_EQ(gages->flowGages().size(), 1u);
    EXPECT_EQ(gages->precipitationGages().size(), 1u);
    EXPECT_TRUE(noticed("Cannot add flow gage CREEK. Name is already used"));
    // The name matches the precipitation Creek without regard to case, so the add is refused.
    EXPECT_EQ(gages->addGage("creek", kPrecipitationGage), nullptr);
    EXPECT_TRUE(noticed("Cannot add precipitation gage creek, name is already used."));
    EXPECT_EQ(gages->addGage("", kFlowGage), nullptr);
    EXPECT_TRUE(noticed("Cannot add a gage with no name"));
    // Type 3 is neither a flow nor a precipitation gage.
    EXPECT_EQ(gages->addGage("X", 3), nullptr);
    EXPECT_TRUE(noticed("Unknown gage type"));
    // Neither the file's rejected entries nor the refused adds mark the manager modified.
    EXPECT_EQ(gages->isModified(), 0);
}

TEST_F(GageManagerTest, UniqueNames) {
    auto gages = openGages();
    for (int n = 1; n <= 5; ++n)
        gages->addGage("Gage " + std::to_string(n), kFlowGage);
    // The first unused "Gage n" in the flow list is 6, because 1 to 5 are taken.
    EXPECT_EQ(gages->uniqueGageName(kFlowGage), "Gage 6");
    EXPECT_EQ(gages->uniqueGageName(kPrecipitationGage), "Gage 1");
    gages->addGage("gage 2", kPrecipitationGage);
    // Names are checked per list and ignoring case, so "gage 2" leaves "Gage 1" free.
    EXPECT_EQ(gages->uniqueGageName(kPrecipitationGage), "Gage 1");
    // Clearing the modified flags on the manager and on every gage keeps the destructor from
    // writing these gages to the file.
    gages->setModified(0);
    for (const auto &g : gages->flowGages())
        g->setModified(0);
    for (const auto &g : gages->precipitationGages())
        g->setModified(0);
}

TEST_F(GageManagerTest, AFileThatCannotBeReadIsNeitherReadNorReplaced) {
    // A Description line comes before any Gage line, which makes the whole file invalid.
    const std::string invalid = "     Description: first\nGage: A\n     Gage Type: Flow\nEnd:\n";
    writeText(gagePath(), invalid);
    {
        auto gages = openGages();
        EXPECT_TRUE(noticed("Invalid gage file: " + gagePath()));
        EXPECT_TRUE(gages->flowGages().empty());
        gages->addGage("B", kFlowGage);
        // Saving over a file that could not be read is refused with -1, even after a change.
        EXPECT_EQ(gages->save(), -1);
        EXPECT_TRUE(noticed("Cannot write to file " + gagePath()));
    }
    // The unreadable file is left byte for byte as it was.
    EXPECT_EQ(readText(gagePath()), invalid);
}

// Records each event in seen: "+" and the name for an add, "-" and the name for a delete, and "w"
// and the interval for a window change.
class Listener : public GageManagerObserver {
public:
    using GageManagerObserver::GageManagerObserver;
    void gageAdded(Gage *gage) override { seen += "+" + gage->name(); }
    void gageDeleted(Gage *gage) override { seen += "-" + gage->name(); }
    void timeWindowChanged(const DateTime &, const DateTime &, int interval) override {
        seen += "w" + std::to_string(interval);
    }
    std::string seen;
};

TEST_F(GageManagerTest, DeletingAGageTellsTheListenersAndKeepsExternalData) {
    auto gages = openGages();
    Listener listener(gages.get());
    Gage *external = gages->addGage("Creek", kFlowGage);
    external->openKstFile("observed.kst");
    PrecisionNumberArray values = numbers({1, 2, 3});
    // Three hourly values from 01:00 to 03:00 are stored in the external file.
    ASSERT_GE(external->storeData(at("01JAN2000", "0100"), at("01JAN2000", "0300"), 60, values),
              0);
    const std::string path = external->pathname();
    // The delete finds "creek" without regard to case. The stored series is still in observed.kst
    // afterwards.
    EXPECT_EQ(gages->deleteGage("creek", kFlowGage), 0);
    TimeSeriesRecord probe;
    probe.openFile("observed.kst", 0);
    EXPECT_EQ(probe.recordKindOf(path), QorDataManager::kKindRegular);
    // A second delete finds no gage, returns -1 and gives a notice.
    EXPECT_EQ(gages->deleteGage("Creek", kFlowGage), -1);
    EXPECT_TRUE(noticed("Could not delete gage Creek"));
    gages->setTimeInterval(30);
    // The events arrive in call order: the add, then the delete, then the window change.
    EXPECT_EQ(listener.seen, "+Creek-Creekw30");
}

TEST_F(GageManagerTest, TheGageWindow) {
    auto gages = openGages();
    gages->setStart(at("01JAN2000", "0800"));
    gages->setEnd(at("01JAN2000", "0900"));
    gages->setTimeInterval(15);
    // A 60-minute window at 15 minutes gives 5, one more than 60 / 15.
    EXPECT_EQ(gages->numberOfIntervals(), 5);
    EXPECT_EQ(gages->validateTimeWindow(), 0);
    struct Case {
        int interval;
        const char *end;
        const char *message;
    };
    // The changes build on each other: each case sets both the interval and the end. The cases are
    // 25 minutes not dividing 60, a zero interval, an end before the start, and an end equal to
    // the start.
    const Case cases[] = {{25, "0900", "Time window contains partial intervals"},
                          {0, "0900", "Time interval is not valid"},
                          {15, "0700", "Start time is after End time"},
                          {15, "0800", "Time window contains no intervals"}};
    for (const Case &c : cases) {
        gages->setTimeInterval(c.interval);
        gages->setEnd(at("01JAN2000", c.end));
        EXPECT_EQ(gages->validateTimeWindow(), -1) << c.message;
        EXPECT_TRUE(noticed(c.message)) << c.message;
    }
    // A default-constructed end has no time, so no count can be formed and -1 is returned.
    gages->setEnd(DateTime(kGranularityMinute));
    EXPECT_EQ(gages->numberOfIntervals(), -1);
}

} // namespace
