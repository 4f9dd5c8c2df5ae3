// The run dialogs reached from the Run Manager (Simulate > Run Manager) and from Simulate > Run
// Configuration: new runs, copies, renames, deletes and run options.
#include "WindowsTestSupport.h"

#include "tal/app/RunDialogs.h"
#include "tal/app/RunWindows.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/project/Run.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// Each helper finds a dialog's item by its object name through findItem, so the tests drive the
// dialogs by name, as a user drives them by control.
class RunDialogs : public windows_test::ProgramFixture {
protected:
    // Read fresh on each call, so it follows whatever project the manager holds at that moment.
    Project *project() const { return app_->projectManager()->currentProject(); }
    // Goes through the menu command, as a user would; null when no such dialog opens or the open
    // one is not a RunManagerDialog.
    RunManagerDialog *openManager() {
        trigger(QStringLiteral("toolsSimManagerMenu"));
        return qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
    }
    // An item with no value, or no item at all, reads as an empty string, so such a case fails the
    // comparison instead of crashing.
    static QString field(QorDialog *d, const char *item) {
        return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    // Sets the text directly rather than by keystrokes; a failed ASSERT here returns only from
    // this helper, and the test goes on.
    static void type(QorDialog *d, const char *item, const QString &text) {
        auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
        ASSERT_NE(line, nullptr) << item;
        line->setText(text);
    }
    // click() sends the button's clicked signal as a real press does.
    static void press(QorDialog *d, const char *button) {
        auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(button)));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // Null when the item is missing or is not a button.
    static QAbstractButton *button(QorDialog *d, const char *name) {
        return qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(name)));
    }
    // Null when the item is missing or is not a QTableWidget.
    static QTableWidget *table(QorDialog *d, const char *item) {
        return qobject_cast<QTableWidget *>(d->findItem(QString::fromUtf8(item)));
    }
    // Selects the first row whose column 0 text is exactly the name and skips rows with an empty
    // first cell; with no match it records a failure but lets the test continue.
    static void pick(QTableWidget *t, const QString &name) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text() == name) {
                t->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // A substring match against every notice collected since the last clearNotices.
    bool noticed(const QString &part) const {
        for (const auto &n : answerer.notices)
            if (n.text.contains(part))
                return true;
        return false;
    }
    // Hides each notice window still held and empties the record, so later checks see only notices
    // raised after this call; the copy keeps the pointers after the list is cleared.
    void clearNotices() {
        const auto seen = answerer.notices;
        answerer.notices.clear();
        for (const auto &n : seen)
            if (n.notice)
                n.notice->hide();
    }
    // Only an exact name match counts: a run that findRun returns under another name is treated as
    // absent.
    tal::Run *run(const std::string &name) const {
        tal::Run *r = project()->runManager().findRun(name);
        return r && r->name() == name ? r : nullptr;
    }
};

