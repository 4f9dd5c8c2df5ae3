// Soil moisture accounting: the layer steps against hand-worked values, sub-steps, the water
// balance of every interval, split computes, unit binding, file and state lines.
#include "MethodTestSupport.h"

#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnitList.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace tal;
using namespace tal::test;
namespace fs = std::filesystem;

namespace {

// Fixture with a unit named "Loam": soil capacity 100 with tension 40, infiltration 8 and
// percolation 4, and two groundwater layers whose storage coefficients are 20 and 150.
class SMATest : public MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        std::string templ = (fs::temp_directory_path() / "sma-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        list = std::make_unique<SoilMoistureUnitList>("P", 0, dir);
        // The list becomes current before the unit is created, so losses made later bind to it.
        setCurrentSoilMoistureUnits(list.get());
        unit = list->createUnit("Loam");
        unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "5");
        unit->setSoilParameter(SoilMoistureUnit::kSurfaceCapacity, "10");
        unit->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "100");
        unit->setSoilParameter(SoilMoistureUnit::kTensionCapacity, "40");
        unit->setSoilParameter(SoilMoistureUnit::kInfiltrationRate, "8");
        unit->setSoilParameter(SoilMoistureUnit::kPercolationRate, "4");
        for (int layer : {1, 2}) {
            unit->setGroundwaterStorageCapacity(layer, layer == 1 ? "50" : "80");
            unit->setGroundwaterPercolationRate(layer, layer == 1 ? "2" : "0.5");
            unit->setGroundwaterStorageCoefficient(layer, layer == 1 ? "20" : "150");
        }
    }
    void TearDown() override {
        // list is null when a test has already destroyed it.
        if (list)
            list->setChanged(0);
        // The loss unbinds from the list before the list is reset and its directory removed.
        setCurrentSoilMoistureUnits(nullptr);
        list.reset();
        fs::remove_all(dir);
        MethodTest::TearDown();
    }
    std::unique_ptr<SMALoss> makeLoss(const char *percent = "50") {
        auto loss = std::make_unique<SMALoss>(owner);
        // All five initial-storage percents are set to one value through member pointers.
        for (auto set : {&SMALoss::setInitialCanopyStorage, &SMALoss::setInitialSurfaceStorage,
                         &SMALoss::setInitialSoilStorage, &SMALoss::setInitialGroundwater1Storage,
                         &SMALoss::setInitialGroundwater2Storage})
            ((*loss).*set)(percent);
        return loss;
    }
    // Sum of the water held in every layer, which the balance checks difference across a step.
    double totalStorage(SMALoss &loss) {
        double s = loss.canopy().storage + loss.surface().storage + loss.soil().storage;
        for (int i = 1; i <= loss.groundwaterLayerCount(); ++i)
            s += loss.groundwaterLayer(i)->storage;
        return s;
    }
    RecordingMessageSink sink;
    std::string dir;
    std::unique_ptr<SoilMoistureUnitList> list;
    SoilMoistureUnit *unit = nullptr;
};

TEST_F(SMATest, SoilEtFactorFollowsTheTensionZone) {
    SMASoil soil;
    soil.tensionCapacity = 100.0;
    // With tension capacity 100, storages 40 and 50 give their own share, 0.4 and 0.5. The factor
    // reaches 1 by 60, and an empty soil gives 0.
    const std::pair<double, double> cases[] = {{55, 0.75}, {40, 0.4}, {50, 0.5},
                                               {60, 1.0},  {61, 1.0}, {0, 0.0}};
    for (auto [storage, factor] : cases) {
        soil.storage = storage;
        EXPECT_NEAR(soil.etFactor(), factor, 1e-12) << storage;
    }
    // A tension capacity of 0 gives a factor of 1 rather than a division by zero.
    soil.tensionCapacity = 0.0;
    EXPECT_EQ(soil.etFactor(), 1.0);
}

