// Paired-data records: curves, labels, precisions, capacities and statuses.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstPaired.h"
#include "QorLib42/KST/KstRecords.h"

#include <numeric>

using namespace kst_test;
using namespace qor::kst;

namespace {

const std::string PATH = "/BASIN/RES/STOR-FLOW///TABLE/";

// A flat copy of one retrieval. The status starts at -99, so a call that never sets it stands out.
struct Table {
    std::int32_t nord = 0, ncurve = 0, ihoriz = 0, nvals = 0, nuhead = 0, status = -99;
    std::string u1, t1, u2, t2;
    std::vector<float> values;
    std::vector<double> dvalues;
    std::vector<std::string> labels;
    std::vector<std::int32_t> uhead;
    bool label = false;
};

// Table 0 holds pd.kst, opened before each test; every helper works on that table.
class PairedTest : public KstTest {
protected:
    void SetUp() override {
        KstTest::SetUp();
        ASSERT_EQ(open("pd.kst"), 0);
    }

    // Fixed units ACRE-FT and CFS with the horizontal axis 2. PdStore keeps only pointers into the
    // caller's vectors, which outlive the ZSPD call. With no labels the pointer is null, and the
    // user header is given as its data pointer with a word count of its size.
    std::int32_t store(const std::string &p, std::int32_t nord, std::int32_t ncurve,
                       const std::vector<float> &values, const std::vector<std::string> &labels,
                       bool label, const std::vector<std::int32_t> &uhead = {}) {
        std::int32_t status = -99;
        PdStore r;
        r.path = p, r.nord = nord, r.ncurve = ncurve, r.ihoriz = 2;
        r.c1unit = "ACRE-FT", r.c1type = "UNT", r.c2unit = "CFS", r.c2type = "UNT";
        r.values = values.data();
        r.labels = labels.empty() ? nullptr : labels.data();
        r.withLabels = label;
        r.userHeader = uhead.data();
        r.userHeaderWords = static_cast<std::int32_t>(uhead.size());
        ZSPD(table(), r, status);
        return status;
    }

    // The buffers get at least one element even when a capacity is 0, but the capacities passed on
    // are the ones asked for. Afterwards values and dvalues are cut to nvals, so comparisons see
    // only what came back, while labels and uhead keep their full length.
    Table retrieve(const std::string &p, std::int32_t kvals, std::int32_t klabel = 10,
                   bool inDouble = false, std::int32_t kuhead = 0) {
        Table t;
        t.values.assign(static_cast<std::size_t>(std::max(kvals, 1)), 0.0f);
        t.dvalues.assign(static_cast<std::size_t>(std::max(kvals, 1)), 0.0);
        t.labels.assign(static_cast<std::size_t>(std::max(klabel, 1)), "");
        t.uhead.assign(static_cast<std::size_t>(std::max(kuhead, 1)), 0);
        PdRetrieve r;
        r.path = p, r.values = t.values.data(), r.doubles = t.dvalues.data();
        r.isDouble = inDouble, r.capacity = kvals;
        r.labels = t.labels.data(), r.labelCapacity = klabel;
        r.userHeader = t.uhead.data(), r.userHeaderCapacity = kuhead;
        PdTable got;
        ZRPDI(table(), r, got);
        t.nord = got.nord, t.ncurve = got.ncurve, t.ihoriz = got.ihoriz;
        t.u1 = got.c1unit, t.t1 = got.c1type, t.u2 = got.c2unit, t.t2 = got.c2type;
        t.nvals = got.nvals, t.label = got.labels, t.nuhead = got.userHeaderWords;
        t.status = got.status;
        t.values.resize(static_cast<std::size_t>(t.nvals));
        t.dvalues.resize(static_cast<std::size_t>(t.nvals));
        return t;
    }

