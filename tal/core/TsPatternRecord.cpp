// TsPatternRecord: reads and writes time-series patterns through the regular series routines.
#include "tal/core/TsPatternRecord.h"

#include "QorLib42/KST/KstTimeSeries.h"
#include "tal/core/Messages.h"
#include "tal/core/RecordSupport.h"

#include <algorithm>

namespace tal {

// Sets part D to "TS-PATTERN" only when it is empty, so a record named without a D part is still
// taken as a pattern; read and write both call this before the pathname or the kind is used.
void TsPatternRecord::defaultPartD() {
    if (partD_.empty())
        setPartD("TS-PATTERN");
}

int TsPatternRecord::read(const double *&values) {
    defaultPartD();
    // A changed record has its pathname marked stale and its kind found again before the kind
    // check below.
    if (isChanged()) {
        pathnameStale = 1;
        recordKind();
    }
    // Only the regular and irregular pattern kinds are read; any other kind gives -3 without
    // touching the block.
    if (kind != kKindRegularPattern && kind != kKindIrregularPattern)
        return -3;
    // A nonzero result from preparing the block is passed back to the caller as it stands.
    const int prepared = retrieveDataBlock();
    if (prepared != 0)
        return prepared;
    KstDataBlock &block = dataBlock();
    // A valid block answers from memory without reading the store: with a count of 4, no missing
    // values gives 4, one missing gives -1 and four missing give -2.
    if (block.valid) {
        values = block.values.data();
        const int missing = static_cast<int>(
            std::count(block.values.begin(), block.values.begin() + block.count, kMissingValue));
        return missing == 0 ? block.count : (missing < block.count ? -1 : -2);
    }
    // The store is read only when the record size is known; a size of zero or less gives -3.
    if (recordSize <= 0)
        return -3;
    expectedValues = blockCount = recordSize;
    std::vector<float> buffer(static_cast<std::size_t>(blockCount));
    // A pattern is one record: no start time, the whole record is read.
    qor::kst::TsRetrieve request;
    request.date = " ", request.time = " ";
    request.capacity = blockCount;
    request.values = buffer.data();
    qor::kst::TsRetrieved read;
    read.units = std::string(8, ' '), read.type = std::string(8, ' ');
    std::string path = fullPathname; // the store folds the D part in place
    qor::kst::ZRRTSX(fileEntry()->fileTable.data(), path, request, read);
    const std::string units = label8(read.units), type = label8(read.type);
    const std::int32_t status = read.status;
    // A status above 5 is an error: the message is posted and -3 returned before the block's
    // values are resized, so the block keeps what it held.
    if (status > 5) {
        postMessage1("Error in reading data: %s", fullPathname, kSeverityError, kMessageList);
        reportLibraryError();
        return -3;
    }
    block.values.resize(static_cast<std::size_t>(blockCount));
    int missing = 0;
    for (int i = 0; i < blockCount; ++i) {
        const float v = buffer[static_cast<std::size_t>(i)];
        // Both stored markers become kMissingValue in the block and are counted, which decides
        // between -1 and -2 below.
        const bool absent = v == kStoredMissing || v == kStoredAbsent;
        block.values[static_cast<std::size_t>(i)] = absent ? kMissingValue : v;
        missing += absent ? 1 : 0;
    }
    // The values and labels are taken into the block before dataChanged is cleared.
    takeReadBlock(block, blockCount, units, type);
    dataChanged = 0;
    values = block.values.data();
    // A missing value is never reported as present, whatever the store's status says.
    if (status == 0 && missing > 0)
        return missing < block.count ? -1 : -2;
    if (status == 0)
        return block.count;
    if (status == 1)
        return -1;
    if (status >= 2 && status <= 5)
        return -2;
    // Reached only for a negative status, since 0 to 5 return above and anything above 5 returned
    // earlier.
    return -3;
}

int TsPatternRecord::readNumbers(PrecisionNumberArray &numbers) {
    const double *values = nullptr;
    const int result = read(values);
    // -1 and -2 still fill the array; any other result of zero or less leaves it empty.
    if (result <= 0 && result != -1 && result != -2) {
        numbers.setSize(0);
        return result;
    }
    const KstDataBlock &block = dataBlock();
    numbers.setSize(block.count);
    for (int i = 0; i < block.count; ++i) {
        // Missing entries get precision -2; the others get the block's precision, or -1 when it is
        // not positive.
        if (values[i] == kMissingValue)
            numbers.at(i).set(kMissingValue, -2);
        else
            numbers.at(i).set(values[i], block.precision > 0 ? block.precision : -1);
    }
    return result;
}

int TsPatternRecord::write(const double *values, int count, int writeFlag) {
    defaultPartD();
    // Unlike read, the kind is checked only when the record has changed.
    if (isChanged()) {
        pathnameStale = 1;
        recordKind();
        if (kind != kKindRegularPattern && kind != kKindIrregularPattern)
            return -3;
    }
    // A count of zero or less gives -3 before the block is touched.
    if (count <= 0)
        return -3;
    blockCount = count;
    const int prepared = cacheDataBlock();
    if (prepared != 0)
        return prepared;
    KstDataBlock &block = dataBlock();
    // The block takes the caller's values before any store write, so a writeFlag other than 1 only
    // caches them, with written set to 0.
    block.count = count;
    block.valid = 1;
    fillDefaultLabels(block);
    block.values.assign(values, values + count);
    std::vector<float> buffer(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        buffer[static_cast<std::size_t>(i)] =
            toStoredValue(values[i]);
    std::int32_t status = 0;
    if (writeFlag == 1) {
        setWritePrecision(block.precision);
        const std::string units = label8(block.unitsLabel), type = label8(block.typeLabel);
        qor::kst::TsStore request;
        request.path = fullPathname;
        request.date = " ", request.time = " ";
        request.nvals = count;
        request.run.values = buffer.data();
        request.units = units, request.type = type;
        qor::kst::ZSRTSX(fileEntry()->fileTable.data(), request, status);
        block.written = 1;
    } else {
        block.written = 0;
    }
    // Without a store write the status stays 0, so a cache-only call returns the count.
    if (status > 6) {
        reportLibraryError();
        return -3;
    }
    return count;
}

int TsPatternRecord::writeNumbers(PrecisionNumberArray &numbers, int writeFlag) {
    // An empty array gives -1 without calling write.
    if (numbers.count() == 0)
        return -1;
    std::vector<double> buffer;
    valuesAndPrecision(numbers, buffer, dataBlock());
    return write(buffer.data(), numbers.count(), writeFlag);
}

} // namespace tal
