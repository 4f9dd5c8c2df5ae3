// An imported deck as a project uses it: the three models made by the project, filled by the
// importer, saved, and computed as a run of the project.
#include "ImportTestSupport.h"

#include "../project/ProjectTestSupport.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectImport.h"

using namespace tal;

namespace {

// Runs the Qor1 import against a real Project kept in a scratch folder. Each test writes a deck
// file into dir with put and builds a Project named Demo. It then either calls importQor1, which
// needs an importer registered with registerQor1Import, or calls importQor1File on models the
// project made. The importer hook is process-wide, so each test that registers it sets it back to
// nullptr at its end. The checks cover which models become current or stay listed, the messages,
// the gages left in the current gage manager, and a computed run's stored flow.
class Qor1ProjectRunTest : public ScratchFolderTest {
protected:
    Qor1ProjectRunTest() : ScratchFolderTest("import_run_test", "Demo") {}
    void TearDown() override {
        // The project is destroyed before the base teardown, so that teardown runs with no project
        // open.
        project.reset();
        ScratchFolderTest::TearDown();
    }
    std::unique_ptr<Project> project;
};

std::string stormDeck() {
    // A one-subbasin deck of 49 hourly steps with PB 3 and a PI pattern. The cards are joined with
    // newlines and end with ZZ.
    return card("IT", {"60", "01JAN00", "0000", "49"}) + "\n" + text("KK", "  SUB1") + "\n" +
           card("BA", {"5"}) + "\n" + card("LS", {"", "75"}) + "\n" + card("UC", {"2", "3"}) +
           "\n" + card("PB", {"3"}) + "\n" + card("PI", {".5", "1", "1", ".5"}) + "\n" + "ZZ\n";
}

// The project's own entry: the current models give way to three new ones named after the
// file, filled from it, with the deck's time window in force.
TEST_F(Qor1ProjectRunTest, TheProjectsImportEntryMakesAndFillsItsModels) {
    put(dir / "storm.dat", stormDeck());
    ProjectDefaults defaults;
    project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
    // An existing current basin model, which the import must replace.
    ASSERT_NE(project->newBasinModel("Old", "", 1), nullptr);
    registerQor1Import();
    // The basin and control names are empty, so the basin model takes the file's name, storm.dat,
    // while the met model takes the given Storm.
    ASSERT_EQ(project->importQor1("storm.dat", "", "Storm", ""), 0);
    ASSERT_NE(project->currentBasinModel(), nullptr);
    EXPECT_EQ(project->currentBasinModel()->name(), "storm.dat");
    ASSERT_NE(project->currentMetModel(), nullptr);
    EXPECT_EQ(project->currentMetModel()->name(), "Storm");
    ASSERT_NE(project->currentControlSpecs(), nullptr);
    // IT's 01JAN00 at 0000 becomes the start of the current control specs, 01JAN2000 00:00.
    EXPECT_EQ(project->currentControlSpecs()->start().dateTimeText(8),
              DateTime("01JAN2000", "0000", kGranularityMinute).dateTimeText(8));
    EXPECT_NE(project->currentBasinModel()->getElement("SUB1"), nullptr);
    // Unregistered again, so later tests start without an importer.
    setQor1ImportFunction(nullptr);
}

// A deck without precipitation leaves no meteorologic model behind; without an importer
// nothing is replaced.
TEST_F(Qor1ProjectRunTest, AnImportWithoutPrecipitationDropsTheMetModel) {
    // A deck with no precipitation cards at all.
    put(dir / "dry.dat", card("IT", {"60", "01JAN00", "0000", "49"}) + "\n" +
                             text("KK", "  SUB1") + "\n" + card("BA", {"5"}) + "\n" + "ZZ\n");
    ProjectDefaults defaults;
    project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
    // With no importer registered, importQor1 returns -1 and Kept stays current.
    setQor1ImportFunction(nullptr);
    ASSERT_NE(project->newBasinModel("Kept", "", 1), nullptr);
    EXPECT_EQ(project->importQor1("dry.dat", "", "", ""), -1);
    ASSERT_NE(project->currentBasinModel(), nullptr);
    EXPECT_EQ(project->currentBasinModel()->name(), "Kept");

    registerQor1Import();
    // With the importer registered the import succeeds, but no met model named Dry is current or
    // listed.
    EXPECT_EQ(project->importQor1("dry.dat", "Dry", "Dry", "Dry"), 0);
    EXPECT_EQ(project->currentMetModel(), nullptr);
    for (const ModelListEntry &entry : project->metList())
        EXPECT_NE(entry.name, "Dry");
    setQor1ImportFunction(nullptr);
}

// A card refused with an error fails the whole import: none of the three models is left in
// the project's lists, and the error names the cards.
TEST_F(Qor1ProjectRunTest, ADeckWithAnErrorLeavesNoModelBehind) {
    // DI has three values against DQ's two, the error whose message must name both cards.
    put(dir / "bad.dat", card("IT", {"60", "01JAN00", "0000", "49"}) + "\n" +
                             text("KK", "  SUB1") + "\n" + card("BA", {"1"}) + "\n" +
                             card("PB", {"1"}) + "\n" + card("PI", {"1"}) + "\n" +
                             card("LU", {"0", "0", "0"}) + "\n" + card("UC", {"2", "3"}) + "\n" +
                             text("KK", "  DIV1") + "\n" + text("DT", "  TAKEN") + "\n" +
                             card("DI", {"0", "100", "200"}) + "\n" + card("DQ", {"0", "50"}) +
                             "\n" + text("KK", "  J1") + "\n" + card("HC", {"1"}) + "\n" + "ZZ\n");
    ProjectDefaults defaults;
    project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
    registerQor1Import();
    // The messages are cleared so that only this import's lines are searched.
    clearMessages();
    EXPECT_NE(project->importQor1("bad.dat", "Bad", "Bad", "Bad"), 0);
    bool named = false;
    for (const std::string &line : messageList())
        named = named || line.find("DI and DQ") != std::string::npos;
    EXPECT_TRUE(named);
    // None of the three lists keeps a Bad entry, and no basin model is current.
    for (const auto *list : {&project->basinList(), &project->metList(), &project->controlList()})
        for (const ModelListEntry &entry : *list)
            EXPECT_NE(entry.name, "Bad");
    EXPECT_EQ(project->currentBasinModel(), nullptr);
    // Its gage went with it: a good deck naming the same subbasin imports cleanly after it.
    ASSERT_NE(currentGageManager(), nullptr);
    EXPECT_EQ(currentGageManager()->findGage("SUB1", kPrecipitationGage), nullptr);
    // The same subbasin name then imports with no errors and gets its gage.
    put(dir / "storm.dat", stormDeck());
    clearMessages();
    EXPECT_EQ(project->importQor1("storm.dat", "Storm", "Storm", "Storm"), 0);
    EXPECT_EQ(errorCount(), 0) << (messageList().empty() ? "" : messageList().front());
    EXPECT_NE(currentGageManager()->findGage("SUB1", kPrecipitationGage), nullptr);
    setQor1ImportFunction(nullptr);
}

// The window of the IT record is judged before any series is laid over it: one the memory
// cannot hold ends the import with a message naming the record, and leaves no model behind.
TEST_F(Qor1ProjectRunTest, AnItWindowTheMemoryCannotHoldEndsTheImport) {
    // Each case gives an IT card, a memory ceiling in bytes, and the step count the message must
    // name.
    struct Case {
        const char *what;
        std::string it;
        long long ceiling;
        const char *steps; // empty: the import succeeds
    } cases[] = {
        // 3,000,000 one-minute steps of four series of doubles: 96 MB against 64 MB.
        {"over the ceiling", card("IT", {"1", "01JAN00", "0000", "3000000"}), 64LL << 20, "3000000"},
        // 100,000 steps: 3.2 MB.
        {"within the ceiling", card("IT", {"1", "01JAN00", "0000", "100000"}), 64LL << 20, ""},
    };
    ProjectDefaults defaults;
    project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
    registerQor1Import();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(dir / "wide.dat", c.it + "\n" + text("KK", "  SUB1") + "\n" +
                                  card("BA", {"5"}) + "\n" + card("LS", {"", "75"}) + "\n" +
                                  card("UC", {"2", "3"}) + "\n" + card("PB", {"3"}) + "\n" +
                                  card("PI", {".5", "1", "1", ".5"}) + "\n" + "ZZ\n");
        // The ceiling applies only around importQor1 and is set back to 0 right after, before any
        // check.
        setMemoryCeiling(c.ceiling);
        clearMessages();
        const int result = project->importQor1("wide.dat", "Wide", "Wide", "Wide");
        setMemoryCeiling(0);
        // On success there must be no error. The three Wide models are then deleted so none stays
        // in the project's lists.
        if (std::string(c.steps).empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(errorCount(), 0) << (messageList().empty() ? "" : messageList().front());
            project->deleteBasinModel("Wide");
            project->deleteMetModel("Wide");
            project->deleteControlSpecs("Wide");
            continue;
        }
        EXPECT_NE(result, 0);
        bool named = false;
        for (const std::string &line : messageList())
            named = named || (line.find("Time window on IT record has " + std::string(c.steps)) !=
                              std::string::npos);
        EXPECT_TRUE(named) << (messageList().empty() ? "" : messageList().back());
        for (const auto *list :
             {&project->basinList(), &project->metList(), &project->controlList()})
            for (const ModelListEntry &entry : *list)
                EXPECT_NE(entry.name, "Wide");
        // The failed import leaves no SUB1 gage behind either.
        EXPECT_EQ(currentGageManager()->findGage("SUB1", kPrecipitationGage), nullptr);
    }
    setQor1ImportFunction(nullptr);
}

