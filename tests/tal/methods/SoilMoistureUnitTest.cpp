// Soil moisture units and their ".smu" file: reading, writing, round trips, refusals, bounded
// layer counts and validation.
#include "MethodTestSupport.h"

#include "tal/methods/SoilMoistureUnitList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tal;
using namespace tal::test;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test an empty temporary directory for its ".smu" files.
class UnitFileTest : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        std::string templ = (fs::temp_directory_path() / "smu-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override {
        fs::remove_all(dir);
        MethodTest::TearDown();
    }
    std::string file(const std::string &name) const { return (fs::path(dir) / name).string(); }
    void put(const std::string &name, const std::string &text) const {
        std::ofstream(file(name)) << text;
    }
    // Dropping the "Last Modified" lines lets files written at different times compare line for
    // line.
    static std::vector<std::string> lines(const std::string &path, bool skipModified) {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (!skipModified || line.find("Last Modified") == std::string::npos)
                out.push_back(line);
        return out;
    }
    // Sets every soil parameter and groundwater layer 1. Surface capacity "10.5" and percolation
    // "3.25" check that text with decimals survives.
    static void fillUnit(SoilMoistureUnit &u) {
        u.setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "5");
        u.setSoilParameter(SoilMoistureUnit::kSurfaceCapacity, "10.5");
        u.setSoilParameter(SoilMoistureUnit::kSoilCapacity, "100");
        u.setSoilParameter(SoilMoistureUnit::kTensionCapacity, "40");
        u.setSoilParameter(SoilMoistureUnit::kInfiltrationRate, "12");
        u.setSoilParameter(SoilMoistureUnit::kPercolationRate, "3.25");
        u.setGroundwaterStorageCapacity(1, "50");
        u.setGroundwaterPercolationRate(1, "2");
        u.setGroundwaterStorageCoefficient(1, "20");
    }
    RecordingMessageSink sink;
    std::string dir;
};

// The two unit blocks differ only in case, so they must merge into one unit.
const char *kTwoUnits = "Soil Moisture Unit List:\n"
                        "     Unit System: Metric\n"
                        "End:\n\n"
                        "Soil Moisture Unit: Loam\n"
                        "     Canopy Storage Capacity: 5\n"
                        "     Soil Storage Capacity: 100\n"
                        "     Groundwater Layer: 2\n"
                        "     Groundwater Storage Capacity: 80\n"
                        "     Use ET in Tension Zone: No\n"
                        "End:\n\n"
                        "Soil Moisture Unit: LOAM\n"
                        "     Surface Storage Capacity: 7\n"
                        "End:\n";

TEST_F(UnitFileTest, ReadsBlocksOfOneNameIntoOneUnitInFileOrder) {
    put("P.smu", kTwoUnits);
    SoilMoistureUnitList list("P", 1, dir);
    ASSERT_EQ(list.unitCount(), 1);
    // A lower-case lookup finds the merged unit.
    SoilMoistureUnit *u = list.find("loam");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->canopyStorageCapacity().text(), "5");
    // The second block adds the surface capacity of 7 without clearing the canopy value of 5.
    EXPECT_EQ(u->surfaceStorageCapacity().text(), "7");
    // Layer 2 named first makes layer 1 too, left unset.
    EXPECT_EQ(u->groundwaterLayerCount(), 2);
    EXPECT_FALSE(u->groundwaterStorageCapacity(1).isDefined());
    EXPECT_EQ(u->groundwaterStorageCapacity(2).text(), "80");
    // One "No" line sets the first flag to 0. The second flag keeps its default of 1.
    EXPECT_EQ(u->etInTensionZone(0), 0);
    EXPECT_EQ(u->etInTensionZone(1), 1);
    EXPECT_EQ(list.unitSystem(), kUnitSystemMetric);
    // A list just read from file counts as unchanged.
    EXPECT_EQ(list.isChanged(), 0);
}

TEST_F(UnitFileTest, FileRoundTripsLineForLine) {
    {
        // The project name "Proj 1" is saved to "Proj_1.smu".
        SoilMoistureUnitList list("Proj 1", 0, dir);
        fillUnit(*list.createUnit("Sandy"));
        // Clay names only layer 3, so its layers 1 and 2 exist but are unset.
        list.createUnit("Clay")->setGroundwaterStorageCapacity(3, "9");
        ASSERT_EQ(list.save(), 0);
    }
    const std::string first = file("Proj_1.smu");
    ASSERT_TRUE(fs::exists(first));
    SoilMoistureUnitList again("Proj 1", 1, dir);
    ASSERT_EQ(again.unitCount(), 2);
    again.setChanged(1);
    ASSERT_EQ(again.write(file("copy.smu")), 0);
    // Reading back and writing a copy must give the same lines, apart from the modification stamp.
    EXPECT_EQ(lines(first, true), lines(file("copy.smu"), true));
    const auto written = lines(first, false);
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written[0], "Soil Moisture Unit List:");
    EXPECT_EQ(written[4], "     Unit System: Metric"); // never set: written as metric
    EXPECT_NE(std::find(written.begin(), written.end(), "     Soil Maximum Percolation Rate: 3.25"),
              written.end());
    // An unset value is still written, as its keyword with nothing after it.
    EXPECT_NE(std::find(written.begin(), written.end(), "     Groundwater Storage Capacity: "),
              written.end());
}

