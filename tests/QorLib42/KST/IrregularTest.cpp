// Irregular-interval series: block records, merge and replace, windows, neighbours and statuses.
#include "KstTestSupport.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/KST/KstIrregular.h"
#include "QorLib42/KST/KstRecords.h"

#include <cstring>

using namespace kst_test;
using namespace qor::kst;

namespace {

// Both paths leave the D part empty, and the store fills it with each block's start date. Elements
// stored under MONTH_PATH on 5 Mar 1991 therefore land in
// /BASIN/GAGE/FLOW/01MAR1991/IR-MONTH/OBS/.
const std::string MONTH_PATH = "/BASIN/GAGE/FLOW//IR-MONTH/OBS/";
const std::string DAY_PATH = "/BASIN/GAGE/FLOW//IR-DAY/OBS/";

// Gives the day number used as a base day throughout. Day numbers differ by whole days, so
// jul(1991, 3, 5) - jul(1991, 3, 1) is 4, and d1 + 1 is the next day.
std::int32_t jul(int y, int m, int d) {
    return qor::gen::IYMDJL(y, m, d);
}

// Formats a day number with JULDAT style 104 into a 12-character buffer and keeps only the length
// it reports. The result is the D part used when block paths are built by hand below.
std::string dateText(std::int32_t julian) {
    std::string text(12, ' ');
    std::int32_t length = 0;
    qor::gen::JULDAT(julian, 104, text, length);
    return text.substr(0, static_cast<std::size_t>(length));
}

// times and values are parallel and must be the same length, because store passes the count of
// times as nvalue.
struct Series {
    std::vector<std::int32_t> times; // minutes from the base day
    std::vector<float> values;
};

// found is false when ZREADX has no record at the path; header and data are cut to the stored
// lengths.
struct RawBlock {
    bool found = false;
    std::vector<std::int32_t> header, data;
};

class IrregularTest : public KstTest {
protected:
    // Every test starts with irr.kst open in the default table, and stops at once if it cannot be
    // opened.
    void SetUp() override {
        KstTest::SetUp();
        ASSERT_EQ(open("irr.kst"), 0);
    }

    // Stores single-precision values under one base day. inflag 0 merges with what is stored, and
    // 1 replaces the span the new times cover, as the merge and replace tests show. status starts
    // at -99 so a call that never sets it is not mistaken for success.
    std::int32_t store(const std::string &p, const Series &s, std::int32_t base,
                       std::int32_t flag = 0) {
        std::int32_t status = -99;
        ZSITSX(table(),
               {.path = p,
                .times = s.times.data(),
                .nvalue = static_cast<std::int32_t>(s.times.size()),
                .baseDay = base,
                .run = {.values = s.values.data()},
                .units = "CFS",
                .type = "INST-VAL",
                .inflag = flag},
               status);
        return status;
    }

    // Reads a window; times come back relative to the window's start day.
    std::int32_t retrieve(const std::string &p, std::int32_t juls, std::int32_t istime,
                          std::int32_t jule, std::int32_t ietime, Series &out,
                          std::int32_t capacity = 500, std::int32_t *base = nullptr) {
        // Buffers are filled out to capacity because ZRITSX writes up to capacity entries through
        // raw pointers; they are cut to nvalue afterwards.
        out.times.assign(static_cast<std::size_t>(capacity), 0);
        out.values.assign(static_cast<std::size_t>(capacity), 0.0f);
        IrrRetrieved got;
        // Preset to -1 so a test can tell a base day of 0, which is reported when no block exists,
        // from one the call never wrote.
        got.baseDay = -1;
        ZRITSX(table(),
               {.path = p,
                .startDay = juls,
                .startMinutes = istime,
                .endDay = jule,
                .endMinutes = ietime,
                .times = out.times.data(),
                .values = out.values.data(),
                .capacity = capacity},
               got);
        const std::int32_t n = got.nvalue, ibsdat = got.baseDay, status = got.status;
        out.times.resize(static_cast<std::size_t>(n));
        out.values.resize(static_cast<std::size_t>(n));
        if (base)
            *base = ibsdat;
        // Kept so tests can check the units and type read back with the block, each padded to
        // eight characters.
        lastUnits = got.units;
        lastType = got.type;
        return status;
    }

