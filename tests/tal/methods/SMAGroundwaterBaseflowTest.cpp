// SMA groundwater baseflow: the linear-reservoir cascade against its closed forms, every
// inflow taken block after block, split computes, validation, file and state lines.
#include "MethodTestSupport.h"

#include "tal/methods/SMAGroundwaterBaseflow.h"

#include <cmath>
#include <numeric>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture that builds SMA groundwater baseflows layer by layer from parameter text and routes
// depth series through them in chosen block sizes, so tests can compare blocked, split and whole
// runs.
class SMABaseflowTest : public MethodTest {
protected:
    // Each (count, coefficient) pair becomes the next layer, numbered from 1, as an
    // SMALinearReservoir. The values go in as text, so an empty string leaves a parameter unset;
    // the validation test relies on that.
    std::unique_ptr<SMAGroundwaterBaseflow>
    makeBaseflow(const std::vector<std::pair<const char *, const char *>> &layers) {
        auto b = std::make_unique<SMAGroundwaterBaseflow>(owner);
        int n = 1;
        for (auto [count, coefficient] : layers) {
            // The static_cast depends on layerTransformOrCreate returning a transform of
            // SMALinearReservoir::kKind for a new layer number.
            auto *t = static_cast<SMALinearReservoir *>(
                b->layerTransformOrCreate(n++, SMALinearReservoir::kKind));
            t->setNumberOfReservoirs(count);
            t->setStorageCoefficient(coefficient);
        }
        return b;
    }
    // Routes the layer depths (one per interval after the first ordinate) in blocks of the
    // given sizes; the ordinates of all blocks together.
    static std::vector<double> route(SMAGroundwaterBaseflow &b,
                                     const std::vector<std::vector<double>> &depths,
                                     const std::vector<int> &blocks, int startFromState = 0) {
        // A nonzero startFromState is passed to initialise when loadState has already supplied the
        // starting values. The split-compute test passes 1.
        int s = startFromState;
        EXPECT_EQ(b.initialise(s), 0);
        EXPECT_EQ(b.beginBlocks(), 0);
        std::vector<double> out;
        std::size_t used = 0;
        bool first = true;
        for (int size : blocks) {
            // The first ordinate of the first block has no interval before it, so that block takes
            // one depth fewer than its ordinates. Later blocks take one depth per ordinate. For
            // example, blocks {7, 1, 20, 32} take 6 + 1 + 20 + 32 = 59 depths and return 60
            // ordinates.
            const std::size_t take = static_cast<std::size_t>(size - (first ? 1 : 0));
            std::vector<std::vector<double>> part;
            for (const auto &layer : depths)
                part.emplace_back(layer.begin() + static_cast<long>(used),
                                  layer.begin() + static_cast<long>(used + take));
            // The same offset is applied to every layer, so all layers consume their depths in
            // step, block after block.
            used += take;
            first = false;
            std::vector<double> q(static_cast<std::size_t>(size));
            // The interval passed here is 60. The hour-based worked numbers in the tests below
            // rely on it.
            EXPECT_EQ(b.routeBlock(part, size, 60, q.data()), 0);
            out.insert(out.end(), q.begin(), q.end());
        }
        return out;
    }
};

// With a steady inflow, the cascade outflow tends to the inflow rate whatever the reservoir count,
// and it starts from zero.
TEST_F(SMABaseflowTest, CascadeSteadyStateIsTheInflowPerInterval) {
    // 1 mm per hour over 100 km2 is 1e5 m3 per 3600 s.
    for (const char *count : {"1", "3"}) {
        auto b = makeBaseflow({{count, "2"}});
        // 399 depths give 400 hourly ordinates, many times K = 2 h, so the last ordinate is within
        // 1e-9 of 1e5 / 3600 ≈ 27.78.
        const std::vector<std::vector<double>> depths = {std::vector<double>(399, 1.0)};
        const auto q = route(*b, depths, {400});
        EXPECT_NEAR(q.back(), 1e5 / 3600.0, 1e-9) << count;
        EXPECT_EQ(q.front(), 0.0);
    }
}

TEST_F(SMABaseflowTest, OneReservoirFollowsTheRecurrence) {
    // K = 2 h, one hour: L = 3600 + 14400, C1 = 2 / L, C3 = 1 - 7200 / L = 0.6.
    auto b = makeBaseflow({{"1", "2"}});
    const auto q = route(*b, {{5.0, 0.0, 0.0}}, {4});
    // The first ordinate is c1 × 5e5, the 5 mm pulse as volume: 2 / 18000 × 5e5 ≈ 55.56. With no
    // later inflow, each following ordinate is 0.6 times the one before it.
    const double l = 18000.0, c1 = 2.0 / l, c3 = 0.6;
    EXPECT_NEAR(q[1], c1 * 5e5, 1e-9);
    EXPECT_NEAR(q[2], c3 * q[1], 1e-9);
    EXPECT_NEAR(q[3], c3 * q[2], 1e-9);
}

