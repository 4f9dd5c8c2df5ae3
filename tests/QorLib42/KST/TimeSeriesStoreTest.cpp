// Storing regular time series: blocks, offsets, merge plans, errors, compression, precision, flags.
#include "TimeSeriesTestSupport.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace kst_test;

namespace {

// Builds n floats that start at first and rise by step each time, so ramp(4) gives 1, 1.5, 2, 2.5;
// the tests compare them exactly, and halves are exact in a float.
std::vector<float> ramp(std::size_t n, float first = 1.0f, float step = 0.5f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = first + step * static_cast<float>(i);
    return v;
}

// Copies chars raw bytes starting at the 1-based header word, so word 2 with 8 chars spans ih[1]
// and ih[2]; the words must exist, since nothing checks the vector's length.
std::string headerText(const std::vector<std::int32_t>& ih, int word, int chars) {
    std::string s(static_cast<std::size_t>(chars), ' ');
    std::memcpy(s.data(), &ih[static_cast<std::size_t>(word - 1)], static_cast<std::size_t>(chars));
    return s;
}

TEST_F(TimeSeriesTest, RunsAreCutIntoCalendarBlocksNamedByTheirStart) {
    // 48 hourly values make one January block of 744 positions, the rest missing.
    const auto v = ramp(48);
    ASSERT_EQ(store("/basin/loc/flow//1HOURLY/run/", "01JAN1990", "0100", v), 0);
    // The block is named with the first of the month put into the empty date part, and the
    // lower-case path and 1HOURLY are found again as upper case and 1HOUR.
    Record jan = record("/BASIN/LOC/FLOW/01JAN1990/1HOUR/RUN/");
    ASSERT_TRUE(jan.found);
    EXPECT_EQ(jan.type, 100);
    // 31 January days times 24 hours gives 744 positions, whatever the length of the run.
    EXPECT_EQ(jan.logical, 744);
    ASSERT_EQ(jan.data.size(), 744u);
    for (std::size_t i = 0; i < 48; ++i)
        EXPECT_EQ(wordFloat(jan.data[i]), v[i]) << i;
    // 744 positions less the 48 stored leaves 696 holding -901, the value used for missing.
    EXPECT_EQ(std::count_if(jan.data.begin(), jan.data.end(),
                            [](std::int32_t w) { return wordFloat(w) == -901.0f; }),
              696);
    ASSERT_EQ(jan.ihead.size(), 9u);
    // A 0100 start falls on an hourly boundary, so the first header word, the offset, is zero.
    EXPECT_EQ(jan.ihead[0], 0);
    EXPECT_EQ(headerText(jan.ihead, 2, 8), "CFS     ");
    EXPECT_EQ(headerText(jan.ihead, 4, 8), "INST-VAL");
    // The sixth header word is -1 when no time zone is given.
    EXPECT_EQ(jan.ihead[5], -1) << "no time zone set";

    // A run over a month end lands in two blocks, at the end of one and the start of the next.
    ASSERT_EQ(store("/B/L/F//1HOUR/R/", "31JAN1990", "2300", {1, 2, 3, 4}), 0);
    Record a = record("/B/L/F/01JAN1990/1HOUR/R/");
    Record b = record("/B/L/F/01FEB1990/1HOUR/R/");
    ASSERT_TRUE(a.found && b.found);
    // With 01JAN 0100 at position 0, 31JAN 2300 is 30*24 + 22 = 742, and 2400 is 743, the last
    // position of January.
    EXPECT_EQ(wordFloat(a.data[742]), 1.0f);
    EXPECT_EQ(wordFloat(a.data[743]), 2.0f);
    // February 1990 has 28 days, so 28*24 = 672 positions.
    EXPECT_EQ(b.logical, 672);
    EXPECT_EQ(wordFloat(b.data[0]), 3.0f);
    EXPECT_EQ(wordFloat(b.data[1]), 4.0f);
    EXPECT_EQ(wordFloat(b.data[2]), -901.0f);

    // A start between boundaries moves to the next one and keeps the offset.
    ASSERT_EQ(store("/B/L/G//1HOUR/R/", "01JAN1990", "0030", {7, 8}), 0);
    Record off = record("/B/L/G/01JAN1990/1HOUR/R/");
    ASSERT_TRUE(off.found);
    // The 0030 start keeps 30 minutes as the offset in the first header word, while its first
    // value goes to the 0100 position.
    EXPECT_EQ(off.ihead[0], 30);
    EXPECT_EQ(wordFloat(off.data[0]), 7.0f);
    EXPECT_EQ(wordFloat(off.data[1]), 8.0f);
}

TEST_F(TimeSeriesTest, MergePlansDecideWhichExistingValuesAreReplaced) {
    // The second position is already missing, so the cases show which plans fill it and which keep
    // what is there.
    const std::vector<float> existing = {1, -901, 3, 4};
    struct Case {
        const char* name;
        std::int32_t plan;
        const char* time;
        std::vector<float> run;
        std::vector<float> expected;
    } cases[] = {
        {"plan 0 replaces every position of the run", 0, "0100", {10, 20, -901, 40}, {10, 20, -901, 40}},
        {"plan 0 leaves positions outside the run", 0, "0200", {10, 20}, {1, 10, 20, 4}},
        {"plan 1 fills only missing positions", 1, "0100", {10, 20, -901, 40}, {1, 20, 3, 4}},
        {"plan 4 never writes a missing value", 4, "0100", {10, 20, -901, 40}, {10, 20, 3, 40}},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, F0 to F3, so no case merges into what an earlier case
        // stored.
        const std::string path = "/M/L/F" + std::to_string(k++) + "//1HOUR/R/";
        ASSERT_EQ(store(path, "05MAR1990", "0100", existing), 0);
        ASSERT_EQ(store(path, "05MAR1990", c.time, c.run, c.plan), 0);
        // Reading four values from 0100 returns every existing position, including the ones a run
        // starting at 0200 leaves alone.
        ReadResult r = read(path, "05MAR1990", "0100", 4);
        EXPECT_EQ(r.values, c.expected);
    }
}

TEST_F(TimeSeriesTest, BadRequestsAreRefusedWithTheirStatus) {
    const std::vector<float> v = {1, 2, 3};
    struct Case {
        const char* path;
        const char* date;
        const char* time;
        std::size_t count;
        std::int32_t status;
    } cases[] = {
        {"/A/B/C//7MIN/F/", "01JAN1990", "0100", 3, 12},
        {"/A/B/C//IR-DAY/F/", "01JAN1990", "0100", 3, 12},
        {"A/B/C//1HOUR/F/", "01JAN1990", "0100", 3, 24},
        {"/A/B/C/1HOUR/F/", "01JAN1990", "0100", 3, 24},
        {"/A/B/C//1HOUR/F/", "01JAN1990", "0100", 0, 11},
        {"/A/B/C//1HOUR/F/", "32XYZ1990", "0100", 3, 15},
        {"/A/B/C//1HOUR/F/", "01JAN1990", "2500", 3, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.date + " " + c.time);
        std::vector<float> run(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(c.count));
        // A status the call leaves unset stays -99, which no case expects.
        std::int32_t status = -99;
        qor::kst::ZSRTSX(table(),
                         {.path = c.path,
                          .date = c.date,
                          .time = c.time,
                          .nvals = static_cast<std::int32_t>(c.count),
                          .run = {.values = v.data()},
                          .units = "CFS",
                          .type = "INST-VAL"},
                         status);
        EXPECT_EQ(status, c.status);
    }
    // No refused case may leave a January block behind, even the ones whose path would otherwise
    // be valid.
    EXPECT_FALSE(record("/A/B/C/01JAN1990/1HOUR/F/").found) << "nothing stored on refusal";

    W(table(), 31) = 1; // read-only file
    // With that table word set to 1, a store that is otherwise valid returns 30.
    EXPECT_EQ(store("/A/B/C//1HOUR/F/", "01JAN1990", "0100", v), 30);
    // The word goes back to 0 so later stores through the same table are not refused.
    W(table(), 31) = 0;
}

// Stores v as PER-CUM in MM from 01JAN1990 2400, the first day end, so 365 daily values fill the
// 1990 block exactly; the chosen scheme and precision go with it, and the status is returned.
std::int32_t storeX(std::int32_t* t, const std::string& path, const std::vector<float>& v,
                    std::int32_t scheme, std::int32_t precision = 0) {
    std::int32_t status = -99;
    qor::kst::TsStore r;
    r.path = path, r.date = "01JAN1990", r.time = "2400";
    r.nvals = static_cast<std::int32_t>(v.size());
    r.run.values = v.data();
    r.units = "MM", r.type = "PER-CUM";
    r.compression.scheme = scheme;
    r.compression.precision = precision;
    qor::kst::ZSRTSX(t, r, status);
    return status;
}

TEST_F(TimeSeriesTest, CompressionIsKeptOnlyWhenItSavesSpace) {
    // A year of daily values that mostly repeat: the repeat flags pay off.
    std::vector<float> steps(365);
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i] = static_cast<float>(i / 30);
    // Values with no repeats gain nothing from repeat flags.
    std::vector<float> noisy(365);
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = 0.37f * static_cast<float>((i * 7919) % 1000) + 0.001f * static_cast<float>(i);
    struct Case {
        const char* path;
        const std::vector<float>* values;
        std::int32_t scheme, precision, storedScheme;
        float tolerance;
    } cases[] = {
        {"/C/R/STEPS//1DAY/F/", &steps, 1, 0, 1, 0.0f},
        {"/C/R/NOISY//1DAY/F/", &noisy, 1, 0, 0, 0.0f},
        {"/C/D/NOISY//1DAY/F/", &noisy, 2, -2, 2, 0.0051f},
        {"/C/S/STEPS//1DAY/F/", &steps, 5, 0, 5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(storeX(table(), c.path, *c.values, c.scheme, c.precision), 0);
        std::string block = c.path;
        // The block name is the request path with 01JAN1990 put in the empty date part.
        block.replace(block.find("//"), 2, "/01JAN1990/");
        Record r = record(block);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.scheme, c.storedScheme);
        EXPECT_EQ(r.logical, 365);
        // A block that stays compressed must take fewer than 365 words, counting its compression
        // header, or keeping the scheme would not pay.
        if (c.storedScheme != 0)
            EXPECT_LT(r.data.size() + r.chead.size(), 365u);
        else
            EXPECT_EQ(r.data.size(), 365u);
        ReadResult back = read(c.path, "01JAN1990", "2400", 365);
        ASSERT_EQ(back.status, 0);
        // Tolerance 0.0051 lets the delta-coded case come back within about a hundredth; the other
        // cases must come back exactly.
        for (std::size_t i = 0; i < 365; ++i)
            ASSERT_NEAR(back.values[i], (*c.values)[i], c.tolerance) << i;
    }