    // Reads one block record directly, below the series layer, into 50 header words and 20000 data
    // words, with no compression or user header areas.
    RawBlock raw(const std::string &p) {
        RawBlock b;
        b.header.assign(50, 0);
        b.data.assign(20000, 0);
        qor::kst::RecordReadResult read;
        ZREADX(table(), p,
               {.internalHeader = {b.header.data(), 50},
                .compressionHeader = {},
                .userHeader = {},
                .data = {b.data.data(), 20000}},
               read);
        const std::int32_t ni = read.stored.nihead, nd = read.stored.ndata;
        b.found = read.found;
        // Cutting to the stored counts, capped at the buffer sizes, makes header.size() the stored
        // header length.
        b.header.resize(static_cast<std::size_t>(std::min(ni, 50)));
        b.data.resize(static_cast<std::size_t>(std::min(nd, 20000)));
        return b;
    }

    std::string lastUnits, lastType;
};

// Times are minutes from 5 Mar, but the block starts on 1 Mar, so each time gets 4 × 1440 = 5760
// added. That makes 480 into 6240, 570 into 6330 and 840 into 6600, the last time, held in
// header[3].
TEST_F(IrregularTest, ElementsOfOneMonthMakeOneBlockRecord) {
    const std::int32_t day = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570, 840}, {1.5f, 2.5f, 3.5f}}, day), 0);

    RawBlock b = raw("/BASIN/GAGE/FLOW/01MAR1991/IR-MONTH/OBS/");
    ASSERT_TRUE(b.found);
    ASSERT_EQ(b.header.size(), 13u);
    EXPECT_EQ(b.header[0], 100);             // block size
    EXPECT_EQ(b.header[1], 3);               // elements
    EXPECT_EQ(b.header[2], jul(1991, 3, 1)); // block start
    EXPECT_EQ(b.header[3], 6600);            // time of the last element
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b.header[5]), 8), "CFS     ");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b.header[7]), 8), "INST-VAL");
    // Data holds two words per slot, time then value bits, for 100 slots. The third element's time
    // is therefore at word 4 and the second value at word 3.
    ASSERT_EQ(b.data.size(), 200u);
    EXPECT_EQ(b.data[0], 6240);
    EXPECT_EQ(b.data[2], 6330);
    EXPECT_EQ(b.data[4], 6600);
    float v = 0;
    std::memcpy(&v, &b.data[3], 4);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(b.data[6], 0); // unused slots are cleared

    std::int32_t n = 0, type = 0;
    bool exists = false;
    std::string name;
    ZDTYPE(table(), "/BASIN/GAGE/FLOW/01MAR1991/IR-MONTH/OBS/", n, exists, name, type);
    EXPECT_EQ(type, 110);
    EXPECT_EQ(name, "ITS");
}

// Merging keeps every stored time that is not given again. 570 takes the new value 20, and 600
// slots in between 570 and 840.
TEST_F(IrregularTest, MergeReplacesEqualTimesAndInsertsInOrder) {
    const std::int32_t day = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570, 840}, {1, 2, 3}}, day), 0);
    ASSERT_EQ(store(MONTH_PATH, {{570}, {20}}, day), 0);
    ASSERT_EQ(store(MONTH_PATH, {{600}, {25}}, day), 0);
    // Earlier and later than everything stored, and given relative to another base day.
    ASSERT_EQ(store(MONTH_PATH, {{1440 + 60, 5 * 1440 + 60}, {0.5f, 9}}, jul(1991, 3, 3)), 0);

    Series out;
    // A window on 5 Mar returns four elements, because 4 Mar 01:00 and 8 Mar 01:00 lie outside it.
    ASSERT_EQ(retrieve(MONTH_PATH, day, 0, day, 1440, out), 0);
    EXPECT_EQ(out.times, (std::vector<std::int32_t>{480, 570, 600, 840}));
    EXPECT_EQ(out.values, (std::vector<float>{1, 20, 25, 3}));
    EXPECT_EQ(lastUnits, "CFS     ");
    EXPECT_EQ(lastType, "INST-VAL");

    // A window over all of March is based on 1 Mar. So 1440 + 60 from 3 Mar, which is 4 Mar 01:00,
    // reads back as 3 × 1440 + 60 = 4380.
    ASSERT_EQ(retrieve(MONTH_PATH, jul(1991, 3, 1), 1, jul(1991, 3, 31), 1440, out), 0);
    EXPECT_EQ(out.values, (std::vector<float>{0.5f, 1, 20, 25, 3, 9}));
    EXPECT_EQ(out.times.front(), 3 * 1440 + 60);
}