TEST_F(SMABaseflowTest, EveryInflowEntersBlockAfterBlock) {
    // Twenty nonzero depths from fmod(i × 1.7, 4) are followed by zeros. For example, i = 3 gives
    // 5.1 mod 4 = 1.1.
    std::vector<double> d(59);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = i < 20 ? std::fmod(i * 1.7, 4.0) : 0.0;
    auto whole = makeBaseflow({{"2", "1.5"}, {"1", "6"}});
    const auto all = route(*whole, {d, d}, {60});
    auto blocked = makeBaseflow({{"2", "1.5"}, {"1", "6"}});
    // Routing the same two-layer input in uneven blocks must reproduce the single 60-ordinate run.
    // This includes a block of one ordinate, which takes a single depth.
    const auto parts = route(*blocked, {d, d}, {7, 1, 20, 32});
    ASSERT_EQ(parts.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_NEAR(parts[i], all[i], 1e-9) << i;
    // Nothing is lost: the routed volume tends to the inflow volume.
    std::vector<double> longer = d;
    longer.resize(2000, 0.0);
    auto drain = makeBaseflow({{"2", "1.5"}});
    // 2000 depths are routed as 1001 + 1000 ordinates, so the reservoirs drain long after the
    // input ends.
    const auto q = route(*drain, {longer}, {1001, 1000});
    // Each millimetre of depth is 1e5 m3 over the area used in these tests.
    const double in = std::accumulate(d.begin(), d.end(), 0.0) * 1e5;
    double out = 0.0;
    // Trapezoidal sum of the flow ordinates over 3600-second intervals. It must match the inflow
    // volume to a relative 1e-6.
    for (std::size_t i = 1; i < q.size(); ++i)
        out += 0.5 * (q[i - 1] + q[i]) * 3600.0;
    EXPECT_NEAR(out, in, 1e-6 * in);
}

TEST_F(SMABaseflowTest, SplitComputeThroughStateEqualsUnsplit) {
    std::vector<double> d(47);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = i % 5 == 0 ? 3.0 : 0.25;
    auto whole = makeBaseflow({{"3", "4"}, {"1", "12"}});
    const auto all = route(*whole, {d, d}, {48});
    const std::size_t cut = 20; // ordinates 0..19, then 19..47
    auto first = makeBaseflow({{"3", "4"}, {"1", "12"}});
    // The head holds the first 19 depths, which with the leading ordinate gives ordinates 0 to 19.
    std::vector<double> head(d.begin(), d.begin() + static_cast<long>(cut - 1));
    route(*first, {head, head}, {static_cast<int>(cut)});
    std::ostringstream state;
    first->saveState(state);
    // The state line starts with the transform count and then the first layer's reservoir count,
    // here 2 and 3.
    EXPECT_EQ(state.str().rfind("  Baseflow: SMA Groundwater: 2 3 ", 0), 0u);
    auto second = makeBaseflow({{"3", "4"}, {"1", "12"}});
    // loadState reads the tokens after the line's first word.
    StateTokens tokens = afterFirstWord(state.str());
    ASSERT_EQ(second->loadState(tokens), 0);
    // The tail starts at depth 19. The resumed run has 48 − 20 + 1 = 29 ordinates and takes 28
    // depths, because its first ordinate repeats ordinate 19 from the state.
    std::vector<double> tail(d.begin() + static_cast<long>(cut - 1), d.end());
    const auto rest = route(*second, {tail, tail}, {static_cast<int>(all.size() - cut + 1)}, 1);
    for (std::size_t k = 0; k < rest.size(); ++k)
        EXPECT_DOUBLE_EQ(rest[k], all[cut - 1 + k]) << k;
}

TEST_F(SMABaseflowTest, ShortCoefficientsAreRaisedToHalfTheInterval) {
    // Coefficients 0.4 and 0 are below half the one-hour interval. Each is raised to 0.5 with a
    // message and must route exactly like a layer set to 0.5.
    for (const char *coefficient : {"0.4", "0"}) {
        // Messages are cleared on each pass, so the listed check sees only this coefficient's
        // message.
        clearMessages();
        auto b = makeBaseflow({{"1", coefficient}});
        auto half = makeBaseflow({{"1", "0.5"}});
        const auto q = route(*b, {{2.0, 1.0}}, {2, 1});
        const auto expected = route(*half, {{2.0, 1.0}}, {2, 1});
        EXPECT_TRUE(listed("Storage coefficient increased to 0.500000 hours"));
        for (std::size_t i = 0; i < q.size(); ++i)
            EXPECT_DOUBLE_EQ(q[i], expected[i]);
    }
}

TEST_F(SMABaseflowTest, ValidationNeedsLayersTheSmaLossAndGoodReservoirs) {
    SMAGroundwaterBaseflow none(owner);
    // With no layer at all, validate counts one error.
    EXPECT_EQ(none.validate(), 1);
    EXPECT_TRUE(listed("No groundwater layers defined for subbasin Sub-1"));

    // An owner whose loss kind is 203 makes validate refuse the linear-reservoir baseflow.
    struct IcOwner : TestOwner {
        int ownerLossKind() const override { return 203; }
    } ic;
    SMAGroundwaterBaseflow withIc(ic);
    // One layer is added so that the empty-layers check passes and only the loss-kind check can
    // fail.
    withIc.layerTransformOrCreate(1, 1);
    clearMessages();
    EXPECT_EQ(withIc.validate(), 1);
    EXPECT_TRUE(listed("Baseflow method, SMA Linear Reservoir, cannot be used with loss rate "
                       "method, Initial+Constant."));

    // Layer 1 has 0 reservoirs, which is out of range. Layer 2 has an unset coefficient. Validate
    // returns 2 and also lists the subbasin-level message.
    auto bad = makeBaseflow({{"0", "3"}, {"2", ""}});
    clearMessages();
    EXPECT_EQ(bad->validate(), 2);
    EXPECT_TRUE(listed("Number of routing steps exceeds range"));
    EXPECT_TRUE(listed("Storage coefficient is not set"));
    EXPECT_TRUE(listed("Error in groundwater transform for subbasin Sub-1"));
}

TEST_F(SMABaseflowTest, FileLinesRoundTripAndLayersNeedATransformKind) {
    auto b = makeBaseflow({{"2", "10"}, {"1", "50.5"}});
    std::ostringstream os;
    b->writeParameters(os);
    const std::string text = os.str();
    // The writer puts the transform kind before the layers and indents every line by five spaces.
    // Layer 2 follows layer 1's two values.
    EXPECT_NE(text.find("     Sma Groundwater Transform: SMA Linear Reservoir\n"
                        "     Sma Groundwater Layer: 1\n"
                        "     Number Groundwater Reservoirs: 2\n"
                        "     Groundwater Storage Coefficient: 10\n"
                        "     Sma Groundwater Layer: 2\n"),
              std::string::npos);
    // Wrapping the written lines in a Subbasin block and End: gives readKeywordBlock a whole block
    // to read.
    std::istringstream in("Subbasin: S\n" + text + "End:\n");
    KeywordList block;
    readKeywordBlock(in, block);
    SMAGroundwaterBaseflow read(owner);
    read.readKeys(block);
    ASSERT_EQ(read.transformCount(), 2);
    auto *second = static_cast<SMALinearReservoir *>(read.layerTransform(2));
    // Values come back as the text that was written, so "50.5" keeps its form.
    EXPECT_EQ(second->storageCoefficient().text(), "50.5");
    EXPECT_EQ(second->numberOfReservoirs().text(), "1");

    // Layer keywords with no preceding transform-kind line create no layer.
    std::istringstream early("Subbasin: S\n     Sma Groundwater Layer: 1\n"
                             "     Number Groundwater Reservoirs: 2\nEnd:\n");
    readKeywordBlock(early, block);
    SMAGroundwaterBaseflow none(owner);
    none.readKeys(block);
    EXPECT_EQ(none.transformCount(), 0);
    // The factory builds the baseflow for the given type number.
    EXPECT_EQ(makeBaseflowMethod(404, owner)->type(), 404);
}

TEST_F(SMABaseflowTest, StateCountsAreBoundedAndLayersCapped) {
    auto b = makeBaseflow({{"1", "2"}});
    StateTokens huge = afterFirstWord("  Baseflow: SMA Groundwater: 1000000000 1 5 \n");
    // A transform count of a billion is refused with -1.
    EXPECT_EQ(b->loadState(huge), -1);
    StateTokens reservoirs = afterFirstWord("  Baseflow: SMA Groundwater: 1 999999999 5 \n");
    // A reservoir count of 999999999 is refused the same way.
    EXPECT_EQ(b->loadState(reservoirs), -1);
    // More transforms named than present: only those present read.
    StateTokens more = afterFirstWord("  Baseflow: SMA Groundwater: 3 1 7.5 1 8 1 9 \n");
    // The line names three transforms of one reservoir each. Only layer 1 exists, so it alone
    // takes its outflow of 7.5, and the result is still 0.
    EXPECT_EQ(b->loadState(more), 0);
    int s = 1;
    // Initialising with 1 starts from the loaded outflows, so the first stored outflow is 7.5.
    b->initialise(s);
    EXPECT_EQ(static_cast<SMALinearReservoir *>(b->layerTransform(1))->outflows().at(0), 7.5);
    SMAGroundwaterBaseflow many(owner);
    // A layer number of a billion is not used as an index: the layer count only grows to 1.
    EXPECT_EQ(many.layerTransformOrCreate(1000000000, 1) != nullptr, true); // appended at the end
    EXPECT_EQ(many.transformCount(), 1);
    // Removal by number fails with -1 past the last layer and succeeds for layer 1.
    EXPECT_EQ(many.removeLayerTransform(2), -1);
    EXPECT_EQ(many.removeLayerTransform(1), 0);
}

} // namespace

