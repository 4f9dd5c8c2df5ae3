// PairedDataRecord: reads and writes one curve of paired data through the store.
#include "tal/core/PairedDataRecord.h"

#include "QorLib42/KST/KstPaired.h"
#include "tal/core/Messages.h"
#include "tal/core/RecordSupport.h"

#include <algorithm>

namespace tal {

namespace {

// The first (or, with wantMaximum, the largest) present ordinate; -1e38 without any.
double extreme(const std::vector<double> &values, int count, bool wantMaximum) {
    // The missing value is both the start and the result when nothing is present; found makes the
    // first present value replace it, so it never takes part in a comparison.
    double result = kMissingValue;
    bool found = false;
    // The loop stops at the smaller of count and the vector's length.
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (v == kMissingValue)
            continue;
        // A later value replaces the result only when it is larger (wantMaximum) or smaller, so
        // {3, missing, 1, 5} gives 1 as minimum and 5 as maximum.
        if (!found || (wantMaximum ? v > result : v < result))
            result = v;
        found = true;
    }
    return result;
}

double mean(const std::vector<double> &values, int count) {
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (v == kMissingValue)
            continue;
        sum += v;
        ++n;
    }
    // Missing ordinates count in neither the sum nor n: {2, missing, 4} gives 6 / 2 = 3.
    return n > 0 ? sum / n : kMissingValue;
}

} // namespace

// The setters write into the cached block without loading it, so a later retrieve that reads the
// store replaces them with the stored labels.
void PairedDataRecord::setXUnits(const std::string &label) { dataBlock().unitsLabel = label; }
void PairedDataRecord::setXType(const std::string &label) { dataBlock().typeLabel = label; }
void PairedDataRecord::setYUnits(const std::string &label) { dataBlock().yUnitsLabel = label; }
void PairedDataRecord::setYType(const std::string &label) { dataBlock().yTypeLabel = label; }

// Each getter goes through hasData, which may load the record first; without data the label is
// empty.
std::string PairedDataRecord::xUnits() { return hasData() ? dataBlock().unitsLabel : ""; }
std::string PairedDataRecord::xType() { return hasData() ? dataBlock().typeLabel : ""; }
std::string PairedDataRecord::yUnits() { return hasData() ? dataBlock().yUnitsLabel : ""; }

int PairedDataRecord::hasData() {
    // An empty block triggers one retrieve for its effect of filling the block; the pointers it
    // hands back are not needed.
    if (dataBlock().values.empty()) {
        const double *x = nullptr, *y = nullptr;
        retrieve(x, y);
    }
    // 1 only when the block holds values and a positive count; a failed retrieval leaves the
    // values empty and gives 0.
    return (!dataBlock().values.empty() && dataBlock().count > 0) ? 1 : 0;
}

double PairedDataRecord::minimumX() {
    // hasData comes first so that the block is loaded before the scan.
    return hasData() ? extreme(dataBlock().values, dataBlock().count, false) : kMissingValue;
}
double PairedDataRecord::maximumX() {
    return hasData() ? extreme(dataBlock().values, dataBlock().count, true) : kMissingValue;
}
double PairedDataRecord::minimumY() {
    return hasData() ? extreme(dataBlock().yValues, dataBlock().count, false) : kMissingValue;
}
double PairedDataRecord::maximumY() {
    return hasData() ? extreme(dataBlock().yValues, dataBlock().count, true) : kMissingValue;
}
double PairedDataRecord::meanX() {
    return hasData() ? mean(dataBlock().values, dataBlock().count) : kMissingValue;
}
double PairedDataRecord::meanY() {
    return hasData() ? mean(dataBlock().yValues, dataBlock().count) : kMissingValue;
}