TEST_F(SMATest, LayerStepsMatchHandWorkedValues) {
    SMACanopy canopy;
    canopy.capacity = 5.0;
    canopy.storage = 4.0;
    double et = 3.0, excess = 0.0, evaporated = 0.0;
    canopy.step(2.5, et, excess, evaporated); // rain fills and spills, nothing evaporates
    EXPECT_DOUBLE_EQ(excess, 1.5);
    EXPECT_DOUBLE_EQ(evaporated, 0.0);
    EXPECT_DOUBLE_EQ(canopy.storage, 5.0);

    SMASurface surface;
    surface.capacity = 2.0;
    surface.storage = 1.0;
    double surfaceEt = 0.5, evap = 0, infiltration = 0, surfaceExcess = 0;
    // The 1 stored loses 0.5 to ET, takes 6 of input and lets 3 infiltrate.
    surface.step(6.0, surfaceEt, 3.0, evap, infiltration, surfaceExcess);
    EXPECT_DOUBLE_EQ(evap, 0.5);
    EXPECT_DOUBLE_EQ(infiltration, 3.0);
    EXPECT_DOUBLE_EQ(surfaceExcess, 1.5); // 0.5 + 6 - 3 = 3.5, 2 of it stored
    EXPECT_DOUBLE_EQ(surface.storage, 2.0);

    // Soil: 10 above the tension zone at full potential, then 5 x 0.75 from the tension zone.
    SMASoil soil;
    soil.tensionCapacity = 100.0;
    soil.storage = 110.0;
    double soilEt = 0, percolation = 0;
    soil.step(0.0, 15.0, 10.0, soilEt, percolation);
    EXPECT_DOUBLE_EQ(soilEt, 10.0 + 5.0); // factor 1 at 100 / 100
    // At 65, above the 60 where the factor is 1, the full 20 of potential evaporates.
    soil.storage = 65.0;
    soil.step(0.0, 20.0, 10.0, soilEt, percolation);
    EXPECT_DOUBLE_EQ(soilEt, 20.0);
    soil.storage = 55.0;
    // At 55 the factor is 0.75, so 4 × 0.75 = 3 evaporates.
    soil.step(0.0, 4.0, 10.0, soilEt, percolation);
    EXPECT_DOUBLE_EQ(soilEt, 3.0);
    soil.storage = 100.0;
    soil.step(30.0, 0.0, 10.0, soilEt, percolation); // percolates at most its capacity
    EXPECT_DOUBLE_EQ(percolation, 10.0);
    EXPECT_DOUBLE_EQ(soil.storage, 120.0);

    // Groundwater: trapezoidal linear reservoir, and the shared case when it runs dry.
    SMAGroundwaterStorage gw;
    // The outflow starts at storage over coefficient, 20 / 10 = 2. It ends at (20 − 1 − 1) / 10.5
    // ≈ 1.714, and the step gives their mean, ≈ 1.857.
    gw.storageCoefficient = 10.0;
    gw.storage = 20.0;
    double perc = 0, out = 0;
    gw.step(0.0, 1.0, 1.0, perc, out);
    const double o2 = (20.0 - 1.0 - 1.0) / 10.5;
    EXPECT_DOUBLE_EQ(out, 0.5 * (2.0 + o2));
    EXPECT_DOUBLE_EQ(perc, 1.0);
    gw.storage = 1.0;
    // Percolation 5 plus outflow 0.05 exceed the 1 held, so both are scaled by 1 / 5.05 and the
    // storage empties.
    gw.step(0.0, 5.0, 1.0, perc, out);
    const double ratio = 1.0 / (5.0 + 0.05);
    EXPECT_DOUBLE_EQ(out, 0.05 * ratio);
    EXPECT_DOUBLE_EQ(perc, 5.0 * ratio);
    EXPECT_DOUBLE_EQ(gw.storage, 0.0);
    // A coefficient of 0 divides by nothing and keeps the water balanced.
    gw.storageCoefficient = 0.0;
    gw.storage = 3.0;
    // With the coefficient at 0, the 3 held plus the inflow of 1 all leave as percolation and
    // outflow.
    gw.step(1.0, 1.5, 1.0, perc, out);
    EXPECT_DOUBLE_EQ(perc + out, 4.0);
    EXPECT_TRUE(std::isfinite(out));
}

