// The meteorologic model file: a model of every method written, read back and written again
// line for line; files that are refused.
#include "MetTestSupport.h"
#include "tal/met/GriddedPrecip.h"

#include "tal/met/FrequencyStorm.h"
#include "tal/met/InverseDistance.h"
#include "tal/met/MetFile.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/met/WeightedGages.h"

using namespace tal;

namespace {

// Gages A and B share one packed location, and every model made by make() shares this gage
// manager.
class MetFileTest : public MetTest {
protected:
    void SetUp() override {
        MetTest::SetUp();
        gages_ = openGages();
        for (const char *name : {"A", "B"}) {
            Gage *g = gages_->addGage(name, kPrecipitationGage);
            g->setLatitude("394500");
            g->setLongitude("-1050000");
        }
    }
    void TearDown() override {
        gages_.reset();
        MetTest::TearDown();
    }

    // The model uses English units, and its description is built from the method's name, so each
    // method's file has distinct text.
    std::unique_ptr<PrecipManager> make(int code) {
        DefaultAttributes attributes;
        attributes.metUnitSystem = kUnitSystemEnglish;
        auto met = std::make_unique<PrecipManager>("Storm 1", attributes);
        met->setDescription("Design storm for the " + precipMethodName(code));
        met->setGageManager(gages_.get());
        met->setPrecipMethod(code);
        return met;
    }

    // A model of the method with everything its file can hold.
    std::unique_ptr<PrecipManager> filled(int code) {
        auto met = make(code);
        met->setEnableEvapotranspiration(1);
        met->setETMethod(kMonthlyEvaporation);
        auto *zone = static_cast<MonthlyEvaporationZone *>(met->createETZone("Valley"));
        std::vector<std::string> pans, coefficients;
        for (int m = 1; m <= 12; ++m) {
            // Month m gets the text "m.5", so the pans run from "1.5" to "12.5".
            pans.push_back(std::to_string(m) + ".5");
            coefficients.push_back("0.7");
        }
        zone->setPanEvaporation(pans);
        zone->setCoefficients(coefficients);
        PrecipMethod *method = met->precipMethod();
        // Only the weighted gages and inverse distance methods take gages: A and B as recording
        // gages, plus a total storm gage "Storm" of 2.5.
        if (code == kWeightedGagesMethod || code == kInverseDistanceMethod) {
            met->createGage("A");
            met->createGage("B");
            met->addGage("Storm", kTotalStormGage)->setTotalPrecipitation("2.5");
            met->findGage("A")->setIndexPrecipitation("30.0");
        }
        MeteorologySubbasin *entry = met->createMeteorologySubbasin("North");
        entry->setZoneName("Valley");
        met->createMeteorologySubbasin("South");
        // The casts below assume that North's precipSubbasin and the precipMethod match the code
        // passed to make().
        PrecipSubbasin *precip = entry->precipSubbasin();
        switch (code) {
        case kFrequencyStormMethod: {
            auto *f = static_cast<FrequencyStormMethod *>(method);
            f->setExceedenceFrequency("1");
            f->setStormSize("10.5");
            f->setTotalDuration(1440);
            f->setTimeInterval(60);
            f->setPercentBeforePeak(33);
            f->setDepths(numbers({0.5, 0.9, 1.5, 1.9, 2.1, 2.5, 3.0, 3.5}, 2));
            break;
        }
        case kStandardProjectStormMethod: {
            auto *s = static_cast<StandardProjectStormMethod *>(method);
            s->setIndexPrecipitation("12.5");
            s->setStormSize("150");
            s->setUseNWQDistribution(1);
            static_cast<StandardProjectStormSubbasin *>(precip)->setTransposition("0.85");
            break;
        }
        case kWeightedGagesMethod: {
            static_cast<WeightedGagesMethod *>(method)->setUseQor1Weighting(0);
            auto *w = static_cast<WeightedGagesSubbasin *>(precip);
            w->setIndexPrecipitation("28");
            w->addGage("A")->setVolumeWeight("0.6", 1);
            w->addGage("A")->setTemporalWeight("1.0", 1);
            w->addGage("Storm")->setVolumeWeight("0.4", 1);
            break;
        }
        case kInverseDistanceMethod: {
            static_cast<InverseDistanceMethod *>(method)->setMissingDataToZero(0);
            auto *d = static_cast<InverseDistanceSubbasin *>(precip);
            PrecipitationNode *node = d->precipitationNode("Centre");
            node->setLatitude("394000");
            node->setLongitude("-1045500");
            node->setWeight("0.75");
            node->setIndexPrecipitation("29");
            d->precipitationNode("Edge")->setWeight("0.25");
            break;
        }
        case kSpecifiedAverageMethod: {
            auto *a = static_cast<SpecifiedAverageSubbasin *>(precip);
            a->setGage("A");
            a->setTotalStorm("2.25");
            break;
        }
        case kGriddedPrecipMethod: {
            auto *g = static_cast<GriddedPrecipMethod *>(method);
            g->setGriddedPrecipFile("radar.kst");
            g->setGriddedPrecipPath("A=SHG B=BASIN C=PRECIP F=RADAR");
            g->setMissingRecordAction(1);
            g->setTimeShift(60);
            break;
        }
        case kSCSStormMethod: {
            auto *c = static_cast<SCSStormMethod *>(method);
            c->setStormDepth("6.2");
            c->setStormType("Type II");
            break;
        }
        // The no-precipitation method has nothing to fill.
        default:
            break;
        }
        return met;
    }

