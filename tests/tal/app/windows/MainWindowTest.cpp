// The main window as a user reaches it: started on the example project, its lists, its menu
// commands, the model double clicks and their questions, the run log, the end of the program.
#include "WindowsTestSupport.h"

#include "platform/kit/Preferences.h"
#include "tal/app/MainCommands.h"
#include "tal/app/ModelList.h"
#include "tal/basin/BasinManager.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QMenu>
#include <QTest>

#include <filesystem>

using namespace tal;
using windows_test::EditsDialog;

namespace {

namespace fs = std::filesystem;

class MainWindow : public windows_test::ProgramFixture {
protected:
    // The kind is one of the kModelList constants, one for each of the basin, met and control
    // lists.
    ModelList *list(int kind) const { return main()->modelList(kind); }
    // Reads a main window item by object name; gives an empty string when the item has no value.
    QString item(const char *name) const {
        return QorDialog::itemValue(main()->findItem(QString::fromUtf8(name))).value_or(QString());
    }
    // A user's double click on the row of that name.
    void doubleClick(int kind, const QString &name) {
        // The row is selected before the click, as a user's first press would do. The double click
        // lands in the centre of column 1, on the list's viewport, because a scrolled table takes
        // its mouse events there.
        ModelList *l = list(kind);
        for (int row = 0; row < l->rowCount(); ++row)
            if (l->rowName(row) == name) {
                l->selectRow(row);
                const QPoint at = l->cellRect(row, 1).center();
                QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Each test calls this after start(), once a project may be open; it is null when none is.
    Project *project() const { return app_->projectManager()->currentProject(); }
};

TEST_F(MainWindow, OpensWithTheCommandLineProjectAndItsModels) {
    start(project_);
    ASSERT_NE(main(), nullptr);
    EXPECT_TRUE(main()->isOpen());
    EXPECT_EQ(item("talMainProjNameText"), QStringLiteral("CedarCreek"));
    EXPECT_EQ(item("talMainDescriptionText"),
              QStringLiteral("A small made-up watershed above Cedar Lake, for trying the program"));
    // Each list starts with exactly the one model of the example project, and none is marked as
    // open yet.
    struct Row {
        int kind;
        const char *name;
    };
    for (const Row &row : {Row{kModelListBasin, "Cedar Creek"}, Row{kModelListMet, "100-Year Storm"},
                           Row{kModelListControl, "Storm Day"}}) {
        ASSERT_EQ(list(row.kind)->rowCount(), 1);
        EXPECT_EQ(list(row.kind)->rowName(0), QString::fromUtf8(row.name));
        EXPECT_FALSE(list(row.kind)->isMarked(0));
    }
    // The basin list's first row is selected and its description shown.
    EXPECT_EQ(list(kModelListBasin)->selectedRow(), 0);
    EXPECT_EQ(item("talMainComponentDescText"),
              QStringLiteral("Four subbasins above Cedar Lake, each with its own loss method"));
    // Starting on a project puts it first on the recent project list.
    EXPECT_EQ(app_->recentProjects().front(), "CedarCreek");
    // The File menu lists the recent project after its separator, by name and folder, so
    // that projects of one name in different folders are told apart.
    const QList<QAction *> file = main()->fileMenu()->actions();
    // The folder shown is the parent of the project file's path, with two blanks before the
    // parenthesis.
    const QString folder = QString::fromStdString(fs::path(project_).parent_path().string());
    EXPECT_EQ(file.back()->text(), QStringLiteral("CedarCreek  (") + folder + QStringLiteral(")"));
    EXPECT_EQ(file.back()->objectName(), QStringLiteral("projectNameMenuTag"));
    // On the project list, the entry chosen opens its project by its name.
    main()->projectManager()->addCurrentProject();
    main()->updateRecentProjects();
    QAction *entry = main()->fileMenu()->actions().back();
    ASSERT_EQ(entry->objectName(), QStringLiteral("projectNameMenuTag"));
    entry->trigger();
    // The menu command's work is let to run before its effects are checked.
    plat::kit::processEvents();
    EXPECT_NE(item("messageText"), QStringLiteral("Project not found on project list"));
    ASSERT_NE(project(), nullptr);
    // Choosing the entry leaves CedarCreek as the open project and shows no "not found" message.
    EXPECT_EQ(project()->name(), "CedarCreek");
}

TEST_F(MainWindow, MenuBarHoldsEveryCommandAndGreysWindowsNotBuilt) {
    start(project_);
    // Every window command has its entry; the ones whose window exists are enabled.
    for (const WindowCommand *row = windowCommands(); row->command; ++row) {
        QAction *a = action(QString::fromUtf8(row->command));
        ASSERT_NE(a, nullptr) << row->command;
        EXPECT_EQ(a->isEnabled(), row->make != nullptr) << row->command;
    }
    for (const char *own : {"fileSaveProjectMenu", "fileExitMenu", "viewProjectLog",
                            "checklistSortAscending", "checklistSortDescending", "checklistMoveUp",
                            "checklistMoveDown", "helpContents", "aboutTAL", "optionsDefaultMenu"}) {
        ASSERT_NE(action(QString::fromUtf8(own)), nullptr) << own;
        EXPECT_TRUE(action(QString::fromUtf8(own))->isEnabled()) << own;
    }
    // A disabled command does nothing when issued anyway, and posts no notice.
    for (const WindowCommand *row = windowCommands(); row->command; ++row)
        if (!row->make) {
            // issue returns -1 for a disabled command. Only the first such row is tried, then the
            // loop stops.
            EXPECT_EQ(main()->commandSpace()->issue(QString::fromUtf8(row->command)), -1) << row->command;
            break;
        }
    EXPECT_TRUE(answerer.notices.empty());
}

TEST_F(MainWindow, DoubleClicksOpenAndMarkTheModels) {
    start(project_);
    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    EXPECT_TRUE(list(kModelListBasin)->isMarked(0));
    // No modal window is left holding the main window after the model opens.
    EXPECT_FALSE(plat::kit::isWindowBlocked(main()));

    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    ASSERT_NE(project()->currentMetModel(), nullptr);
    EXPECT_TRUE(list(kModelListMet)->isMarked(0));
    // One selection across the three lists.
    EXPECT_EQ(list(kModelListBasin)->selectedRow(), -1);
    EXPECT_EQ(item("talMainComponentDescText"),
              QStringLiteral("SCS Type II storm of 6 inches in 24 hours"));

    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    ASSERT_NE(project()->currentControlSpecs(), nullptr);
    EXPECT_TRUE(list(kModelListControl)->isMarked(0));
    EXPECT_FALSE(plat::kit::isWindowBlocked(main()));
    // Nothing was edited, so switching models asks no question.
    EXPECT_TRUE(answerer.asked.empty());
}

TEST_F(MainWindow, ModelThatCannotBeReadIsNeverReplacedAndIsNamed) {
    const std::string met = home_ + "/CedarCreek/100-Year_Storm.met";
    const std::string control = home_ + "/CedarCreek/Storm_Day.control";
    // A file that is there but cannot be read as a file, whoever runs the test.
    fs::remove(met);
    fs::create_directory(met);
    fs::remove(control);
    start(project_);

    // Notices from starting the program are cleared, so the count below holds only those of the
    // double click.
    answerer.notices.clear();
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    EXPECT_EQ(project()->currentMetModel(), nullptr);
    // The directory still being there shows no fresh default model was written in its place.
    EXPECT_TRUE(fs::is_directory(met)) << "the unreadable model was replaced";
    // One box, the reader's, naming the file.
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices.back().text.toStdString(), "Invalid precipitation file: " + met);

    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    EXPECT_EQ(project()->currentControlSpecs(), nullptr);
    EXPECT_FALSE(fs::exists(control));
    // A missing control file gets the program's own notice, titled "Notice", naming the model
    // rather than the path.
    EXPECT_EQ(answerer.notices.back().text, QStringLiteral("File does not exist for Storm Day."));
    EXPECT_EQ(answerer.notices.back().title, QStringLiteral("Notice"));
    EXPECT_FALSE(plat::kit::isWindowBlocked(main()));
}

// A basin file the reader refuses says so once: the reader's notice, no second box after it.
TEST_F(MainWindow, AnUnreadableBasinFileGivesOneNotice) {
    const std::string basinPath = home_ + "/CedarCreek/CedarCreek.basin";
    // The basin file exists but its content is refused. The one notice must name the path, and the
    // file must be left as it was.
    windows_test::writeText(basinPath, "Not a basin model at all\n");
    start(project_);
    answerer.notices.clear();

    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    EXPECT_EQ(project()->currentBasinModel(), nullptr);
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_NE(answerer.notices.front().text.toStdString().find(basinPath), std::string::npos);
    EXPECT_EQ(windows_test::readText(basinPath), "Not a basin model at all\n");
}

// The questions before another model opens: "Save Changes" saves, "Forget Changes" never does,
// "Cancel" opens nothing.
TEST_F(MainWindow, EachQuestionSavesOnItsSaveAnswerOnly) {
    start(project_);
    // The control and met models are opened first, so that opening another of the same kind meets
    // an open editor with edits.
    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    struct Case {
        int kind;
        int category;
        const char *row;
        const char *answer;
        int applied;
        const char *title;
    };
    // The answer names the button pressed. "Ok" is labelled "Save Changes" and is the only one
    // expected to apply the editor's edits once. "Apply" is "Forget Changes". "Cancel" keeps the
    // first model open.
    const Case cases[] = {
        {kModelListControl, kCategoryControl, "Storm Day", "Apply", 0, "Control Specifications"},
        {kModelListControl, kCategoryControl, "Storm Day", "Ok", 1, "Control Specifications"},
        {kModelListControl, kCategoryControl, "Storm Day", "Cancel", 0, "Control Specifications"},
        {kModelListMet, kCategoryMet, "100-Year Storm", "Apply", 0, "Precip Manager"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto *editor = new EditsDialog(c.category, "csControlSpecsDialog");
        editor->open();
        answerer.asked.clear();
        answerer.answers = {QString::fromUtf8(c.answer)};
        // Another model of the kind: a second entry of the same file under a new name.
        std::vector<ModelListEntry> &entries =
            c.kind == kModelListControl ? project()->controlList() : project()->metList();
        // The second entry is made once per kind and kept for the later cases. Every occurrence of
        // the model's name in its file is replaced: for the control, "Storm Day" becomes "Second",
        // written as Second.control.
        if (entries.size() < 2) {
            ModelListEntry second = entries.front();
            const std::string from = home_ + "/CedarCreek/" + second.fileName;
            std::string text = windows_test::readText(from);
            for (std::size_t at = text.find(c.row); at != std::string::npos; at = text.find(c.row))
                text.replace(at, std::string(c.row).size(), "Second");
            second.name = "Second";
            second.fileName = "Second" + fs::path(from).extension().string();
            windows_test::writeText(home_ + "/CedarCreek/" + second.fileName, text);
            entries.push_back(second);
        }
        // The list is refilled so the new "Second" row can be double clicked.
        main()->refillModelList(c.kind, c.row);
        doubleClick(c.kind, QStringLiteral("Second"));
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(answerer.asked[0].okTitle, QStringLiteral("Save Changes"));
        EXPECT_EQ(answerer.asked[0].applyTitle, QStringLiteral("Forget Changes"));
        EXPECT_EQ(editor->applied, c.applied);
        const ProjectComponent *now = c.kind == kModelListControl
                                          ? static_cast<ProjectComponent *>(project()->currentControlSpecs())
                                          : project()->currentMetModel();
        ASSERT_NE(now, nullptr);
        // Only "Cancel" leaves the first model current; both other answers open "Second".
        EXPECT_EQ(now->name(), std::string(c.answer) == "Cancel" ? c.row : "Second");
        editor->close();
        delete editor;
        // Back to the first for the next case.
        if (now->name() == "Second") {
            answerer.answers.clear();
            doubleClick(c.kind, QString::fromUtf8(c.row));
        }
    }
}

TEST_F(MainWindow, DeleteAsksOnceNamingTheModelAndWhatGoesWithIt) {
    start(project_);
    ModelList *basins = list(kModelListBasin);
    basins->selectRow(0);
    // One question for a model that runs use: its name and the runs' results; Cancel keeps it.
    answerer.answers = {QStringLiteral("Cancel")};
    QTest::keyClick(basins, Qt::Key_Delete);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Basin Model"));
    // The question's labels name the model and warn that runs use it. Answering Cancel leaves the
    // list and the row in place.
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Cedar Creek?")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("The selected Basin is used in one or more runs.")));
    EXPECT_EQ(project()->basinList().size(), 1u);
    EXPECT_EQ(basins->rowCount(), 1);

    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Ok")};
    basins->selectRow(0);
    ASSERT_FALSE(item("talMainComponentDescText").isEmpty());
    QTest::keyClick(basins, Qt::Key_Delete);
    EXPECT_EQ(answerer.asked.size(), 1u);
    // Ok removes the list entry, the table row, the shown description and the model's file on
    // disk.
    EXPECT_TRUE(project()->basinList().empty());
    EXPECT_EQ(basins->rowCount(), 0);
    // Its description goes with it.
    EXPECT_EQ(item("talMainComponentDescText"), QString());
    EXPECT_FALSE(fs::exists(home_ + "/CedarCreek/CedarCreek.basin"));

    // A model that no run uses: the one question names it.
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Ok")};
    list(kModelListControl)->selectRow(0);
    QTest::keyClick(list(kModelListControl), Qt::Key_Delete);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Storm Day?")));
    EXPECT_FALSE(answerer.asked[0].labels.contains(
        QStringLiteral("The selected Control Spec is used in one or more runs.")));
}

TEST_F(MainWindow, SortAndMoveReorderTheListAndTheProject) {
    start(project_);
    // Two copies of the first entry, both on the same file, are added under other names so that
    // there are three rows to reorder.
    auto &basins = project()->basinList();
    ModelListEntry b = basins.front();
    b.name = "alpha";
    basins.push_back(b);
    b.name = "Beta";
    basins.push_back(b);
    main()->refillModelList(kModelListBasin, "Cedar Creek");
    list(kModelListBasin)->selectRow(0);
    trigger(QStringLiteral("checklistSortAscending"));
    // Byte order: upper case before lower case.
    EXPECT_EQ(list(kModelListBasin)->rowName(0), QStringLiteral("Beta"));
    EXPECT_EQ(list(kModelListBasin)->rowName(2), QStringLiteral("alpha"));
    // Sorting reorders the project's own list with the rows and marks the model dirty.
    EXPECT_EQ(basins[0].name, "Beta");
    EXPECT_EQ(basins[2].name, "alpha");
    EXPECT_TRUE(project()->isModelDirty());

    list(kModelListBasin)->selectRow(2);
    // Moving the row at 2 up puts "alpha" at 1, both in the table and in the project's list.
    trigger(QStringLiteral("checklistMoveUp"));
    EXPECT_EQ(list(kModelListBasin)->rowName(1), QStringLiteral("alpha"));
    EXPECT_EQ(basins[1].name, "alpha");

    // An empty name counts as after every other name: last when ascending, first when descending.
    EXPECT_GT(compareNamesAscending(QString(), QStringLiteral("a")), 0);
    EXPECT_LT(compareNamesDescending(QString(), QStringLiteral("a")), 0);
}

TEST_F(MainWindow, RunLogMenuOpensTheRunsLog) {
    start(project_);
    QMenu *runs = main()->runLogMenu();
    ASSERT_NE(runs, nullptr);
    EXPECT_TRUE(runs->menuAction()->isEnabled());
    ASSERT_EQ(runs->actions().size(), 1);
    QAction *entry = runs->actions().front();
    EXPECT_EQ(entry->text(), QStringLiteral("Storm Run"));
    // The log file, named from the run with its space turned into an underscore, is written before
    // the menu entry is chosen.
    windows_test::writeText(home_ + "/CedarCreek/Storm_Run.log", "Begin execution of run: Storm Run\n");
    entry->trigger();
    QorDialog *log = openDialog("errorMessageDialog", "Storm Run");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->title(), "TAL * Message Log for Storm Run");
    // A second choice closes the first window and opens a fresh one.
    plat::kit::processEvents();
    ASSERT_EQ(runs->actions().size(), 1);
    runs->actions().front()->trigger();
    plat::kit::processEvents();
    int open = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        open += d->objectName() == QLatin1String("errorMessageDialog");
    EXPECT_EQ(open, 1);
}

TEST_F(MainWindow, OutletHydrographMenuPlotsTheRunsComputedOutflow) {
    start(project_);
    QMenu *runs = main()->runOutflowMenu();
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->actions().size(), 1);
    QAction *entry = runs->actions().front();
    EXPECT_EQ(entry->text(), QStringLiteral("Storm Run"));
    // The run is selected and computed first (both return 0 on success), so the outflow entry has
    // a computed hydrograph to plot.
    ASSERT_EQ(project()->selectRun("Storm Run"), 0);
    ASSERT_EQ(project()->computeRun(1), 0);
    plat::kit::processEvents();
    ASSERT_EQ(runs->actions().size(), 1);
    entry = runs->actions().front();
    entry->trigger();
    plat::kit::processEvents();
    QorDialog *plot = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (d->objectName() == QLatin1String("PlotDialog"))
            plot = d;
    ASSERT_NE(plot, nullptr);
    EXPECT_NE(plot->instanceKey().find("Outflow - Storm Run"), std::string::npos) << plot->instanceKey();
    // The window comes from the PlotDialog only when the cast succeeds, so a dialog of another
    // type fails the assertion below rather than crashing.
    auto *window = qobject_cast<PlotDialog *>(plot) ? qobject_cast<PlotDialog *>(plot)->window() : nullptr;
    ASSERT_NE(window, nullptr);
    auto *graph = dynamic_cast<SelectionGraph *>(window->page()->graphAt(0));
    ASSERT_NE(graph, nullptr);
    // One curve with more than ten points and a positive peak shows that real computed outflow is
    // plotted.
    ASSERT_EQ(graph->panel()->curves().size(), 1u);
    EXPECT_GT(graph->panel()->curves().front()->count(), 10);
    EXPECT_GT(graph->panel()->curves().front()->yMaximum(), 0.0);
    // The same choice again raises the open window (the compute rebuilt the menu's entries).
    ASSERT_EQ(runs->actions().size(), 1);
    entry = runs->actions().front();
    entry->trigger();
    plat::kit::processEvents();
    int open = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        open += d->objectName() == QLatin1String("PlotDialog");
    EXPECT_EQ(open, 1);
    // The plot is closed and its events run, so no window outlives the test.
    plot->close();
    plat::kit::processEvents();
}

TEST_F(MainWindow, RecentProjectNotOnTheListIsReported) {
    start(project_);
    // An entry with the recent-project object name is added for a project that is not on the list.
    // bindItems makes the command space take up the new action.
    QAction *gone = main()->fileMenu()->addAction(QStringLiteral("Nowhere"));
    gone->setObjectName(QStringLiteral("projectNameMenuTag"));
    main()->commandSpace()->bindItems();
    // Ok answers the message box the unknown project brings up.
    answerer.answers = {QStringLiteral("Ok")};
    gone->trigger();
    EXPECT_EQ(item("messageText"), QStringLiteral("Project not found on project list"));
    // The current project is kept after the failed choice.
    EXPECT_EQ(project()->name(), "CedarCreek");
}

TEST_F(MainWindow, DescriptionIsSavedWithTheProject) {
    start(project_);
    TalTextitem *description = main()->descriptionItem();
    description->setText(std::string("Cedar Creek above the lake"));
    // setModified marks the text as edited, as typing would. Saving the project clears the mark
    // and writes the description into the project file.
    description->setModified(1);
    trigger(QStringLiteral("fileSaveProjectMenu"));
    EXPECT_FALSE(description->isModified());
    EXPECT_EQ(project()->description(), "Cedar Creek above the lake");
    EXPECT_NE(windows_test::readText(project_).find("Cedar Creek above the lake"), std::string::npos);
}

TEST_F(MainWindow, WithoutAProjectOpenNewAndExitAreOffered) {
    // Starting without a project asks one question with the choices Open, New and Exit.
    start("");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("noProjectConfirm"));
    EXPECT_EQ(answerer.asked[0].okTitle, QStringLiteral("Open"));
    EXPECT_EQ(answerer.asked[0].cancelTitle, QStringLiteral("New"));
    EXPECT_EQ(answerer.asked[0].applyTitle, QStringLiteral("Exit"));
    EXPECT_TRUE(answerer.asked[0].okEnabled);
    EXPECT_TRUE(answerer.asked[0].cancelEnabled);
    // "New" (the test's answer) leads to the new project dialog; the main window waits for it.
    EXPECT_NE(openDialog("talNewProjectDialog"), nullptr);
    EXPECT_TRUE(plat::kit::isWindowBlocked(main()));
    // Without a project, the default options command is disabled.
    EXPECT_FALSE(action(QStringLiteral("optionsDefaultMenu"))->isEnabled());
}

