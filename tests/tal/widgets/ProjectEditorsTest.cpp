// Dialogs over a real project: the save-changes check saving and forgetting the project's own
// models, and the editor observers through which dialogs follow the project and its models.
#include "WidgetsTestSupport.h"

#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/OpenProjectAccess.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

using namespace tal;
using widgets_test::EditorDialog;

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh Project named Creek inside a temporary folder. SetUp asserts that this
// project is the current project, which is what the dirty check and OpenProjectAccess read.
class RealProject : public widgets_test::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The current project is cleared first, so the assertion at the end of SetUp can only pass
        // if constructing the new Project made it current.
        widgets_test::application().setCurrentProject(nullptr); // the check works on the current project
        ASSERT_TRUE(folder.isValid());
        dir = fs::path(folder.path().toStdString()) / "Creek";
        fs::create_directories(dir);
        project = std::make_unique<Project>("Creek", (dir / "Creek.tal").string(), "",
                                            ProjectDefaults());
        ASSERT_EQ(currentProject(), project.get());
    }
    void TearDown() override {
        // The project is destroyed before the base fixture tears down, which reverses the order
        // SetUp built things in.
        project.reset();
        DialogFixture::TearDown();
    }
    // Opens an editor for the given category mask and marks its nameText item modified, so the
    // dirty check finds an open, changed dialog in those categories. The test never deletes the
    // returned dialog.
    EditorDialog *modifiedEditor(int categories) {
        auto *d = new EditorDialog(categories, "editor");
        d->open();
        asTalTextitem(d->findItem(QStringLiteral("nameText")))->setModified(1);
        return d;
    }
    // A linear search by name. An empty list gives false.
    bool inList(const std::vector<ModelListEntry> &list, const std::string &name) {
        for (const auto &entry : list)
            if (entry.name == name)
                return true;
        return false;
    }
    // Declared before project, so it is destroyed after it. QTemporaryDir removes its folder when
    // destroyed.
    QTemporaryDir folder;
    fs::path dir;
    std::unique_ptr<Project> project;
};

// A model that was never saved is dropped entirely when its changes are forgotten. A model that
// was saved once stays listed so the caller can reload it.
TEST_F(RealProject, ForgettingDropsANeverSavedModelAndKeepsASavedOne) {
    ASSERT_NE(project->newBasinModel("Upper", "", 0), nullptr);
    modifiedEditor(kCategoryBasin);
    // One queued answer, Apply, for the one question this check asks about the modified basin
    // editor.
    answerer.answers = {QStringLiteral("Apply")};
    EXPECT_EQ(runDirtyCheck(kCategoryBasin), 0);
    EXPECT_EQ(project->currentBasinModel(), nullptr);
    EXPECT_FALSE(inList(project->basinList(), "Upper"));

    // Saved once, then changed: forgetting leaves it in the project for the caller to reload.
    ASSERT_NE(project->newControlSpecs("Storm", "", 0), nullptr);
    // saveControlSpecs answers 0 on success, so from here on Storm has a file to go back to.
    ASSERT_EQ(project->saveControlSpecs(), 0);
    project->currentControlSpecs()->setTimeInterval(15);
    project->currentControlSpecs()->setModelDirty(1);
    answerer.answers = {QStringLiteral("Apply")};
    EXPECT_EQ(runDirtyCheck(kCategoryControl), 0);
    // The count covers both checks in this test: one question from the basin check and one from
    // this control check.
    EXPECT_EQ(answerer.asked.size(), 2u); // the model itself was modified: asked again
    EXPECT_TRUE(inList(project->controlList(), "Storm"));
}

TEST_F(RealProject, SavingWritesTheModelsOfTheMaskToTheirFiles) {
    ASSERT_NE(project->newBasinModel("Upper", "", 0), nullptr);
    ASSERT_NE(project->newMetModel("Rain", "", 0), nullptr);
    project->currentBasinModel()->setModelDirty(1);
    project->currentMetModel()->setModelDirty(1);
    // Reads whatever project is current, here the fixture's project.
    OpenProjectAccess access;
    EXPECT_TRUE(access.isModelModified(kCategoryBasin));
    EXPECT_EQ(access.currentModelName(ModelKind::Met), "Rain");
    EXPECT_EQ(access.modelFileName(ModelKind::Met, "Rain"), "Rain.met");
    // A name the project does not hold gets an empty file name rather than a made-up one.
    EXPECT_EQ(access.modelFileName(ModelKind::Met, "Other"), "");

    answerer.answers = {QStringLiteral("Ok")};
    // Only the basin category is in the mask, so only Upper is saved even though Rain is dirty
    // too.
    EXPECT_EQ(runDirtyCheck(kCategoryBasin), 0); // no dialog open: the model alone asks
    ASSERT_EQ(answerer.asked.size(), 1u);
    // The file name comes from the access object and is joined to the project folder, so the check
    // does not depend on the basin extension.
    EXPECT_TRUE(fs::exists(dir / access.modelFileName(ModelKind::Basin, "Upper")));
    EXPECT_FALSE(fs::exists(dir / "Rain.met")); // not in the mask
    EXPECT_FALSE(access.isModelModified(kCategoryBasin));
    EXPECT_TRUE(access.isModelModified(kCategoryMet));
}

