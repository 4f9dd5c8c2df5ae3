// QorDataManager: the base of every record kept in a KST file, its shared open files and the
// cache of data blocks that records of the same pathname share.
#pragma once

#include "QorLib42/DC/MissingMark.h"
#include "QorLib42/KST/KstTimeSeries.h"
#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace tal {

// The store keeps reals and marks a missing one -901; -902 marks a block absent from the file.
inline constexpr float kStoredMissing = qor::KST_MISSING;
inline constexpr float kStoredAbsent = qor::kst::TS_NO_BLOCK;

// A model value as the store keeps it.
inline float toStoredValue(double v) {
    return v == kMissingValue ? kStoredMissing : static_cast<float>(v);
}

class QorDataManager;

// Longest pathname the store keeps.
inline constexpr int kMaxPathnameLength = 392;
// Words of the library's file table of one open file.
inline constexpr int kFileTableWords = 600;

// The data of one record: values (X ordinates of paired data), optional Y ordinates and
// times, labels and precision. Missing values are -1e38 in every array. An empty array stands
// for "none".
class KstDataBlock {
public:
    KstDataBlock() = default;
    KstDataBlock(const KstDataBlock &) = delete;
    // Copies the data, the window and the labels; keeps pathname, file, owner and cache id.
    KstDataBlock &operator=(const KstDataBlock &source);
    // As the copy, but the arrays are taken from source, which is left without data.
    void takeFrom(KstDataBlock &source);
    // Lets go of the arrays: the block no longer holds values (count 0, not valid).
    void dropData();
    // Whether dropping the values loses nothing: the file (it was read from or written to it)
    // or another record's block holds them too.
    bool heldElsewhere() const { return valid == 1 && (mirror == 1 || written == 1); }
    // The window, labels and precision of source; no data (count 0, not valid).
    void copyWithoutData(const KstDataBlock &source);
    // The window, labels, precision and written flag of source; nothing else.
    void copyDescription(const KstDataBlock &source);

    std::string pathname;
    std::string fileName;
    QorDataManager *owner = nullptr;
    int cacheId = 0;
    std::vector<double> values;
    std::vector<double> yValues;
    std::vector<DateTime> times;
    int count = 0;
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    std::string unitsLabel, typeLabel, yUnitsLabel, yTypeLabel;
    int precision = 0;
    int valid = 0;
    int written = 1;
    // 1 while the block holds only what the file or another record's block holds (a read, or
    // a copy of a block still owned): it leaves the cache with its owner, as nothing is lost.
    int mirror = 0;
};

// One KST file that records have asked for; opened once and shared by all of them.
struct KstFileEntry {
    std::array<std::int32_t, kFileTableWords> fileTable{};
    std::string fileName;
    int isOpen = 0;
    int existenceTest = 0;
    // The records that use it, linked through the records themselves: a basin model makes
    // records of one file by the hundred thousand, and joining or leaving allocates nothing.
    QorDataManager *firstUser = nullptr;
    std::size_t userCount = 0;
};

// Asks a record's copy for the record's settings without its data.
struct WithoutData {};

class QorDataManager {
public:
    // Record kinds.
    static constexpr int kKindNone = 0;
    static constexpr int kKindRegular = 1;
    static constexpr int kKindRegularPattern = 2;
    static constexpr int kKindIrregular = 3;
    static constexpr int kKindIrregularPattern = 4;
    static constexpr int kKindPairedData = 5;
    static constexpr int kKindText = 6;
    static constexpr int kKindGrid1 = 8;
    static constexpr int kKindGrid2 = 9;
    static constexpr int kKindGrid3 = 10;

    QorDataManager();
    QorDataManager(const QorDataManager &other);
    // A record of the same pathname, file, window and labels that holds no values yet: for a
    // reader that reads the series afresh, which has no use for a copy of the values.
    QorDataManager(const QorDataManager &other, WithoutData);
    QorDataManager &operator=(const QorDataManager &other);
    virtual ~QorDataManager();

    // The part setters store the text as it is and answer 0 (a derived class may refuse it).
    virtual int setPathname(const std::string &pathname);
    virtual int setPartA(const std::string &part);
    virtual int setPartB(const std::string &part);
    virtual int setPartC(const std::string &part);
    virtual int setPartD(const std::string &part);
    virtual int setPartE(const std::string &part);
    virtual int setPartF(const std::string &part);
    virtual int setPathnameParts(const std::string &parts);
    virtual int unitSystem();