TEST_F(SMATest, DryIntervalsTakeOneSubStepUpToTwelveHours) {
    // A percolation rate of 0 and empty storages keep water from moving in these dry intervals.
    unit->setSoilParameter(SoilMoistureUnit::kPercolationRate, "0");
    auto loss = makeLoss("0");
    int start = 0;
    loss->initialise(start);
    SMAIntervalFluxes f;
    // The flux arrays belong to the caller and have one entry per groundwater layer.
    double gp[2], go[2];
    f.groundwaterPercolation = gp;
    f.groundwaterOutflow = go;
    loss->computeInterval(12 * 60, 0.0, 0.0, f);
    EXPECT_EQ(loss->lastSubStepCount(), 1);
    loss->computeInterval(24 * 60, 0.0, 0.0, f);
    EXPECT_EQ(loss->lastSubStepCount(), 3); // 24 / 12 = 2, plus 1: three of 8 hours
}

TEST_F(SMATest, EveryIntervalBalancesItsWater) {
    auto loss = makeLoss("50");
    // A third layer is added after the loss is made. initialise picks it up and fills it to half
    // its 30.
    unit->setGroundwaterStorageCapacity(3, "30");
    unit->setGroundwaterPercolationRate(3, "0.2");
    unit->setGroundwaterStorageCoefficient(3, "300");
    ASSERT_EQ(loss->validate(), 0);
    int start = 0;
    loss->initialise(start);
    ASSERT_EQ(loss->groundwaterLayerCount(), 3);
    EXPECT_DOUBLE_EQ(loss->groundwaterLayer(3)->storage, 15.0); // half full, whatever the percents
    const double precipitation[] = {0, 12, 30, 4, 0, 0, 0, 55, 0, 0, 1, 0};
    // One loss runs every length in turn, so each interval begins from the state the previous one
    // left.
    for (int minutes : {15, 60, 360, 1440}) {
        for (double p : precipitation) {
            const double et = p > 0 ? 0.3 : 2.5;
            double gp[3], go[3];
            SMAIntervalFluxes f;
            f.groundwaterPercolation = gp;
            f.groundwaterOutflow = go;
            const double before = totalStorage(*loss);
            loss->computeInterval(minutes, p, et, f);
            const double after = totalStorage(*loss);
            // Only the last layer's percolation leaves the column. Percolation from layers 1 and 2
            // stays inside the summed storage.
            const double out = f.canopyEt + f.surfaceEt + f.soilEt + f.surfaceExcess + go[0] +
                               go[1] + go[2] + gp[2];
            EXPECT_NEAR(p, after - before + out, 1e-9) << minutes << " " << p;
            EXPECT_LE(f.canopyEt + f.surfaceEt + f.soilEt, et + 1e-12);
            if (p > 0 && minutes <= 60) { // rain stops evapotranspiration in its sub-steps
                EXPECT_EQ(f.canopyEt + f.surfaceEt + f.soilEt, 0.0);
            }
        }
    }
}