// The loss and the baseflow through their stored series, as a subbasin runs them.
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnitList.h"

#include <filesystem>

namespace {

// Fixture that runs the loss and baseflow computes against stored series in a temporary directory,
// over a 12-hour window of 60-minute intervals.
class SMASeriesTest : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "sma-kst-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Freeing the block cache first keeps data from an earlier test from being served from
        // memory.
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultDirectory(dir + "/");
        QorDataManager::setDefaultFileName("project");
        QorDataManager::setDefaultPathname("B= C= D= E=");
        QorDataManager::setDefaultPartA("");
        QorDataManager::setDefaultPartF("");
        // A window from 00:00 to 12:00 gives 12 intervals and 13 ordinates.
        setWindow("01JAN2000", "0000", "01JAN2000", "1200");
        TimeSeriesBase::setDefaultInterval(60); // after the pathname, which clears part E
    }
    void TearDown() override {
        // The cache is freed and the default file name cleared before the directory is removed.
        QorDataManager::freeDataBlockCache();
        QorDataManager::setDefaultFileName("");
        std::filesystem::remove_all(dir);
        MethodTest::TearDown();
    }
    static void storeSeries(const char *partC, const DateTime &start,
                            const std::vector<double> &values) {
        TimeSeriesRecord r;
        r.setPartB("Sub-1");
        r.setPartC(partC);
        r.setStartTime(start);
        r.setEndTime(defaultWindowEnd());
        r.setUnitSystem(kUnitSystemMetric);
        // store must report every value as stored. The ASSERT works here because the function
        // returns void.
        ASSERT_EQ(r.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
    }
    static std::vector<double> read(const char *partC, const DateTime &start) {
        TimeSeriesRecord r;
        r.setPartB("Sub-1");
        r.setPartC(partC);
        r.setStartTime(start);
        r.setEndTime(defaultWindowEnd());
        r.resetWindow();
        const double *values = nullptr;
        const int n = r.retrieve(values, kUnitSystemMetric);
        // A retrieve count of zero or less gives an empty vector.
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>();
    }
    std::string dir;
    RecordingMessageSink sink;
};

