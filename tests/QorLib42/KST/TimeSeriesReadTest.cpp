// Retrieving regular time series: every interval over any window, statuses, files of either byte order.
#include "TimeSeriesTestSupport.h"

#include "QorLib42/DC/Compress.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"

#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

using namespace kst_test;

namespace {

// Date and time texts of the value that lies count intervals after a start.
void timeAfter(std::int32_t interval, const std::string& date, const std::string& time,
               std::int32_t count, std::string& outDate, std::string& outTime) {
    std::int32_t j = 0, st = 0;
    qor::gen::DATJUL(date, j, st);
    std::int32_t m = qor::gen::IHM2M(time);
    if (m == 0) {
        --j;
        m = 1440;
    }
    std::int32_t offset = 0;
    qor::gen::ZOFSET(j, m, interval, 1, offset);
    std::int32_t ej = 0, em = 0;
    qor::gen::INCTIM(interval, 0, count, j, m, ej, em);
    outDate.assign(12, ' ');
    std::int32_t len = 0;
    qor::gen::JULDAT(ej, 104, outDate, len);
    outDate.resize(static_cast<std::size_t>(len));
    std::string hm(4, ' ');
    qor::gen::M2IHM(em, hm);
    outTime = hm;
}

TEST_F(TimeSeriesTest, EveryIntervalRoundTripsOverBlockBoundariesAndLeapDays) {
    // Each run starts near the end of 1991 and runs on past a block boundary into the leap
    // year 1992 (decades and centuries: past 2000); windows start inside the run, before it
    // and in the middle of a block.
    for (const auto& row : qor::gen::intervalTable()) {
        if (row.minutes <= 0)
            continue;
        const std::string e = row.name;
        SCOPED_TRACE(e);
        const std::int32_t n = row.valuesPerBlock + 7;
        std::vector<float> v(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
            v[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i) + 1.0f;
        const std::string path = "/R/T/FLOW//" + e + "/RUN/";
        const std::string startDate = row.minutes < 1440 ? "31DEC1991" : "27FEB1992";
        const std::string startTime = row.minutes < 1440 ? "2000" : "2400";
        ASSERT_EQ(store(path, startDate, startTime, v), 0);

        ReadResult all = read(path, startDate, startTime, n);
        ASSERT_EQ(all.status, 0);
        EXPECT_EQ(all.values, v);
        std::int32_t j = 0, st = 0, m = qor::gen::IHM2M(startTime), offset = 0;
        qor::gen::DATJUL(startDate, j, st);
        qor::gen::ZOFSET(j, m, row.minutes, 0, offset);
        EXPECT_EQ(all.offset, offset) << "the start's place within its interval";
        EXPECT_EQ(all.units, "CFS     ");

        struct Window {
            std::int32_t from, count;
        } windows[] = {{n / 2, n - n / 2}, {3, 5}, {-2, 6}};
        for (const Window& w : windows) {
            std::string d, t;
            timeAfter(row.minutes, startDate, startTime, w.from, d, t);
            SCOPED_TRACE(d + " " + t);
            ReadResult part = read(path, d, t, w.count);
            ASSERT_EQ(part.values.size(), static_cast<std::size_t>(w.count));
            for (std::int32_t k = 0; k < w.count; ++k) {
                const std::int32_t i = w.from + k;
                const float expected = i < 0 ? -901.0f : v[static_cast<std::size_t>(i)];
                EXPECT_EQ(part.values[static_cast<std::size_t>(k)], expected) << k;
            }
            EXPECT_EQ(part.status, w.from < 0 ? 1 : 0);
        }
    }
}

TEST_F(TimeSeriesTest, ReadStatusesTellWhatWasMissing) {
    std::vector<float> jan(744);
    for (std::size_t i = 0; i < jan.size(); ++i)
        jan[i] = static_cast<float>(i);
    ASSERT_EQ(store("/S/T/FULL//1HOUR/R/", "01JAN1990", "0100", jan), 0);
    ASSERT_EQ(store("/S/T/GAPS//1HOUR/R/", "01JAN1990", "0100", {1, 2, 3}), 0);
    ASSERT_EQ(store("/S/T/GAPS//1HOUR/R/", "31JAN1990", "2200", {5}), 0);

    struct Case {
        const char* name;
        const char* path;
        const char* date;
        const char* time;
        std::int32_t count;
        std::int32_t status;
        std::vector<float> expected;
    } cases[] = {
        {"every value present", "/S/T/FULL//1HOUR/R/", "01JAN1990", "0100", 3, 0, {0, 1, 2}},
        {"second block absent", "/S/T/FULL//1HOUR/R/", "31JAN1990", "2300", 3, 2, {742, 743, -902}},
        {"gaps and an absent block",
         "/S/T/GAPS//1HOUR/R/",
         "31JAN1990",
         "2200",
         4,
         3,
         {5, -901, -901, -902}},
        {"some values missing", "/S/T/GAPS//1HOUR/R/", "01JAN1990", "0300", 2, 1, {3, -901}},
        {"no value present", "/S/T/GAPS//1HOUR/R/", "02JAN1990", "0100", 2, 4, {-901, -901}},
        {"no block exists", "/S/T/NONE//1HOUR/R/", "01JAN1990", "0100", 2, 5, {-902, -902}},
        // Longer reads, where the marks are looked for many values at a time.
        {"one value late in a long read", "/S/T/GAPS//1HOUR/R/", "30JAN1990", "2100", 30, 3,
         [] {
             std::vector<float> v(25, -901.0f);
             v.insert(v.end(), {5, -901, -901, -902, -902});
             return v;
         }()},
        {"no value in a long read", "/S/T/GAPS//1HOUR/R/", "02JAN1990", "0100", 40, 4,
         std::vector<float>(40, -901.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = read(c.path, c.date, c.time, c.count);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.values, c.expected);
        EXPECT_EQ(r.units, c.status == 5 ? "        " : "CFS     ");
    }

    // Without a window: the block that the D part names, as much as the array holds.
    ReadResult whole = read("/S/T/FULL/01jan1990/1HOUR/R/", "", "", 200);
    EXPECT_EQ(whole.status, 0);
    ASSERT_EQ(whole.values.size(), 200u);
    EXPECT_EQ(whole.values[0], 0.0f);
    EXPECT_EQ(whole.values[199], 199.0f);
    ReadResult none = read("/S/T/NONE/01JAN1990/1HOUR/R/", "", "", 200);
    EXPECT_EQ(none.status, 5);
    EXPECT_TRUE(none.values.empty());
}

TEST_F(TimeSeriesTest, BadReadRequestsAreRefused) {
    // A record of another kind under a block's name.
    const std::int32_t ih[5] = {0, 0, 0, 0, 0};
    const std::int32_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(qor::kst::writeRecord(table(), {.path = "/B/R/PD/01MAR1990/1HOUR/F/",
                                              .internalHeader = ih,
                                              .data = data,
                                              .areas = {.nihead = 5, .ndata = 4},
                                              .stamp = {.type = 200}})
                  .status,
              0);
    struct Case {
        const char* path;
        const char* date;
        std::int32_t count, status;
    } cases[] = {
        {"/B/R/PD//1HOUR/F/", "01MAR1990", 5, 20},
        {"/B/R/X//1H/F/", "01MAR1990", 5, 12},
        {"/B/R/X//7MIN/F/", "01MAR1990", 5, 12},
        {"B/R/X//1HOUR/F/", "01MAR1990", 5, 24},
        {"/B/R/X/NODATE/1HOUR/F/", "", 5, 24},
        {"/B/R/X//1HOUR/F/", "01MAR1990", 0, 11},
        {"/B/R/X//1HOUR/F/", "99ZZZ1990", 5, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ReadResult r = read(c.path, c.date, "0100", c.count);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.values.empty());
    }
}

// A TINY file (hash size 8) holding one compressed daily block, laid down word by word as the
// machine of the chosen byte order writes it: integers and reals as words in its order, texts
// and the compressed byte strings byte by byte.
constexpr std::int32_t kTimeSeriesReadFirstBin = kTinyFirstBin;
constexpr std::int32_t kTimeSeriesReadInfo = kTinyInfo;

void rawWord(RawImage& img, std::int64_t address, std::int32_t w) {
    img.ensure(address);
    std::memcpy(&img.bytes[img.offset(address)], &w, 4);
}

RawImage compressedImage(bool bigEndian, const std::string& p, std::int32_t scheme,
                         const std::vector<std::int32_t>& head,
                         const std::vector<std::int32_t>& data, std::int32_t count) {
    RawImage img;
    img.bigEndian = bigEndian;
    const auto n = static_cast<std::int32_t>((p.size() - 1) / 4 + 1);
    std::int32_t h = 0;
    qor::kst::ZHASH(p, static_cast<std::int32_t>(p.size()), 8, h);
    const auto nh = static_cast<std::int32_t>(head.size());
    const auto nd = static_cast<std::int32_t>(data.size());
    const std::int32_t ihead = kTimeSeriesReadInfo + 28 + n, chead = ihead + 9, dataAt = chead + nh;
    putTinyHeader(img, false, dataAt + nd, kTimeSeriesReadFirstBin + 127);
    img.put(69 + h, kTimeSeriesReadFirstBin);
    putTinyEntry(img, kTimeSeriesReadFirstBin, p, {0, nd, count, 100});
    auto info = [&](int k, std::int32_t value) { img.put(kTimeSeriesReadInfo + n + k - 1, value); };
    info(6, dataAt);
    info(7, nd);
    info(8, count);
    info(9, 1);
    img.text(kTimeSeriesReadInfo + n + 9, "Undefi  01JAN90 00:00:00T1      ");
    info(18, 100);
    info(19, scheme);
    info(21, ihead);
    info(22, 9);
    info(23, chead);
    info(24, nh);
    info(25, dataAt + nd);
    img.put(ihead, 0);
    img.text(ihead + 1, "MM      PER-CUM ");
    img.put(ihead + 5, -1);
    img.text(ihead + 6, "            ");
    // The header is a byte string, except for its base: a real in the writer's order.
    std::vector<std::int32_t> hw = head;
    if (bigEndian) {
        unsigned char* b = reinterpret_cast<unsigned char*>(hw.data());
        std::swap(b[15], b[18]);
        std::swap(b[16], b[17]);
    }
    for (std::int32_t i = 0; i < nh; ++i)
        rawWord(img, chead + i, hw[static_cast<std::size_t>(i)]);
    for (std::int32_t i = 0; i < nd; ++i) {
        if (scheme == 1)
            img.put(dataAt + i, data[static_cast<std::size_t>(i)]);
        else
            rawWord(img, dataAt + i, data[static_cast<std::size_t>(i)]);
    }
    img.put(dataAt + nd, 0);
    return img;
}

TEST_F(TimeSeriesTest, CompressedBlocksReadTheSameInFilesOfEitherByteOrder) {
    std::vector<float> v(365);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 100.0f + 0.5f * static_cast<float>((i / 3) % 40);
    const std::string p = "/X/Y/RAIN/01JAN1990/1DAY/F/";
    for (std::int32_t scheme : {1, 2, 3, 4}) {
        std::vector<std::int32_t> data(6000), head(300);
        std::int32_t st = 0;
        qor::dc::DeltaCoding delta{.precision = -1};
        qor::dc::WordArea dataArea{data.data(), 6000}, headArea{head.data(), 300};
        qor::dc::DCREAL(v.data(), 365, scheme, delta, dataArea, headArea, st);
        const std::int32_t nd = dataArea.used, nh = headArea.used;
        ASSERT_EQ(st, 0) << scheme;
        data.resize(static_cast<std::size_t>(nd));
        head.resize(static_cast<std::size_t>(nh));
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(scheme) + (bigEndian ? " big" : " little"));
            qor::kst::ZCLOSE(table());
            compressedImage(bigEndian, p, scheme, head, data, 365).save(path("raw.kst"));
            ASSERT_EQ(open("raw.kst"), 0);
            ASSERT_EQ(W(table(), 4), bigEndian ? 1 : 0);
            ReadResult r = read("/X/Y/RAIN//1DAY/F/", "01JAN1990", "2400", 365);
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(r.units, "MM      ");
            EXPECT_EQ(r.type, "PER-CUM ");
            for (std::size_t i = 0; i < 365; ++i)
                ASSERT_NEAR(r.values[i], v[i], 0.51f) << i;

            // A store into the block decodes it, merges and writes it back readable.
            ASSERT_EQ(store("/X/Y/RAIN//1DAY/F/", "10JAN1990", "2400", {7.5f}), 0);
            ReadResult m = read("/X/Y/RAIN//1DAY/F/", "09JAN1990", "2400", 3);
            ASSERT_EQ(m.status, 0);
            EXPECT_NEAR(m.values[0], v[8], 0.51f);
            EXPECT_NEAR(m.values[1], 7.5f, 0.051f);
            EXPECT_NEAR(m.values[2], v[10], 0.51f);
        }
    }
}

} // namespace