    // ZDTYPE gives whether the record exists and its numeric type; the tests expect 200 for
    // single-precision and 205 for double-precision paired data.
    bool exists(const std::string &p, std::int32_t *type = nullptr) {
        std::int32_t n = 0, code = 0;
        bool found = false;
        std::string name;
        ZDTYPE(table(), p, n, found, name, code);
        if (type)
            *type = code;
        return found;
    }
};

TEST_F(PairedTest, SeveralCurvesRoundTripWithLabels) {
    // 3 ordinates, 2 curves: the ordinates, then each curve.
    const std::vector<float> values{0, 10, 20, 1, 2, 3, 4, 5, 6};
    // Three ordinates with two curves make 3 × (1 + 2) = 9 data words, and the user header holds 2
    // words.
    ASSERT_EQ(store(PATH, 3, 2, values, {"FIRST", "A LABEL OF TWENTY CH"}, true, {7, 8}), 0);

    std::vector<std::int32_t> ihead(40), data(40);
    qor::kst::RecordReadResult read;
    // Reads the raw areas into 40-word buffers; stored reports the size of each area in the file:
    // 17 internal-header words, 2 user-header words and 9 data words.
    ZREADX(table(), PATH,
           {.internalHeader = {ihead.data(), 40},
            .compressionHeader = {},
            .userHeader = {},
            .data = {data.data(), 40}},
           read);
    const auto [ni, nc, nu, nd] = read.stored;
    ASSERT_TRUE(read.found);
    EXPECT_EQ(ni, 17);
    EXPECT_EQ(nd, 9);
    EXPECT_EQ(nu, 2);
    std::int32_t type = 0;
    EXPECT_TRUE(exists(PATH, &type));
    EXPECT_EQ(type, 200);

    // Room for 20 values, 5 labels and 4 user-header words. The labels come back as 12 characters
    // padded with blanks, and the third slot keeps its empty start value because there are only
    // two curves.
    Table t = retrieve(PATH, 20, 5, false, 4);
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.nord, 3);
    EXPECT_EQ(t.ncurve, 2);
    EXPECT_EQ(t.ihoriz, 2);
    EXPECT_EQ(t.values, values);
    EXPECT_EQ(t.u1, "ACRE-FT ");
    EXPECT_EQ(t.t1, "UNT     ");
    EXPECT_EQ(t.u2, "CFS     ");
    EXPECT_TRUE(t.label);
    EXPECT_EQ(t.labels[0], "FIRST       ");
    EXPECT_EQ(t.labels[1], "A LABEL OF T"); // cut to 12 characters
    EXPECT_EQ(t.labels[2], "");             // no third curve
    EXPECT_EQ(t.nuhead, 2);
    EXPECT_EQ(t.uhead[0], 7);
    EXPECT_EQ(t.uhead[1], 8);
}

TEST_F(PairedTest, LabelsGivenButNotFlaggedAreStoredBlank) {
    // The label text is given, but the flag is false, so the record reports no labels and the
    // first slot holds twelve blanks.
    ASSERT_EQ(store(PATH, 2, 1, {1, 2, 3, 4}, {"IGNORED"}, false), 0);
    Table t = retrieve(PATH, 4);
    ASSERT_EQ(t.status, 0);
    EXPECT_FALSE(t.label);
    EXPECT_EQ(t.labels[0], std::string(12, ' '));
}

TEST_F(PairedTest, FewerLabelSlotsThanCurvesFillWhatThereIs) {
    // 1 ordinate and 3 curves make 4 values. Only 2 label slots exist, so they get the first two
    // labels, and the status is still 0.
    ASSERT_EQ(store(PATH, 1, 3, {0, 1, 2, 3}, {"ONE", "TWO", "THREE"}, true), 0);
    Table t = retrieve(PATH, 4, 2);
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(t.labels[0], "ONE         ");
    EXPECT_EQ(t.labels[1], "TWO         ");
}

TEST_F(PairedTest, ASmallValueArrayGetsWhatFitsAndStatusOne) {
    ASSERT_EQ(store(PATH, 3, 2, {0, 10, 20, 1, 2, 3, 4, 5, 6}, {}, false), 0);
    // Of 9 values only 6 fit: the ordinates and the first curve, in stored order.
    Table t = retrieve(PATH, 6);
    EXPECT_EQ(t.status, PD_INCOMPLETE);
    EXPECT_EQ(t.values, (std::vector<float>{0, 10, 20, 1, 2, 3}));
}

