// The data manager's record base: pathnames, shared files, kinds, units and the block cache.
#include "StorageTestSupport.h"

#include "QorLib42/mixed/Entry.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"

#include "QorLib42/KST/Kst.h"

#include "tests/QorLib42/KST/FullDisk.h"

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tal;

namespace {

class DataManagerTest : public StorageTest {};

TEST_F(DataManagerTest, PathnamesFormFromPartsAndDefaults) {
    QorDataManager record;
    record.setPartA("basin");
    record.setPartB("outlet");
    record.setPartC("flow");
    EXPECT_EQ(record.partB(), "outlet"); // parts keep their case
    QorDataManager::setDefaultPartF("RUN 1");
    EXPECT_EQ(record.pathname(), "/BASIN/OUTLET/FLOW///RUN 1/");
    QorDataManager::setDefaultPartF("RUN 2");
    EXPECT_EQ(record.pathname(), "/BASIN/OUTLET/FLOW///RUN 2/");

    std::ostringstream printed;
    record.printPathname(printed);
    EXPECT_EQ(printed.str(), "     Pathname: /BASIN/OUTLET/FLOW///RUN 2/\n");

    // A part given empty in a whole pathname stays empty; an empty part set alone takes the
    // default.
    ASSERT_EQ(QorDataManager::setDefaultPathname("D=01JAN2000"), 0);
    EXPECT_EQ(record.setPathname("/A/B/C//1HOUR/F/"), 0);
    EXPECT_EQ(record.partD(), " ");
    EXPECT_EQ(record.pathname(), "/A/B/C//1HOUR/F/");
    record.setPartD("");
    EXPECT_EQ(record.pathname(), "/A/B/C/01JAN2000/1HOUR/F/");

    EXPECT_EQ(record.setPathname("no slashes"), -3);
    EXPECT_EQ(record.partA(), "A");
    EXPECT_EQ(QorDataManager::setDefaultPathname("/A/B/C/D/E/F/"), -3);
    EXPECT_EQ(record.setPathnameParts("B=X C=Y"), 0);
    EXPECT_EQ(record.partB(), "X");
    EXPECT_EQ(record.partA(), "A");
}

TEST_F(DataManagerTest, LongPathnamesStayDistinctAndTooLongOnesAreRefused) {
    const std::string common(70, 'X');
    QorDataManager first, second;
    first.setPathname("/A/" + common + "/FLOW/D/E/ONE/");
    second.setPathname("/A/" + common + "/FLOW/D/E/TWO/");
    EXPECT_GT(first.pathname().size(), 80u);
    EXPECT_NE(first.pathname(), second.pathname());

    PairedDataRecord x1, x2;
    x1.setPathname("/A/" + common + "/STAGE-FLOW///ONE/");
    x2.setPathname("/A/" + common + "/STAGE-FLOW///TWO/");
    const double xs[] = {1, 2}, one[] = {10, 20}, two[] = {30, 40};
    ASSERT_EQ(x1.store(xs, one, 2, 1), 0);
    ASSERT_EQ(x2.store(xs, two, 2, 1), 0);
    QorDataManager::freeDataBlockCache();
    PairedDataRecord back;
    back.setPathname("/A/" + common + "/STAGE-FLOW///ONE/");
    const double *x = nullptr, *y = nullptr;
    ASSERT_EQ(back.retrieve(x, y), 2);
    EXPECT_DOUBLE_EQ(y[1], 20.0);

    QorDataManager tooLong;
    tooLong.setPartB(std::string(200, 'B'));
    tooLong.setPartC(std::string(200, 'C'));
    EXPECT_EQ(tooLong.pathname(), "");
    EXPECT_EQ(tooLong.recordKind(), 0);
    EXPECT_TRUE(listed("Pathname too long to store"));

    // A store set to short pathnames would cut this one at 80 characters.
    std::int32_t unused = 0;
    zset_("LONG", "OFF", &unused, 4, 3);
    clearMessages();
    EXPECT_EQ(first.pathname(), "");
    EXPECT_TRUE(listed("Pathname too long to store"));
    zset_("LONG", "ON", &unused, 4, 2);
    EXPECT_GT(first.pathname().size(), 80u);
}

TEST_F(DataManagerTest, FilesAreOpenedOnceAndShared) {
    QorDataManager a, b;
    ASSERT_EQ(a.openFile("Gages", 0), 0);
    ASSERT_EQ(b.openFile("Gages", 0), 0);
    EXPECT_EQ(a.fileEntry(), b.fileEntry());
    EXPECT_EQ(a.fileEntry()->userCount, 2u);
    EXPECT_EQ(a.fileName(), dir_ + "/Gages.kst");

    // Names differing only in case are different files here, never one shared entry.
    QorDataManager other;
    ASSERT_EQ(other.openFile("GAGES", 0), 0);
    EXPECT_NE(other.fileEntry(), a.fileEntry());
    EXPECT_EQ(other.fileName(), dir_ + "/GAGES.kst");

    // The name part is sanitised; the library adds the storage extension.
    QorDataManager c;
    ASSERT_EQ(c.openFile("run 1*", 0), 0);
    EXPECT_EQ(c.fileName(), dir_ + "/run 1_.kst");
    EXPECT_EQ(c.openFile("", 0), -3);
    EXPECT_EQ(c.fileName(), dir_ + "/run 1_.kst");

    {
        QorDataManager copy(a);
        EXPECT_EQ(copy.fileEntry(), a.fileEntry());
        EXPECT_EQ(a.fileEntry()->userCount, 3u);
    }
    EXPECT_EQ(a.fileEntry()->userCount, 2u);
    QorDataManager::freeDataBlockCache();
    EXPECT_EQ(a.fileEntry(), nullptr);
    EXPECT_EQ(b.fileEntry(), nullptr);
    EXPECT_EQ(QorDataManager::openFileCount(), 0);
}

// Records join and leave a file in any order; closing the files lets go of every one still
// there.
TEST_F(DataManagerTest, RecordsLeaveTheirFileInAnyOrder) {
    auto first = std::make_unique<QorDataManager>();
    ASSERT_EQ(first->openFile("Gages", 0), 0);
    KstFileEntry *entry = first->fileEntry();
    std::vector<std::unique_ptr<QorDataManager>> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(std::make_unique<QorDataManager>(*first));
    EXPECT_EQ(entry->userCount, 5u);
    records[2].reset(); // from the middle
    first.reset();      // the first to join
    records[3].reset(); // the last to join
    EXPECT_EQ(entry->userCount, 2u);
    QorDataManager::freeDataBlockCache();
    EXPECT_EQ(records[0]->fileEntry(), nullptr);
    EXPECT_EQ(records[1]->fileEntry(), nullptr);
}

// Closing the open files writes out what the store kept of them; the files open again when next
// used and read back what was written.
TEST_F(DataManagerTest, ClosedFilesOpenAgainWhenNextUsed) {
    setRun("01JAN2000", "0100", "02JAN2000", "0000", 60);
    std::vector<double> flow(24);
    for (std::size_t i = 0; i < flow.size(); ++i)
        flow[i] = 2.5 * static_cast<double>(i);
    TimeSeriesRecord writer;
    writer.setPartB("OUTLET");
    writer.setPartC(kFlowName);
    writer.setUnitSystem(kUnitSystemMetric);
    ASSERT_EQ(writer.store(flow.data(), 24, 1), 24);
    KstFileEntry *entry = writer.fileEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(QorDataManager::closeOpenFiles(), 0);
    EXPECT_EQ(entry->isOpen, 0);
    QorDataManager::purgeDataBlockCache();
    TimeSeriesRecord reader;
    reader.setPartB("OUTLET");
    reader.setPartC(kFlowName);
    const double *values = nullptr;
    ASSERT_EQ(reader.retrieve(values, kUnitSystemMetric), 24);
    EXPECT_EQ(std::vector<double>(values, values + 24), flow);
    EXPECT_EQ(reader.fileEntry(), entry);
    EXPECT_EQ(entry->isOpen, 1);
}

// A file the program has to itself keeps its records until it is closed; on a full disk (the
// file-size limit reached, SIGXFSZ ignored) that write-out fails, and the close names the file.
TEST_F(DataManagerTest, ACloseWhoseRecordsDidNotReachTheDiskIsCountedAndNamed) {
    setRun("01JAN2000", "0100", "01JAN2001", "0000", 60);
    const std::size_t count = 24 * 366;
    std::vector<double> flow(count);
    for (std::size_t i = 0; i < count; ++i)
        flow[i] = static_cast<double>(i);
    {
        QorDataManager maker;
        ASSERT_EQ(maker.openFile("full", 0), 0);
    }
    ASSERT_EQ(QorDataManager::freeDataBlockCache(), 0);
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(dir_ + "/full.kst"));
    const int childStatus = full_disk::exitStatusWithFilesLimitedTo(size + 4096, [&]() -> int {
        qor::kst::ZSET("EXCL", "ON", 0);
        TimeSeriesRecord writer;
        if (writer.openFile("full", 0) != 0)
            return 1;
        writer.setPartB("OUTLET");
        writer.setPartC(kFlowName);
        writer.setUnitSystem(kUnitSystemMetric);
        writer.store(flow.data(), static_cast<int>(count), 1);
        const int failed = QorDataManager::closeOpenFiles();
        if (failed != 1)
            return 2;
        return noticed("Cannot write data base file " + dir_ + "/full.kst: records of it did "
                       "not reach the disk")
                   ? 0
                   : 3;
    });
    EXPECT_EQ(childStatus, 0) << "1: not opened, 2: the close did not fail, 3: no message";
}