namespace {

// Series of many blocks read from a file opened afresh, where a read looks all of its blocks
// up before it reads them: blocks written together, blocks that lie apart (written in turns
// with another series), a block rewritten in place, and a block that is absent.
TEST_F(TimeSeriesTest, ReopenedReadsOfManyBlocksGetEveryValue) {
    auto month = [](int m, float base) {
        const int days[] = {31, 28, 31, 30, 31, 30};
        std::vector<float> v(static_cast<std::size_t>(days[m] * 24));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = base + static_cast<float>(i);
        return v;
    };
    const char *months[] = {"01JAN1990", "01FEB1990", "01MAR1990",
                            "01APR1990", "01MAY1990", "01JUN1990"};
    std::vector<float> together, apart, other, gappy;
    for (int m = 0; m < 6; ++m) {
        auto add = [&](std::vector<float> &all, float base) {
            const std::vector<float> v = month(m, base);
            all.insert(all.end(), v.begin(), v.end());
            return v;
        };
        add(together, 10000.0f * static_cast<float>(m));
        ASSERT_EQ(store("/M/B/APART//1HOUR/R/", months[m], "0100", add(apart, 1.0f + m)), 0);
        ASSERT_EQ(store("/M/B/OTHER//1HOUR/R/", months[m], "0100", add(other, 2.0f + m)), 0);
        const std::vector<float> g = add(gappy, 3.0f + m);
        if (m != 2)
            ASSERT_EQ(store("/M/B/GAPPY//1HOUR/R/", months[m], "0100", g), 0);
    }
    ASSERT_EQ(store("/M/B/TOGETHER//1HOUR/R/", "01JAN1990", "0100", together), 0);
    // February of the first series again, in place, with other values.
    std::vector<float> feb = month(1, 777.0f);
    ASSERT_EQ(store("/M/B/TOGETHER//1HOUR/R/", "01FEB1990", "0100", feb), 0);
    std::copy(feb.begin(), feb.end(), together.begin() + 31 * 24);
    const std::size_t march = (31 + 28) * 24, april = march + 31 * 24;
    std::fill(gappy.begin() + static_cast<std::ptrdiff_t>(march),
              gappy.begin() + static_cast<std::ptrdiff_t>(april), -902.0f);

    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("ts.kst"), 0);
    const auto n = static_cast<std::int32_t>(together.size());
    struct Case {
        const char *path;
        const std::vector<float> &expected;
        std::int32_t status;
    } cases[] = {{"/M/B/TOGETHER//1HOUR/R/", together, 0},
                 {"/M/B/APART//1HOUR/R/", apart, 0},
                 {"/M/B/OTHER//1HOUR/R/", other, 0},
                 {"/M/B/GAPPY//1HOUR/R/", gappy, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ReadResult r = read(c.path, "01JAN1990", "0100", n);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.values, c.expected);
        // A window that starts inside a block and ends inside another.
        ReadResult part = read(c.path, "15FEB1990", "1300", 1000);
        const std::size_t from = (31 + 14) * 24 + 12;
        EXPECT_TRUE(std::equal(part.values.begin(), part.values.end(),
                               c.expected.begin() + static_cast<std::ptrdiff_t>(from)));
        EXPECT_EQ(part.values.size(), 1000u);
    }
}

} // namespace