    std::unique_ptr<GageManager> gages_;
};

TEST_F(MetFileTest, AModelOfEveryMethodRoundTripsLineForLine) {
    // Each method is written, read into a fresh model, and written again, and the two files must
    // be identical.
    for (int code : {kFrequencyStormMethod, kStandardProjectStormMethod, kWeightedGagesMethod,
                     kInverseDistanceMethod, kSpecifiedAverageMethod, kNoPrecipMethod,
                     kSCSStormMethod, kGriddedPrecipMethod}) {
        SCOPED_TRACE(precipMethodName(code));
        const std::string first = dir_ + "/first.met", second = dir_ + "/second.met";
        auto written = filled(code);
        ASSERT_EQ(writeMetFile(*written, first), 0);
        // A successful write clears the dirty flag.
        EXPECT_EQ(written->isModelDirty(), 0);
        written.reset();

        // The model starts without a method, so the method code checked below can only come from
        // the file.
        auto read = make(kNoMethod);
        // A failed read prints the file that caused it.
        ASSERT_EQ(MetFileReader().read(first, *read), 0) << readText(first);
        EXPECT_EQ(read->precipMethodCode(), code);
        read->setModelDirty(0); // as the project does after a load
        ASSERT_EQ(writeMetFile(*read, second), 0);
        EXPECT_EQ(readText(second), readText(first));
    }
}

TEST_F(MetFileTest, TheHeaderAndTheBlocksAsWritten) {
    auto met = filled(kSCSStormMethod);
    const std::string path = dir_ + "/scs.met";
    ASSERT_EQ(writeMetFile(*met, path), 0);
    const std::string text = readText(path);
    // rfind at position 0 matches only at the start, so the file must begin with the Precip header
    // and its description.
    EXPECT_EQ(text.rfind("Precip: Storm 1\n     Description: Design storm for the SCS Storm\n", 0),
              0u);
    for (const char *line :
         {"     Unit System: English\n     Enable Evapotranspiration: Yes\n"
          "     Precipitation Method: SCS Storm\n     Evapotranspiration Method: Monthly "
          "Evaporation\nEnd:\n",
          "\nMethod Parameters: SCS Storm\n     Storm Depth: 6.2\n     Storm Type: Type II\nEnd:\n",
          "\nSubbasin: North\n     ET Zone Name: Valley\nEnd:\n\nSubbasin: South\nEnd:\n",
          "\nEvapotranspiration Zone: Valley\n     Pan Evaporation: 1.5\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n----\n" << text;
}

TEST_F(MetFileTest, RefusedFilesAndBlocks) {
    const std::string basin = dir_ + "/basin.met";
    writeText(basin, "Basin: Not a met file\nEnd:\n");
    auto met = make(kNoMethod);
    // A file whose first block is not Precip is refused outright with -1 and a notice naming the
    // path.
    EXPECT_EQ(MetFileReader().read(basin, *met), -1);
    EXPECT_TRUE(noticed("Invalid precipitation file: " + basin));

    const std::string twice = dir_ + "/twice.met";
    writeText(twice, "Precip: X\n     Precipitation Method: Weighted Gages\n     Bogus: 1\nEnd:\n"
                     "\nGage: B\n     Type: Non Recording\nEnd:\n"
                     "\nSubbasin: North\nEnd:\n\nSubbasin: NORTH\n     Subbasin Index: 3\nEnd:\n");
    auto weighted = make(kNoMethod);
    EXPECT_EQ(MetFileReader().read(twice, *weighted), 1); // the bogus line; the refused block is skipped
    // A gage typed "Non Recording" in the file is read as a total storm gage.
    EXPECT_EQ(weighted->findGage("B")->gageKind(), kTotalStormGage);
    // Subbasin names are matched regardless of case, so "NORTH" clashes with "North" and the model
    // keeps one entry.
    EXPECT_TRUE(noticed("Cannot create meteorology subbasin;  Name, NORTH, is already used"));
    EXPECT_EQ(weighted->entries().size(), 1u);

    const std::string odd = dir_ + "/odd.met";
    writeText(odd, "Precip: X\nEnd:\nReservoir: R\nEnd:\n");
    // The Precip block is read, but an unknown block type still makes the read return -1.
    EXPECT_EQ(MetFileReader().read(odd, *make(kNoMethod)), -1);
    // The listed line shows the block keyword in lower case and the name as written.
    EXPECT_EQ(listedCount("Unrecognized Line:  reservoir:  R"), 1);
}

} // namespace