TEST_F(RunDialogs, RunConfigurationAddsRunsOfThePickedModels) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    press(manager, "runManagerNewRun");
    QorDialog *d = openDialog("runConfigurationDialog");
    ASSERT_NE(d, nullptr);
    // A new run is offered the default name Run 1.
    EXPECT_EQ(field(d, "runConfigRunIdText"), QStringLiteral("Run 1"));
    EXPECT_EQ(table(d, "runConfigPrecipIdTable")->horizontalHeaderItem(0)->text(), QStringLiteral("Met Model ID"));
    // A second New Run raises the open dialog.
    press(manager, "runManagerNewRun");
    // Counting open dialogs by object name shows that the second press raised the first dialog
    // rather than opening another.
    int open = 0;
    for (QorDialog *o : QorDialog::openDialogs())
        open += o->objectName() == QStringLiteral("runConfigurationDialog");
    EXPECT_EQ(open, 1);

    // One row is picked in each of the basin, met and control tables; Add Run builds Run 1 from
    // these picks.
    pick(table(d, "runConfigBasinIdTable"), QStringLiteral("Cedar Creek"));
    pick(table(d, "runConfigPrecipIdTable"), QStringLiteral("100-Year Storm"));
    pick(table(d, "runConfigControlIdTable"), QStringLiteral("Storm Day"));
    type(d, "runConfigRunDescText", QStringLiteral("second look"));
    press(d, "runConfigAddRun");
    ASSERT_NE(run("Run 1"), nullptr);
    EXPECT_EQ(run("Run 1")->basinName(), "Cedar Creek");
    EXPECT_EQ(run("Run 1")->metName(), "100-Year Storm");
    EXPECT_EQ(run("Run 1")->description(), "second look");
    // The added run becomes current, the dialog stays open for more runs, and the manager lists
    // the example's run plus this one: 2 rows.
    EXPECT_EQ(project()->currentRun()->name(), "Run 1");
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(manager->table()->rowCount(), 2);

    // The same name again is refused by the project; the dialog stays.
    clearNotices();
    // clearNotices above makes the check below reflect only this second add of the same name.
    press(d, "runConfigAddRun");
    EXPECT_FALSE(answerer.notices.empty());
    // Still the example's run and Run 1.
    EXPECT_EQ(project()->runManager().runs().size(), 2u);
    EXPECT_TRUE(d->isOpen());
}

TEST_F(RunDialogs, RunConfigurationWithoutAModelRefusesTheRunAndOkCloses) {
    start(project_);
    trigger(QStringLiteral("toolsRunConfigMenu"));
    QorDialog *d = openDialog("runConfigurationDialog");
    ASSERT_NE(d, nullptr);
    // No met model is picked, so OK refuses the run with a notice that names it, yet the dialog
    // closes anyway.
    pick(table(d, "runConfigBasinIdTable"), QStringLiteral("Cedar Creek"));
    pick(table(d, "runConfigControlIdTable"), QStringLiteral("Storm Day"));
    press(d, "runConfigOKButton");
    EXPECT_TRUE(noticed(QStringLiteral("Run 1")));
    EXPECT_EQ(run("Run 1"), nullptr);
    EXPECT_FALSE(d->isOpen());
}

TEST_F(RunDialogs, SaveRunAsCopiesEveryOptionAndMakesTheCopyCurrent) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    manager->selectRun("Storm Run");
    // A non-default ratio type is set first, so the check at the end shows that the copy carries
    // the run's options, not fresh defaults.
    run("Storm Run")->setRatioType(2);
    press(manager, "runManagerCopyRun");
    QorDialog *d = openDialog("talSaveRunAsDialog");
    ASSERT_NE(d, nullptr);
    // The From field shows the run selected in the manager.
    EXPECT_EQ(field(d, "talSaveRunFromText"), QStringLiteral("Storm Run"));
    EXPECT_EQ(table(d, "talSaveRunListTable")->horizontalHeaderItem(0)->text(), QStringLiteral("Run Spec"));
    type(d, "talSaveRunToText", QStringLiteral("Storm Copy"));
    press(d, "talSaveRunAsOKButton");
    EXPECT_FALSE(d->isOpen());
    ASSERT_NE(run("Storm Copy"), nullptr);
    EXPECT_EQ(run("Storm Copy")->basinName(), "Cedar Creek");
    EXPECT_EQ(run("Storm Copy")->ratioType(), 2);
    // The copy becomes the current run and is listed next to its source.
    EXPECT_EQ(project()->currentRun()->name(), "Storm Copy");
    EXPECT_EQ(manager->table()->rowCount(), 2);

    // No new name: the note, nothing copied.
    manager->selectRun("Storm Run");
    // Reopened with the To field left empty, so OK gives the name note and copies nothing.
    press(manager, "runManagerCopyRun");
    d = openDialog("talSaveRunAsDialog");
    ASSERT_NE(d, nullptr);
    press(d, "talSaveRunAsOKButton");
    EXPECT_TRUE(noticed(QStringLiteral("Must specify name for new Run.")));
    EXPECT_EQ(project()->runManager().runs().size(), 2u);
}