namespace {

// Runs f on a table of the file opened by a child process in multi-user mode; true when the
// child ran it through without a failure.
template <class F> bool inAnotherProcess(const std::string &file, F &&f) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
        qor::kst::ZSET("MULT", "", 0);
        std::int32_t status = -1;
        qor::kst::ZOPEN(t.data(), file, status);
        const bool ok = status == 0 && f(t.data());
        qor::kst::ZCLOSE(t.data());
        _exit(ok && !testing::Test::HasFailure() ? 0 : 1);
    }
    int wstatus = 0;
    return waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// A reopened file's reads of a series take its blocks' look-ups from the index, which keeps
// the words of their bin entries. Another process then rewrites a block in place with a user
// header one word longer and data one word shorter: the same room, so the permanent section
// stays as it was while the bin entry changes. The next read must not answer from the old
// words (the block's lengths come back as they are now), and a deletion after that is seen.
TEST_F(TimeSeriesTest, ReopenedReadsDoNotTrustEntryWordsThatAnotherProcessChanged) {
    const char *months[] = {"01JAN1990", "01FEB1990", "01MAR1990", "01APR1990"};
    const int hours[] = {31 * 24, 28 * 24, 31 * 24, 30 * 24};
    std::vector<float> all;
    for (int m = 0; m < 4; ++m) {
        std::vector<float> v(static_cast<std::size_t>(hours[m]));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>(m * 1000 + static_cast<int>(i));
        ASSERT_EQ(store("/M/B/SHARED//1HOUR/R/", months[m], "0100", v), 0);
        all.insert(all.end(), v.begin(), v.end());
    }
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("ts.kst"), 0);
    const auto n = static_cast<std::int32_t>(all.size());
    ASSERT_EQ(read("/M/B/SHARED//1HOUR/R/", "01JAN1990", "0100", n).values, all);
    ASSERT_EQ(read("/M/B/SHARED//1HOUR/R/", "01JAN1990", "0100", n).values, all);

    const std::string april = "/M/B/SHARED/01APR1990/1HOUR/R/";
    const std::int32_t aprilWords = hours[3];
    const std::vector<unsigned char> before = readBytes(path("ts.kst"));
    ASSERT_TRUE(inAnotherProcess(path("ts.kst"), [&](std::int32_t *t) {
        std::vector<std::int32_t> ih(qor::kst::TS_INTERNAL_HEADER);
        std::vector<std::int32_t> data(static_cast<std::size_t>(aprilWords));
        std::int32_t uh0 = 0;
        qor::kst::RecordReadResult got;
        qor::kst::ZREADX(t, april,
                         {.internalHeader = {ih.data(), qor::kst::TS_INTERNAL_HEADER},
                          .compressionHeader = {},
                          .userHeader = {&uh0, 0},
                          .data = {data.data(), aprilWords}},
                         got);
        if (!got.found || got.stored.ndata != aprilWords || got.stored.nuhead != 0)
            return false;
        // The last value changes; a word of user header takes the place of the internal
        // header's last word (the time-zone name's), so the record stays where it is while
        // its entry's words change.
        const float changed = 4321.5f;
        std::memcpy(&data.back(), &changed, 4);
        std::int32_t uh = 77;
        return qor::kst::writeRecord(
                   t, {.path = april,
                       .internalHeader = ih.data(),
                       .userHeader = &uh,
                       .data = data.data(),
                       .areas = {.nihead = qor::kst::TS_INTERNAL_HEADER - 1,
                                 .nuhead = 1,
                                 .ndata = aprilWords},
                       .stamp = {.type = qor::kst::TS_TYPE_SINGLE, .logicalLength = aprilWords}})
                   .status == 0;
    }));
    // The rewrite left the permanent section as it was.
    const std::vector<unsigned char> after = readBytes(path("ts.kst"));
    ASSERT_TRUE(
        std::equal(before.begin(), before.begin() + qor::kst::detail::NPERM * 4, after.begin()));

    ReadResult r = read("/M/B/SHARED//1HOUR/R/", "01JAN1990", "0100", n);
    std::vector<float> expected = all;
    expected.back() = 4321.5f; // the other process's value
    EXPECT_EQ(r.values, expected);
    EXPECT_EQ(r.status, 0);
    // The look-up the read made last is the April block's, as it is now.
    std::int32_t nhead = 0, ndata = 0, st = -1;
    qor::kst::ZRDINF(table(), april, nhead, ndata, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(nhead, 1);
    EXPECT_EQ(ndata, aprilWords);

    ASSERT_TRUE(inAnotherProcess(path("ts.kst"), [&](std::int32_t *t) {
        bool found = false;
        const std::string feb = "/M/B/SHARED/01FEB1990/1HOUR/R/";
        qor::kst::ZDELET(t, feb, static_cast<std::int32_t>(feb.size()), found);
        return found;
    }));
    r = read("/M/B/SHARED//1HOUR/R/", "01JAN1990", "0100", n);
    std::fill(expected.begin() + hours[0], expected.begin() + hours[0] + hours[1], -902.0f);
    EXPECT_EQ(r.values, expected);
    EXPECT_EQ(r.status, 2); // a block absent, no value missing
}

} // namespace