TEST_F(SMASeriesTest, LossSeriesFeedTheBaseflowEveryInterval) {
    // The list is named "P". Passing 0 leaves reading to an explicit read call.
    SoilMoistureUnitList list("P", 0, dir);
    // The loss binds its soil moisture unit through the current list set here.
    setCurrentSoilMoistureUnits(&list);
    SoilMoistureUnit *u = list.createUnit("U");
    for (auto [which, text] : std::vector<std::pair<SoilMoistureUnit::Soil, const char *>>{
             {SoilMoistureUnit::kCanopyCapacity, "2"},
             {SoilMoistureUnit::kSurfaceCapacity, "5"},
             {SoilMoistureUnit::kSoilCapacity, "60"},
             {SoilMoistureUnit::kTensionCapacity, "20"},
             {SoilMoistureUnit::kInfiltrationRate, "10"},
             {SoilMoistureUnit::kPercolationRate, "6"}})
        u->setSoilParameter(which, text);
    // Only groundwater layer 1 is set, so the loss below sets no initial storage for a second
    // layer.
    u->setGroundwaterStorageCapacity(1, "40");
    u->setGroundwaterPercolationRate(1, "1");
    u->setGroundwaterStorageCoefficient(1, "8");

    const DateTime start = defaultWindowStart();
    // The rain totals 50 mm. That is the inflow of the balance check below.
    const std::vector<double> rain = {0, 4, 12, 25, 6, 0, 0, 0, 3, 0, 0, 0};
    // The incremental rain starts one interval after the window start, one value for each interval
    // end.
    storeSeries("PRECIP-INC", start + 60, rain);

    SMALoss loss(owner);
    for (auto set : {&SMALoss::setInitialCanopyStorage, &SMALoss::setInitialSurfaceStorage,
                     &SMALoss::setInitialSoilStorage, &SMALoss::setInitialGroundwater1Storage})
        (loss.*set)("50");
    ASSERT_EQ(loss.validate(), 0);
    int s = 0;
    loss.initialise(s);
    ASSERT_EQ(loss.compute(), 0);
    // With no evapotranspiration series, the compute still succeeds and lists this message.
    EXPECT_TRUE(listed("Evapotranspiration potential is not defined for subbasin Sub-1."));

    const auto gw = read("OUTFLOW-GW-1", start + 60);
    ASSERT_EQ(gw.size(), 12u);
    // Interval series such as the groundwater outflow hold 12 values from start + 60. Storage
    // series hold 13 ordinates from start.
    EXPECT_EQ(read("STORAGE-SOIL", start).size(), 13u);
    // The stored excess is what the same loss gives on plain arrays.
    SMALoss plain(owner);
    plain.copyParameters(loss);
    plain.initialise(s);
    std::vector<double> excess(12);
    // A null ET pointer matches the run above, which had no evapotranspiration series.
    plain.computeBlockWithEt(rain.data(), nullptr, 12, excess.data());
    const auto stored = read("PRECIP-EXCESS", start + 60);
    ASSERT_EQ(stored.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(stored[i], excess[i], 1e-4) << i;
    EXPECT_GT(stored[3], 0.0);

    // The summary totals close the stored water balance of the run.
    std::array<PrecisionNumber, SMALoss::kBalanceCount> balance;
    // Before the owner reports computed, the balance is refused with -1 and left undefined.
    EXPECT_EQ(loss.getSmaBalance(balance), -1); // not computed yet
    EXPECT_FALSE(balance[0].isDefined());
    owner.computed = 1;
    ASSERT_EQ(loss.getSmaBalance(balance), 0);
    EXPECT_FALSE(balance[4].isDefined()); // no second groundwater layer
    EXPECT_FALSE(balance[11].isDefined());
    double excessTotal = 0.0;
    for (double e : stored)
        excessTotal += e;
    const double in = 50.0;
    // The test takes entries 7 to 10 as storage changes, and entries 3 and 5, besides the stored
    // excess, as outflows.
    const double storageChange =
        balance[7].value() + balance[8].value() + balance[9].value() + balance[10].value();
    const double out = excessTotal + balance[5].value() + balance[3].value();
    EXPECT_NEAR(in, storageChange + out, 0.3); // totals carry one decimal each
    owner.computed = 0;

    storeSeries("FLOW-DIRECT", start, std::vector<double>(13, 0.0));
    SMAGroundwaterBaseflow baseflow(owner);
    auto *t = static_cast<SMALinearReservoir *>(baseflow.layerTransformOrCreate(1, 1));
    t->setNumberOfReservoirs("2");
    t->setStorageCoefficient("3");
    // s is still 0, so the baseflow starts from its parameters rather than a state.
    baseflow.initialise(s);
    ASSERT_EQ(baseflow.compute(), 0);
    const auto flow = read("FLOW-BASE", start);
    ASSERT_EQ(flow.size(), 13u);
    // Every interval's groundwater outflow enters, with the ordinate that ends its interval.
    SMAGroundwaterBaseflow check(owner);
    check.layerTransformOrCreate(1, 1)->copyFrom(*t);
    check.initialise(s);
    check.beginBlocks();
    std::vector<double> expected(13);
    // The 12 groundwater outflows are routed as one block of 13 ordinates. This is the same rule
    // the fixture's route helper uses for a first block.
    check.routeBlock({gw}, 13, 60, expected.data());
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_NEAR(flow[i], expected[i], 1e-4 * (1.0 + expected[i])) << i;
    EXPECT_GT(flow.back(), 0.0);
    // The changed flag is cleared and the list unbound before the list is destroyed at the end of
    // the test.
    list.setChanged(0);
    setCurrentSoilMoistureUnits(nullptr);
}

} // namespace