    // Class-wide defaults.
    static void setDefaultFileName(const std::string &name);
    static std::string defaultFileName();
    static void setDefaultDirectory(const std::string &directory);
    static std::string defaultDirectory();
    static int setDefaultPathname(const std::string &parts);
    static void setDefaultPartA(const std::string &part);
    static void setDefaultPartF(const std::string &part);
    static void setDefaultStartTime(const DateTime &time);
    static void setDefaultEndTime(const DateTime &time);
    static void purgeDataBlockCache();
    // Closes every record file (the cache and the files' users are let go). The number of
    // files whose records did not all reach the disk, each named in an error message.
    static int freeDataBlockCache();
    // Closes every open record file, writing out what the store still holds of it; a file
    // opens again when it is next used. The number of files whose records did not all reach
    // the disk, each named in an error message.
    static int closeOpenFiles();
    // Blocks in the cache and entries in the list of files.
    static int cachedBlockCount();
    static int openFileCount();

    const std::string &partA() const { return partA_; }
    const std::string &partB() const { return partB_; }
    const std::string &partC() const { return partC_; }
    const std::string &partD() const { return partD_; }
    const std::string &partE() const { return partE_; }
    const std::string &partF() const { return partF_; }

    // The full pathname formed anew from the parts and defaults (upper case); empty when the
    // parts form a pathname longer than the store keeps.
    std::string pathname();
    void printPathname(std::ostream &os);
    int openFile(const std::string &name, int existenceTest);
    std::string fileName() const;
    int recordKind();
    int recordKindOf(const std::string &pathname);
    int deleteRecord(const std::string &pathname);
    int isChanged() const { return (pathnameStale || dataChanged) ? 1 : 0; }
    DateTime startTime() const;
    DateTime endTime() const;
    void setUnitSystem(int unitSystem);
    int convertDataUnits(int wanted);
    void newDataBlock();
    int retrieveDataBlock();
    int cacheDataBlock();
    int reportLibraryError();
    // Pathnames of the record's file that match the given parts ("" or "*" for any).
    std::vector<std::string> catalogue(const std::string &a, const std::string &b,
                                       const std::string &c, const std::string &d,
                                       const std::string &e, const std::string &f);

    // The record's block, made on first use: a basin model makes records by the hundred
    // thousand and most of them are never read or written.
    KstDataBlock &dataBlock() { return block(); }
    const KstDataBlock &dataBlock() const { return block(); }
    KstFileEntry *fileEntry() const { return fileEntry_; }

    std::string fullPathname;
    int expectedValues = -1;
    int recordSize = 0;
    int recordType = 0;
    int recordExists = 0;
    int dataUnitSystem = 0;
    int kind = 0;
    int dataChanged = 1;
    int pathnameStale = 1;
    DateTime windowStart{kGranularityMinute};
    DateTime windowEnd{kGranularityMinute};
    DateTime blockStart{kGranularityMinute};
    DateTime blockEnd{kGranularityMinute};
    int blockCount = 0;
    int blockCached = 0;

protected:
    // Stores one part of the pathname, which must then be formed anew.
    int storePart(std::string &slot, const std::string &part);
    // Forms fullPathname; 0, or -3 (with an error posted) when it would be too long.
    int formPathname();
    // Tells the store the precision of the next record it writes; 0 for none known.
    static void setWritePrecision(int precision);
    // The precision the store gives the record it read last; 0 for none known.
    int readPrecision() const;
    // Gives the record an open file: the default file, or another try at a failed open.
    KstFileEntry *ensureOpenFile();
    static DateTime &defaultStart();
    static DateTime &defaultEnd();
    static std::string &defaultPart(int index);

    std::string partA_, partB_, partC_, partD_, partE_, partF_;

private:
    friend class DataBlockCache;
    // Lets go of the block: a mirror leaves the cache, any other stays for other records.
    void releaseBlock();
    void leaveFileEntry();
    // The open file the block cache works in; null when there is none (with a notice when the
    // record has no file at all).
    KstFileEntry *openFileForBlock();
    void joinFileEntry(KstFileEntry *entry);
    KstDataBlock &block() const {
        if (!block_)
            makeBlock();
        return *block_;
    }
    void makeBlock() const;

    mutable std::shared_ptr<KstDataBlock> block_;
    KstFileEntry *fileEntry_ = nullptr;
    // Neighbours among the users of the file entry.
    QorDataManager *previousUser_ = nullptr;
    QorDataManager *nextUser_ = nullptr;
};

// The named parts of a parts text (A=X, C=FLOW ...): 0, or -3 when it names no part.
int splitPathname(std::string &a, std::string &b, std::string &c, std::string &d,
                  std::string &e, std::string &f, const std::string &parts);
// A catalogue part as the selection wants it ("*" ends become "@"); its length.
int normaliseCataloguePart(std::string &part);

} // namespace tal