int PairedDataRecord::retrieve(const double *&x, const double *&y) {
    KstDataBlock &block = dataBlock();
    // Only a changed record is read from the store; otherwise the cached block is handed out as it
    // is.
    if (isChanged()) {
        pathnameStale = 1;
        const int k = recordKind();
        // Records of another kind, and a record whose full pathname is not formed, are refused
        // before anything is read.
        if ((k != kKindNone && k != kKindPairedData) || fullPathname.empty()) {
            // A file that cannot be opened leaves the pathname unformed: the record is still
            // named from its parts.
            postMessage1("Cannot Retrieve Data for Record: %s",
                         fullPathname.empty() ? pathname() : fullPathname, kSeverityError,
                         kMessageList);
            return -1;
        }
        if (retrieveDataBlock() != 0)
            return -1;
        if (recordSize <= 0) {
            postMessage1("Record does not exist: %s", fullPathname, kSeverityError,
                         kMessageList);
            return -1;
        }
        // recordSize covers X and Y together, so half of it is the most pairs one curve can hold.
        expectedValues = recordSize / 2;
        std::vector<float> buffer(static_cast<std::size_t>(recordSize));
        qor::kst::PdRetrieve request;
        request.path = fullPathname;
        request.values = buffer.data(), request.capacity = recordSize;
        qor::kst::PdTable table;
        // Labels that a failed retrieval does not set stay blank.
        table.c1unit = table.c1type = table.c2unit = table.c2type = std::string(8, ' ');
        qor::kst::ZRPD(fileEntry()->fileTable.data(), request, table);
        const std::int32_t status = table.status, nord = table.nord;
        // The labels are read before the status check but copied into the block only after it, so
        // a failed read leaves the block's labels as they were.
        const std::string xu = label8(table.c1unit), xt = label8(table.c1type),
                          yu = label8(table.c2unit), yt = label8(table.c2type);
        // 2 * nord must fit recordSize because both curves share the buffer; the product is taken
        // in 64 bits so that a large nord cannot overflow.
        if (status != 0 || nord < 0 || 2 * static_cast<std::int64_t>(nord) > recordSize) {
            postMessage1("Cannot Retrieve Data for Record: %s", fullPathname, kSeverityError,
                         kMessageList);
            return -1;
        }
        block.unitsLabel = xu;
        block.typeLabel = xt;
        block.yUnitsLabel = yu;
        block.yTypeLabel = yt;
        block.valid = 1;
        block.written = 1;
        block.mirror = 1;
        // readPrecision gives the packed code that retrieveCurves later splits into X and Y
        // decimals.
        block.precision = readPrecision();
        block.values.resize(static_cast<std::size_t>(nord));
        block.yValues.resize(static_cast<std::size_t>(nord));
        block.count = nord;
        // The store marks a missing ordinate -901; the model's mark is -1e38.
        for (std::int32_t i = 0; i < nord; ++i) {
            const float xv = buffer[static_cast<std::size_t>(i)];
            // With nord 3 the buffer holds x0 x1 x2 y0 y1 y2, so Y value i sits at nord + i.
            const float yv = buffer[static_cast<std::size_t>(nord + i)];
            block.values[static_cast<std::size_t>(i)] = xv == kStoredMissing ? kMissingValue : xv;
            block.yValues[static_cast<std::size_t>(i)] = yv == kStoredMissing ? kMissingValue : yv;
        }
    }
    x = block.values.data();
    y = block.yValues.data();
    // These pointers may be invalidated when the block's vectors are next resized or assigned, as
    // the next reading retrieve or any store does.
    return block.count;
}

int PairedDataRecord::retrieveCurves(PrecisionNumberArray &x, PrecisionNumberArray &y) {
    const double *xs = nullptr, *ys = nullptr;
    const int n = retrieve(xs, ys);
    if (n <= 0) {
        x.setSize(0);
        y.setSize(0);
        return n;
    }
    x.setSize(n);
    y.setSize(n);
    const int p = dataBlock().precision;
    // precision packs two digits: 32 gives 3 decimals for X and 2 for Y; 0 or less gives none for
    // either.
    const int xDecimals = p > 0 ? p / 10 : 0;
    const int yDecimals = p > 0 ? p - 10 * (p / 10) : 0;
    for (int i = 0; i < n; ++i) {
        // Missing ordinates get decimals -2; for a present value a digit of 0 becomes -1.
        if (xs[i] == kMissingValue)
            x.at(i).set(kMissingValue, -2);
        else
            x.at(i).set(xs[i], xDecimals > 0 ? xDecimals : -1);
        if (ys[i] == kMissingValue)
            y.at(i).set(kMissingValue, -2);
        else
            y.at(i).set(ys[i], yDecimals > 0 ? yDecimals : -1);
    }
    return n;
}

