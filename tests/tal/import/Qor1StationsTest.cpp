// Station blocks: names, name collisions, combines, diversions taken back by a later station,
// sources, the records every station carries and the schematic layout.
#include "ImportTestSupport.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/Source.h"

#include <algorithm>

using namespace tal;

namespace {

// Adds to ImportTest a helper for checking links and an IT card that most decks share.
class Qor1StationsTest : public ImportTest {
protected:
    // Returns the names of the elements one step upstream of the named element, sorted so the
    // comparison does not depend on link order. The element must exist, because a null result
    // would be dereferenced.
    std::vector<std::string> upstreamOf(const std::string &name) {
        std::vector<std::string> names;
        for (HydrologicElement *e : basin_->getElement(name)->upstreamElements(1))
            names.push_back(e->name());
        std::sort(names.begin(), names.end());
        return names;
    }
    // This job card sets 60-minute intervals starting 01JAN00 0000, with 10 ordinates.
    const std::string it = card("IT", {"60", "01JAN00", "0000", "10"});
};

TEST_F(Qor1StationsTest, NamesAreCutToEightCharactersAndCollisionsGetDefaultNames) {
    // The first KK name is cut to eight characters, "SUB1 SUB", and its two KM lines become the
    // description. The second name, "sub1 sub", differs only in case, so it collides and is
    // renamed.
    ASSERT_EQ(importDeck({it, text("KK", "  SUB1 SUBBASIN AT MOUTH"), card("UC", {"1", "1"}),
                          text("KM", "  FIRST LINE"), text("KM", "  SECOND"),
                          text("KK", "  sub1 sub"), card("UC", {"1", "1"}), text("KK", "  J"),
                          card("HC", {"2"}), card("LE", {"1"}), "ZZ"}),
              0);
    HydrologicElement *first = basin_->getElement("SUB1 SUB");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "SUB1 SUB");
    EXPECT_EQ(first->description(), "FIRST LINE SECOND");
    EXPECT_EQ(listedCount("Element name already in use: sub1 sub\n  Changed name to Subbasin-1"),
              1);
    // HC 2 links the two most recent hydrographs into J, including the renamed one.
    EXPECT_EQ(upstreamOf("J"), (std::vector<std::string>{"SUB1 SUB", "Subbasin-1"}));
    EXPECT_EQ(listedCount("Unsupported record identifier: LE"), 1);
    // LE is reported as unsupported, not as unrecognized.
    EXPECT_EQ(listedCount("Unrecognized record"), 0);
}

TEST_F(Qor1StationsTest, ACombineOfMoreThanTheStackHoldsLinksWhatThereIs) {
    // HC asks for three hydrographs, but only A and B have been produced so far.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), text("KK", "  B"),
                          card("UC", {"1", "1"}), text("KK", "  J"), card("HC", {"3"}), "ZZ"}),
              0);
    // The two hydrographs available are still linked into J, and a warning names the junction.
    EXPECT_EQ(upstreamOf("J"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(listedCount("Unable to combine all hydrographs for J"), 1);
}

TEST_F(Qor1StationsTest, ADivertedHydrographIsTakenBackByALaterStation) {
    // DT sets a diversion named DIV with a maximum of 100. DI and DQ give a three-row
    // inflow-to-diverted table. The DR record in station TAKE retrieves DIV, while the DR in NONE
    // asks for a name that was never stored.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), text("KK", "  D"),
                          card("DT", {"DIV", "", "100"}), card("DI", {"0", "10", "20"}),
                          card("DQ", {"0", "5", "10"}), text("KK", "  B"),
                          card("UC", {"1", "1"}), text("KK", "  TAKE"), text("DR", "  DIV"),
                          text("KK", "  R"), card("RM", {"1", "1", "0"}), text("KK", "  NONE"),
                          text("DR", "  NEVER"), "ZZ"}),
              0);
    // dynamic_cast yields null if DIV is not a Diversion, which the next assertion catches.
    auto *diversion = dynamic_cast<Diversion *>(basin_->getElement("DIV"));
    ASSERT_NE(diversion, nullptr);
    EXPECT_EQ(diversion->maximumFlow().text(), "100");
    PrecisionNumberArray inflows, diverted;
    // Three rows come from the three DI values paired with the three DQ values.
    EXPECT_EQ(diversion->getDiversionTable(inflows, diverted), 3);
    // Only A feeds the diversion, because it is the single hydrograph on the stack when station D
    // is read.
    EXPECT_EQ(upstreamOf("DIV"), std::vector<std::string>{"A"});
    // The retrieving station makes no element; the next routing station receives the branch.
    EXPECT_EQ(basin_->getElement("TAKE"), nullptr);
    EXPECT_EQ(diversion->diversionReceiver(), basin_->getElement("R"));
    EXPECT_EQ(listedCount("Unrecognized record"), 0);
    // A retrieval of something never stored makes a source.
    EXPECT_EQ(listedCount("Stack unavailable for read: tape 21"), 1);
    ASSERT_NE(basin_->getElement("NEVER"), nullptr);
    EXPECT_EQ(basin_->getElement("NEVER")->kind(), kElementSource);
}