TEST_F(SMATest, WithoutGroundwaterTheSoilStillPercolatesOutOfTheBalance) {
    // The "Bare" unit copies every soil parameter but has no groundwater layer.
    SoilMoistureUnit *bare = list->createUnit("Bare");
    for (int i = 0; i < SoilMoistureUnit::kSoilParameterCount; ++i)
        bare->setSoilParameterValue(static_cast<SoilMoistureUnit::Soil>(i),
                                    unit->soilParameter(static_cast<SoilMoistureUnit::Soil>(i)));
    auto loss = makeLoss("90");
    loss->setSoilMoistureUnit("bare"); // any case binds
    int start = 0;
    loss->initialise(start);
    ASSERT_EQ(loss->groundwaterLayerCount(), 0);
    // The potential is the percolation rate of 4 times 0.9, matching the soil's initial 90
    // percent.
    EXPECT_NEAR(loss->soilPercolationPotential(), 4.0 * 0.9, 1e-12);
    SMAIntervalFluxes f;
    const double before = totalStorage(*loss);
    loss->computeInterval(60, 0.0, 0.0, f);
    EXPECT_GT(f.soilPercolation, 0.0);
    // With no layer below, the soil's percolation leaves the summed storage entirely.
    EXPECT_NEAR(before - totalStorage(*loss), f.soilPercolation, 1e-12);
}

TEST_F(SMATest, SplitComputeThroughStateEqualsUnsplit) {
    const std::vector<double> p = {0, 3, 9, 14, 2, 0, 0, 0, 20, 6, 0, 0, 0, 0, 1, 0};
    const std::vector<double> et(p.size(), 0.4);
    auto whole = makeLoss("30");
    int start = 0;
    whole->initialise(start);
    ASSERT_EQ(whole->beginBlocks(), 0);
    std::vector<double> all(p.size());
    ASSERT_EQ(
        whole->computeBlockWithEt(p.data(), et.data(), static_cast<int>(p.size()), all.data()), 0);

    auto first = makeLoss("30");
    first->initialise(start);
    std::vector<double> split(p.size());
    const int cut = 7;
    // The first loss computes intervals 0 to 6 and then saves its state.
    first->computeBlockWithEt(p.data(), et.data(), cut, split.data());
    std::ostringstream state;
    first->saveState(state);
    EXPECT_EQ(state.str().rfind("  LossRate: Soil Moisture Account: ", 0), 0u);
    auto second = makeLoss("77"); // the state, not the percents, must decide
    StateTokens tokens = afterFirstWord(state.str());
    ASSERT_EQ(second->loadState(tokens), 0);
    // Passing 1 starts from the loaded state instead of the initial percents.
    int fromState = 1;
    second->initialise(fromState);
    second->computeBlockWithEt(p.data() + cut, et.data() + cut, static_cast<int>(p.size()) - cut,
                               split.data() + cut);
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_DOUBLE_EQ(split[i], all[i]) << i;
    EXPECT_GT(all[9], 0.0); // the heavy rain makes surface excess
    EXPECT_DOUBLE_EQ(second->soil().storage, whole->soil().storage);
    EXPECT_DOUBLE_EQ(second->groundwaterLayer(2)->storage, whole->groundwaterLayer(2)->storage);
}

TEST_F(SMATest, StateLinesOfOtherKindsAndHugeCountsAreRefused) {
    auto loss = makeLoss();
    StateTokens other = afterFirstWord("  LossRate: Initial+Constant: 3.5 \n");
    // A state line of another loss kind is passed over with 0.
    EXPECT_EQ(loss->loadState(other), 0);
    StateTokens huge = afterFirstWord("  LossRate: Soil Moisture Account: 1 2 3 1000000000 4 \n");
    // A count of a billion is refused with -1 and a message.
    EXPECT_EQ(loss->loadState(huge), -1);
    EXPECT_TRUE(listed("Invalid Soil Moisture Account loss state"));
}