// Replacing with times 540 and 720 drops the old 570, which lies inside 540..720, but keeps 480
// and 840 outside that span.
TEST_F(IrregularTest, ReplaceRemovesOldElementsWithinTheNewSpanOnly) {
    const std::int32_t day = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570, 840}, {1, 2, 3}}, day), 0);
    ASSERT_EQ(store(MONTH_PATH, {{540, 720}, {10, 11}}, day, 1), 0);

    Series out;
    ASSERT_EQ(retrieve(MONTH_PATH, day, 0, day, 1440, out), 0);
    EXPECT_EQ(out.times, (std::vector<std::int32_t>{480, 540, 720, 840}));
    EXPECT_EQ(out.values, (std::vector<float>{1, 10, 11, 3}));
}

// The span 480..600 is inclusive. The old elements at 480, 570 and 600 go, 550 is written, and 840
// stays.
TEST_F(IrregularTest, MarkValuesAtTheEndsDelimitAReplaceWithoutBeingStored) {
    const std::int32_t day = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570, 600, 840}, {1, 2, 3, 4}}, day), 0);
    // Clears 08:00..10:00 and puts one element in; the marks themselves are not stored.
    ASSERT_EQ(store(MONTH_PATH, {{480, 550, 600}, {IRR_MARK, 7, IRR_MARK}}, day, 1), 0);

    Series out;
    ASSERT_EQ(retrieve(MONTH_PATH, day, 0, day, 1440, out), 0);
    EXPECT_EQ(out.times, (std::vector<std::int32_t>{550, 840}));
    EXPECT_EQ(out.values, (std::vector<float>{7, 4}));
}

// One day block per day from 1 Jan 2000, each holding its noon element k.
TEST_F(IrregularTest, ReplaceOverManyBlocksEmptiesTheBlocksInBetween) {
    const std::int32_t d1 = jul(2000, 1, 1);
    Series first;
    for (int k = 0; k < 5; ++k) { // one element a day, at noon
        first.times.push_back(k * 1440 + 720);
        first.values.push_back(static_cast<float>(k));
    }
    ASSERT_EQ(store(DAY_PATH, first, d1), 0);
    // Spans day 2 to day 4; the old element of day 3 has no new one beside it.
    ASSERT_EQ(store(DAY_PATH, {{1440 + 600, 3 * 1440 + 800}, {50, 60}}, d1, 1), 0);

    Series out;
    // The replace spanned minutes 2040..5120. It removes the noon elements at 2160, 3600 and 5040
    // (values 1, 2, 3), while those at 720 and 6480 stay.
    ASSERT_EQ(retrieve(DAY_PATH, d1, 1, d1 + 4, 1440, out), 0);
    EXPECT_EQ(out.values, (std::vector<float>{0, 50, 60, 4}));
    EXPECT_EQ(out.times,
              (std::vector<std::int32_t>{720, 1440 + 600, 3 * 1440 + 800, 4 * 1440 + 720}));
}

TEST_F(IrregularTest, WindowsAcrossDayBlocksKeepMidnightWithTheDayItEnds) {
    const std::int32_t d1 = jul(2000, 2, 27);
    // 27 Feb 12:00, 28 Feb 24:00 (the end of the 28th), 29 Feb 06:00, 1 Mar 01:00
    Series s{{720, 2 * 1440, 2 * 1440 + 360, 3 * 1440 + 60}, {1, 2, 3, 4}};
    // 2 × 1440 from 27 Feb is midnight at the end of 28 Feb. It is filed in the 28 Feb block as
    // time 1440 rather than as time 0 of 29 Feb, since 2000 is a leap year.
    ASSERT_EQ(store(DAY_PATH, s, d1), 0);

    EXPECT_TRUE(raw("/BASIN/GAGE/FLOW/28FEB2000/IR-DAY/OBS/").found);
    RawBlock feb28 = raw("/BASIN/GAGE/FLOW/28FEB2000/IR-DAY/OBS/");
    ASSERT_EQ(feb28.header[1], 1);
    EXPECT_EQ(feb28.data[0], 1440); // 24:00 of its own day
    EXPECT_TRUE(raw("/BASIN/GAGE/FLOW/01MAR2000/IR-DAY/OBS/").found);

    Series out;
    std::int32_t base = 0;
    // The window starts at minute 1 of 28 Feb, so its base is 28 Feb and the midnight element
    // reads back as 1440. The element at 1 Mar 01:00 lies past the window's end.
    ASSERT_EQ(retrieve(DAY_PATH, d1 + 1, 1, d1 + 2, 1440, out, 500, &base), 0);
    EXPECT_EQ(base, d1 + 1);
    EXPECT_EQ(out.times, (std::vector<std::int32_t>{1440, 1440 + 360}));
    EXPECT_EQ(out.values, (std::vector<float>{2, 3}));

    // Window ends are inclusive.
    ASSERT_EQ(retrieve(DAY_PATH, d1, 720, d1 + 3, 60, out), 0);
    // The window from 27 Feb 12:00 to 1 Mar 01:00 catches the elements at both of its ends.
    EXPECT_EQ(out.values, (std::vector<float>{1, 2, 3, 4}));
}