// Five DI values against four DQ values do not make a table; the pair is refused with a mismatch
// message.
TEST_F(Qor1StationsTest, DiversionTablesOfDifferentLengthsAreRefused) {
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), text("KK", "  D"),
                          card("DT", {"DIV"}), card("DI", {"0", "10", "20", "30", "40"}),
                          card("DQ", {"0", "5", "10", "15"}), "ZZ"}),
              0);
    EXPECT_EQ(listedCount("Record mismatch: DI and DQ"), 1);
    PrecisionNumberArray inflows, diverted;
    // The table count is 0 or less, so no partial table was stored.
    EXPECT_LE(static_cast<Diversion *>(basin_->getElement("DIV"))
                  ->getDiversionTable(inflows, diverted),
              0);
}

// The QI values come every 120 minutes from the IN record, while the IT window has seven 60-minute
// ordinates.
TEST_F(Qor1StationsTest, ASourceWithFewerValuesIsSpreadOverTheControlWindow) {
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "7"}), text("KK", "  IN"),
                          card("IN", {"120", "01JAN00", "0000"}), card("QI", {"10", "20", "30", "40"}),
                          "ZZ"}),
              0);
    auto *source = dynamic_cast<Source *>(basin_->getElement("IN"));
    ASSERT_NE(source, nullptr);
    // The source and its flow gage both take the station's name.
    EXPECT_EQ(source->flowGageName(), "IN");
    Gage *gage = gages_->findGage("IN", kFlowGage);
    ASSERT_NE(gage, nullptr);
    // Two-hourly values become hourly ones over the seven ordinates of the window.
    TimeSeriesRecord &record = gage->record();
    // The record's window and interval are set to the control window at 60 minutes, so retrieve
    // returns exactly the 7 hourly ordinates.
    record.setStartTime(control_->start());
    record.setEndTime(control_->end());
    record.setInterval(60);
    const double *values = nullptr;
    ASSERT_EQ(record.retrieve(values, kUnitSystemEnglish), 7);
    EXPECT_NEAR(values[0], 10.0, 1e-6);
    // Hour 1 falls midway between the two-hourly values 10 and 20, which gives 15.
    EXPECT_NEAR(values[1], 15.0, 1e-6);
    // Hour 6 is the fourth two-hourly value, at 3 × 120 minutes, which is 40.
    EXPECT_NEAR(values[6], 40.0, 1e-6);
}

