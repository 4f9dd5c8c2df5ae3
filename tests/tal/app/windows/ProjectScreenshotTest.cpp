// The project, model and import dialogs on a real display, reached from the main window's menus:
// where their items sit, and a picture of each in build/screenshots/<window>.png.
#include "WindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/app/DirectoryChooser.h"
#include "tal/app/ImportDialogs.h"
#include "tal/app/OpenProjectDialog.h"
#include "tal/app/RunWindows.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <set>

using namespace tal;
using screenshot_test::waitExposed;

namespace {

namespace fs = std::filesystem;

using Screenshot = windows_test::ProgramFixture;

// Builds the item's rectangle in the window's own coordinates by mapping its top-left corner
// through the widget tree and keeping its size, so it can be compared directly with the window's
// rect().
QRect placeIn(QWidget *item, QWidget *window) { return QRect(item->mapTo(window, QPoint(0, 0)), item->size()); }

// Every named item lies inside the window, shown and large enough for its text; the buttons sit
// below the fields, in one row.
void checkLayout(QorDialog *d, std::initializer_list<const char *> fields,
                 std::initializer_list<const char *> buttons) {
    // The window's rect() starts at (0,0) in its own coordinates, the same frame placeIn returns,
    // so containment is a plain rectangle test.
    const QRect inside = d->rect();
    // Holds the largest bottom edge among the fields. It starts at 0, so with an empty field list
    // any button whose top is above 0 passes the row check below.
    int lowestField = 0;
    for (const char *f : fields) {
        QWidget *w = d->findItem(QString::fromUtf8(f));
        // A fatal assertion here returns only from checkLayout, so the caller's remaining steps,
        // such as closing the dialog, still run.
        ASSERT_NE(w, nullptr) << f;
        const QRect r = placeIn(w, d);
        EXPECT_TRUE(w->isVisible()) << f;
        EXPECT_TRUE(inside.contains(r)) << f;
        // An item must be at least one line of its own font tall; a squeezed field shorter than
        // its text fails here.
        EXPECT_GE(r.height(), w->fontMetrics().height()) << f;
        // QRect::bottom() is top + height - 1, so a field at y 10 with height 20 gives 29, and the
        // buttons below must then start at 30 or lower down.
        lowestField = std::max(lowestField, r.bottom());
    }
    // -1 marks that no button has been seen yet. The first button sets the row and each later one
    // must share its top: tops 300, 300, 300 pass, while 300 then 310 fails on the second button.
    int row = -1;
    for (const char *b : buttons) {
        auto *button = qobject_cast<QPushButton *>(d->findItem(QString::fromUtf8(b)));
        ASSERT_NE(button, nullptr) << b;
        const QRect r = placeIn(button, d);
        EXPECT_TRUE(inside.contains(r)) << b;
        EXPECT_GT(r.top(), lowestField) << b;
        // The width must fit the button's own label in its own font, so a cut-off caption fails.
        EXPECT_GE(r.width(), button->fontMetrics().horizontalAdvance(button->text())) << b;
        if (row >= 0)
            EXPECT_EQ(r.top(), row) << b;
        row = r.top();
    }
}

TEST_F(Screenshot, ProjectModelAndImportDialogs) {
    // Screenshots and real placement need a real windowing platform, and the offscreen platform
    // would give neither.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    // The first open-project shot below expects its project list to hold at least one row.
    app_->projectManager()->addCurrentProject();
    // The Other folder gets a copied basin file and a second project file. The folder tab of the
    // open-project dialog and the import dialog each expect exactly one entry there.
    fs::create_directories(home_ + "/Other");
    fs::copy_file(home_ + "/CedarCreek/CedarCreek.basin", home_ + "/Other/cedar.basin");
    windows_test::writeText(home_ + "/Other/Second.tal", "Project: Second\n     Description: Another watershed\n");
    // Each dialog goes the same way: fire the menu command, find the dialog by object name and
    // instance key, let prepare change it, save the picture, check its layout, then close it.
    // prepare runs before the save so the picture shows the prepared state. A failed assertion
    // leaves only this lambda, so later dialogs are still shot.
    auto takeOne = [&](const char *command, const char *name, const char *key,
                       std::initializer_list<const char *> fields, std::initializer_list<const char *> buttons,
                       const std::function<void(QorDialog *)> &prepare) {
        trigger(QString::fromUtf8(command));
        QorDialog *d = openDialog(name, key);
        ASSERT_NE(d, nullptr) << name;
        if (prepare)
            prepare(d);
        // A second picture of one dialog takes the name its preparation gave it.
        screenshot_test::save(d, d->objectName().toStdString().c_str());
        checkLayout(d, fields, buttons);
        d->close();
    };

    takeOne("fileOpenProjectMenu", "talOpenProjectDialog", " ", {"talOpenProjectNameText", "talOpenProjectListTable"},
            {"talOpenProjectOpenButton", "talOpenProjectCancelButton", "talOpenProjectHelpButton"},
            [](QorDialog *d) {
                EXPECT_GE(qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talOpenProjectListTable")))->rowCount(), 1);
            });
    // This second shot of the open-project dialog switches its notebook to the second tab and
    // enters Other. It expects one unlisted project there, then renames the dialog so its picture
    // is saved separately.
    takeOne("fileOpenProjectMenu", "talOpenProjectDialog", " ",
            {"talOpenProjectUnlistedTable", "fileChooserDirectoryList", "talOpenProjectAddButton"},
            {"talOpenProjectOpenButton"}, [](QorDialog *d) {
                qobject_cast<QTabWidget *>(d->findItem(QStringLiteral("talOpenProjectNotebook")))->setCurrentIndex(1);
                auto *open = dynamic_cast<TalOpenProjectDialog *>(d);
                ASSERT_TRUE(open->chooser()->enter("Other"));
                EXPECT_EQ(qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talOpenProjectUnlistedTable")))->rowCount(), 1);
                d->setObjectName(QStringLiteral("talOpenProjectDialogFolder"));
            });
    takeOne("fileNewProjectMenu", "talNewProjectDialog", " ",
            {"talNewProjProjNameText", "talNewProjProjDescText", "talNewProjDirectoryText", "messageText"},
            {"talNewProjOKButton", "talNewProjCancelButton", "talNewProjHelpButton"}, [](QorDialog *d) {
                // Typing a name first means the picture and layout check show a filled-in field
                // rather than an empty one.
                qobject_cast<QLineEdit *>(d->findItem(QStringLiteral("talNewProjProjNameText")))->setText(QStringLiteral("Upper Creek"));
            });
    takeOne("fileCopyProjectMenu", "talCopyProjectDialog", " ",
            {"talCopyProjectFromText", "talCopyProjectToText", "talCopyProjectDirectoryText", "talCopyProjectAddButton"},
            {"talCopyProjectOKButton", "talCopyProjectCancelButton", "talCopyProjectHelpButton"}, nullptr);
    takeOne("fileRenameProjectMenu", "talRenameProjectDialog", " ",
            {"talRenameProjectFromText", "talRenameProjectToText", "talRenameProjectDirectoryText"},
            {"talRenameProjectOKButton", "talRenameProjectCancelButton", "talRenameProjectHelpButton"}, nullptr);
    takeOne("fileDeleteProjectMenu", "talDeleteProjectDialog", " ", {"talDeleteProjectNameText", "talDeleteProjectTable"},
            {"talDeleteProjectDeleteButton", "talDeleteProjectCancelButton", "talDeleteProjectHelpButton"},
            [](QorDialog *d) {
                EXPECT_EQ(qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talDeleteProjectTable")))->rowCount(), 6);
            });
    // This dialog is looked up under the key "basin", where every other menu dialog here uses " ".
    takeOne("editBMOpenMenu", "basinIdDialog", "basin", {"talIdTable"}, {"talIdOkButton", "talIdCancelButton"}, nullptr);
    takeOne("editBMNewMenu", "talNewBasinDialog", " ", {"talNewBasinNameText", "talNewBasinDescText", "talNewBasinFilesText"},
            {"talNewBasinOKButton", "talNewBasinCancelButton", "talNewBasinHelpButton"}, nullptr);
    // Opening the basin model here comes before the save-as, rename and delete basin dialogs that
    // follow.
    ASSERT_NE(app_->projectManager()->currentProject()->openBasinModel("Cedar Creek"), nullptr);
    takeOne("editBMSaveAsMenu", "talSaveBasinAsDialog", " ",
            {"talSaveBasinFromText", "talSaveBasinToText", "talSaveBasinListTable", "talSaveBasinCheckBox"},
            {"talSaveBasinAsOKButton", "talSaveBasinAsCancelButton", "talSaveBasinAsHelpButton"}, nullptr);
    takeOne("editBMRenameMenu", "talRenameBasinDialog", " ",
            {"talRenameBasinFromText", "talRenameBasinToText", "talRenameBasinDescText"},
            {"talRenameBasinOKButton", "talRenameBasinCancelButton", "talRenameBasinHelpButton"}, nullptr);
    takeOne("editBMDeleteMenu", "talDeleteBasinDialog", " ", {"talDeleteBasinNameText", "talDeleteBasinListTable"},
            {"talDeleteBasinOKButton", "talDeleteBasinCancelButton", "talDeleteBasinHelpButton"}, nullptr);
    takeOne("editBMImportMenu", "talImportBasinDialog", " ",
            {"talImportBasinListTable", "talImportBasinNameText", "fileChooserDirectoryList"},
            {"talImportBasinImportButton", "talImportBasinCancelButton", "talImportBasinHelpButton"}, [](QorDialog *d) {
                ASSERT_TRUE(dynamic_cast<TalImportModelDialog *>(d)->chooser()->enter("Other"));
                EXPECT_EQ(qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talImportBasinListTable")))->rowCount(), 1);
            });
    // The run dialogs, from the Run Manager's buttons.
    trigger(QStringLiteral("toolsSimManagerMenu"));
    // The Run Manager stays open while its own buttons raise the run dialogs, and it is closed
    // only after them.
    auto *runs = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
    ASSERT_NE(runs, nullptr);
    // Selecting the run first matters because the run-options dialog below is found under the key
    // "Storm Run".
    runs->selectRun("Storm Run");
    // This works like takeOne with no preparation step. The command is issued through the Run
    // Manager's command space rather than a main-window menu, and each picture is named after the
    // dialog.
    auto runDialog = [&](const char *buttonName, const char *name, const char *key,
                         std::initializer_list<const char *> fields, std::initializer_list<const char *> buttons) {
        runs->commandSpace()->issue(QString::fromUtf8(buttonName));
        QorDialog *d = openDialog(name, key);
        ASSERT_NE(d, nullptr) << name;
        screenshot_test::save(d, name);
        checkLayout(d, fields, buttons);
        d->close();
    };
    runDialog("runManagerNewRun", "runConfigurationDialog", " ",
              {"runConfigRunIdText", "runConfigBasinIdTable", "runConfigPrecipIdTable", "runConfigControlIdTable"},
              {"runConfigOKButton", "runConfigAddRun", "runConfigApplyButton", "talClose"});
    runDialog("runManagerRunOptions", "runOptionsDialog", "Storm Run",
              {"runOptionsRunIDText", "runOptionsRunDescriptionText", "runOptionsRatioText", "runOptionsFlowRadio"},
              {"runOptionsOkButton", "runOptionsCancelButton"});
    runDialog("runManagerCopyRun", "talSaveRunAsDialog", " ",
              {"talSaveRunFromText", "talSaveRunToText", "talSaveRunListTable", "talSaveRunCheckBox"},
              {"talSaveRunAsOKButton", "talSaveRunAsCancelButton", "talSaveRunAsHelpButton"});
    runDialog("runManagerRenameRun", "talRenameRunDialog", " ",
              {"talRenameRunFromText", "talRenameRunToText", "talRenameRunDescText"},
              {"talRenameRunOKButton", "talRenameRunCancelButton", "talRenameRunHelpButton"});
    runDialog("runManagerDeleteRun", "talDeleteRunDialog", " ", {"talDeleteRunNameText", "talDeleteRunListTable"},
              {"talDeleteRunOKButton", "talDeleteRunCancelButton", "talDeleteRunHelpButton"});
    // The Run Manager is closed before the last dialog, which is reached again from the main
    // window's menu.
    runs->close();

    takeOne("editImportQOR1Menu", "qor1ImportDialog", " ",
            {"qor1ImportFilenameText", "qor1ImportBasinIDText", "qor1ImportPrecipIDText", "qor1ImportControlIDText"},
            {"qor1ImportButton", "qor1ImportCancelButton"}, nullptr);
}

} // namespace