// Each case pairs an element count with the block size expected in header[0]. Each case goes to
// its own day, so earlier cases never merge into it.
TEST_F(IrregularTest, BlocksGrowByTheFileIncrement) {
    struct Case {
        int elements;
        std::int32_t size;
    };
    const std::int32_t d1 = jul(2010, 6, 1);
    int dayOffset = 0;
    for (const Case c : {Case{100, 100}, Case{120, 150}, Case{150, 200}, Case{151, 200}}) {
        Series s;
        for (int k = 0; k < c.elements; ++k) {
            // Times start at minute 1, so even 151 elements stay inside their day.
            s.times.push_back(dayOffset * 1440 + k + 1);
            s.values.push_back(static_cast<float>(k));
        }
        ASSERT_EQ(store(DAY_PATH, s, d1), 0) << c.elements;
        RawBlock b = raw("/BASIN/GAGE/FLOW/" + dateText(d1 + dayOffset) + "/IR-DAY/OBS/");
        EXPECT_EQ(b.header[0], c.size) << c.elements;
        EXPECT_EQ(b.header[1], c.elements);
        // Data takes two words per slot, so the record length follows the block size and not the
        // element count.
        EXPECT_EQ(static_cast<std::int32_t>(b.data.size()), 2 * c.size);
        ++dayOffset;
    }

    // A block grows as merges add to it: 100 elements, then 20 more.
    Series more;
    // Times 500..519 fall after the 100 elements at 1..100 on the first day. They are added,
    // giving 120 elements and the same size, 150, as the fresh 120-element case.
    for (int k = 0; k < 20; ++k) {
        more.times.push_back(500 + k);
        more.values.push_back(1.0f);
    }
    ASSERT_EQ(store(DAY_PATH, more, d1), 0);
    RawBlock b = raw("/BASIN/GAGE/FLOW/" + dateText(d1) + "/IR-DAY/OBS/");
    EXPECT_EQ(b.header[0], 150);
    EXPECT_EQ(b.header[1], 120);
}

TEST_F(IrregularTest, AFullBlockBufferIsStoredReadablyAndOneMoreIsRefused) {
    const std::int32_t d1 = jul(2001, 1, 1);
    Series s;
    // Half of IRR_BUFFER_WORDS elements, at two words each, fill the buffer exactly. IR-YEAR keeps
    // all of them in one block.
    for (int k = 0; k < IRR_BUFFER_WORDS / 2; ++k) {
        s.times.push_back(k * 10 + 1);
        s.values.push_back(static_cast<float>(k));
    }
    ASSERT_EQ(store("/A/B/C//IR-YEAR/F/", s, d1), 0);
    Series out;
    // Capacity 7000 leaves room to read the whole block back; a smaller capacity would return
    // IRR_CAPACITY instead of 0.
    ASSERT_EQ(retrieve("/A/B/C//IR-YEAR/F/", d1, 1, d1 + 364, 1440, out, 7000), 0);
    ASSERT_EQ(out.values.size(), s.values.size());
    EXPECT_EQ(out.values.back(), s.values.back());

    // One element past the last time would need a slot beyond the buffer, so the store returns
    // IRR_BUFFER.
    ASSERT_EQ(store("/A/B/C//IR-YEAR/F/", {{s.times.back() + 5}, {1}}, d1), IRR_BUFFER);
    ASSERT_EQ(retrieve("/A/B/C//IR-YEAR/F/", d1, 1, d1 + 364, 1440, out, 7000), 0);
    EXPECT_EQ(out.values.size(), s.values.size()); // the stored block is untouched
}