TEST_F(Qor1StationsTest, ZrRecordsPointGagesAtSeriesOutsideTheProject) {
    // The =QI record on a station without a hydrograph gives a source whose inflow gage points at
    // a series outside the project. The =QO record on the routing station R names its observed
    // gage.
    ASSERT_EQ(importDeck({it, text("KK", "  UP"), text("ZR", "=QI A=RIVER B=GAUGE C=FLOW F=OBS"),
                          text("KK", "  R"), card("RM", {"1", "1", "0"}),
                          text("ZR", "=QO A=RIVER B=BRIDGE C=FLOW F=OBS"), "ZZ"}),
              0);
    auto *source = dynamic_cast<Source *>(basin_->getElement("UP"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->flowGageName(), "UP");
    Gage *gage = gages_->findGage("UP", kFlowGage);
    ASSERT_NE(gage, nullptr);
    // A localToProject value of 0 marks the gage's data as external to the project.
    EXPECT_EQ(gage->localToProject(), 0);
    EXPECT_NE(gage->pathname().find("/RIVER/GAUGE/FLOW/"), std::string::npos);
    EXPECT_EQ(basin_->getElement("R")->observedGageName(), "R");
    EXPECT_NE(gages_->findGage("R", kFlowGage)->pathname().find("/RIVER/BRIDGE/FLOW/"),
              std::string::npos);
    EXPECT_EQ(listedCount("Unrecognized record"), 0);
}

TEST_F(Qor1StationsTest, RatingCurveAndObservedFlows) {
    // HQ and HE give a three-point rating table. QO gives observed flows, and BA gives the area.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("BA", {"3"}), card("UC", {"1", "1"}),
                          card("HQ", {"0", "100", "500"}), card("HE", {"10", "12", "15"}),
                          card("QO", {"1", "5", "9", "4"}), "ZZ"}),
              0);
    HydrologicElement *a = basin_->getElement("A");
    PrecisionNumberArray stages, flows;
    EXPECT_EQ(a->getRatingTable(stages, flows), 3);
    // The observed-flow gage takes the station's name.
    EXPECT_EQ(a->observedGageName(), "A");
    EXPECT_EQ(a->area().text(), "3");
    EXPECT_EQ(listedCount("Unrecognized record"), 0);
}

TEST_F(Qor1StationsTest, ElementsLieInTheInnerPartOfTheExtents) {
    ASSERT_EQ(importDeck({it, text("KK", "  ONLY"), card("UC", {"1", "1"}), "ZZ"}), 0);
    // One element sits in the middle of its extents.
    const SchematicLocation &only = basin_->getElement("ONLY")->location();
    // A lone element is placed at (40, 30), which is the centre of the extents.
    EXPECT_DOUBLE_EQ(only.canvasX(), 40.0);
    EXPECT_DOUBLE_EQ(only.canvasY(), 30.0);

    DefaultAttributes defaults;
    BasinManager basin("Layout", defaults);
    Qor1Importer importer(&basin, met_.get(), control_.get(), gages_.get());
    importer.setProjectDirectory(dir_);
    // A separate basin is used so the layout is not affected by ONLY. The routing station R after
    // junction J leads to an element named Outlet.
    ASSERT_EQ(importer.import(writeDeck({it, text("KK", "  A"), card("UC", {"1", "1"}),
                                         text("KK", "  B"), card("UC", {"1", "1"}),
                                         text("KK", "  J"), card("HC", {"2"}), text("KK", "  R"),
                                         card("RM", {"1", "1", "0"}), "ZZ"},
                                        "layout.dat")),
              0);
    // North up: the junction below both subbasins, the outlet below it.
    const double ya = basin.getElement("A")->location().canvasY();
    // Canvas Y grows toward north, so upstream elements have larger Y values.
    const double yj = basin.getElement("J")->location().canvasY();
    const double yOut = basin.getElement("Outlet")->location().canvasY();
    EXPECT_GT(ya, yj);
    EXPECT_GT(yj, yOut);
    // A is read before B, so it is placed to the left of B.
    EXPECT_LT(basin.getElement("A")->location().canvasX(),
              basin.getElement("B")->location().canvasX());
    // The reach is drawn from the junction to the outlet.
    const SchematicLocation &reach = basin.getElement("R")->location();
    EXPECT_DOUBLE_EQ(reach.canvasY(), yOut);
    EXPECT_DOUBLE_EQ(reach.fromCanvasY(), yj);
}

} // namespace
