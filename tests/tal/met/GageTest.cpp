// Gages: the record's pathname in step with the gage, locations, stored windows and data,
// deleting a gage's own records, observers.
#include "MetTestSupport.h"

#include "tal/met/Gage.h"

#include <algorithm>

using namespace tal;

namespace {

// Adds nothing to MetTest; the helpers called unqualified below, such as at, listedCount, noticed
// and numbers, come from it or from MetTestSupport.h.
class GageTest : public MetTest {};

TEST_F(GageTest, TheRecordFollowsNameTypeAndPrecipitationType) {
    // A flow gage's record pathname takes the gage name as part B, "FLOW" as part C and "GAGE" as
    // part F, and a newly built gage already reports isModified as 1.
    Gage flow("Creek", kFlowGage);
    EXPECT_EQ(flow.record().partB(), "Creek");
    EXPECT_EQ(flow.record().partC(), "FLOW");
    EXPECT_EQ(flow.record().partF(), "GAGE");
    EXPECT_EQ(flow.isModified(), 1);
    flow.setName("Creek 2");
    EXPECT_EQ(flow.record().partB(), "Creek 2");

    // A precipitation gage leaves part C empty until a precipitation type is set; the text
    // "CUMULATIVE" both sets the type and fills C with "PRECIP-CUM".
    Gage rain("Airport", kPrecipitationGage);
    EXPECT_EQ(rain.record().partC(), "");
    rain.setPrecipitationType(std::string("CUMULATIVE"));
    EXPECT_EQ(rain.record().partC(), "PRECIP-CUM");
    rain.setPrecipitationType(kPrecipIncremental); // C already set: left alone
    EXPECT_EQ(rain.record().partC(), "PRECIP-CUM");
    rain.setPrecipitationType(std::string("hourly")); // nothing changes
    // The incremental type from the earlier call did take effect even though part C kept
    // "PRECIP-CUM", and the unrecognised text "hourly" leaves that type as it was.
    EXPECT_EQ(rain.precipitationType(), kPrecipIncremental);

    // Codes 1 and 2 have names and any other code gives "Unknown"; text that names no gage type
    // maps back to 0.
    EXPECT_EQ(gageTypeName(1), "Flow");
    EXPECT_EQ(gageTypeName(2), "Precipitation");
    EXPECT_EQ(gageTypeName(3), "Unknown");
    EXPECT_EQ(gageTypeFromText("PRECIPITATION"), 2);
    EXPECT_EQ(gageTypeFromText("rain"), 0);
}

TEST_F(GageTest, LocationsAreAnyPackedInteger) {
    Gage gage("G", kPrecipitationGage);
    // A latitude is one packed integer read as DDMMSS: "394530" splits into 39 degrees, 45 minutes
    // and 30 seconds.
    ASSERT_EQ(gage.setLatitude("394530"), 0);
    EXPECT_EQ(gage.latitude().degreesPart(), 39);
    EXPECT_EQ(gage.latitude().minutesPart(), 45);
    EXPECT_EQ(gage.latitude().secondsPart(), 30);
    // Minus one second is a coordinate like any other.
    ASSERT_EQ(gage.setLongitude("-1"), 0);
    EXPECT_TRUE(gage.longitude().isDefined());
    EXPECT_EQ(gage.longitude().packed(), -1);
    // A failed set returns -1 and keeps the previous value, so the longitude is still -1; empty
    // text fails the same way.
    EXPECT_EQ(gage.setLongitude("west"), -1);
    EXPECT_EQ(gage.longitude().packed(), -1);
    EXPECT_EQ(gage.setLatitude(""), -1);
}

TEST_F(GageTest, TimeWindowsLatestStartFirstWithoutRepeats) {
    // Windows are sorted by start, latest first, and ties on start are ordered by end, earliest
    // first; an exact repeat is dropped, so the second identical add still leaves one window.
    Gage gage("G", kFlowGage);
    gage.addTimeWindow(at("01JAN2000", "0000"), at("02JAN2000", "0000"));
    gage.addTimeWindow(at("01JAN2000", "0000"), at("02JAN2000", "0000"));
    ASSERT_EQ(gage.timeWindows().size(), 1u);
    gage.addTimeWindow(at("01JAN2000", "0000"), at("03JAN2000", "0000"));
    gage.addTimeWindow(at("05JAN2000", "0000"), at("06JAN2000", "0000"));
    gage.addTimeWindow(at("01JAN2000", "0000"), at("01JAN2000", "1200"));
    // A reference, so the size check after the later invalid add sees the live list.
    const auto &w = gage.timeWindows();
    ASSERT_EQ(w.size(), 4u);
    // The 5 January window comes first; the three windows starting 1 January follow with ends
    // 12:00, 2 January and 3 January.
    EXPECT_TRUE(w[0].first == at("05JAN2000", "0000"));
    EXPECT_TRUE(w[1].second == at("01JAN2000", "1200"));
    EXPECT_TRUE(w[2].second == at("02JAN2000", "0000"));
    EXPECT_TRUE(w[3].second == at("03JAN2000", "0000"));

    // An undefined start makes the window invalid: nothing is added and one message names the
    // gage.
    gage.addTimeWindow(DateTime(kGranularityMinute), at("03JAN2000", "0000"));
    EXPECT_EQ(w.size(), 4u);
    EXPECT_EQ(listedCount("Invalid time window for gage G"), 1);
}

TEST_F(GageTest, StoredDataGivesTheTypeUnitsAndInterval) {
    Gage gage("Airport", kPrecipitationGage);
    gage.setLocalToProject(1);
    gage.setPrecipitationType(kPrecipCumulative);
    gage.setUnits("IN");
    PrecisionNumberArray values = numbers({0, 0.5, 1.25}, 2);
    values.at(3); // one unset reading
    // Four hourly readings span 01:00 to 04:00 at a 60-minute interval; a non-negative status
    // means the store went through.
    ASSERT_GE(gage.storeData(at("01JAN2000", "0100"), at("01JAN2000", "0400"), 60, values), 0);
    EXPECT_TRUE(noticed("Gage record contains 1 undefined values"));
    // Storing sets the gage's interval and adds the stored span as its one time window.
    EXPECT_EQ(gage.interval(), 60);
    EXPECT_EQ(gage.timeWindows().size(), 1u);

    // A gage bound to the same record learns its type from the stored data type.
    Gage again("Airport", kPrecipitationGage);
    again.setLocalToProject(1);
    // The binding is the pathname text plus the record's start and end times; precipitationType is
    // then read from the stored data type, not from the constructor.
    again.setPathnameText(gage.pathname());
    again.record().setStartTime(at("01JAN2000", "0100"));
    again.record().setEndTime(at("01JAN2000", "0400"));
    EXPECT_EQ(again.precipitationType(), kPrecipCumulative);
    // The first default-units call returns 0 and gives "INCHES" for the stored "IN"; calling it
    // again returns -1.
    EXPECT_EQ(again.setDefaultUnits(), 0);
    EXPECT_EQ(again.units(), "INCHES");
    EXPECT_EQ(again.setDefaultUnits(), -1);

    Gage none("Q", kFlowGage);
    // With no record stored and no interval set, interval reports kUndefinedGageInterval,
    // setDefaultUnits returns -2 and the units stay empty.
    EXPECT_EQ(none.interval(), kUndefinedGageInterval);
    EXPECT_EQ(none.setDefaultUnits(), -2);
    EXPECT_EQ(none.units(), "");
}

TEST_F(GageTest, DeletingRecordsTakesOnlyTheGagesOwn) {
    // Writes a two-value record from 01:00 to 02:00 of the given day under the given pathname;
    // store returns the count of values written.
    auto store = [&](const std::string &pathname, const char *day = "01JAN2000") {
        TimeSeriesRecord record;
        record.setPathname(pathname);
        record.setStartTime(at(day, "0100"));
        record.setEndTime(at(day, "0200"));
        record.setUnitsLabel("MM");
        record.setDataTypeLabel("PER-CUM ");
        const double values[] = {1.0, 2.0};
        EXPECT_EQ(record.store(values, 2, 1), 2) << pathname;
    };
    // Two years of the gage's own records, then records that differ only in the A part, the F part
    // or the B part.
    store("//AIRPORT/PRECIP-INC/01JAN2000/1HOUR/GAGE/");
    store("//AIRPORT/PRECIP-INC/01JAN2001/1HOUR/GAGE/", "01JAN2001");
    store("/BASIN/AIRPORT/PRECIP-INC/01JAN2000/1HOUR/GAGE/"); // an A part of its own
    store("//AIRPORT/PRECIP-INC/01JAN2000/1HOUR/RUN 1/");     // a run's results
    store("//AIRPORT 2/PRECIP-INC/01JAN2000/1HOUR/GAGE/");

    Gage gage("Airport", kPrecipitationGage);
    gage.setLocalToProject(1);
    gage.setPrecipitationType(kPrecipIncremental);
    gage.record().setInterval(60);
    // Only the two "//AIRPORT/PRECIP-INC/.../1HOUR/GAGE/" records, one per year, are removed: the
    // match spans dates but needs an empty A part, F part "GAGE" and the exact B part, so "AIRPORT
    // 2" survives.
    EXPECT_EQ(gage.deleteLocalRecords(), 2);
    TimeSeriesRecord probe;
    // Wildcards in all six parts list every pathname left; sorting makes the comparison
    // independent of catalogue order.
    auto left = probe.catalogue("*", "*", "*", "*", "*", "*");
    std::sort(left.begin(), left.end());
    const std::vector<std::string> kept = {"//AIRPORT 2/PRECIP-INC/01JAN2000/1HOUR/GAGE/",
                                           "//AIRPORT/PRECIP-INC/01JAN2000/1HOUR/RUN 1/",
                                           "/BASIN/AIRPORT/PRECIP-INC/01JAN2000/1HOUR/GAGE/"};
    EXPECT_EQ(left, kept);
}

class GageListener : public GageObserver {
public:
    using GageObserver::GageObserver;
    void nameChanged(const std::string &name) override {
        // gage() still returns the old name here, so the name notice reaches the listener before
        // the gage takes the new name, giving "n:Old>New".
        seen += "n:" + gage()->name() + ">" + name + ";";
    }
    void pathnameChanged(const std::string &path) override { seen += "p:" + path + ";"; }
    void localToProjectChanged(int flag) override { seen += "l:" + std::to_string(flag) + ";"; }
    void intervalChanged(int minutes) override { seen += "i:" + std::to_string(minutes) + ";"; }
    std::string seen;
};

TEST_F(GageTest, ObserversHearChangesAndLetGo) {
    auto gage = std::make_unique<Gage>("Old", kFlowGage);
    GageListener listener(gage.get());
    gage->setName("New");
    gage->setPartF("OBS");
    gage->setLocalToProject(std::string("maybe"));
    gage->setTimeWindow(at("01JAN2000", "0000"), at("02JAN2000", "0000"), 15);
    // Renaming sends only the name notice; the single pathname notice comes from setPartF and
    // already shows B as "NEW", the unparsable text "maybe" sets the local flag to 0, and
    // setTimeWindow reports its 15-minute interval.
    EXPECT_EQ(listener.seen, "n:Old>New;p://NEW/FLOW///OBS/;l:0;i:15;");
    gage.reset();
    // Destroying the gage clears the listener's gage pointer, so the listener is left holding null
    // rather than a dangling pointer.
    EXPECT_EQ(listener.gage(), nullptr);
}

} // namespace