namespace {

// Singles come back bit for bit, a signalling NaN in the file as the quiet NaN of the same
// payload (what a trip through double precision gives): in the long run of values and in the
// short one after it.
TEST_F(TimeSeriesTest, SinglesComeBackBitForBit) {
    auto fromBits = [](std::uint32_t w) { return wordFloat(static_cast<std::int32_t>(w)); };
    std::vector<float> v(96);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.25f * static_cast<float>(i);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x7f800001u, 0x7fc00001u}, // signalling NaN
        {0x7fc00002u, 0x7fc00002u}, // quiet NaN
        {0x80000000u, 0x80000000u}, // negative zero
        {0x00000001u, 0x00000001u}, // smallest subnormal
        {0xff800000u, 0xff800000u}, // negative infinity
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        v[3 + c] = fromBits(cases[c].first);
        v[70 + c] = fromBits(cases[c].first);
    }
    ASSERT_EQ(store("/M/B/BITS//1HOUR/R/", "01JAN1990", "0100", v), 0);
    // The store keeps a signalling NaN as a quiet one: the block's words are put as they are.
    const std::string block = "/M/B/BITS/01JAN1990/1HOUR/R/";
    std::vector<std::int32_t> ih(qor::kst::TS_INTERNAL_HEADER), data(31 * 24);
    std::int32_t uh = 0;
    qor::kst::RecordReadResult got;
    qor::kst::ZREADX(table(), block,
                     {.internalHeader = {ih.data(), qor::kst::TS_INTERNAL_HEADER},
                      .compressionHeader = {},
                      .userHeader = {&uh, 0},
                      .data = {data.data(), static_cast<std::int32_t>(data.size())}},
                     got);
    ASSERT_TRUE(got.found);
    ASSERT_EQ(got.stored.ndata, static_cast<std::int32_t>(data.size()));
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        data[3 + c] = static_cast<std::int32_t>(cases[c].first);
        data[70 + c] = static_cast<std::int32_t>(cases[c].first);
    }
    ASSERT_EQ(qor::kst::writeRecord(
                  table(), {.path = block,
                            .internalHeader = ih.data(),
                            .data = data.data(),
                            .areas = {.nihead = qor::kst::TS_INTERNAL_HEADER,
                                      .ndata = static_cast<std::int32_t>(data.size())},
                            .stamp = {.type = qor::kst::TS_TYPE_SINGLE,
                                      .logicalLength = static_cast<std::int32_t>(data.size())}})
                  .status,
              0);
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("ts.kst"), 0);
    const ReadResult r = read("/M/B/BITS//1HOUR/R/", "01JAN1990", "0100", 96);
    ASSERT_EQ(r.values.size(), 96u);
    auto bitsOf = [](float f) {
        std::uint32_t w = 0;
        std::memcpy(&w, &f, 4);
        return w;
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        EXPECT_EQ(bitsOf(r.values[3 + c]), cases[c].second) << c;
        EXPECT_EQ(bitsOf(r.values[70 + c]), cases[c].second) << c;
    }
    EXPECT_EQ(r.values[50], 12.5f);
}

} // namespace

