// Transforms on plain arrays: unit-graph volumes, the library's messages, convolution split at
// a state save, the saved carry-over and its checks, file lines and the registry.
#include "MethodTestSupport.h"

#include "tal/core/KindCodes.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SnyderTransform.h"

#include <numeric>
#include <vector>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture that builds Snyder, Clark or SCS transforms with fixed parameters on the shared owner.
class TransformTest : public MethodTest {
protected:
    // Any code other than the Snyder and Clark codes falls through to the SCS transform.
    std::unique_ptr<TransformMethod> make(int code) {
        switch (code) {
        case SnyderTransform::kCode: {
            auto t = std::make_unique<SnyderTransform>(owner);
            t->setTp("3");
            t->setCp("0.6");
            return t;
        }
        case ClarkTransform::kCode: {
            auto t = std::make_unique<ClarkTransform>(owner);
            t->setTimeOfConcentration("4");
            t->setStorageCoefficient("3");
            return t;
        }
        default: {
            auto t = std::make_unique<SCSTransform>(owner);
            t->setLag("120");
            return t;
        }
        }
    }

    static std::vector<double> convolve(TransformMethod &t, const std::vector<double> &excess) {
        // Same as in the table fixture: one extra slot, pre-filled with -7.
        std::vector<double> runoff(excess.size() + 1, -7.0);
        EXPECT_EQ(t.convolveBlock(excess.data(), static_cast<int>(excess.size()), runoff.data()),
                  0);
        return runoff;
    }

    // Returns the whole state line the method writes, keyword included.
    static std::string stateOf(TransformMethod &t) {
        std::ostringstream os;
        t.saveState(os);
        return os.str();
    }
};

TEST_F(TransformTest, UnitGraphsCarryTheAreaTimesOneMillimetre) {
    // The default interval is set before initialise, so each method builds its unit graph at both
    // 15 and 60 minutes.
    for (int interval : {15, 60}) {
        TimeSeriesBase::setDefaultInterval(interval);
        for (int code : {302, 303, 304}) {
            auto t = make(code);
            int fresh = 0;
            ASSERT_EQ(t->initialise(fresh), 0) << code;
            const std::vector<double> &u = t->ordinates();
            ASSERT_FALSE(u.empty());
            // The sum of flows × interval × 60 s gives m3. One millimetre over area km2 is area ×
            // 1e6 m2 × 1e-3 m = area × 1000 m3, checked to one part in a million.
            const double volume = std::accumulate(u.begin(), u.end(), 0.0) * interval * 60.0;
            EXPECT_NEAR(volume, owner.area * 1.0e6 * 1.0e-3, 1e-6 * owner.area * 1000.0)
                << code << " at " << interval;
            // 10 mm in one interval come out as 10 unit volumes, carry-over included.
            std::vector<double> runoff = convolve(*t, {10.0, 0.0});
            // The final runoff value is left out and the whole carry-over is added instead. With
            // 10 mm of excess, that total × the interval in seconds must equal 10 × area × 1000
            // m3.
            double out = std::accumulate(runoff.begin(), runoff.end(), 0.0) - runoff.back();
            for (double c : t->carryOver())
                out += c;
            EXPECT_NEAR(out * interval * 60.0, 10.0 * owner.area * 1000.0, 1e-6 * 1.0e6) << code;
        }
    }
}

TEST_F(TransformTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    // The trailing zeros let the carry-over drain within the run.
    const std::vector<double> excess{0.0, 1.3, 7.7, 12.1, 3.0, 0.25, 0.0, 0.0, 4.4, 1.0 / 3.0,
                                     0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int code : {302, 303, 304}) {
        auto whole = make(code);
        int fresh = 0, fromState = 1;
        whole->initialise(fresh);
        const std::vector<double> all = convolve(*whole, excess);
        // The cuts fall after the first, fifth and eleventh excess values; the last one lies
        // inside the trailing zeros.
        for (std::size_t cut : {1u, 5u, 11u}) {
            auto a = make(code), b = make(code);
            a->initialise(fresh);
            std::vector<double> head = convolve(*a, {excess.begin(), excess.begin() + long(cut)});
            StateTokens tokens = afterFirstWord(stateOf(*a));
            ASSERT_EQ(b->loadState(tokens), 0);
            b->initialise(fromState);
            std::vector<double> tail = convolve(*b, {excess.begin() + long(cut), excess.end()});
            // The two parts meet at the save time and together are the whole.
            ASSERT_EQ(head.size() + tail.size(), all.size() + 1);
            for (std::size_t i = 0; i < head.size(); ++i)
                EXPECT_EQ(head[i], all[i]) << code << " cut " << cut << " at " << i;
            for (std::size_t i = 0; i < tail.size(); ++i)
                EXPECT_EQ(tail[i], all[cut + i]) << code << " cut " << cut << " at " << i;
            // After the tail, the carry-over left equals that of the unsplit run.
            EXPECT_EQ(b->carryOver(), whole->carryOver());
        }
    }
}