// The end of the program asks once for each category with edits, saves what the user chose to
// save, and stops when a save fails or the user cancels.
TEST_F(MainWindow, ExitAsksOncePerCategoryAndKeepsWhatIsSaved) {
    start(project_);
    // Two basin editors and one met editor are open with edits, so the exit has two categories to
    // ask about.
    auto *basinA = new EditsDialog(kCategoryBasin, "beSubbasinDialog");
    auto *basinB = new EditsDialog(kCategoryBasin, "beReachDialog");
    auto *met = new EditsDialog(kCategoryMet, "mmMetModelDialog");
    for (QorDialog *d : {static_cast<QorDialog *>(basinA), static_cast<QorDialog *>(basinB),
                         static_cast<QorDialog *>(met)})
        d->open();

    // Cancel at the meteorologic question: nothing more is asked and the program goes on.
    answerer.answers = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    trigger(QStringLiteral("fileExitMenu"));
    ASSERT_EQ(answerer.asked.size(), 2u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyBasinConfirm"));
    EXPECT_EQ(answerer.asked[1].name, QStringLiteral("dirtyPrecipConfirm"));
    EXPECT_EQ(basinA->applied, 1);
    EXPECT_EQ(basinB->applied, 1);
    EXPECT_EQ(met->applied, 0);
    EXPECT_TRUE(main()->isOpen());
    EXPECT_TRUE(met->isOpen());

    // A refused apply stops the end too: nothing is lost.
    met->applyResult = 1;
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Ok")};
    trigger(QStringLiteral("fileExitMenu"));
    EXPECT_EQ(answerer.asked.size(), 1u);
    EXPECT_TRUE(main()->isOpen());

    met->applyResult = 0;
    answerer.asked.clear();
    // The basin edits are already saved, so the first question is the precip one. Any later
    // questions are general confirmations, and the second apply makes the met count 2.
    answerer.answers = {QStringLiteral("Ok"), QStringLiteral("Apply")};
    trigger(QStringLiteral("fileExitMenu"));
    ASSERT_GE(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyPrecipConfirm"));
    for (std::size_t i = 1; i < answerer.asked.size(); ++i)
        EXPECT_EQ(answerer.asked[i].name, QStringLiteral("talGeneralConfirm"));
    EXPECT_EQ(met->applied, 2);
    EXPECT_FALSE(main()->isOpen());
    // After exit, the preferences hold the recent project as Project1, "-None-" in the next slot,
    // and home_ as the project home.
    EXPECT_EQ(plat::kit::preference(QStringLiteral("Project1")), QStringLiteral("CedarCreek"));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("Project2")), QStringLiteral("-None-"));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("TALPROJHOME")), QString::fromStdString(home_));
}

TEST_F(MainWindow, ExitWithAnEditedDescriptionAsksToSaveIt) {
    start(project_);
    main()->descriptionItem()->setText(std::string("Edited"));
    main()->descriptionItem()->setModified(1);
    // Ok answers the single general question. The edited description is saved into the project
    // file before the program ends.
    answerer.answers = {QStringLiteral("Ok")};
    trigger(QStringLiteral("fileExitMenu"));
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("talGeneralConfirm"));
    EXPECT_FALSE(main()->isOpen());
    EXPECT_NE(windows_test::readText(project_).find("Edited"), std::string::npos);
}

} // namespace