TEST_F(RunDialogs, RenameRunRenamesTheRowAndSetsTheDescription) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    manager->selectRun("Storm Run");
    press(manager, "runManagerRenameRun");
    QorDialog *d = openDialog("talRenameRunDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talRenameRunFromText"), QStringLiteral("Storm Run"));
    // First OK with no new name: the note, and the dialog stays open for the name to be entered.
    press(d, "talRenameRunOKButton");
    EXPECT_TRUE(noticed(QStringLiteral("Must enter a new run name.")));
    EXPECT_TRUE(d->isOpen());
    type(d, "talRenameRunToText", QStringLiteral("Big Storm"));
    type(d, "talRenameRunDescText", QStringLiteral("renamed"));
    press(d, "talRenameRunOKButton");
    EXPECT_FALSE(d->isOpen());
    ASSERT_NE(run("Big Storm"), nullptr);
    EXPECT_EQ(run("Big Storm")->description(), "renamed");
    // The example has only one run, so row 0 is the renamed one.
    EXPECT_EQ(manager->table()->item(0, 0)->text(), QStringLiteral("Big Storm"));
}

// A run goes only after one question that says its files go too; Cancel keeps it.
TEST_F(RunDialogs, DeleteRunAsksOnceAndTakesTheRunsLogWithIt) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    // The log's path is the home folder, the project folder and the run's log file name; writing
    // the file gives the delete something on disk to remove.
    const std::string log = home_ + "/CedarCreek/" + run("Storm Run")->logFile();
    windows_test::writeText(log, "Begin compute\n");
    // selectRun gives 0 on success.
    ASSERT_EQ(project()->selectRun("Storm Run"), 0);
    press(manager, "runManagerDeleteRun");
    QorDialog *d = openDialog("talDeleteRunDialog");
    ASSERT_NE(d, nullptr);
    QTableWidget *t = table(d, "talDeleteRunListTable");
    ASSERT_EQ(t->rowCount(), 6);
    EXPECT_EQ(field(d, "talDeleteRunNameText"), QStringLiteral("Storm Run"));
    // Selecting another row in the list leaves the name field on Storm Run, the run picked before
    // the dialog opened.
    t->selectRow(3);
    EXPECT_EQ(field(d, "talDeleteRunNameText"), QStringLiteral("Storm Run"));

    // The answerer replies to questions in the order queued; Cancel comes first here.
    answerer.answers = {QStringLiteral("Cancel")};
    press(d, "talDeleteRunOKButton");
    // Exactly one question is asked, and Cancel leaves the run, its log and the dialog as they
    // were.
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Run"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Storm Run?")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("The run's log file and its computed results are deleted with it.")));
    EXPECT_NE(run("Storm Run"), nullptr);
    EXPECT_TRUE(fs::exists(log));
    EXPECT_TRUE(d->isOpen());

    // Ok removes the run and its log, clears the current run, closes the dialog and empties the
    // manager's table.
    answerer.answers = {QStringLiteral("Ok")};
    press(d, "talDeleteRunOKButton");
    EXPECT_EQ(run("Storm Run"), nullptr);
    EXPECT_EQ(project()->currentRun(), nullptr);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(manager->table()->rowCount(), 0);
}

TEST_F(RunDialogs, DeleteKeyInTheRunManagerAsksFirst) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    // With no selection, Delete gives a note and asks nothing.
    manager->table()->clearSelection();
    QTest::keyClick(manager->table(), Qt::Key_Delete);
    EXPECT_TRUE(noticed(QStringLiteral("Must select a Run before deleting.")));
    EXPECT_TRUE(answerer.asked.empty());
    manager->selectRun("Storm Run");
    // With a row selected, Delete takes the same ask-first path: Cancel keeps the run and Ok
    // removes it.
    answerer.answers = {QStringLiteral("Cancel")};
    QTest::keyClick(manager->table(), Qt::Key_Delete);
    EXPECT_EQ(answerer.asked.size(), 1u);
    EXPECT_NE(run("Storm Run"), nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    QTest::keyClick(manager->table(), Qt::Key_Delete);
    EXPECT_EQ(run("Storm Run"), nullptr);
}

