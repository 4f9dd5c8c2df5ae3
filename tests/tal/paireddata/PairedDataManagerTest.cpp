// The paired-data manager: adding, finding and deleting tables, and the .pdata file.
#include "PairedDataTestSupport.h"

#include "tal/paireddata/PairedDataManager.h"
#include "tal/core/MissingValue.h"

#include <sys/stat.h>

using namespace tal;

namespace {

class PairedDataManagerTest : public PairedDataTest {};

// One table of every type, added out of type order, with every kind of line.
void addTablesOfEveryType(PairedDataManager &manager) {
    // The types go in out of order so that the later is_sorted check shows the file is written in
    // type order, not in the order tables were added. Each name comes from typeText, so the names
    // differ from one another.
    for (int type : {9, 4, 1, 3, 2, 8, 6, 5, 7}) {
        PairedDataTable *table =
            manager.addTable(PairedDataManager::typeText(type) + " table", type);
        // An ASSERT inside a void helper only returns from this helper. The calling test still
        // goes on, and the streamed type shows which add failed.
        ASSERT_NE(table, nullptr) << type;
        // A unit hydrograph takes a single unit and a time interval instead of X and Y units. The
        // 30 minutes appear later as 30MIN in the E part of its pathname.
        if (type == kUnitHydrographTable) {
            table->setUnits("CFS");
            table->setTimeInterval(30);
        } else {
            // Only storage-outflow (type 4) gets CFS as its Y unit; every other curve type gets
            // ACFT. This matches the Y-Units: CFS line expected in the type-4 block.
            table->setXYUnits("FEET", type == 4 ? "CFS" : "ACFT");
        }
        // Only even types get a description, so the file has blocks both with and without a
        // Description line.
        if (type % 2 == 0)
            table->setDescription("Made for type " + std::to_string(type));
    }
    // This is a tenth table and the second stage-flow table. It uses an external KST file, so its
    // block carries YES and a KST File line.
    PairedDataTable *external = manager.addTable("Gaged rating", kStageFlowTable);
    external->setUseExternalKstFile(1);
    external->setKstFileName("ratings.kst");
    external->setPathname("/CREEK/GAGE 7/STAGE-FLOW///USGS/");
}

TEST_F(PairedDataManagerTest, AFileOfEveryTypeRoundTripsLineForLine) {
    {
        // The inner scope destroys the manager before the file is read back.
        auto manager = openManager();
        addTablesOfEveryType(*manager);
        // A successful write returns 0 and leaves the manager unmodified.
        ASSERT_EQ(manager->write(), 0);
        EXPECT_EQ(manager->isModified(), 0);
    }
    const std::string first = readText(pdataPath());

    // The blocks come in type order, each as the table writes it.
    const std::string unitGraph = "Table: unit hydrograph table\n"
                                  "     Table Type: Unit Hydrograph\n"
                                  "     Units: CFS\n"
                                  "     Use External KST File: NO\n"
                                  "     Pathname: //UNIT HYDROGRAPH TABLE/FLOW-UNIT "
                                  "GRAPH/TS-PATTERN/30MIN/TABLE/\n"
                                  "End:\n\n";
    // rfind(block, 0) == 0 means the file starts with this block: the type-1 table comes first
    // although it was added third. The Table line keeps the case the name was given in, while the
    // pathname's B part is upper case.
    EXPECT_EQ(first.rfind(unitGraph, 0), 0u) << first;
    // The Description line comes before Table Type. A storage-outflow pathname leaves its D and E
    // parts empty.
    EXPECT_NE(first.find("Table: storage-outflow table\n"
                         "     Description: Made for type 4\n"
                         "     Table Type: Storage-Outflow\n"
                         "     X-Units: FEET\n"
                         "     Y-Units: CFS\n"
                         "     Use External KST File: NO\n"
                         "     Pathname: //STORAGE-OUTFLOW TABLE/STORAGE-FLOW///TABLE/\n"
                         "End:\n"),
              std::string::npos);
    // Only the start of the KST File line is checked. The stored file name is later only required
    // to contain ratings.kst.
    EXPECT_NE(first.find("     Use External KST File: YES\n     KST File: "), std::string::npos);
    // This collects where the first Table Type line of each type appears. For stage-flow that is
    // the first of its two blocks. A sorted list proves the blocks are grouped in ascending type.
    std::vector<std::size_t> positions;
    for (int type = 1; type <= 9; ++type) {
        positions.push_back(first.find("     Table Type: " + PairedDataTable::typeName(type)));
        ASSERT_NE(positions.back(), std::string::npos) << type;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    // Read back, nothing is modified; written again, the file is the same line for line.
    auto manager = openManager();
    // Reading the file does not count as a change.
    EXPECT_EQ(manager->isModified(), 0);
    // The tables were added with " table" and are looked up with " TABLE", so getTable ignores
    // case.
    for (int type = 1; type <= 9; ++type)
        EXPECT_NE(manager->getTable(PairedDataManager::typeText(type) + " TABLE", type), nullptr);
    PairedDataTable *external = manager->getTable("gaged rating", kStageFlowTable);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->useExternalKstFile(), 1);
    // The external table gives back the pathname it was set to, not one built from its name.
    EXPECT_EQ(external->getKstPathname(), "/CREEK/GAGE 7/STAGE-FLOW///USGS/");
    EXPECT_NE(external->getKstFileName().find("ratings.kst"), std::string::npos);
    const std::string copy = dir_ + "/copy.pdata";
    // The modified flag is raised by hand, so the copy has to be written out. It must then equal
    // the first file exactly, which shows that reading and writing lose nothing.
    manager->setModified(1);
    ASSERT_EQ(manager->writeFile(copy), 0);
    EXPECT_EQ(readText(copy), first);
}

TEST_F(PairedDataManagerTest, AProjectWithoutAFileStartsEmptyAndWritesOnlyAfterAChange) {
    auto manager = openManager();
    EXPECT_EQ(manager->isModified(), 0);
    EXPECT_TRUE(sink_->notices().empty());
    std::string text;
    // Each call overwrites text with the keyword of the type it was given. After the loop, text
    // holds the name for type 9.
    for (int type = 1; type <= 9; ++type)
        EXPECT_TRUE(manager->tablesOfType(type, text)->empty());
    EXPECT_EQ(text, "distance_elevation");
    // An unmodified manager reports success but creates no file.
    EXPECT_EQ(manager->write(), 0);
    EXPECT_FALSE(std::filesystem::exists(pdataPath()));

    // Adding a table marks the manager modified.
    manager->addTable("Pool", kElevationAreaTable);
    EXPECT_EQ(manager->isModified(), 1);
    manager.reset(); // the manager saves what changed when it goes
    EXPECT_NE(readText(pdataPath()).find("Table: Pool\n"), std::string::npos);
}

TEST_F(PairedDataManagerTest, NamesAreUniqueWithinATypeIgnoringCase) {
    auto manager = openManager();
    ASSERT_NE(manager->addTable("Main Dam", kStorageOutflowTable), nullptr);
    // The same name in different case is refused for the same type: nullptr and a notice.
    EXPECT_EQ(manager->addTable("MAIN DAM", kStorageOutflowTable), nullptr);
    EXPECT_TRUE(noticed("Cannot add storage-outflow MAIN DAM. Name is already used"));
    // The same name is allowed under another type, because uniqueness is checked within one type
    // only.
    EXPECT_NE(manager->addTable("Main Dam", kElevationStorageTable), nullptr);
    // An empty name is refused with its own notice.
    EXPECT_EQ(manager->addTable("", kStageFlowTable), nullptr);
    EXPECT_TRUE(noticed("Cannot add a paired data with no name"));
    // Types run from 1 to 9, so 10 is refused.
    EXPECT_EQ(manager->addTable("X", 10), nullptr);
    EXPECT_TRUE(noticed("Unknown paired data type"));
    std::string text = "unchanged";
    // An unknown type gives nullptr and sets text to the empty string instead of leaving it
    // unchanged.
    EXPECT_EQ(manager->tablesOfType(0, text), nullptr);
    EXPECT_EQ(text, "");
    // The lookup ignores case but returns the name in the case it was stored with.
    EXPECT_EQ(manager->getTable("main dam", kStorageOutflowTable)->name(), "Main Dam");
    EXPECT_EQ(manager->getTable("main dam", 12), nullptr);
    // The global finder searches the manager made current by openManager, and only within its own
    // type. That is why the stage-flow search below finds nothing.
    EXPECT_EQ(findCurrentStorageOutflowTable("MAIN dam"),
              manager->getTable("Main Dam", kStorageOutflowTable));
    EXPECT_EQ(findCurrentStageFlowTable("Main Dam"), nullptr);
}

TEST_F(PairedDataManagerTest, UniqueNamesTakeTheFirstFreeNumber) {
    auto manager = openManager();
    // Numbering starts at 1 and takes the first number not used within the type.
    EXPECT_EQ(manager->makeUniqueName(kSGraphTable), "Table 1");
    manager->addTable("Table 1", kSGraphTable);
    // "table 3" takes number 3 even in lower case. With 1 and 3 taken, the next free number is 2.
    manager->addTable("table 3", kSGraphTable);
    EXPECT_EQ(manager->makeUniqueName(kSGraphTable), "Table 2");
    // Names taken under S-graph do not count for stage-flow.
    EXPECT_EQ(manager->makeUniqueName(kStageFlowTable), "Table 1");
    // With Table 1 through Table 998 all taken, makeUniqueName gives up and returns an empty name.
    for (int n = 1; n <= 998; ++n)
        manager->addTable("Table " + std::to_string(n), kElevationAreaTable);
    EXPECT_EQ(manager->makeUniqueName(kElevationAreaTable), "");
}

TEST_F(PairedDataManagerTest, BlocksOfUnknownTypesAreSkipped) {
    // The hand-written file has a comment line, an unknown key, an unknown type, a Table Type line
    // that comes before its Table line, a lower-case yes, and a final block with no Table line at
    // all.
    writeText(pdataPath(), "# written by hand\n"
                           "Table: First\n     Table Type: stage-flow\n     Bogus: 1\nEnd:\n"
                           "Table: Odd\n     Table Type: rating curve\nEnd:\n"
                           "     Table Type: Elevation-Area\nTable: Late name\n"
                           "     Use External KST File: yes\n     KST File: other.kst\nEnd:\n"
                           "     Table Type: S-graph\nEnd:\n");
    auto manager = openManager();
    EXPECT_NE(manager->getTable("First", kStageFlowTable), nullptr);
    // The block of unknown type "rating curve" adds no table.
    EXPECT_EQ(manager->getTable("Odd", kStageFlowTable), nullptr);
    // The Table Type line that comes before "Table: Late name" still gives that table its type.
    PairedDataTable *late = manager->getTable("Late name", kElevationAreaTable);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->useExternalKstFile(), 1);
    std::string text;
    // The last block has a type but no name, so no S-graph table is made.
    EXPECT_TRUE(manager->tablesOfType(kSGraphTable, text)->empty());
    EXPECT_EQ(manager->isModified(), 0);
    // Unknown keys and types are skipped without any notice.
    EXPECT_TRUE(sink_->notices().empty());
}