TEST_F(DataManagerTest, AFailedOpenIsTriedAgain) {
    QorDataManager first;
    EXPECT_EQ(first.openFile("observed", 1), -3);
    EXPECT_TRUE(noticed("Data base file does not exist: " + dir_ + "/observed.kst"));
    EXPECT_EQ(first.recordKind(), 0);
    EXPECT_TRUE(noticed("QorDataManager:  KST file not opened!"));

    // The file appears (another program wrote it): the next use opens it.
    {
        QorDataManager maker;
        ASSERT_EQ(maker.openFile(dir_ + "/made", 0), 0);
    }
    std::filesystem::rename(dir_ + "/made.kst", dir_ + "/observed.kst");
    QorDataManager second;
    EXPECT_EQ(second.openFile("observed", 1), 0);
    EXPECT_EQ(second.fileEntry(), first.fileEntry());
    EXPECT_EQ(first.fileEntry()->isOpen, 1);
}

TEST_F(DataManagerTest, RecordKindsComeFromTheFileOrThePathname) {
    QorDataManager series;
    series.setPathname("/A/B/FLOW//1HOUR/F/");
    EXPECT_EQ(series.recordKind(), QorDataManager::kKindRegular);
    EXPECT_EQ(series.recordExists, 0);
    series.setPartE("IR-MONTH");
    EXPECT_EQ(series.recordKind(), QorDataManager::kKindIrregular);
    series.setPartD("TS-PATTERN");
    series.setPartE("1HOUR");
    EXPECT_EQ(series.recordKind(), QorDataManager::kKindRegularPattern);

    PairedDataRecord table;
    table.setPathname("/A/B/STAGE-FLOW///F/");
    EXPECT_EQ(table.recordKind(), 0);
    EXPECT_EQ(table.pathnameStale, 1); // asks the file again next time
    const double x[] = {1, 2}, y[] = {3, 4};
    ASSERT_EQ(table.store(x, y, 2, 1), 0);
    EXPECT_EQ(table.recordKind(), QorDataManager::kKindPairedData);
    EXPECT_EQ(table.recordExists, 1);
    EXPECT_EQ(table.pathnameStale, 0);
    EXPECT_EQ(table.recordKindOf("/A/B/C/D/E/F/"), 0);

    EXPECT_EQ(table.deleteRecord("/A/B/STAGE-FLOW///F/"), 0);
    EXPECT_EQ(table.deleteRecord("/A/B/STAGE-FLOW///F/"), -1);
}