    // Merging into a delta-coded block keeps its coding and the precision it was made with.
    ASSERT_EQ(store("/C/D/NOISY//1DAY/F/", "10JAN1990", "2400", {12.34f, 56.78f}), 0);
    EXPECT_EQ(record("/C/D/NOISY/01JAN1990/1DAY/F/").scheme, 2);
    // Counting 01JAN as position 0, 09JAN is position 8 and 12JAN is position 11, so the two
    // merged values sit between untouched neighbours.
    ReadResult merged = read("/C/D/NOISY//1DAY/F/", "09JAN1990", "2400", 4);
    EXPECT_NEAR(merged.values[0], noisy[8], 0.0051f);
    EXPECT_NEAR(merged.values[1], 12.34f, 0.0051f);
    EXPECT_NEAR(merged.values[2], 56.78f, 0.0051f);
    EXPECT_NEAR(merged.values[3], noisy[11], 0.0051f);
    // A run that covers the whole block replaces it without reading it, still at that precision.
    std::vector<float> year(368, 0.125f);
    // Position 0 is 31DEC1989, so position 101 is day 101 of 1990: 31 + 28 + 31 = 90 days end
    // March, making it 11 April.
    year[101] = 3.21f;
    ASSERT_EQ(store("/C/D/NOISY//1DAY/F/", "31DEC1989", "2400", year), 0);
    EXPECT_EQ(record("/C/D/NOISY/01JAN1990/1DAY/F/").scheme, 2);
    EXPECT_NEAR(read("/C/D/NOISY//1DAY/F/", "11APR1990", "2400", 1).values[0], 3.21f, 0.0051f);