TEST_F(PairedDataManagerTest, AFileThatCannotBeReadIsNeverOverwritten) {
    const std::string invalid = "Basin: Not a table file\nEnd:\n";
    writeText(pdataPath(), invalid);
    {
        auto manager = openManager();
        EXPECT_TRUE(noticed("Invalid paired data file: " + pdataPath()));
        ASSERT_NE(manager->addTable("New", kStageFlowTable), nullptr);
        // Because the file could not be read, write refuses to replace it. It returns -1 and the
        // manager stays modified.
        EXPECT_EQ(manager->write(), -1);
        EXPECT_TRUE(noticed("Cannot write to file " + pdataPath()));
        EXPECT_EQ(manager->isModified(), 1);
    }
    // The save attempted when the manager is destroyed leaves the file untouched as well.
    EXPECT_EQ(readText(pdataPath()), invalid);

    // Something that is not a readable file is neither read nor replaced.
    std::filesystem::remove(pdataPath());
    // A directory with the file's name cannot be read or written.
    std::filesystem::create_directory(pdataPath());
    auto manager = openManager();
    EXPECT_TRUE(noticed("Paired data file, " + pdataPath() +
                        ", does not have read and write permission"));
    manager->addTable("New", kStageFlowTable);
    EXPECT_EQ(manager->write(), -1);
    EXPECT_TRUE(std::filesystem::is_directory(pdataPath()));
    // Both the manager flag and the new table's flag are cleared, so the save on destruction has
    // nothing to write into the directory.
    manager->setModified(0);
    manager->getTable("New", kStageFlowTable)->setModified(0);
}