TEST_F(DataManagerTest, UnitSystemsFollowTheLabelExactly) {
    struct Case {
        const char *label;
        int system;
    };
    const Case cases[] = {{"CFS", 1},     {"M3/S", 2},    {"UNSPECIF", 0}, {"ACFT", 1},
                          {"THOU M3", 2}, {"MM/MIN", 2},  {"IN/HR", 1},    {"INCHES", 1},
                          {"mm", 2},      {"SQ KM", 2},   {"MIN", 0},      {"", 0}};
    for (const Case &c : cases) {
        QorDataManager record;
        record.dataBlock().unitsLabel = c.label;
        EXPECT_EQ(record.unitSystem(), c.system) << c.label;
    }
    QorDataManager unspecified;
    KstDataBlock &block = unspecified.dataBlock();
    block.unitsLabel = "UNSPECIF";
    block.values = {1.0};
    block.count = 1;
    block.valid = 1;
    EXPECT_EQ(unspecified.convertDataUnits(1), -2);
    EXPECT_EQ(unspecified.convertDataUnits(2), -2);
    EXPECT_DOUBLE_EQ(block.values[0], 1.0);

    // Both ordinates convert together.
    QorDataManager table;
    KstDataBlock &t = table.dataBlock();
    t.unitsLabel = "FEET";
    t.yUnitsLabel = "CFS";
    t.values = {10.0};
    t.yValues = {1.0};
    t.count = 1;
    t.valid = 1;
    EXPECT_EQ(table.convertDataUnits(2), 0);
    EXPECT_NEAR(t.values[0], 3.048, 1e-9);
    EXPECT_NEAR(t.yValues[0], 0.0283168, 1e-6);
    EXPECT_EQ(t.unitsLabel, "METERS");
    EXPECT_EQ(t.yUnitsLabel, "M3/S");
    EXPECT_EQ(table.dataUnitSystem, 2);

    // Or neither does: a Y label without a conversion leaves the X ordinates as they were.
    QorDataManager mixed;
    KstDataBlock &m = mixed.dataBlock();
    m.unitsLabel = "FEET";
    m.yUnitsLabel = "UNSPECIF";
    m.values = {10.0};
    m.yValues = {1.0};
    m.count = 1;
    m.valid = 1;
    EXPECT_EQ(mixed.convertDataUnits(2), -1);
    EXPECT_DOUBLE_EQ(m.values[0], 10.0);
    EXPECT_EQ(m.unitsLabel, "FEET");
    EXPECT_EQ(mixed.dataUnitSystem, 1);
}