TEST_F(UnitFileTest, SavingWritesOnlyWhatChanged) {
    SoilMoistureUnitList list("P", 0, dir);
    // With no unit ever added, save succeeds without making a file.
    EXPECT_EQ(list.save(), 0);
    EXPECT_FALSE(fs::exists(file("P.smu"))); // no unit was ever added
    list.createUnit("A");
    ASSERT_EQ(list.save(), 0);
    fs::remove(file("P.smu"));
    // After one successful save, saving again writes nothing until something changes.
    EXPECT_EQ(list.save(), 0);
    EXPECT_FALSE(fs::exists(file("P.smu"))); // nothing changed since
    // Removing a unit, found by name without regard to case, marks the list changed again.
    list.removeUnit("a");
    ASSERT_EQ(list.save(), 0);
    // With no unit left, the file holds only the header lines besides the stamp.
    EXPECT_EQ(lines(file("P.smu"), true).size(), 4u); // the header alone
}

TEST_F(UnitFileTest, UnreadableFileIsNeverReplaced) {
    // A directory with a file inside takes the file's name, so it cannot be read as a unit file.
    fs::create_directory(file("P.smu")); // there, but not a file that can be read
    fs::path marker = fs::path(file("P.smu")) / "keep";
    std::ofstream(marker) << "x";
    SoilMoistureUnitList list("P", 0, dir);
    list.createUnit("A");
    // save refuses with -1 and leaves the directory and its contents in place.
    EXPECT_EQ(list.save(), -1);
    EXPECT_TRUE(fs::is_directory(file("P.smu")));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(list.isChanged(), 1); // the next save tries again
    list.setChanged(0);
}

TEST_F(UnitFileTest, InvalidFilesGiveTheNoticeAndNoUnits) {
    // An empty file and a file holding only another block kind are both refused, each with one
    // notice.
    for (const char *text : {"", "Basin: X\nEnd:\n"}) {
        put("P.smu", text);
        SoilMoistureUnitList list("P", 0, dir);
        const auto before = sink.notices().size();
        EXPECT_EQ(list.read(), -1) << text;
        EXPECT_EQ(list.unitCount(), 0);
        ASSERT_EQ(sink.notices().size(), before + 1);
        EXPECT_NE(sink.notices().back().text.find("Invalid soil moisture unit file: "),
                  std::string::npos);
    }
    fs::remove(file("P.smu"));
    SoilMoistureUnitList none("P", 0, dir);
    // A missing file reads as no units, with 0 and no notice.
    EXPECT_EQ(none.read(), 0); // a missing file is no units, no message
}

TEST_F(UnitFileTest, HugeGroundwaterLayerNumberIsRefusedNotAllocated) {
    put("P.smu", "Soil Moisture Unit: A\n"
                 "     Groundwater Layer: 1000000000\n"
                 "     Groundwater Storage Capacity: 5\n"
                 "     Groundwater Layer: -2\n"
                 "     Groundwater Storage Coefficient: 5\n"
                 "End:\n");
    // The layer numbers of a billion and -2 are refused, so neither the capacity nor the
    // coefficient is set.
    SoilMoistureUnitList list("P", 1, dir);
    ASSERT_EQ(list.unitCount(), 1);
    EXPECT_EQ(list.unit(0)->groundwaterLayerCount(), 0);
    EXPECT_TRUE(listed("exceeds the limit"));
    SoilMoistureUnit u;
    // The setter refuses layer numbers past the limit and layer 0 with -3, and adds no layer.
    EXPECT_EQ(u.setGroundwaterStorageCapacity(1000000000, "5"), -3);
    EXPECT_EQ(u.setGroundwaterStorageCapacity(0, "5"), -3);
    EXPECT_EQ(u.groundwaterLayerCount(), 0);
    EXPECT_EQ(u.groundwaterLayer(SoilMoistureUnit::kMaxGroundwaterLayers + 1), nullptr);
}