TEST_F(RunDialogs, RunOptionsWriteRatioAndStatesIntoTheRun) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    // Clearing the selection reaches the note that a run must be picked first.
    manager->table()->clearSelection();
    press(manager, "runManagerRunOptions");
    EXPECT_TRUE(noticed(QStringLiteral("Select a run from the list before opening Run Options.")));
    manager->selectRun("Storm Run");
    press(manager, "runManagerRunOptions");
    // The dialog is looked up by its object name and by the run's name.
    QorDialog *d = openDialog("runOptionsDialog", "Storm Run");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "runOptionsRunIDText"), QStringLiteral("Storm Run"));
    // Ratio type none shows as precipitation: subbasins set, both greyed.
    EXPECT_TRUE(button(d, "runOptionsPrecipitationRadio")->isChecked());
    EXPECT_TRUE(button(d, "runOptionsSubbasinsCheck")->isChecked());
    EXPECT_FALSE(button(d, "runOptionsSubbasinsCheck")->isEnabled());
    EXPECT_FALSE(button(d, "runOptionsSourcesCheck")->isEnabled());
    // The start states table has six rows here.
    EXPECT_EQ(table(d, "runOptionsStartStatesTable")->rowCount(), 6);

    // Choosing flow enables the subbasins check that precipitation greyed out.
    button(d, "runOptionsFlowRadio")->click();
    EXPECT_TRUE(button(d, "runOptionsSubbasinsCheck")->isEnabled());
    button(d, "runOptionsSourcesCheck")->setChecked(true);
    type(d, "runOptionsRatioText", QStringLiteral("0.5"));
    button(d, "runOptionsSaveCheck")->setChecked(true);
    // With Save checked, the date field stays disabled.
    EXPECT_FALSE(d->findItem(QStringLiteral("runOptionsDateText"))->isEnabled());
    // An unknown start state name is refused at OK, and the dialog stays open.
    type(d, "runOptionsStartStateID", QStringLiteral("Nowhere"));
    press(d, "runOptionsOkButton");
    EXPECT_TRUE(noticed(QStringLiteral("Start State name Nowhere is not in the list of states")));
    EXPECT_TRUE(d->isOpen()) << "a refused start state keeps the dialog";
    tal::Run *r = run("Storm Run");
    // The other options were still written to the run before the refusal: ratio type 2 for flow,
    // both flags 1, ratio 0.5, save 1, and no start state.
    EXPECT_EQ(r->ratioType(), 2);
    EXPECT_EQ(r->useFlowRatioForSources(), 1);
    EXPECT_EQ(r->useFlowRatioForSubbasins(), 1);
    EXPECT_DOUBLE_EQ(r->ratio().value(), 0.5);
    EXPECT_EQ(r->saveStateAtEndOfRun(), 1);
    EXPECT_TRUE(r->startStateName().empty());

    // An empty start state is accepted, so OK now closes the dialog.
    type(d, "runOptionsStartStateID", QString());
    press(d, "runOptionsOkButton");
    EXPECT_FALSE(d->isOpen());
}

// The options dialog holds its run by name: a run deleted under it is never written to.
TEST_F(RunDialogs, RunOptionsOfARunDeletedMeanwhileWriteNothing) {
    start(project_);
    RunManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    manager->selectRun("Storm Run");
    press(manager, "runManagerRunOptions");
    QorDialog *d = openDialog("runOptionsDialog", "Storm Run");
    ASSERT_NE(d, nullptr);
    // The run is deleted through the project directly, not through the dialog.
    project()->deleteRun("Storm Run");
    press(d, "runOptionsOkButton");
    // OK gives the note and closes the dialog; no run is created again under that name.
    EXPECT_TRUE(noticed(QStringLiteral("Run Storm Run is no longer in the project.")));
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(project()->runManager().runs().empty());
}

} // namespace