    // An unknown scheme returns 51 and a precision of 9 with delta coding returns 52.
    EXPECT_EQ(storeX(table(), "/C/X/BAD//1DAY/F/", steps, 6), 51);
    EXPECT_EQ(storeX(table(), "/C/X/BAD//1DAY/F/", steps, 2, 9), 52);
}

// Stores doubles (with flags when given) through the store's double-precision path.
std::int32_t storeDouble(std::int32_t* t, const std::string& path, const char* date,
                         const char* time, const std::vector<double>& v,
                         const std::vector<std::int32_t>* flags) {
    std::int32_t status = -99;
    qor::kst::TsStore r;
    r.path = path, r.date = date, r.time = time;
    r.nvals = static_cast<std::int32_t>(v.size());
    r.run.doubles = v.data();
    r.run.isDouble = true;
    // With no flags given the pointer is null and withFlags is false, so only the values are
    // stored.
    r.run.flags = flags ? flags->data() : nullptr;
    r.run.withFlags = flags != nullptr;
    r.units = "CFS", r.type = "INST-VAL";
    qor::kst::ZSRTSI(t, r, status);
    return status;
}

// Holds what a double retrieval reports: values, flags, whether flags and doubles were read, and
// the status.
struct DoubleRead {
    std::vector<double> values;
    std::vector<std::int32_t> flags;
    bool flagsRead = false, wasDouble = false;
    std::int32_t status = 0;
};