// Paired-data tables belong to the gage category. Adding one marks only that category modified,
// and saving writes the manager's file.
TEST_F(RealProject, GageDataCountsAsModifiedAndSavesItsTables) {
    OpenProjectAccess access;
    EXPECT_FALSE(access.isModelModified(kCategoryGage));
    PairedDataManager *tables = currentPairedDataManager();
    ASSERT_NE(tables, nullptr);
    // Adding a table is enough to make the gage category modified; no model dirty flag is set.
    ASSERT_NE(tables->addTable("Unit graph", kUnitHydrographTable), nullptr);
    EXPECT_TRUE(access.isModelModified(kCategoryGage));
    EXPECT_FALSE(access.isModelModified(kCategoryBasin));
    answerer.answers = {QStringLiteral("Ok")};
    EXPECT_EQ(runDirtyCheck(kCategoryGage), 0);
    EXPECT_FALSE(access.isModelModified(kCategoryGage));
    EXPECT_TRUE(fs::exists(tables->filePath()));
}

// Runs without the fixture. It asserts that no project is current, then checks that every query
// answers empty and every save returns 0.
TEST(DialogProject, WithoutAProjectNothingIsModifiedAndNothingIsSaved) {
    ASSERT_EQ(currentProject(), nullptr);
    OpenProjectAccess access;
    EXPECT_FALSE(access.isModelModified(kCategoryAll));
    EXPECT_EQ(access.save(), 0);
    EXPECT_EQ(access.saveBasinModel(), 0);
    EXPECT_EQ(access.currentModelName(ModelKind::Basin), "");
    // Has no expectation; the call only has to return without a project to remove the model from.
    access.deleteModel(ModelKind::Basin, "Any"); // nothing to remove it from
}

// A dialog's forwarding observer of the kind the program's editors make.
class BasinFollower : public BasinEditorObserver {
public:
    using BasinEditorObserver::BasinEditorObserver;
    // Counts element notices so a test can see that the observer is attached.
    void elementAdded(HydrologicElement *) override { ++added; }
    // Closes the dialog only if it still exists when the basin model goes away.
    void subjectDestroyed() override {
        if (QorDialog *d = dialog())
            d->close();
    }
    int added = 0;
};

// Records one entry per basinClosed notice: whether the dialog was still alive when the notice
// came.
class ProjectFollower : public ProjectEditorObserver {
public:
    using ProjectEditorObserver::ProjectEditorObserver;
    void basinClosed() override { closed.push_back(dialog() != nullptr); }
    std::vector<bool> closed;
};

TEST_F(RealProject, AnEditorFollowsItsModelAndClosesWhenTheModelGoes) {
    BasinManager *basin = project->newBasinModel("Upper", "", 0);
    ASSERT_NE(basin, nullptr);
    auto *editor = new EditorDialog(kCategoryBasin, "basinEditor");
    editor->open();
    // Watches the given basin model on behalf of the editor dialog.
    BasinFollower follower(basin, editor);
    // Given only the dialog. Its subject is the current project, as the next expectation checks.
    ProjectFollower projectFollower(editor);
    EXPECT_EQ(follower.subject(), basin);
    EXPECT_EQ(projectFollower.subject(), project.get());
    EXPECT_EQ(follower.dialogAs<EditorDialog>(), editor);

    // The project follower hears basinClosed while the editor is still alive. The basin follower
    // loses its subject, and its subjectDestroyed closes the editor.
    project->closeBasinModel(); // the basin model is destroyed
    EXPECT_EQ(projectFollower.closed, std::vector<bool>{true});
    EXPECT_EQ(follower.subject(), nullptr);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(RealProject, ObserversDetachWhenTheyGoAndOutliveTheirDialog) {
    BasinManager *basin = project->newBasinModel("Upper", "", 0);
    ASSERT_NE(basin, nullptr);
    auto *editor = new EditorDialog(kCategoryBasin, "basinEditor");
    {
        // Destroyed at the end of this block. The later closeBasinModel would otherwise reach a
        // dead observer.
        BasinFollower gone(basin, editor);
    }
    // A second observer that deletes the first from its own destruction notice.
    struct Deleting : BasinEditorObserver {
        using BasinEditorObserver::BasinEditorObserver;
        // Resets the other follower from inside the notification, while the basin model is still
        // notifying its observers.
        void subjectDestroyed() override { other.reset(); }
        std::unique_ptr<BasinFollower> other;
    };
    Deleting deleting(basin, editor);
    deleting.other = std::make_unique<BasinFollower>(basin, editor);
    // Deleting the dialog clears the dialog pointer of both observers, as the next line checks for
    // one of them.
    delete editor;
    EXPECT_EQ(deleting.dialog(), nullptr);
    project->closeBasinModel(); // tells the one that is left; the deleted one is never reached
    // Set to null by Deleting's subjectDestroyed, which proves that Deleting was notified.
    EXPECT_EQ(deleting.other, nullptr);
    EXPECT_EQ(deleting.subject(), nullptr);
}

TEST_F(RealProject, ThePairedDataObserverFollowsTheCurrentManager) {
    // Records the name of every table the manager reports as added.
    struct Tables : PairedDataEditorObserver {
        using PairedDataEditorObserver::PairedDataEditorObserver;
        void tableAdded(PairedDataTable *table) override { names.push_back(table->name()); }
        std::vector<std::string> names;
    };
    auto *list = new EditorDialog(kCategoryGage, "gageListDialog");
    // Given only the dialog. Its subject resolves to the current paired-data manager.
    Tables tables(list);
    ASSERT_EQ(tables.subject(), currentPairedDataManager());
    currentPairedDataManager()->addTable("Graph", kUnitHydrographTable);
    EXPECT_EQ(tables.names, std::vector<std::string>{"Graph"});
}

} // namespace