TEST_F(PairedDataManagerTest, DeletingATableDeletesOnlyTheRecordItMade) {
    auto manager = openManager();
    // A record of the project's file that the tables below do not own.
    PairedDataRecord gage;
    gage.setPathname("/CREEK/GAGE 7/STAGE-FLOW///USGS/");
    PrecisionNumberArray x = numbers({0, 1}), y = numbers({0, 10});
    ASSERT_EQ(gage.storeCurves(x, y, 1), 0);

    PairedDataTable *own = manager->addTable("Own", kStageFlowTable);
    // Storing data makes the table write a record under its own pathname, which is kept in
    // ownPath.
    ASSERT_EQ(own->writePairedData(numbers({0, 2}), numbers({0, 20})), 0);
    const std::string ownPath = own->getKstPathname();
    PairedDataTable *borrowed = manager->addTable("Borrowed", kStageFlowTable);
    // The borrowed table only points at the gage record; it did not create it.
    borrowed->setPathname(gage.pathname());
    PairedDataTable *external = manager->addTable("External", kStorageOutflowTable);
    ASSERT_EQ(external->writePairedData(numbers({0, 2}), numbers({0, 20})), 0);
    const std::string externalPath = external->getKstPathname();
    // The table first writes its own record and then switches to an external KST file, so deleting
    // it must leave that record in place.
    external->setUseExternalKstFile(1);

    // A new QorDataManager is made for each check and reports the kind of record stored under the
    // path.
    auto exists = [&](const std::string &path) {
        QorDataManager probe;
        return probe.recordKindOf(path) == QorDataManager::kKindPairedData;
    };
    ASSERT_TRUE(exists(ownPath));
    // Deleting ignores case and removes the record the table made.
    EXPECT_EQ(manager->deleteTable("OWN", kStageFlowTable), 0);
    EXPECT_FALSE(exists(ownPath));
    // Deleting a table that only points at a record leaves the record in place.
    EXPECT_EQ(manager->deleteTable("Borrowed", kStageFlowTable), 0);
    EXPECT_TRUE(exists(gage.pathname()));
    // The external table is removed, but the record it once wrote remains.
    EXPECT_EQ(manager->deleteTable("External", kStorageOutflowTable), 0);
    EXPECT_TRUE(exists(externalPath));
    EXPECT_EQ(manager->getTable("External", kStorageOutflowTable), nullptr);

    // The table is already gone, so a second delete fails with a notice.
    EXPECT_EQ(manager->deleteTable("Own", kStageFlowTable), -1);
    EXPECT_TRUE(noticed("Could not delete stage-flow Own"));
}

// The observer records each addition as "+name" and each removal as "-name". Its inherited
// constructor takes the manager it listens to.
class ListObserver : public PairedDataManagerObserver {
public:
    using PairedDataManagerObserver::PairedDataManagerObserver;
    void tableAdded(PairedDataTable *table) override { seen += "+" + table->name(); }
    void tableDeleting(PairedDataTable *table) override { seen += "-" + table->name(); }
    std::string seen;
};

TEST_F(PairedDataManagerTest, ObserversHearOfTablesAddedAndDeleted) {
    auto manager = openManager();
    ListObserver observer(manager.get());
    manager->addTable("A", kStageFlowTable);
    manager->addTable("B", kSGraphTable);
    manager->deleteTable("a", kStageFlowTable);
    // The delete was requested as "a", but the observer hears the stored name "A". It is told
    // before the table goes.
    EXPECT_EQ(observer.seen, "+A+B-A");
}

} // namespace