DoubleRead readDouble(std::int32_t* t, const std::string& path, const char* date,
                      const char* time, std::int32_t n) {
    DoubleRead r;
    r.values.assign(static_cast<std::size_t>(n), 0.0);
    // Flags start at -7, so a slot the retrieval never writes shows up in a comparison.
    r.flags.assign(static_cast<std::size_t>(n), -7);
    std::string p = path;
    qor::kst::TsRetrieve q;
    q.date = date, q.time = time, q.capacity = n;
    q.doubles = r.values.data();
    q.isDouble = true;
    q.flags = r.flags.data();
    q.withFlags = true;
    qor::kst::TsRetrieved got;
    qor::kst::ZRRTSI(t, p, q, got);
    r.wasDouble = got.doubleRead;
    r.flagsRead = got.flagsRead;
    r.status = got.status;
    return r;
}

TEST_F(TimeSeriesTest, DoublePrecisionAndFlagsKeepTheirLayout) {
    // The largest layouts: a whole month at 15 and 20 minutes, doubles with flags.
    for (const char* e : {"15MIN", "20MIN"}) {
        SCOPED_TRACE(e);
        // A 31-day month holds 31*96 = 2976 quarter hours or 31*72 = 2232 twenty-minute steps.
        const std::int32_t n = std::string(e) == "15MIN" ? 2976 : 2232;
        std::vector<double> v(static_cast<std::size_t>(n));
        std::vector<std::int32_t> f(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            v[static_cast<std::size_t>(i)] = 1.0 / 3.0 + i;
            // Every fifth flag has the top bit set, so a negative flag must keep all 32 of its
            // bits.
            f[static_cast<std::size_t>(i)] = i % 5 == 0 ? static_cast<std::int32_t>(0x80000003u) : i;
        }
        const std::string path = std::string("/D/F/BIG//") + e + "/R/";
        const char* first = n == 2976 ? "0015" : "0020";
        ASSERT_EQ(storeDouble(table(), path, "01JAN1990", first, v, &f), 0);
        // One value more than January holds reaches into a February block that was never stored,
        // which gives status 2 while January still reads whole.
        DoubleRead r = readDouble(table(), path, "01JAN1990", first, n + 1);
        ASSERT_EQ(r.status, 2) << "the February block does not exist";
        EXPECT_TRUE(r.wasDouble);
        EXPECT_TRUE(r.flagsRead);
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(r.values[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i)]) << i;
            ASSERT_EQ(r.flags[static_cast<std::size_t>(i)], f[static_cast<std::size_t>(i)]) << i;
        }
    }

    // Single values stored into a double block leave it double.
    const std::vector<double> d = {0.1, 0.2, 0.3};
    ASSERT_EQ(storeDouble(table(), "/D/S/KEEP//1HOUR/R/", "01JAN1990", "0100", d, nullptr), 0);
    ASSERT_EQ(store("/D/S/KEEP//1HOUR/R/", "01JAN1990", "0200", {5.5f}), 0);
    // Type 105 marks a block that stayed double; a block of singles was type 100 above.
    EXPECT_EQ(record("/D/S/KEEP/01JAN1990/1HOUR/R/").type, 105);
    DoubleRead kept = readDouble(table(), "/D/S/KEEP//1HOUR/R/", "01JAN1990", "0100", 3);
    // The single 5.5 lands at 0200, the second position, and is read back as a double.
    EXPECT_EQ(kept.values, (std::vector<double>{0.1, 5.5, 0.3}));

    // Single values with flags cannot go into a double block with flags.
    std::vector<std::int32_t> f2 = {1, 2, 3};
    ASSERT_EQ(storeDouble(table(), "/D/S/FLAG//1HOUR/R/", "01JAN1990", "0100", d, &f2), 0);
    std::int32_t status = -99;
    const float one = 1.0f;
    qor::kst::TsStore r;
    r.path = "/D/S/FLAG//1HOUR/R/", r.date = "01JAN1990", r.time = "0100", r.nvals = 1;
    r.run.values = &one;
    r.run.flags = f2.data();
    r.run.withFlags = true;
    r.units = "CFS", r.type = "INST-VAL";
    qor::kst::ZSRTSX(table(), r, status);
    EXPECT_EQ(status, qor::kst::TS_STATUS_TYPE_MISMATCH);
    // After the refusal the block still holds the 0.1 stored first.
    EXPECT_EQ(readDouble(table(), "/D/S/FLAG//1HOUR/R/", "01JAN1990", "0100", 1).values[0], 0.1);
}

