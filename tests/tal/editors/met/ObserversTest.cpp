// The observers that windows keep on the program's managers and models: each is gone before
// what it observes, or forgets it, whatever goes first; and the element observers of a basin
// compute tell the basin model once per element and leave nothing behind.
#include "MetEditorsTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/project/Run.h"

#include <QApplication>

#include <map>

using namespace tal;

namespace {

using Observers = met_test::EditorFixture;

struct CountingProjectsObserver : ProjectManagerObserver {
    using ProjectManagerObserver::ProjectManagerObserver;
    void projectClosed(Project &) override { ++closed; }
    int closed = 0;
};

struct CountingRunsObserver : RunManagerObserver {
    CountingRunsObserver(RunManager *manager, std::vector<int> *log = nullptr, int id = 0)
        : RunManagerObserver(manager), log(log), id(id) {}
    void runDeleted(const std::string &) override {
        ++deleted;
        if (log)
            log->push_back(id);
    }
    int deleted = 0;
    std::vector<int> *log;
    int id;
};

struct CountingBasinObserver : BasinObserver {
    using BasinObserver::BasinObserver;
    void componentChanged() override { ++computed; }
    int computed = 0;
};

// The program ends while the editors and the Run Manager are open: first the program (its
// managers and project), then the windows, and the other way round.
TEST_F(Observers, EditorsAndManagersEndInEitherOrder) {
    for (const bool programFirst : {true, false}) {
        SCOPED_TRACE(programFirst ? "program first" : "windows first");
        start(project_);
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        doubleClick(kModelListControl, QStringLiteral("Storm Day"));
        trigger(QStringLiteral("toolsSimManagerMenu"));
        ASSERT_NE(openDialog("mmMetModelDialog"), nullptr);
        ASSERT_NE(openDialog("csControlSpecsDialog"), nullptr);
        ASSERT_NE(openDialog("runManagerDialog"), nullptr);
        auto projects = std::make_unique<CountingProjectsObserver>(app_->projectManager());
        auto runs = std::make_unique<CountingRunsObserver>(&project()->runManager());
        if (programFirst) {
            app_.reset();
            plat::kit::processEvents();
            // Observers that outlive their manager are told nothing more and leave quietly.
            projects.reset();
            runs.reset();
            for (QorDialog *d : QorDialog::allDialogs())
                d->deleteLater();
        } else {
            projects.reset();
            runs.reset();
            for (QorDialog *d : QorDialog::allDialogs())
                d->deleteLater();
            plat::kit::processEvents();
            app_.reset();
        }
        plat::kit::processEvents();
        EXPECT_TRUE(QorDialog::allDialogs().empty());
    }
}

TEST_F(Observers, AnObserverGoneHearsNothingAndTheOthersKeepTheirOrder) {
    start(project_);
    RunManager *manager = &project()->runManager();
    ASSERT_NE(manager, nullptr);
    std::vector<int> heard;
    CountingRunsObserver first(manager, &heard, 1);
    auto gone = std::make_unique<CountingRunsObserver>(manager, &heard, 2);
    CountingRunsObserver last(manager, &heard, 3);
    gone.reset();
    manager->notifyRunDeleted("Storm Run");
    EXPECT_EQ(heard, (std::vector<int>{1, 3}));

    CountingProjectsObserver projects(app_->projectManager());
    app_->projectManager()->closeProject();
    EXPECT_EQ(projects.closed, 1);
}

TEST_F(Observers, EveryElementComputeTellsTheBasinModelOnce) {
    start(project_);
    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    BasinManager *basin = project()->currentBasinModel();
    ASSERT_NE(basin, nullptr);
    CountingBasinObserver counter(basin);
    // Windows (the schematic) observe elements of their own; the compute adds none for good.
    std::map<std::string, int> before;
    for (HydrologicElement *element : basin->getElements())
        before[element->name()] = element->observerCount();
    ASSERT_TRUE(computeRun("Storm Run"));
    // Four subbasins, a reach, a junction, a reservoir and a sink.
    ASSERT_EQ(project()->currentBasinModel(), basin) << "the run computes the open basin model";
    EXPECT_EQ(counter.computed, 8);
    for (HydrologicElement *element : basin->getElements())
        EXPECT_EQ(element->observerCount(), before[element->name()]) << element->name();
}

} // namespace
