// Shared fixture of the regular time-series tests: store and read through the library routines.
#pragma once

#include "KstTestSupport.h"

#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <string>
#include <vector>

namespace kst_test {

// What a read gave back: the values trimmed to the count the library reported, then the units,
// type, offset and status it set.
struct ReadResult {
    std::vector<float> values;
    std::string units, type;
    std::int32_t offset = 0;
    std::int32_t status = 0;
};

// Word n + k of the information block that the library read or wrote last.
inline std::int32_t infoAt(int k) {
    // The information block lives in the library's shared state, so this sees whatever the last
    // store, read or ZRDINF call left there; word 2 gives n through wordsFor, and infoIndex turns
    // n and k into the position.
    const auto &info = qor::kst::detail::S().info;
    // With fewer than three words there is no word 2 to size the block from, so every word reads
    // as 0.
    if (info.size() < 3)
        return 0;
    const int n = qor::kst::detail::wordsFor(info[2]);
    return info[static_cast<std::size_t>(qor::kst::infoIndex(n, k))];
}

// Every test starts with ts.kst open in the table; SetUp stops the test at once if open does not
// return 0.
class TimeSeriesTest : public KstTest {
protected:
    void SetUp() override {
        KstTest::SetUp();
        ASSERT_EQ(open("ts.kst"), 0);
    }
    std::int32_t store(const std::string &path, const std::string &date, const std::string &time,
                       const std::vector<float> &v, std::int32_t plan = 0,
                       const std::string &units = "CFS", const std::string &type = "INST-VAL") {
        // Preset to -99 so that a call that never sets the status shows as -99, not as a success.
        std::int32_t status = -99;
        qor::kst::ZSRTSX(table(),
                         {.path = path,
                          .date = date,
                          .time = time,
                          .nvals = static_cast<std::int32_t>(v.size()),
                          .run = {.values = v.data()},
                          .units = units,
                          .type = type,
                          .plan = plan},
                         status);
        return status;
    }
    ReadResult read(const std::string &path, const std::string &date, const std::string &time,
                    std::int32_t count) {
        ReadResult r;
        // The buffer gets count slots because count is passed as the capacity the library may
        // fill.
        r.values.assign(static_cast<std::size_t>(count), 12345.0f);
        // ZRRTSX takes the pathname as a modifiable string and path is const, so it works on a
        // copy.
        std::string p = path;
        qor::kst::TsRetrieved got;
        qor::kst::ZRRTSX(table(), p,
                         {.date = date, .time = time, .capacity = count, .values = r.values.data()},
                         got);
        const std::int32_t n = got.nvals;
        r.units = got.units, r.type = got.type, r.offset = got.offset, r.status = got.status;
        // Keep only the values the library says it returned; a negative count becomes an empty
        // vector, and nvals 3 with count 5 leaves 3 values.
        r.values.resize(static_cast<std::size_t>(std::max(0, n)));
        return r;
    }
    // The whole data area of a stored record and its information-block words.
    struct Record {
        bool found = false;
        std::vector<std::int32_t> ihead, chead, data;
        std::int32_t type = 0, scheme = 0, logical = 0, quality = 0;
    };
    // Reads the raw areas into fixed buffers of 300, 300 and 20000 words with a user header of
    // capacity 0, then trims each to the smaller of stored size and capacity: a stored data area
    // of 25000 words keeps 20000.
    Record record(const std::string &path) {
        Record r;
        r.ihead.assign(300, 0);
        r.chead.assign(300, 0);
        r.data.assign(20000, 0);
        std::int32_t uh = 0;
        qor::kst::RecordReadResult read;
        qor::kst::ZREADX(table(), path,
                         {.internalHeader = {r.ihead.data(), 300},
                          .compressionHeader = {r.chead.data(), 300},
                          .userHeader = {&uh, 0},
                          .data = {r.data.data(), 20000}},
                         read);
        const auto [ni, nc, nu, nd] = read.stored;
        r.found = read.found;
        r.ihead.resize(static_cast<std::size_t>(std::min(ni, 300)));
        r.chead.resize(static_cast<std::size_t>(std::min(nc, 300)));
        r.data.resize(static_cast<std::size_t>(std::min(nd, 20000)));
        if (r.found) {
            std::int32_t h = 0, d = 0, st = 0;
            // ZRDINF must run before infoAt, since infoAt reads the information block that the
            // last call loaded; the four words are only read for a record that was found.
            qor::kst::ZRDINF(table(), path, h, d, st);
            r.type = infoAt(qor::kst::INFO_TYPE);
            r.scheme = infoAt(qor::kst::INFO_COMP);
            r.logical = infoAt(qor::kst::INFO_LOGICAL);
            r.quality = infoAt(qor::kst::INFO_QUAL);
        }
        return r;
    }
};

// Copies the word's four bytes into a float, so a data word that holds float bits reads back as
// its float value.
inline float wordFloat(std::int32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace kst_test