TEST_F(DataManagerTest, TheBlockCacheOutlivesItsRecordsUntilPurged) {
    setRun("01JAN2000", "0100", "01JAN2000", "0200", 60);
    const double values[] = {1.0, 2.0};
    {
        TimeSeriesRecord writer;
        writer.setPartB("R1");
        writer.setPartC(kFlowName);
        ASSERT_EQ(writer.store(values, 2, 1), 2);
        EXPECT_EQ(writer.blockCached, 1);
    }
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 1);
    {
        TimeSeriesRecord reader;
        reader.setPartB("R1");
        reader.setPartC(kFlowName);
        const double *read = nullptr;
        ASSERT_EQ(reader.retrieve(read, 0), 2);
        // The orphan was copied and dropped; the reader's own block took its place.
        EXPECT_EQ(QorDataManager::cachedBlockCount(), 1);
    }
    QorDataManager::purgeDataBlockCache();
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 0);

    TimeSeriesRecord a, b;
    a.setPartB("R1");
    a.setPartC(kFlowName);
    b = a;
    const double *read = nullptr;
    ASSERT_EQ(a.retrieve(read, 0), 2);
    ASSERT_EQ(b.retrieve(read, 0), 2);
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 2);
    QorDataManager::freeDataBlockCache();
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 0);
    EXPECT_EQ(a.dataBlock().count, 0);
    EXPECT_EQ(a.fileEntry(), nullptr);
    // The window was read to its end; the next read starts over and finds the default file
    // again.
    EXPECT_EQ(a.retrieve(read, 0), 0);
    EXPECT_EQ(a.retrieve(read, 0), 2);
    EXPECT_NE(a.fileEntry(), nullptr);
}