TEST_F(SMATest, BindingValidationAndRemoval) {
    auto loss = makeLoss();
    EXPECT_EQ(loss->soilMoistureUnitName(), "Loam"); // the list's first unit
    EXPECT_EQ(loss->validate(), 0);
    // Empty text unsets the layer-2 percent, which then counts as one error.
    loss->setInitialGroundwater2Storage("");
    clearMessages();
    EXPECT_EQ(loss->validate(), 1);
    EXPECT_TRUE(listed("Initial groundwater layer 2 storage is not set for subbasin Sub-1"));
    loss->setSoilMoistureUnit("Nowhere");
    clearMessages();
    EXPECT_GE(loss->validate(), 1);
    EXPECT_TRUE(listed("Soil moisture unit Nowhere in subbasin Sub-1 has not been defined."));

    // Binding is by name without regard to case.
    loss->setSoilMoistureUnit("loam");
    ASSERT_EQ(loss->soilMoistureUnit(), unit);
    const int changes = owner.lossChanges;
    // Removing the bound unit clears the loss's unit name and notifies the owner once.
    list->removeUnit("Loam");
    EXPECT_EQ(loss->soilMoistureUnitName(), "");
    EXPECT_EQ(owner.lossChanges, changes + 1);
    clearMessages();
    loss->validate();
    EXPECT_TRUE(listed("Soil moisture unit has not been selected for subbasin Sub-1"));
    // A compute with nothing bound does not fail: all water passes on.
    int start = 0;
    EXPECT_EQ(loss->initialise(start), 0);
    const double rain[] = {5.0};
    double excess[1] = {0};
    // With no unit bound and no ET, all 5 of the rain comes out as excess.
    EXPECT_EQ(loss->computeBlockWithEt(rain, nullptr, 1, excess), 0);
    EXPECT_DOUBLE_EQ(excess[0], 5.0);
}

TEST_F(SMATest, UnitChangesReachTheSubbasinAndAVanishedListLeavesNothingBound) {
    auto loss = makeLoss();
    ASSERT_EQ(loss->soilMoistureUnit(), unit);
    const int changes = owner.lossChanges;
    // A parameter change on the bound unit notifies the owner once.
    unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "6");
    EXPECT_EQ(owner.lossChanges, changes + 1);
    list->setChanged(0);
    setCurrentSoilMoistureUnits(nullptr);
    list.reset(); // destroys the units
    // Once its list is destroyed, the loss holds no unit. It keeps the name "Loam", which the
    // message below uses.
    EXPECT_EQ(loss->soilMoistureUnit(), nullptr);
    clearMessages();
    EXPECT_GE(loss->validate(), 1);
    EXPECT_TRUE(listed("Soil moisture unit Loam in subbasin Sub-1 has not been defined."));
    int start = 0;
    EXPECT_EQ(loss->initialise(start), 0);
}

TEST_F(SMATest, FileLinesRoundTrip) {
    auto loss = makeLoss("12.5");
    // An unset layer-2 percent is not written, which the find for "Initial Gw2" below confirms.
    loss->setInitialGroundwater2Storage("");
    std::ostringstream os;
    loss->writeParameters(os);
    const std::string text = os.str();
    EXPECT_NE(text.find("     LossRate: Soil Moisture Account\n"), std::string::npos);
    EXPECT_NE(text.find("     Soil Moisture Unit: Loam\n"), std::string::npos);
    EXPECT_NE(text.find("     Initial Gw1 Storage Percent: 12.5\n"), std::string::npos);
    EXPECT_EQ(text.find("Initial Gw2"), std::string::npos);
    // The text is read back without its first character.
    std::istringstream in(text.substr(1));
    KeywordList block;
    readKeywordBlock(in, block);
    // The first keyword is marked used before readKeys sees the block.
    block.front().used = 1;
    // Renaming the unit first shows that readKeys keeps the unit name as written, not the current
    // unit's name.
    unit->setName("Other");
    SMALoss read(owner);
    read.readKeys(block);
    EXPECT_EQ(read.soilMoistureUnitName(), "Loam");
    EXPECT_EQ(read.initialSoilStorage().text(), "12.5");
    EXPECT_FALSE(read.initialGroundwater2Storage().isDefined());
    // The factory builds the loss for the given type number.
    EXPECT_EQ(makeLossRateMethod(208, owner)->type(), 208);
}

} // namespace