TEST_F(TimeSeriesTest, ValuesWithoutFlagsClearTheFlagsTheyReplace) {
    const std::vector<float> v = {1, 2, 3};
    const std::vector<std::int32_t> f = {11, 12, 13};
    std::int32_t status = -99;
    qor::kst::TsStore r;
    r.path = "/Q/F/X//1HOUR/R/", r.date = "01JAN1990", r.time = "0100", r.nvals = 3;
    r.run.values = v.data();
    r.run.flags = f.data();
    r.run.withFlags = true;
    r.units = "CFS", r.type = "INST-VAL";
    qor::kst::ZSRTSX(table(), r, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(store("/Q/F/X//1HOUR/R/", "01JAN1990", "0200", {9}), 0);
    std::vector<float> out(3);
    std::vector<std::int32_t> flags(3, -7);
    std::string p = "/Q/F/X//1HOUR/R/";
    qor::kst::TsRetrieve q;
    q.date = "01JAN1990", q.time = "0100", q.capacity = 3;
    q.values = out.data();
    q.flags = flags.data();
    q.withFlags = true;
    qor::kst::TsRetrieved got;
    qor::kst::ZRRTSX(table(), p, q, got);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.flagsRead);
    EXPECT_EQ(out, (std::vector<float>{1, 9, 3}));
    // The unflagged value stored at 0200 sets its flag to 0, while the neighbours keep 11 and 13.
    EXPECT_EQ(flags, (std::vector<std::int32_t>{11, 0, 13}));
}