TEST_F(PairedTest, DoublePrecisionRoundTripsAndReadsInSinglePrecision) {
    // 1e10 + 0.5 and 1/3 would not survive single precision, so an exact match proves the values
    // were stored in double precision.
    const std::vector<double> dv{0.0, 1.0 / 3.0, 2.0, 1e10 + 0.5, -4.25, 7.0};
    std::int32_t status = -99;
    PdStore r;
    r.path = PATH, r.nord = 2, r.ncurve = 2, r.ihoriz = 1;
    r.c1unit = "FEET", r.c1type = "UNT", r.c2unit = "CFS", r.c2type = "UNT";
    r.doubles = dv.data(), r.isDouble = true;
    ZSPDI(table(), r, status);
    ASSERT_EQ(status, 0);
    std::int32_t type = 0;
    ASSERT_TRUE(exists(PATH, &type));
    EXPECT_EQ(type, 205);

    Table d = retrieve(PATH, 6, 2, true);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.dvalues, dv);

    // Every value the caller has room for, narrowed, and nothing short of that.
    for (std::int32_t kvals : {6, 8, 11, 12}) {
        Table s = retrieve(PATH, kvals);
        EXPECT_EQ(s.status, 0) << kvals;
        ASSERT_EQ(s.nvals, 6) << kvals;
        EXPECT_EQ(s.values[1], static_cast<float>(1.0 / 3.0));
        EXPECT_EQ(s.values[4], -4.25f);
    }
    // With room for 4 of the 6 values, the first 4 come back and the status is PD_INCOMPLETE.
    Table part = retrieve(PATH, 4);
    EXPECT_EQ(part.status, PD_INCOMPLETE);
    EXPECT_EQ(part.nvals, 4);

    // A single-precision record read in double precision is widened.
    ASSERT_EQ(store("/A/B/C///S/", 1, 1, {1.5f, -2.5f}, {}, false), 0);
    // A 2-value record (1 ordinate, 1 curve) stored in single precision; both values are exact in
    // float, so widening gives them exactly.
    Table w = retrieve("/A/B/C///S/", 2, 1, true);
    EXPECT_EQ(w.dvalues, (std::vector<double>{1.5, -2.5}));
}

TEST_F(PairedTest, RefusedTablesWriteNothing) {
    struct Case {
        std::int32_t nord, ncurve, status;
    };
    const std::vector<float> values(60, 1.0f);
    const std::vector<std::string> labels(60, "L");
    // Zero ordinates, zero curves and 51 curves are each refused with their own status, and the
    // record must not exist afterwards.
    for (const Case c :
         {Case{0, 1, PD_FEW_ORDINATES}, Case{1, 0, PD_BAD_CURVES}, Case{1, 51, PD_BAD_CURVES}}) {
        EXPECT_EQ(store(PATH, c.nord, c.ncurve, values, labels, true), c.status)
            << c.nord << " " << c.ncurve;
        EXPECT_FALSE(exists(PATH));
    }
    // 1 ordinate and 50 curves make 51 values, within the 60 given; 50 label slots receive every
    // label.
    EXPECT_EQ(store(PATH, 1, 50, values, labels, true), 0); // 50 curves is the limit
    Table t = retrieve(PATH, 60, 50);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.ncurve, 50);
    EXPECT_EQ(t.labels[49], "L           ");
}

TEST_F(PairedTest, RetrieveStatuses) {
    // The file is still empty, so this tests the status for a pathname that is not there.
    EXPECT_EQ(retrieve(PATH, 10).status, PD_NOT_FOUND);

    const std::int32_t word = 5;
    // A one-word record of type 100 exists, but it is not paired data, so retrieval refuses it
    // with no values.
    ASSERT_EQ(writeRecord(table(), {.path = "/A/B/C/01JAN2000/1HOUR/F/",
                                    .internalHeader = &word,
                                    .data = &word,
                                    .areas = {.nihead = 1, .ndata = 1},
                                    .stamp = {.type = 100}})
                  .status,
              0);
    Table t = retrieve("/A/B/C/01JAN2000/1HOUR/F/", 10);
    EXPECT_EQ(t.status, PD_NOT_PAIRED);
    EXPECT_EQ(t.nvals, 0);

    // A table that is not open is an error of the file table, not a missing record.
    std::vector<std::int32_t> closed(IFLTAB_SIZE, 0);
    float v[2] = {0, 0};
    PdRetrieve get;
    get.path = PATH, get.values = v, get.capacity = 2;
    PdTable got;
    ZRPD(closed.data(), get, got);
    EXPECT_NE(got.status, 0);
    EXPECT_NE(got.status, PD_NOT_FOUND);
    PdStore put;
    put.path = PATH, put.nord = 1, put.ncurve = 1, put.values = v;
    std::int32_t st = 0;
    ZSPD(closed.data(), put, st);
    EXPECT_NE(st, 0);
}

} // namespace
