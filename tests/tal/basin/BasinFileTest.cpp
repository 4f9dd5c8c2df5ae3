// The basin file: every element kind and method written, read and written again; the reader's
// messages and its handling of selection lines, defaults, flow ratios and file names.
#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Source.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/SoilMoistureUnitList.h"

#include "BasinTestSupport.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace tal;
using basintest::BasinTest;

// Binary mode keeps the bytes as written, so the round-trip comparison sees exactly what the
// writer produced.
std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BasinFileTest : public BasinTest {
protected:
    std::string write(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        // The temporary ofstream closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads the file into a fresh basin model, as the project opens one.
    int readInto(const std::string &path, std::unique_ptr<BasinManager> &basin,
                 DefaultAttributes defaults = {}) {
        // Each read makes a fresh model and replaces the caller's previous one. This is why tests
        // can reuse one pointer across reads.
        basin = std::make_unique<BasinManager>("Test", defaults);
        BasinFileReader reader;
        const int result = reader.read(path, *basin);
        // The dirty flag is cleared only when the file was accepted, as when a project opens.
        // Counts of unreported lines above zero still count as accepted.
        if (result >= 0)
            basin->setModelDirty(0);
        return result;
    }
    // Searches the message list. noticeHas searches the notices the sink collected, a separate
    // channel that some reader messages go to instead.
    bool listHas(const std::string &text) {
        for (const std::string &message : messageList())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool noticeHas(const std::string &text) {
        for (const auto &notice : sink_->notices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    Subbasin *subbasin(BasinManager &basin, const std::string &name) {
        // Null when the name is missing or the element is not a subbasin.
        return dynamic_cast<Subbasin *>(basin.getElement(name));
    }
};

TEST_F(BasinFileTest, EveryKindAndMethodWritesReadsAndWritesAgainToTheSameBytes) {
    std::unique_ptr<BasinManager> first;
    ASSERT_EQ(readInto(std::string(TEST_DATA_DIR) + "/AllKinds.basin", first), 0)
        << (messageList().empty() ? "" : messageList().front());
    const std::string firstPath = dir_ + "/first.basin";
    ASSERT_EQ(first->writeBasinFile(firstPath), 0);
    const std::string firstText = readText(firstPath);

    std::unique_ptr<BasinManager> second;
    ASSERT_EQ(readInto(firstPath, second), 0);
    const std::string secondPath = dir_ + "/second.basin";
    ASSERT_EQ(second->writeBasinFile(secondPath), 0);
    // The second write must match the first byte for byte, so what the writer produces reads back
    // into the same model.
    EXPECT_EQ(readText(secondPath), firstText);

    // The values travelled, not just the structure.
    for (const char *line : {"     Curve Number: 75\n", "     Initial Loss: 10\n",
                             "     Muskingum K: 2\n", "     Divert to: Reservoir-2\n",
                             "     Route: Controlled Outflow\n", "     Flow Ratio: 0.5\n",
                             "     Monthly rate: 12\n", "Gridded Subbasin: Grid-1\n", "Gridded Subbasin: Sub-MC\n", "     LossRate 2: Deficit Constant\n", "     Baseflow: SMA Groundwater\n", "     LossRate: Soil Moisture Account\n", "     Route: Muskingum Cunge 8 Point\n", "     Potential Retention Scale Factor: 1.5\n", "     Number of Increments: 2\n", "     LossRate: Gridded Soil Moisture Account\n", "     Initial Gw1 Storage Percent: 40\n"})
        EXPECT_NE(firstText.find(line), std::string::npos) << line;
    // 23 elements with one outlet, and Diversion-1 still diverts to Reservoir-2 after two passes
    // through the file.
    EXPECT_EQ(second->getElements().size(), 23u);
    EXPECT_EQ(second->getOutlets().size(), 1u);
    ASSERT_NE(second->getElement("Reservoir-2"), nullptr);
    EXPECT_EQ(second->getElement("Diversion-1")->diversionReceiver(),
              second->getElement("Reservoir-2"));
}

TEST_F(BasinFileTest, RefusesFilesThatAreNotBasinFiles) {
    std::unique_ptr<BasinManager> basin;
    // An empty file, a file without a Basin block, and a file holding only a comment are each
    // refused with -1 and leave no elements.
    for (const char *text : {"", "Subbasin: A\nEnd:\n", "# only a comment\n"}) {
        clearMessages();
        EXPECT_EQ(readInto(write("bad.basin", text), basin), -1) << text;
        EXPECT_TRUE(noticeHas("Invalid basin file: ")) << text;
        EXPECT_TRUE(basin->getElements().empty());
    }
    // A missing file is also refused with -1, but with the cannot-open notice instead.
    EXPECT_EQ(readInto(dir_ + "/missing.basin", basin), -1);
    EXPECT_TRUE(noticeHas("Cannot open parameter file: "));
}

TEST_F(BasinFileTest, WritesThroughAReplacement) {
    std::unique_ptr<BasinManager> basin;
    ASSERT_EQ(readInto(std::string(TEST_DATA_DIR) + "/AllKinds.basin", basin), 0);
    // An existing file is replaced whole, and nothing is left beside it.
    const std::string replaced = write("old.basin", "old contents");
    ASSERT_EQ(basin->writeBasinFile(replaced), 0);
    // rfind with position 0 tests whether the text starts with the header. The header names the
    // model "Test" given by readInto.
    EXPECT_EQ(readText(replaced).rfind("Basin: Test\n", 0), 0u);
    int files = 0;
    // Counts directory entries whose name contains old.basin. Exactly one means no temporary or
    // backup copy was left beside the file.
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
        files += entry.path().filename().string().find("old.basin") != std::string::npos;
    EXPECT_EQ(files, 1);
    // Set dirty first so the test can show that a failed write leaves the model dirty.
    basin->setModelDirty(1);
    // The folder does not exist, so the write cannot begin and returns -1.
    EXPECT_EQ(basin->writeBasinFile(dir_ + "/no-such-folder/b.basin"), -1);
    EXPECT_TRUE(noticeHas("Unable to begin writing basin model file: "));
    EXPECT_TRUE(basin->isModelDirty());
}

TEST_F(BasinFileTest, KeepsAFileItCannotRead) {
    std::unique_ptr<BasinManager> basin;
    ASSERT_EQ(readInto(std::string(TEST_DATA_DIR) + "/AllKinds.basin", basin), 0);
    // Permission bits do not stop root, so the locked-file write would succeed and the test is
    // skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = write("locked.basin", "kept");
    // Mode 0 removes read and write permission for everyone.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(basin->writeBasinFile(path), -1);
    EXPECT_TRUE(noticeHas("Unable to begin writing basin model file: "));
    ::chmod(path.c_str(), 0600);
    // The failed write left the old content in place.
    EXPECT_EQ(readText(path), "kept");
}

TEST_F(BasinFileTest, BlockWithoutSelectionGetsTheDefaultMethodsNotThePreviousBlocks) {
    DefaultAttributes defaults;
    defaults.lossCode = lossKindFromKeyword("initial+constant");
    std::unique_ptr<BasinManager> basin;
    // A selects SCS and B has no LossRate line. B must get the defaults' initial+constant loss,
    // not A's SCS carried over from the block before it.
    const std::string path = write("defaults.basin", "Basin: B\nEnd:\n"
                                                     "Subbasin: A\n     LossRate: SCS\n"
                                                     "     Curve Number: 60\nEnd:\n"
                                                     "Subbasin: B\n     Area: 3\nEnd:\n");
    ASSERT_EQ(readInto(path, basin, defaults), 0);
    EXPECT_EQ(subbasin(*basin, "A")->getLossRateType(), lossKindFromKeyword("scs"));
    EXPECT_EQ(subbasin(*basin, "B")->getLossRateType(), defaults.lossCode);
}

TEST_F(BasinFileTest, FlowRatiosAreKeptWhenTheProjectHasThemOff) {
    DefaultAttributes defaults; // flow ratios off
    std::unique_ptr<BasinManager> basin;
    // The file's Default Attributes block switching ratios off comes after the blocks that give
    // ratio values.
    const std::string path =
        write("ratios.basin", "Basin: B\nEnd:\nSubbasin: A\n     Flow Ratio: 0.5\nEnd:\n"
                              "Source: S\n     Flow Ratio: 2\nEnd:\n"
                              "Default Attributes: \n     Enable Flow Ratio: No\nEnd: \n");
    ASSERT_EQ(readInto(path, basin, defaults), 0);
    EXPECT_DOUBLE_EQ(subbasin(*basin, "A")->flowRatio().value(), 0.5);
    // The ratio is kept even with the switch off, and both 0.5 and 2 are written back out below.
    EXPECT_EQ(basin->flowRatioSwitch(), 0);
    const std::string out = dir_ + "/ratios-out.basin";
    ASSERT_EQ(basin->writeBasinFile(out), 0);
    const std::string text = readText(out);
    EXPECT_NE(text.find("     Flow Ratio: 0.5\n"), std::string::npos);
    EXPECT_NE(text.find("     Flow Ratio: 2\n"), std::string::npos);

    // A file that switches ratios off after its blocks keeps what the blocks gave.
    DefaultAttributes on;
    on.enableFlowRatio = 1;
    // The caller's defaults turn ratios on, but the file's later block turns them off. The blocks'
    // values survive and the switch ends at 0.
    ASSERT_EQ(readInto(path, basin, on), 0);
    EXPECT_DOUBLE_EQ(subbasin(*basin, "A")->flowRatio().value(), 0.5);
    EXPECT_EQ(basin->flowRatioSwitch(), 0);
}

TEST_F(BasinFileTest, ReportsLinesNoReaderTookAndUnknownBlocks) {
    std::unique_ptr<BasinManager> basin;
    const std::string path = write(
        "report.basin",
        "Basin: B\n     Colour: red\nEnd:\n"
        "Subbasin: A\n     LossRate: Initial+Constant\n     Curve Number: 70\n"
        "     Initial Loss: 4\nEnd:\n"
        "Gage: G1\n     Pathname: x\nEnd:\n"
        "Subbasin: A\n     Downstream: Nowhere\nEnd:\n"
        "Junction: J\n     Downstream: Nowhere\nEnd:\n");
    // Colour; curve number; the gage block's three lines; the refused duplicate's two lines.
    EXPECT_EQ(readInto(path, basin), 1 + 1 + 3 + 2);
    // Curve Number is not a parameter of the Initial+Constant loss. It is listed per element, with
    // the key lowercased and its spaces removed.
    EXPECT_TRUE(listHas("Unrecognized parameter for A;  curvenumber: 70"));
    // A gage block is not a basin block, so it is reported as a notice and its three lines are
    // counted.
    EXPECT_TRUE(noticeHas("Unrecognized line in basin file:  gage: G1"));
    // The second Subbasin A is refused and its lines are counted. J's link to the missing Nowhere
    // is listed separately.
    EXPECT_TRUE(noticeHas("Component name is already used:  A"));
    EXPECT_TRUE(listHas("Invalid link between components Nowhere and J"));
    // Only the first A and J were made.
    EXPECT_EQ(basin->getElements().size(), 2u);
}

// A network read in part is not computed: validation names what the file lost, until the
// model has been written whole again.
TEST_F(BasinFileTest, NetworkReadInPartIsRefusedByValidation) {
    // Each case is a file with one defect. The read is accepted but records exactly one fault, and
    // validation refuses the model and names it. Writing the model clears the fault, and the
    // rewritten file reads back with none. One case builds its std::string with an explicit length
    // of 19 so the embedded NUL character is kept in the name.
    struct Case {
        std::string blocks;
        std::string fault;
    } cases[] = {
        {"Junction: J\n     Downstream: Nowhere\nEnd:\n",
         "cannot be computed: Invalid link between components Nowhere and J"},
        {"Junction: J\n     Downstream: J\nEnd:\n", "Invalid link between components J and J"},
        {"Junction: J\n     Downstream: K\nEnd:\nJunction: K\n     Downstream: J\nEnd:\n",
         "Invalid link between components J and K"},
        // A kinematic-wave subbasin takes inflow, but not its own nor through a loop.
        {"Subbasin: S\n     Downstream: S\n     Transform: Kinematic Wave\nEnd:\n",
         "Invalid link between components S and S"},
        {"Subbasin: S\n     Downstream: T\n     Transform: Kinematic Wave\nEnd:\n"
         "Subbasin: T\n     Downstream: S\n     Transform: Kinematic Wave\nEnd:\n",
         "Invalid link between components S and T"},
        {"Junction: J\nEnd:\nJunction: J\nEnd:\n",
         "cannot be computed: Element J could not be made"},
        {"Junction: J\nEnd:\n" + std::string("Junction: K\0L\nEnd:\n", 19),
         "could not be made from the basin file"},
        {"Junction: J\nEnd:\nJunction: K\xc3\nEnd:\n", "could not be made from the basin file"},
        {"Diversion: D\n     Divert To: D\nEnd:\n",
         "Invalid diversion link between components D and D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        clearMessages();
        std::unique_ptr<BasinManager> basin;
        // Each case overwrites the same file name.
        const std::string path = write("part.basin", "Basin: B\nEnd:\n" + c.blocks);
        ASSERT_GE(readInto(path, basin), 0);
        ASSERT_EQ(basin->fileFaults().size(), 1u);
        EXPECT_GT(basin->validate(), 0);
        EXPECT_TRUE(listHas("Basin model Test cannot be computed: "));
        EXPECT_TRUE(listHas(c.fault));
        // Written, the file holds the network as it stands, and so does the model.
        ASSERT_EQ(basin->writeBasinFile(dir_ + "/whole.basin"), 0);
        EXPECT_TRUE(basin->fileFaults().empty());
        std::unique_ptr<BasinManager> again;
        ASSERT_GE(readInto(dir_ + "/whole.basin", again), 0);
        EXPECT_TRUE(again->fileFaults().empty());
    }
}

// A unit block makes a unit of the project's list (or reads into the unit of that name), and
// the unit writes back the block it was read from.
TEST_F(BasinFileTest, SoilMoistureUnitBlocksGoToTheProjectsUnitList) {
    // The block starts with a newline and has no End line. The unit's own write must begin with
    // exactly this text.
    const std::string unitBlock = "\nSoil Moisture Unit: Loam\n"
                                  "     Canopy Storage Capacity: 5\n"
                                  "     Surface Storage Capacity: 10\n"
                                  "     Soil Storage Capacity: 100\n"
                                  "     Soil Tension Storage Capacity: 40\n"
                                  "     Soil Maximum Infiltration Rate: 8\n"
                                  "     Soil Maximum Percolation Rate: 4\n"
                                  "     Groundwater Layer: 1\n"
                                  "     Groundwater Storage Capacity: 50\n"
                                  "     Groundwater Maximum Percolation Rate: 2\n"
                                  "     Groundwater Storage Coefficient: 20\n";
    SoilMoistureUnitList units("P", 0, dir_);
    // The reader puts unit blocks into the current list, so it is set before reading.
    setCurrentSoilMoistureUnits(&units);
    // Sand already exists with a capacity of 60. The file's SAND block must update this unit, not
    // make a new one.
    SoilMoistureUnit *sand = units.createUnit("Sand");
    sand->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "60");
    const std::string path =
        write("units.basin", "Basin: B\nEnd:\n" + unitBlock + "End:\n" +
                                 "Soil Moisture Unit: SAND\n     Soil Storage Capacity: 70\n"
                                 "End:\n");
    std::unique_ptr<BasinManager> basin;
    EXPECT_EQ(readInto(path, basin), 0)
        << (sink_->notices().empty() ? "" : sink_->notices().back().text);
    // Two units: Loam made from the file and Sand reused.
    ASSERT_EQ(units.unitCount(), 2);
    SoilMoistureUnit *loam = units.find("loam");
    ASSERT_NE(loam, nullptr);
    EXPECT_EQ(loam->soilParameter(SoilMoistureUnit::kSoilCapacity).text(), "100");
    EXPECT_EQ(loam->groundwaterStorageCoefficient(1).text(), "20");
    // The unit of that name, whatever its case, took the second block.
    EXPECT_EQ(units.find("Sand"), sand);
    EXPECT_EQ(sand->soilParameter(SoilMoistureUnit::kSoilCapacity).text(), "70");
    // Written again, the unit gives the block it was read from (the flags it was not given
    // follow as the unit's defaults).
    std::ostringstream out;
    loam->write(out);
    EXPECT_EQ(out.str().rfind(unitBlock, 0), 0u) << out.str();
    const std::string again = write("again.basin", "Basin: B\nEnd:\n" + out.str());
    // A fresh list reads the written block, and writing its unit again gives identical text.
    SoilMoistureUnitList other("Q", 0, dir_);
    setCurrentSoilMoistureUnits(&other);
    ASSERT_EQ(readInto(again, basin), 0);
    ASSERT_NE(other.find("Loam"), nullptr);
    std::ostringstream twice;
    other.find("Loam")->write(twice);
    EXPECT_EQ(twice.str(), out.str());
    units.setChanged(0);
    other.setChanged(0);

    // Without a project there is no list to take a unit: the block is reported.
    setCurrentSoilMoistureUnits(nullptr);
    clearMessages();
    // A result above zero counts the unit block's unreported lines.
    EXPECT_GT(readInto(path, basin), 0);
    EXPECT_TRUE(noticeHas("Unrecognized line in basin file:  soilmoistureunit: Loam"));
}

TEST_F(BasinFileTest, SelectionKeysAreFoldedAndEachLossGetsItsOwnSection) {
    std::unique_ptr<BasinManager> basin;
    // The Initial Loss line before any numbered selection goes to the first loss. "LOSSRATE 2 :"
    // in capitals, with a space before the colon, still selects the second loss. Each later line
    // goes to the loss whose selection it follows.
    const std::string path =
        write("two.basin", "Basin: B\nEnd:\nSubbasin: A\n"
                           "     Initial Loss: 7\n"
                           "     LossRate 1: Initial+Constant\n     Constant Loss Rate: 1\n"
                           "     LOSSRATE 2 : Initial+Constant\n     Initial Loss: 9\n"
                           "     Constant Loss Rate: 2\nEnd:\n");
    ASSERT_EQ(readInto(path, basin), 0);
    Subbasin *a = subbasin(*basin, "A");
    ASSERT_NE(a->secondLossRate(), nullptr);
    std::ostringstream first, second;
    a->lossRate()->writeParameters(first);
    a->secondLossRate()->writeParameters(second);
    EXPECT_NE(first.str().find("Initial Loss: 7\n"), std::string::npos);
    EXPECT_NE(first.str().find("Constant Loss Rate: 1\n"), std::string::npos);
    EXPECT_NE(second.str().find("Initial Loss: 9\n"), std::string::npos);
    EXPECT_NE(second.str().find("Constant Loss Rate: 2\n"), std::string::npos);
}

TEST_F(BasinFileTest, MapAndGridCellFilesMustStayInsideTheProjectDirectory) {
    // Relative paths that stay inside pass, including a/../b.map. Paths that climb out, absolute
    // paths, drive letters, backslash parents and the empty name fail.
    const struct {
        const char *name;
        bool inside;
    } cases[] = {{"basin.map", true},      {"maps/basin.map", true}, {"a/../b.map", true},
                 {"../basin.map", false},  {"/etc/passwd", false},   {"a/../../b.map", false},
                 {"C:\\maps\\b.map", false}, {"..\\b.map", false},   {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isInsideDirectory(c.name), c.inside) << c.name;

    std::unique_ptr<BasinManager> basin;
    const std::string path = write("map.basin", "Basin: B\n     Map File: ../../etc/x.map\n"
                                                "     Grid Cell File: cells/g.cells\nEnd:\n");
    // The read still returns 0. The escaping map name is dropped and reported in a notice, while
    // the grid cell file inside the folder is kept.
    ASSERT_EQ(readInto(path, basin), 0);
    EXPECT_EQ(basin->mapFileName(), "");
    EXPECT_EQ(basin->gridCellFileName(), "cells/g.cells");
    EXPECT_TRUE(noticeHas("../../etc/x.map"));
}

TEST_F(BasinFileTest, ReservoirWithoutRouteLineReadsModifiedPulsAndReachRoutingReadsNothing) {
    std::unique_ptr<BasinManager> basin;
    const std::string path =
        write("res.basin", "Basin: B\nEnd:\n"
                           "Reservoir: R1\n     Initial Outflow: 5\nEnd:\n"
                           "Reservoir: R2\n     Route: Muskingum\n     Initial Outflow: 5\nEnd:\n");
    // R2's Muskingum route takes no Initial Outflow, so that line is the one unreported line.
    EXPECT_EQ(readInto(path, basin), 1);
    // R1 has no Route line, yet it accepts Initial Outflow and takes the routing code checked
    // here.
    EXPECT_EQ(basin->getElement("R1")->routingCode(), 507);
    EXPECT_TRUE(listHas("Unrecognized parameter for R2;  initialoutflow: 5"));
}

} // namespace