TEST_F(TimeSeriesTest, PatternsAreOneRecordReadBackWhole) {
    const auto v = ramp(24, 0.0f, 0.25f);
    // A pattern is stored with empty date and time, under a path whose date part is TS-PATTERN.
    ASSERT_EQ(store("/P/L/PRECIP/TS-PATTERN/1HOUR/R/", "", "", v, 0, "IN", "PER-CUM"), 0);
    Record r = record("/P/L/PRECIP/TS-PATTERN/1HOUR/R/");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.type, 101);
    // The record holds exactly the 24 values, with no calendar block around them.
    EXPECT_EQ(r.data.size(), 24u);
    // The lower-case ts-pattern still finds the record, and a capacity of 100 returns only the 24
    // stored values.
    ReadResult back = read("/P/L/PRECIP/ts-pattern/1HOUR/R/", "", "", 100);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.values, v);
    // Units and type come back padded with blanks to eight characters.
    EXPECT_EQ(back.units, "IN      ");
    EXPECT_EQ(back.type, "PER-CUM ");
}

} // namespace

TEST_F(TimeSeriesTest, StoredValuesKeepTheirBitsExceptThatNaNsComeQuiet) {
    // A store takes each single through a double, whatever the path through the block: every
    // value keeps its bits, but a signalling NaN is stored as the quiet NaN of its payload.
    const std::uint32_t bits[] = {0x7f800001u, 0xff800123u, 0x7fc00005u, 0x80000000u, 0x00000001u};
    std::vector<float> v = ramp(12);
    // The odd positions 1, 3, 5, 7 and 9 get the five bit patterns, and the even positions keep
    // the ramp values.
    for (std::size_t j = 0; j < std::size(bits); ++j)
        std::memcpy(&v[2 * j + 1], &bits[j], 4);
    ASSERT_EQ(store("/S/T/NAN//1HOUR/PLAIN/", "01JAN1990", "0100", v), 0);
    ASSERT_EQ(store("/S/T/NAN//1HOUR/PLAN4/", "01JAN1990", "0100", v, 4), 0);
    // The two signalling NaNs come back with the quiet bit 0x00400000 added and their payloads
    // kept; the quiet NaN, negative zero and the smallest subnormal keep their bits.
    const std::uint32_t want[] = {0x7fc00001u, 0xffc00123u, 0x7fc00005u, 0x80000000u, 0x00000001u};
    for (const char *path :
         {"/S/T/NAN/01JAN1990/1HOUR/PLAIN/", "/S/T/NAN/01JAN1990/1HOUR/PLAN4/"}) {
        SCOPED_TRACE(path);
        const Record r = record(path);
        ASSERT_TRUE(r.found);
        ASSERT_GE(r.data.size(), v.size());
        for (std::size_t j = 0; j < std::size(bits); ++j)
            EXPECT_EQ(static_cast<std::uint32_t>(r.data[2 * j + 1]), want[j]) << "value " << j;
        // An ordinary value at position 0 must also match bit for bit in both blocks, whichever
        // merge plan stored it.
        EXPECT_EQ(r.data[0], std::bit_cast<std::int32_t>(v[0]));
    }
}