namespace {

// Bytes of the file from its word address on, as the disk holds them (127 words a record).
std::int64_t byteOfWord(std::int64_t address) {
    return (address - 1) / 127 * 512 + (address - 1) % 127 * 4;
}

void putWordAt(const std::string& file, std::int64_t address, std::int32_t value) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(byteOfWord(address));
    f.write(reinterpret_cast<const char*>(&value), 4);
}

std::string fileBytes(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

// A block whose data lie past the end of a file cut short, or whose counts disagree with one
// another, is damaged: a read reports it with its pathname and returns no values, a store
// over it refuses and leaves the file as it was. Hourly values of January fill a block of
// 31 x 24 = 744 values.
TEST_F(TimeSeriesTest, DamagedBlocksAreReportedNeitherReadNorMerged) {
    const std::string block = "/BASIN/OUTLET/FLOW/01JAN1990/1HOUR/RUN/";
    const std::vector<float> run = {3.5f, 4.25f, 7.0f};
    struct Case {
        const char* what;
        int word;             // information-block word to change (0: the file is cut)
        std::int32_t value;   // its new value, or the data words left on the file
        bool damaged;
    };
    const Case cases[] = {
        {"sound block", 0, 744, false},
        {"file cut inside the block's data", 0, 300, true},
        {"value count below the month's", qor::kst::INFO_LOGICAL, 743, true},
        {"value count above the month's", qor::kst::INFO_LOGICAL, 745, true},
        {"fewer data words than values", qor::kst::INFO_NDATA, 700, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qor::kst::ZCLOSE(table());
        const std::string name = "damaged" + std::to_string(k++) + ".kst";
        ASSERT_EQ(open(name), 0);
        ASSERT_EQ(store(block, "01JAN1990", "0100", run), 0);
        std::int32_t nhead = 0, ndata = 0, st = -1;
        qor::kst::ZRDINF(table(), block, nhead, ndata, st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(infoAt(qor::kst::INFO_LOGICAL), 744);
        const std::int32_t info = qor::kst::detail::T(table(), qor::kst::detail::KINFAD);
        const std::int32_t data = infoAt(qor::kst::INFO_DATA_ADDR);
        const int n = qor::kst::detail::wordsFor(static_cast<std::int32_t>(block.size()));
        qor::kst::ZCLOSE(table());
        const std::string file = path(name);
        if (c.word == 0 && c.damaged)
            fs::resize_file(file, static_cast<std::uintmax_t>(byteOfWord(data + c.value)));
        else if (c.word != 0)
            putWordAt(file, info + qor::kst::infoIndex(n, c.word), c.value);
        const std::string before = fileBytes(file);

        const std::string trace = path(name + ".out");
        std::int32_t outStatus = -1;
        qor::kst::openKstOutput(trace, outStatus);
        ASSERT_EQ(outStatus, 0);
        ASSERT_EQ(open(name), 0);
        const ReadResult got = read(block, "01JAN1990", "0100", 3);
        qor::kst::ZCLOSE(table());
        ASSERT_EQ(open(name), 0);
        const std::int32_t stored = store(block, "01JAN1990", "0400", run);
        qor::kst::ZCLOSE(table());
        qor::kst::closeKstOutput();
        qor::kst::ZSET("MUNIT", "", 6);
        const std::string said = fileBytes(trace);
        if (!c.damaged) {
            EXPECT_EQ(got.status, 0);
            EXPECT_EQ(got.values, run);
            EXPECT_EQ(stored, 0);
            continue;
        }
        EXPECT_EQ(got.status, qor::kst::KST_DAMAGED);
        EXPECT_TRUE(got.values.empty());
        EXPECT_EQ(stored, qor::kst::KST_DAMAGED);
        EXPECT_TRUE(fileBytes(file) == before) << "the store changed the file";
        EXPECT_NE(said.find("KST Data Base File is Damaged"), std::string::npos) << said;
        EXPECT_NE(said.find("Record: " + block), std::string::npos) << said;
    }
}

// A file cut inside its last block takes no new record: one placed at the header's next free
// word would leave zeros where the cut words were, and the cut block would then read as values.
TEST_F(TimeSeriesTest, AFileCutShortTakesNoNewRecord) {
    const std::string series = "/BASIN/OUTLET/FLOW//1HOUR/RUN/";
    const std::vector<float> january = {3.5f, 4.25f, 7.0f};
    ASSERT_EQ(store(series, "01JAN1990", "0100", january), 0);
    std::int32_t nhead = 0, ndata = 0, st = -1;
    qor::kst::ZRDINF(table(), "/BASIN/OUTLET/FLOW/01JAN1990/1HOUR/RUN/", nhead, ndata, st);
    ASSERT_EQ(st, 0);
    const std::int32_t data = infoAt(qor::kst::INFO_DATA_ADDR);
    qor::kst::ZCLOSE(table());
    const std::string file = path("ts.kst");
    fs::resize_file(file, static_cast<std::uintmax_t>(byteOfWord(data + 300)));
    const std::string before = fileBytes(file);
    ASSERT_EQ(open("ts.kst"), 0);
    EXPECT_EQ(store(series, "01FEB1990", "0100", january), qor::kst::KST_DAMAGED);
    qor::kst::ZCLOSE(table());
    EXPECT_TRUE(fileBytes(file) == before) << "the store changed the file";
    ASSERT_EQ(open("ts.kst"), 0);
    EXPECT_EQ(read(series, "01JAN1990", "0100", 3).status, qor::kst::KST_DAMAGED);
}