TEST_F(DataManagerTest, ABlockThatOnlyMirrorsTheFileOrAnotherBlockLeavesWithItsRecord) {
    setRun("01JAN2000", "0100", "01JAN2000", "0300", 60);
    const double values[] = {1.0, 2.0, 3.0};
    TimeSeriesRecord writer;
    writer.setPartB("R1");
    writer.setPartC(kFlowName);
    ASSERT_EQ(writer.store(values, 3, 1), 3);
    ASSERT_EQ(QorDataManager::cachedBlockCount(), 1);
    const double *read = nullptr;
    {
        TimeSeriesRecord reader; // copies the block its writer still owns
        reader.setPartB("R1");
        reader.setPartC(kFlowName);
        ASSERT_EQ(reader.retrieve(read, 0), 3);
        EXPECT_EQ(read[2], 3.0);
        // A record copied without data holds none and reads the same series afresh.
        TimeSeriesRecord fresh(reader, WithoutData{});
        EXPECT_EQ(fresh.dataBlock().count, 0);
        EXPECT_TRUE(fresh.dataBlock().values.empty());
        EXPECT_EQ(fresh.pathname(), reader.pathname());
        fresh.timesChanged();
        ASSERT_EQ(fresh.retrieve(read, 0), 3);
        EXPECT_EQ(read[0], 1.0);
        EXPECT_EQ(QorDataManager::cachedBlockCount(), 3);
    }
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 1);

    // A block read from the file goes with its reader; the next reader finds the file.
    QorDataManager::freeDataBlockCache();
    for (int round = 0; round < 2; ++round) {
        TimeSeriesRecord reader;
        reader.setPartB("R1");
        reader.setPartC(kFlowName);
        ASSERT_EQ(reader.retrieve(read, 0), 3);
        EXPECT_EQ(read[1], 2.0);
        EXPECT_EQ(QorDataManager::cachedBlockCount(), 1);
    }
    EXPECT_EQ(QorDataManager::cachedBlockCount(), 0);

    // Values stored in memory only are never dropped with their record: nothing else has them.
    {
        TimeSeriesRecord kept;
        kept.setPartB("R2");
        kept.setPartC(kFlowName);
        ASSERT_EQ(kept.store(values, 3, 0), 3);
    }
    TimeSeriesRecord later;
    later.setPartB("R2");
    later.setPartC(kFlowName);
    ASSERT_EQ(later.retrieve(read, 0), 3);
    EXPECT_EQ(read[2], 3.0);
}

TEST_F(DataManagerTest, ABlockCopyKeepsItsIdentity) {
    KstDataBlock source, target;
    source.values = {1, 2, 3};
    source.count = 3;
    source.valid = 1;
    source.unitsLabel = "CFS";
    source.pathname = "/S/";
    target.pathname = "/T/";
    target.cacheId = 7;
    target.times.resize(3);
    target = source;
    EXPECT_EQ(target.values.size(), 3u);
    EXPECT_TRUE(target.times.empty());
    EXPECT_EQ(target.pathname, "/T/");
    EXPECT_EQ(target.cacheId, 7);
    EXPECT_EQ(target.unitsLabel, "CFS");
}

TEST_F(DataManagerTest, ARecordCopiedOrAssignedFromAnUnusedOneHoldsNoData) {
    // A record that never looked at its block has none yet; what is copied from it must still
    // be an empty block, and one the copy owns.
    QorDataManager unused;
    QorDataManager filled;
    KstDataBlock &block = filled.dataBlock();
    block.values = {1, 2, 3};
    block.count = 3;
    block.valid = 1;
    block.unitsLabel = "CFS";

    filled = unused;
    EXPECT_TRUE(filled.dataBlock().values.empty());
    EXPECT_EQ(filled.dataBlock().count, 0);
    EXPECT_EQ(filled.dataBlock().valid, 0);
    EXPECT_EQ(filled.dataBlock().unitsLabel, "");
    EXPECT_EQ(filled.dataBlock().owner, &filled);

    QorDataManager copy(unused);
    QorDataManager bare(unused, WithoutData{});
    EXPECT_EQ(copy.dataBlock().count, 0);
    EXPECT_EQ(copy.dataBlock().owner, &copy);
    EXPECT_EQ(bare.dataBlock().count, 0);
    EXPECT_EQ(bare.dataBlock().owner, &bare);
    const QorDataManager &seen = unused;
    EXPECT_EQ(seen.dataBlock().owner, &unused);

    // And a block that is used comes over whole.
    KstDataBlock &again = filled.dataBlock();
    again.values = {4, 5};
    again.count = 2;
    again.valid = 1;
    QorDataManager second(filled);
    EXPECT_EQ(second.dataBlock().values, (std::vector<double>{4, 5}));
    EXPECT_EQ(second.dataBlock().owner, &second);
}

} // namespace