TEST_F(Qor1ProjectRunTest, AnImportedDeckComputesAsARunOfTheProject) {
    // Two subbasins with R1, J1 and RES over 49 hourly steps. SUB1 has a BF initial flow of 20.
    put(dir / "deck.dat",
        card("IT", {"60", "01JAN00", "0000", "49"}) + "\n" + text("KK", "  SUB1") + "\n" +
            card("BA", {"5"}) + "\n" + card("LS", {"", "75"}) + "\n" + card("UC", {"2", "3"}) +
            "\n" + card("BF", {"20", "-0.1", "1.05"}) + "\n" + card("PB", {"3"}) + "\n" +
            card("PI", {".5", "1", "1", ".5"}) + "\n" + text("KK", "  R1") + "\n" +
            card("RM", {"1", "2", "0.2"}) + "\n" + text("KK", "  SUB2") + "\n" +
            card("BA", {"4"}) + "\n" + card("UC", {"2", "2"}) + "\n" + card("PB", {"2"}) + "\n" +
            text("KK", "  J1") + "\n" + card("HC", {"2"}) + "\n" + text("KK", "  RES") + "\n" +
            card("RS", {"1", "FLOW", "0"}) + "\n" + card("SV", {"0", "100", "500", "1000"}) +
            "\n" + card("SQ", {"0", "50", "300", "1000"}) + "\n" + "ZZ\n");
    ProjectDefaults defaults;
    project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
    BasinManager *basin = project->newBasinModel("Deck", "", 1);
    PrecipManager *met = project->newMetModel("Deck", "", 1);
    ControlManager *control = project->newControlSpecs("Deck", "", 1);
    ASSERT_NE(basin, nullptr);
    ASSERT_NE(met, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(currentGageManager(), nullptr);
    // The importer is called directly on the three Deck models the project made, with the
    // project's gage manager and directory.
    ASSERT_EQ(importQor1File(*basin, *met, *control, currentGageManager(),
                             project->projectDirectory(), "deck.dat"),
              0);
    // The deck's window is applied to the project before the three models are saved.
    project->applyControlWindow();
    ASSERT_EQ(project->saveBasinModel(), 0);
    ASSERT_EQ(project->saveMetModel(), 0);
    ASSERT_EQ(project->saveControlSpecs(), 0);

    // The run names the three Deck models; it is added to the project and then computed as run 1.
    tal::Run run("Imported");
    run.setBasinName("Deck");
    run.setMetName("Deck");
    run.setControlName("Deck");
    ASSERT_EQ(project->addRun(run), 0);
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());

    QorDataManager::freeDataBlockCache();
    TimeSeriesRecord record;
    record.setPartB("RES");
    record.setPartC("FLOW");
    // RES flow is read back from the run's results, with part F naming the run, in English units.
    record.setPartF("Imported");
    record.setStartTime(DateTime("01JAN2000", "0000", kGranularityMinute));
    // 01JAN2000 00:00 to 03JAN2000 00:00 is 48 hours, which gives 49 hourly values, one per IT
    // step.
    record.setEndTime(DateTime("03JAN2000", "0000", kGranularityMinute));
    const double *values = nullptr;
    ASSERT_EQ(record.retrieve(values, kUnitSystemEnglish), 49);
    const double peak = *std::max_element(values, values + 49);
    EXPECT_GT(peak, 20.0); // above the baseflow of SUB1
}

} // namespace