TEST_F(IrregularTest, PreviousAndNextElementsAreFoundAcrossEmptyBlocks) {
    const std::int32_t d1 = jul(2005, 5, 1);
    // Day 1 06:00, day 3 12:00 and 18:00, day 6 03:00; days 2, 4 and 5 have no record.
    ASSERT_EQ(
        store(DAY_PATH, {{360, 2 * 1440 + 720, 2 * 1440 + 1080, 5 * 1440 + 180}, {1, 2, 3, 4}}, d1),
        0);

    // readFlag picks the neighbours to add. 0 returns only the window, 1 adds the element before
    // it, 2 adds the element after it, and 3 adds both.
    struct Case {
        std::int32_t inflag;
        std::vector<float> values;
        std::vector<std::int32_t> times; // relative to day 3
    };
    // Times are relative to day 3, the window's start day. Day 1 06:00 is -2 × 1440 + 360 and day
    // 6 03:00 is 3 × 1440 + 180, found by passing over the empty days 2, 4 and 5.
    for (const Case &c :
         {Case{0, {2, 3}, {720, 1080}}, Case{1, {1, 2, 3}, {-2 * 1440 + 360, 720, 1080}},
          Case{2, {2, 3, 4}, {720, 1080, 3 * 1440 + 180}},
          Case{3, {1, 2, 3, 4}, {-2 * 1440 + 360, 720, 1080, 3 * 1440 + 180}}}) {
        std::vector<std::int32_t> times(10);
        std::vector<float> values(10);
        IrrRetrieve q;
        q.path = DAY_PATH, q.startDay = d1 + 2, q.startMinutes = 1, q.endDay = d1 + 2;
        q.endMinutes = 1440, q.times = times.data(), q.values = values.data(), q.capacity = 10;
        q.readFlag = c.inflag;
        IrrRetrieved r;
        // Preset to true so the check below shows the call cleared it; this series was stored
        // without flags.
        r.flagsRead = true;
        ZRITSX(table(), q, r);
        EXPECT_EQ(r.status, 0) << c.inflag;
        times.resize(static_cast<std::size_t>(r.nvalue));
        values.resize(static_cast<std::size_t>(r.nvalue));
        EXPECT_EQ(values, c.values) << c.inflag;
        EXPECT_EQ(times, c.times) << c.inflag;
        EXPECT_FALSE(r.flagsRead);
    }

    // Within one block: the neighbours of 12:00..12:00 of day 3 sit beside it.
    std::vector<std::int32_t> times(10);
    std::vector<float> values(10);
    IrrRetrieve q;
    // The window 700..720 holds only 12:00 (value 2). Its neighbours are day 1 06:00 (value 1)
    // before it and 18:00 (value 3) after it.
    q.path = DAY_PATH, q.startDay = d1 + 2, q.startMinutes = 700, q.endDay = d1 + 2;
    q.endMinutes = 720, q.times = times.data(), q.values = values.data(), q.capacity = 10;
    q.readFlag = 3;
    IrrRetrieved r;
    ZRITSX(table(), q, r);
    values.resize(static_cast<std::size_t>(r.nvalue));
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3}));
}