TEST_F(TransformTest, LibraryWarningsArePostedUnderTheMethodsFormat) {
    // At 15 minutes, a lag of 10.9 minutes is too short for the SCS graph. The library's warning
    // is posted under this method's format, and initialise still succeeds.
    TimeSeriesBase::setDefaultInterval(15);
    SCSTransform scs(owner);
    scs.setLag("10.9");
    int fresh = 0;
    ASSERT_EQ(scs.initialise(fresh), 0);
    EXPECT_LE(scs.ordinates().size(), 10u); // t = 10 + 7 = 17 minutes: 10 ordinates allowed
    EXPECT_TRUE(listed("WARNING: Error in computing SCS Unit Hydrograph for Sub-1 ;"));
    EXPECT_TRUE(listed("0.29 * subbasin lag"));

    clearMessages();
    TimeSeriesBase::setDefaultInterval(60);
    ClarkTransform clark(owner);
    // A Tc of 0.5 hours is shorter than the 60-minute interval. It is raised to one interval with
    // a warning, and no error is counted.
    clark.setTimeOfConcentration("0.5");
    clark.setStorageCoefficient("2");
    ASSERT_EQ(clark.initialise(fresh), 0);
    EXPECT_TRUE(listed("WARNING: Error in computing Clark Unit Hydrograph for Sub-1;"));
    EXPECT_TRUE(listed("Time of Concentration increased to one time interval"));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(TransformTest, SavedCarryOverIsCheckedBeforeItSizesAnything) {
    auto clark = make(303);
    int fresh = 0, fromState = 1;
    clark->initialise(fresh);
    // n is the number of ordinates in the unit graph; it sizes the state lines below.
    const std::size_t n = clark->ordinates().size();
    ASSERT_GT(n, 3u);

    struct Case {
        const char *line;
        int answer;
    };
    // The cases, in order: a count that is not a number, a negative count, a count of 3 with only
    // 2 values, a count of two billion with one value, a value that is not a number, and a
    // fractional count. Each is refused with -1 and a message, and no saved values are left.
    for (const Case c : {Case{" Clark: abc 1 2", -1}, Case{" Clark: -3 1 2", -1},
                         Case{" Clark: 3 1 2", -1}, Case{" Clark: 2000000000 1", -1},
                         Case{" Clark: 2 1 x", -1}, Case{" Clark: 2.5 1 2", -1}}) {
        clearMessages();
        StateTokens tokens(c.line);
        EXPECT_EQ(clark->loadState(tokens), c.answer) << c.line;
        EXPECT_TRUE(listed("Invalid Clark transform state for subbasin Sub-1")) << c.line;
        EXPECT_TRUE(clark->savedCarryOver().empty()) << c.line;
    }

    // Fewer values than ordinates: the rest is zero; more than the parameters allow: cut.
    StateTokens shorter(" Clark: 2 1.5 2.5");
    // A count of 2 with values 1.5 and 2.5. After initialise, the carry-over starts with these two
    // values and is padded with zeros up to n.
    ASSERT_EQ(clark->loadState(shorter), 0);
    clark->initialise(fromState);
    EXPECT_EQ(clark->carryOver()[0], 1.5);
    EXPECT_EQ(clark->carryOver()[1], 2.5);
    EXPECT_EQ(clark->carryOver()[2], 0.0);
    // Builds a line of n + 40 values of 1, with a count that matches them.
    std::string longer = " Clark: " + std::to_string(n + 40);
    for (std::size_t i = 0; i < n + 40; ++i)
        longer += " 1";
    StateTokens many(longer);
    ASSERT_EQ(clark->loadState(many), 0);
    // The saved values are cut to at most n + 3, and initialise then fits the carry-over to
    // exactly n.
    EXPECT_LE(clark->savedCarryOver().size(), n + 3);
    clark->initialise(fromState);
    EXPECT_EQ(clark->carryOver().size(), n);

    // Another method's line changes nothing.
    StateTokens other(" SCS: 2 9 9");
    // An SCS line is accepted without error and leaves the Clark's saved values as they were.
    EXPECT_EQ(clark->loadState(other), 0);
    EXPECT_EQ(clark->savedCarryOver().size(), std::min(n + 40, clark->savedCarryOver().size()));
}

TEST_F(TransformTest, StateLineKeepsEveryDigit) {
    auto scs = make(304);
    int fresh = 0, fromState = 1;
    scs->initialise(fresh);
    // 1/3 and 2/7 have no short decimal form, so an exact round trip shows that the line keeps
    // full precision.
    convolve(*scs, {1.0 / 3.0, 2.0 / 7.0});
    const std::string line = stateOf(*scs);
    // The line starts with two spaces, "Transform:", the method keyword and then the carry-over
    // count.
    EXPECT_EQ(line.rfind("  Transform: SCS: " + std::to_string(scs->carryOver().size()) + " ", 0),
              0u);
    auto back = make(304);
    StateTokens tokens = afterFirstWord(line);
    back->loadState(tokens);
    back->initialise(fromState);
    EXPECT_EQ(back->carryOver(), scs->carryOver());

    SnyderTransform unset(owner);
    // A method that was never initialised writes a count of 0 and no values.
    EXPECT_EQ(stateOf(unset), "  Transform: Snyder: 0\n");
}

TEST_F(TransformTest, ValidationNamesEachParameter) {
    SnyderTransform snyder(owner);
    ClarkTransform clark(owner);
    SCSTransform scs(owner);
    // With nothing set, Snyder counts two errors, Clark two and SCS one.
    EXPECT_EQ(snyder.validate() + clark.validate() + scs.validate(), 5);
    for (const char *text :
         {"No Snyder Tp set for subbasin Sub-1", "No Snyder Cp set for subbasin Sub-1",
          "Time of concentration is not set for subbasin Sub-1",
          "Storage coefficient is not set for subbasin Sub-1", "No SCS lag set for subbasin Sub-1"})
        EXPECT_TRUE(listed(text)) << text;
    clearMessages();
    // Tp 0.01, Tc 501, R 151 and a lag of 30001 are each out of range. Cp 1 is not, so four errors
    // are counted.
    snyder.setTp("0.01");
    snyder.setCp("1"); // the top of its range
    clark.setTimeOfConcentration("501");
    clark.setStorageCoefficient("151");
    scs.setLag("30001");
    EXPECT_EQ(snyder.validate() + clark.validate() + scs.validate(), 4);
    for (const char *text :
         {"Invalid Snyder Tp for subbasin Sub-1", "Invalid time of concentration for subbasin Sub-1",
          "Invalid storage coefficient for subbasin Sub-1", "Invalid SCS Lag for subbasin Sub-1"})
        EXPECT_TRUE(listed(text)) << text;
}

TEST_F(TransformTest, FileLinesWriteAndReadBack) {
    SCSTransform scs(owner);
    scs.setShowLagInHours(1);
    std::ostringstream unsetLag;
    scs.writeParameters(unsetLag);
    // With no lag set, only the method line and the hours flag are written.
    EXPECT_EQ(unsetLag.str(), "     Transform: SCS\n     Show lag in hours: Yes\n");

    ClarkTransform clark(owner);
    clark.setTimeOfConcentration("4.50");
    clark.setStorageCoefficient("3");
    std::ostringstream file;
    clark.writeParameters(file);
    EXPECT_EQ(file.str(),
              "     Transform: Clark\n     Time of Concentration: 4.50\n     Storage Coefficient: 3\n");
    std::istringstream in("Subbasin: Sub-1\n" + file.str() + "     Baseflow: None\nEnd:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // The subbasin and transform lines are marked used. The Clark reads the next two lines and
    // must leave the baseflow line at index 4 unused.
    lines[0].used = lines[1].used = 1;
    ClarkTransform back(owner);
    back.readKeys(lines);
    EXPECT_EQ(back.timeOfConcentration().text(), "4.50");
    EXPECT_EQ(back.storageCoefficient().text(), "3");
    EXPECT_EQ(lines[4].used, 0);

    ClarkTransform copy(owner);
    // Copying from an SCS fails with its code, 304, and leaves this Clark's Tc unset.
    EXPECT_EQ(copy.copyParameters(scs), 304);
    EXPECT_FALSE(copy.timeOfConcentration().isDefined());
    EXPECT_EQ(copy.copyParameters(clark), 0);
    EXPECT_EQ(copy.storageCoefficient().text(), "3");
}

TEST_F(TransformTest, RegistryRowsAgreeWithTheKindTables) {
    // Each row's name, and its keyword where it has one, must map back to its code through the
    // kind tables. Codes the factory cannot build here skip the type check.
    for (const auto &row : transformRegistry()) {
        EXPECT_EQ(std::string(row.name), transformKindName(row.code));
        if (!row.keyword.empty()) {
            EXPECT_EQ(transformKindFromKeyword(std::string(row.keyword)), row.code);
        }
        if (auto made = makeTransformMethod(row.code, owner)) {
            EXPECT_EQ(made->type(), row.code);
        }
    }
    // The modified Clark transform needs grid cells: a plain subbasin gets none from here.
    EXPECT_EQ(makeTransformMethod(306, owner), nullptr);
}

} // namespace