// The units are kept, written and read in the project's basin unit system, whatever system the
// program's other settings left as the common one: typed numbers come back as typed, from
// memory and from the file, and the file names that system.
TEST_F(UnitFileTest, UnitsKeepTheBasinUnitSystemThroughTheirFile) {
    struct Case {
        int basin, met;
        const char *line;
    };
    // In the first two cases the met system differs from the basin system. The file must still
    // name the basin system.
    const Case cases[] = {{kUnitSystemEnglish, kUnitSystemMetric, "     Unit System: English"},
                          {kUnitSystemMetric, kUnitSystemEnglish, "     Unit System: Metric"},
                          {kUnitSystemEnglish, kUnitSystemEnglish, "     Unit System: English"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        resetUnitSystems();
        setBasinUnitSystem(c.basin);
        setMetUnitSystem(c.met); // the common system is now the other one for the first two
        fs::remove(file("P.smu"));
        {
            SoilMoistureUnitList list("P", 1, dir);
            EXPECT_EQ(list.unitSystem(), c.basin);
            SoilMoistureUnit *unit = list.createUnit("Loam");
            unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "0.11");
            // A groundwater layer made after the unit takes the same system.
            unit->setGroundwaterStorageCapacity(2, "3.10");
            EXPECT_EQ(unit->canopyStorageCapacity().unitSystem(), c.basin);
            EXPECT_EQ(unit->groundwaterStorageCapacity(2).unitSystem(), c.basin);
            ASSERT_EQ(list.save(), 0);
        }
        const auto written = lines(file("P.smu"), true);
        EXPECT_NE(std::find(written.begin(), written.end(), c.line), written.end());
        SoilMoistureUnitList again("P", 1, dir);
        const SoilMoistureUnit *loam = again.find("Loam");
        ASSERT_NE(loam, nullptr);
        EXPECT_EQ(loam->canopyStorageCapacity().text(), "0.11");
        // Values read back keep their typed text, including the trailing zero of "3.10".
        EXPECT_EQ(loam->groundwaterStorageCapacity(2).text(), "3.10");
    }
    resetUnitSystems();
}

TEST_F(UnitFileTest, EtFlagsTakeTwelveAndWarnBeyond) {
    std::string eleven = "Soil Moisture Unit: A\n";
    for (int i = 0; i < 11; ++i)
        eleven += "     Use ET in Tension Zone: No\n";
    put("P.smu", eleven + "End:\n");
    SoilMoistureUnitList list("P", 1, dir);
    // Eleven "No" lines set flags 0 to 10. Flag 11 keeps its default of 1.
    EXPECT_EQ(list.unit(0)->etInTensionZone(10), 0);
    EXPECT_EQ(list.unit(0)->etInTensionZone(11), 1);

    std::string fourteen = "Soil Moisture Unit: B\n";
    for (int i = 0; i < 14; ++i)
        fourteen += "     Use ET in Tension Zone: no\n";
    put("P.smu", fourteen + "End:\n");
    clearMessages();
    SoilMoistureUnitList other("P", 1, dir);
    int warnings = 0;
    for (const std::string &line : messageList())
        warnings +=
            line.find(" More than 12 entries for Use ET in Tension Zone") != std::string::npos;
    // With 14 entries and room for 12, each of the two extra entries gives one warning.
    EXPECT_EQ(warnings, 2);
}

TEST_F(UnitFileTest, CreateAndCopyRefusals) {
    SoilMoistureUnitList list("P", 0, dir);
    // An empty name creates nothing.
    EXPECT_EQ(list.createUnit(""), nullptr);
    SoilMoistureUnit *a = list.createUnit("Alpha");
    // A name differing only in case returns the existing unit rather than a new one.
    EXPECT_EQ(list.createUnit("ALPHA"), a);
    // Copying onto a name that matches an existing unit is refused with a notice.
    EXPECT_EQ(list.copyUnit("Alpha", "alpha"), nullptr);
    EXPECT_EQ(sink.notices().back().text, "Soil moisture unit alpha already exists");
    EXPECT_EQ(list.copyUnit("Nope", "Beta"), nullptr);
    EXPECT_EQ(sink.notices().back().text, "Cannot copy from soil moisture unit Nope");
    fillUnit(*a);
    SoilMoistureUnit *b = list.copyUnit("alpha", "Beta");
    ASSERT_NE(b, nullptr);
    // The copy carries the groundwater values set on its source after creation.
    EXPECT_EQ(b->groundwaterStorageCoefficient(1).text(), "20");
    EXPECT_EQ(list.unitCount(), 2);
    // The changed flag is cleared before the list goes out of scope.
    list.setChanged(0);
}

TEST_F(UnitFileTest, ValidationReportsUnsetRangeTensionAndZeroDivisors) {
    SoilMoistureUnit u;
    u.setName("U");
    fillUnit(u);
    EXPECT_EQ(u.validate(), 0);
    u.setSoilParameter(SoilMoistureUnit::kSoilCapacity, "");
    clearMessages();
    // Unsetting the soil capacity gives two errors: the unset value, and the tension of 40
    // exceeding it.
    EXPECT_EQ(u.validate(), 2);
    EXPECT_TRUE(listed("Maximum soil storage is not set for unit U"));
    EXPECT_TRUE(listed("Soil tension storage exceeds soil capacity for unit U"));
    fillUnit(u);
    u.setGroundwaterStorageCoefficient(1, "0");
    u.setGroundwaterStorageCapacity(1, "0");
    clearMessages();
    // A storage coefficient of 0 and a capacity of 0 are each reported as out of range.
    EXPECT_EQ(u.validate(), 2);
    EXPECT_TRUE(listed("Groundwater storage coefficient exceeds range for unit U"));
    EXPECT_TRUE(listed("Maximum groundwater storage exceeds range for unit U"));
}

} // namespace