TEST_F(IrregularTest, DoublePrecisionWithFlagsRoundTripsAndReadsAsSingle) {
    const std::int32_t d1 = jul(1999, 12, 31);
    const std::vector<std::int32_t> times{60, 1440 + 30, 1440 + 90};
    const std::vector<double> dv{1.0000000001, -2.5, 1e300};
    const std::vector<std::int32_t> flags{3, 0, 7};
    std::int32_t status = -99;
    IrrStore store;
    // Minute 60 falls on 31 Dec 1999 and the other two times on 1 Jan 2000, so the series is split
    // over two month blocks.
    store.path = MONTH_PATH, store.times = times.data(), store.nvalue = 3, store.baseDay = d1;
    store.run.doubles = dv.data();
    store.run.isDouble = true;
    store.run.flags = flags.data();
    store.run.withFlags = true;
    store.units = "FEET", store.type = "INST-VAL", store.userHeaderWords = 0;
    ZSITSI(table(), store, status);
    ASSERT_EQ(status, 0);
    RawBlock dec = raw("/BASIN/GAGE/FLOW/01DEC1999/IR-MONTH/OBS/");
    ASSERT_TRUE(dec.found);
    EXPECT_EQ(dec.data.size(), 400u); // 100 slots of time, double, flag
    std::int32_t n = 0, type = 0;
    bool exists = false;
    std::string name;
    ZDTYPE(table(), "/BASIN/GAGE/FLOW/01JAN2000/IR-MONTH/OBS/", n, exists, name, type);
    EXPECT_EQ(type, 115);

    std::vector<std::int32_t> t(5), q(5, -1);
    std::vector<double> d(5);
    IrrRetrieve get;
    get.path = MONTH_PATH, get.startDay = d1, get.startMinutes = 1, get.endDay = d1 + 1;
    // Times come back relative to d1, the window's start day, so they match the times stored.
    get.endMinutes = 1440, get.times = t.data(), get.doubles = d.data(), get.isDouble = true;
    get.capacity = 5, get.flags = q.data(), get.withFlags = true;
    IrrRetrieved got;
    ZRITSI(table(), get, got);
    const bool lqread = got.flagsRead;
    const std::string units = got.units;
    ASSERT_EQ(got.status, 0);
    ASSERT_EQ(got.nvalue, 3);
    EXPECT_EQ(d[0], dv[0]);
    EXPECT_EQ(d[2], dv[2]);
    EXPECT_EQ(std::vector<std::int32_t>(q.begin(), q.begin() + 3), flags);
    EXPECT_EQ(std::vector<std::int32_t>(t.begin(), t.begin() + 3), times);
    EXPECT_TRUE(lqread);
    EXPECT_EQ(units, "FEET    ");

    Series out;
    // Read as single precision, 1.0000000001 becomes 1.0f, while -2.5 is exact.
    ASSERT_EQ(retrieve(MONTH_PATH, d1, 1, d1 + 1, 1440, out), 0);
    EXPECT_EQ(out.values[1], -2.5f);
    EXPECT_EQ(out.values[0], 1.0f);
}

TEST_F(IrregularTest, ProtectedFlagsAreReplacedOnlyByProtectedOnes) {
    const std::int32_t d1 = jul(2003, 7, 1);
    // Only the top bit is set. The first element carries it and the second does not.
    const std::int32_t protectedFlag = static_cast<std::int32_t>(0x80000000u);
    const std::vector<std::int32_t> times{100, 200};
    const std::vector<float> values{1, 2};
    const std::vector<std::int32_t> flags{protectedFlag, 0};
    std::int32_t status = -99;
    IrrStore store;
    store.path = MONTH_PATH, store.times = times.data(), store.nvalue = 2, store.baseDay = d1;
    store.run.values = values.data();
    store.run.flags = flags.data();
    store.run.withFlags = true;
    store.units = "CFS", store.type = "INST-VAL", store.userHeaderWords = 0;
    ZSITSX(table(), store, status);
    ASSERT_EQ(status, 0);

    // With QPRO on, this update keeps the protected value 1 at time 100 and writes 20 at time 200,
    // yet still reports 0.
    ZSET("QPRO", "ON", 0);
    const std::vector<float> update{10, 20};
    const std::vector<std::int32_t> plain{0, 0};
    store.run.values = update.data();
    store.run.flags = plain.data();
    ZSITSX(table(), store, status);
    EXPECT_EQ(status, 0);
    // Data without flags cannot be written over a block that has them.
    ZSITSX(table(),
           {.path = MONTH_PATH,
            .times = times.data(),
            .nvalue = 2,
            .baseDay = d1,
            .run = {.values = update.data()},
            .units = "CFS",
            .type = "INST-VAL"},
           status);
    ZSET("QPRO", "OFF", 0);

    // Time 100 still holds 1, so neither the plain-flag update nor the flagless store changed the
    // protected element.
    Series out;
    ASSERT_EQ(retrieve(MONTH_PATH, d1, 1, d1, 1440, out), 0);
    EXPECT_EQ(out.values, (std::vector<float>{1, 20}));
}

TEST_F(IrregularTest, WholeRecordReadUsesTheBlockStartAsBase) {
    const std::int32_t d1 = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570}, {1, 2}}, d1), 0);
    Series out;
    std::int32_t base = 0;
    // A path with its D part given names one block. Start day 0 with start minutes -2 reads the
    // whole record, based on the block start, so 480 and 570 from 5 Mar read back as 6240 and
    // 6330.
    ASSERT_EQ(retrieve("/BASIN/GAGE/FLOW/01MAR1991/IR-MONTH/OBS/", 0, -2, 0, 0, out, 10, &base), 0);
    EXPECT_EQ(base, jul(1991, 3, 1));
    EXPECT_EQ(out.times, (std::vector<std::int32_t>{6240, 6330}));
}