int PairedDataRecord::store(const double *x, const double *y, int count, int writeFlag) {
    if (isChanged()) {
        pathnameStale = 1;
        // recordKind is called only for its effect; the kind is then forced to paired data.
        recordKind();
        kind = kKindPairedData;
    }
    // A pathname is formed only when none exists; failing to form it, or to cache the block, gives
    // -3.
    if (fullPathname.empty() && formPathname() != 0)
        return -3;
    const int prepared = cacheDataBlock();
    if (prepared != 0)
        return -3;
    KstDataBlock &block = dataBlock();
    // A negative count stores an empty curve.
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    block.values.assign(x, x + n);
    block.yValues.assign(y, y + n);
    block.count = static_cast<int>(n);
    block.valid = 1;
    std::int32_t status = 0;
    if (writeFlag == 1) {
        // The buffer has at least one float, so its data pointer is usable even for an empty
        // curve; X fills the first n entries and Y the next n.
        std::vector<float> buffer(std::max<std::size_t>(2 * n, 1));
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = toStoredValue(x[i]);
            buffer[n + i] = toStoredValue(y[i]);
        }
        // The precision sent is whatever the block holds, such as the code storeCurves packed.
        setWritePrecision(block.precision);
        const std::string xu = label8(block.unitsLabel), xt = label8(block.typeLabel),
                          yu = label8(block.yUnitsLabel), yt = label8(block.yTypeLabel);
        qor::kst::PdStore request;
        request.path = fullPathname;
        request.nord = static_cast<std::int32_t>(n), request.ncurve = 1, request.ihoriz = 1;
        request.c1unit = xu, request.c1type = xt, request.c2unit = yu, request.c2type = yt;
        request.values = buffer.data();
        qor::kst::ZSPD(fileEntry()->fileTable.data(), request, status);
        // A positive status is reported as a library error and gives -3; a negative one is posted
        // below and returned. Without writeFlag 1 the status stays 0, and the block is only cached
        // and marked unwritten.
        if (status > 0) {
            reportLibraryError();
            return -3;
        }
        block.written = 1;
    } else {
        block.written = 0;
    }
    if (status < 0)
        postMessage1("Cannot Store Data for Record: %s", fullPathname, kSeverityError,
                     kMessageList);
    return status;
}

int PairedDataRecord::storeCurves(PrecisionNumberArray &x, PrecisionNumberArray &y,
                                  int writeFlag) {
    // n is the longer array's count.
    const int n = std::max(x.count(), y.count());
    // The shorter array is padded with missing ordinates.
    std::vector<double> xs(static_cast<std::size_t>(n), kMissingValue),
        ys(static_cast<std::size_t>(n), kMissingValue);
    for (int i = 0; i < x.count(); ++i)
        xs[static_cast<std::size_t>(i)] = x.at(i).value();
    for (int i = 0; i < y.count(); ++i)
        ys[static_cast<std::size_t>(i)] = y.at(i).value();
    // Decimals map to a digit: negative to 0, 0 to 1, others unchanged; X maxDecimals 2 and Y -1
    // give 10 * 2 + 0 = 20.
    auto code = [](int decimals) { return decimals < 0 ? 0 : (decimals == 0 ? 1 : decimals); };
    dataBlock().precision = 10 * code(x.maxDecimals()) + code(y.maxDecimals());
    return store(xs.data(), ys.data(), n, writeFlag);
}

} // namespace tal