TEST_F(IrregularTest, MergesThroughTwoMultiUserTablesKeepEachOthersElements) {
    // The default table is closed first. MULT is set before each open so that tables 0 and 1 both
    // attach to shared.kst.
    ZCLOSE(table());
    ZSET("MULT", "", 0);
    ASSERT_EQ(open("shared.kst", 0), 0);
    ZSET("MULT", "", 0);
    ASSERT_EQ(open("shared.kst", 1), 0);
    const std::int32_t d1 = jul(1991, 3, 5);
    for (int k = 0; k < 6; ++k) {
        const std::int32_t time = 100 + k;
        const float value = static_cast<float>(k);
        std::int32_t status = -99;
        // Even k store through table 0 and odd k through table 1, one element at minute 100 + k
        // each. Every merge must therefore see the element the other table wrote just before.
        ZSITSX(table(k % 2),
               {.path = MONTH_PATH,
                .times = &time,
                .nvalue = 1,
                .baseDay = d1,
                .run = {.values = &value},
                .units = "CFS",
                .type = "INST-VAL"},
               status);
        ASSERT_EQ(status, 0) << k;
    }
    // Both tables must read back all six elements in time order.
    for (int i = 0; i < 2; ++i) {
        std::vector<std::int32_t> times(10);
        std::vector<float> values(10);
        IrrRetrieved got;
        ZRITSX(table(i),
               {.path = MONTH_PATH,
                .startDay = d1,
                .startMinutes = 1,
                .endDay = d1,
                .endMinutes = 1440,
                .times = times.data(),
                .values = values.data(),
                .capacity = 10},
               got);
        const std::int32_t n = got.nvalue, status = got.status;
        EXPECT_EQ(status, 0);
        values.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(values, (std::vector<float>{0, 1, 2, 3, 4, 5})) << "table " << i;
    }
}

TEST_F(IrregularTest, TimeZoneHoldsForOneStoreAndComesBackWithTheBlock) {
    const std::int32_t d1 = jul(1991, 3, 5);
    // The zone name and offset apply to the next store only. The month block gets them, and the
    // day block stored afterwards does not.
    ZSET("ZONE", "PST", -8);
    ASSERT_EQ(store(MONTH_PATH, {{480}, {1}}, d1), 0);
    ASSERT_EQ(store(DAY_PATH, {{480}, {1}}, d1), 0); // the setting was used up

    Series out;
    std::string zone;
    ASSERT_EQ(retrieve(MONTH_PATH, d1, 1, d1, 1440, out), 0);
    // Reading a block sets the zone that inquire reports. The name comes back padded to twelve
    // characters, and the block stored without a zone gives -1.
    EXPECT_EQ(inquire("ZONE", &zone), -8);
    EXPECT_EQ(zone, "PST         ");
    ASSERT_EQ(retrieve(DAY_PATH, d1, 1, d1, 1440, out), 0);
    EXPECT_EQ(inquire("ZONE", &zone), -1);
}

TEST_F(IrregularTest, StoreStatuses) {
    const std::int32_t d1 = jul(1991, 3, 5);
    struct Case {
        const char *what;
        std::string path;
        Series s;
        std::int32_t status;
    };
    // Each case must be refused before anything is written: equal or falling times, a regular E
    // part, a path without a leading slash, and no elements.
    for (const Case &c :
         {Case{"times equal", MONTH_PATH, {{10, 10}, {1, 2}}, IRR_NOT_ASCENDING},
          Case{"times falling", MONTH_PATH, {{10, 20, 5}, {1, 2, 3}}, IRR_NOT_ASCENDING},
          Case{"regular E part", "/A/B/C//1HOUR/F/", {{10}, {1}}, IRR_BAD_PATH},
          Case{"no leading slash", "A/B/C//IR-DAY/F/", {{10}, {1}}, IRR_BAD_PATH},
          Case{"no elements", MONTH_PATH, {{}, {}}, IRR_NO_DATA}}) {
        EXPECT_EQ(store(c.path, c.s, d1), c.status) << c.what;
    }
    std::int32_t n = 0, type = 0;
    bool exists = true;
    std::string name;
    ZDTYPE(table(), "/BASIN/GAGE/FLOW/01MAR1991/IR-MONTH/OBS/", n, exists, name, type);
    EXPECT_FALSE(exists); // nothing was written by the refused stores
}

TEST_F(IrregularTest, RetrieveStatuses) {
    const std::int32_t d1 = jul(1991, 3, 5);
    ASSERT_EQ(store(MONTH_PATH, {{480, 570, 840}, {1, 2, 3}}, d1), 0);
    Series out;
    std::int32_t base = -5;

    // The window 1..400 ends before the first element at 480, so nothing is returned.
    EXPECT_EQ(retrieve(MONTH_PATH, d1, 1, d1, 400, out), IRR_NO_DATA); // empty window
    EXPECT_TRUE(out.values.empty());

    // Three elements fall in the window but only two fit. The first two are still returned, along
    // with IRR_CAPACITY.
    EXPECT_EQ(retrieve(MONTH_PATH, d1, 1, d1, 1440, out, 2), IRR_CAPACITY);
    EXPECT_EQ(out.values, (std::vector<float>{1, 2}));

    EXPECT_EQ(retrieve(MONTH_PATH, jul(1992, 1, 1), 1, jul(1992, 1, 2), 1, out, 10, &base),
              IRR_NO_DATA);
    // base was preset to -5, so this shows the call writes 0 when no block exists for 1992.
    EXPECT_EQ(base, 0); // no block at all

    EXPECT_EQ(retrieve("/A/B/C//1HOUR/F/", d1, 1, d1, 1440, out), IRR_BAD_PATH);

    // A record that is not an irregular series.
    const std::int32_t word = 1;
    // A record of type 200 at the 1 Mar 1991 block path makes both retrieve and store refuse that
    // series.
    ASSERT_EQ(writeRecord(table(), {.path = "/A/B/C/01MAR1991/IR-MONTH/F/",
                                    .internalHeader = &word,
                                    .data = &word,
                                    .areas = {.nihead = 1, .ndata = 1},
                                    .stamp = {.type = 200}})
                  .status,
              0);
    EXPECT_EQ(retrieve("/A/B/C//IR-MONTH/F/", d1, 1, d1, 1440, out), IRR_NOT_IRREGULAR);
    EXPECT_EQ(store("/A/B/C//IR-MONTH/F/", {{10}, {1}}, d1), IRR_NOT_IRREGULAR);
}

TEST_F(IrregularTest, ElementHelpers) {
    // Moving elements up and down by whole slots, overlapping ranges included.
    std::vector<std::int32_t> data{1, 10, 2, 20, 3, 30, 0, 0, 0, 0};
    // Slots count from 1 over two-word elements. Slots 2 and 3, words 2..5, are copied up two
    // slots to words 6..9, and the source words keep their values.
    ZIRDOW(2, 3, 2, 2, data.data());
    EXPECT_EQ(data, (std::vector<std::int32_t>{1, 10, 2, 20, 3, 30, 2, 20, 3, 30}));
    // Slots 4 and 5, now 2,20,3,30, move down three slots to slots 1 and 2, while slot 3 keeps
    // 3,30.
    ZIRDOW(4, 5, -3, 2, data.data());
    EXPECT_EQ(data, (std::vector<std::int32_t>{2, 20, 3, 30, 3, 30, 2, 20, 3, 30}));

    // Bit pattern of 2.5f, the form a single value word takes in a block.
    const std::int32_t single = [] {
        float f = 2.5f;
        std::int32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }();
    std::int32_t wide[2] = {0, 0}, narrow = 0;
    // A last argument of 1 widens one single into the two words of a double. 0 narrows it back to
    // the same bits.
    ZIRDBL(&single, wide, 1);
    double d = 0;
    std::memcpy(&d, wide, 8);
    EXPECT_EQ(d, 2.5);
    ZIRDBL(wide, &narrow, 0);
    EXPECT_EQ(narrow, single);

    const float values[] = {-902.0f, 1.0f};
    // The comparison holds when only the first value, -902, is checked, and fails once the second
    // value, 1, is included.
    EXPECT_TRUE(zircpyCompare(values, nullptr, 1, false, IRR_MARK));
    EXPECT_FALSE(zircpyCompare(values, nullptr, 2, false, IRR_MARK));

    // Out of a slot with flags into arrays that want them.
    std::int32_t slot[3] = {77, single, 5};
    std::int32_t time = 0, flag = -1;
    float out = 0;
    // The slot is read as time, value bits, then flag, so time 77, value 2.5 and flag 5 reach the
    // three outputs.
    ZIRCPY(slot, time, IrrElements{nullptr, &out, &flag, false, true}, 1, true, 0);
    EXPECT_EQ(time, 77);
    EXPECT_EQ(out, 2.5f);
    EXPECT_EQ(flag, 5);
}

} // namespace
