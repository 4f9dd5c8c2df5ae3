// The Simulation Manager (Simulate > Simulation Manager), its run configuration dialog
// (File > New Run) and the run properties dialog (Properties), driven from the main window on
// the example project.
#include "WindowsTestSupport.h"

#include "tal/app/CsSimManager.h"
#include "tal/app/RunDialogs.h"
#include "tal/app/RunWindows.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/project/Run.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// Helpers for driving the windows by object name and for reading runs back from the current
// project.
class SimManager : public windows_test::ProgramFixture {
protected:
    // Returns the project current at the time of the call, and null before start.
    Project *project() const { return app_->projectManager()->currentProject(); }
    CsSimManagerDialog *openManager() {
        trigger(QStringLiteral("toolsSimulationManagerMenu"));
        return qobject_cast<CsSimManagerDialog *>(openDialog("csSimulationManagerDialog"));
    }
    // The item's value as text, or an empty string when the item gives no value.
    static QString field(QorDialog *d, const char *item) {
        return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    // Matches the "1"/"0" text that radio buttons and check boxes report through field.
    static QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
    static void issue(QorDialog *d, const char *command) {
        d->commandSpace()->issue(QString::fromUtf8(command));
    }
    static bool enabled(QorDialog *d, const char *command) {
        return d->commandSpace()->isCommandEnabled(QString::fromUtf8(command));
    }
    static QTableWidget *table(QorDialog *d, const char *item) {
        return qobject_cast<QTableWidget *>(d->findItem(QString::fromUtf8(item)));
    }
    // Selects the first row whose column-0 text, with spaces trimmed, equals the name, so " Storm
    // Run " matches "Storm Run". Rows without an item are skipped. With no match, a nonfatal
    // failure is recorded, the selection is left as it was, and the test goes on.
    static void pick(QTableWidget *t, const QString &name) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text().trimmed() == name) {
                t->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Column c's texts from top to bottom, with an empty string for a cell that has no item, so
    // the list is always as long as the table.
    static QStringList column(QTableWidget *t, int c) {
        QStringList texts;
        for (int r = 0; r < t->rowCount(); ++r)
            texts << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return texts;
    }
    // The first run in the project's own order with this name, or null; the table's order plays no
    // part.
    tal::Run *run(const std::string &name) const {
        for (const auto &r : project()->runManager().runs())
            if (r->name() == name)
                return r.get();
        return nullptr;
    }
    template <class D>
    static std::vector<D *> open() {
        std::vector<D *> found;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *x = qobject_cast<D *>(d))
                found.push_back(x);
        return found;
    }
    // New Run, then the example's three models picked and the run added under the offered name.
    CsRunConfigDialog *newRunDialog(CsSimManagerDialog *manager) {
        issue(manager, "csSimManagerNewRunMenu");
        return qobject_cast<CsRunConfigDialog *>(openDialog("csRunConfigurationDialog"));
    }
    // Rows are picked by name, so the order of each model table does not matter.
    static void pickExampleModels(CsRunConfigDialog *config) {
        pick(table(config, "csRunConfigBasinIdTable"), QStringLiteral("Cedar Creek"));
        pick(table(config, "csRunConfigPrecipIdTable"), QStringLiteral("100-Year Storm"));
        pick(table(config, "csRunConfigControlIdTable"), QStringLiteral("Storm Day"));
    }
    // The project started, its Simulation Manager open, and a new run's configuration with the
    // example's three models picked; null when a window did not open.
    CsRunConfigDialog *startNewExampleRun(CsSimManagerDialog *&manager) {
        start(project_);
        manager = openManager();
        CsRunConfigDialog *config = manager ? newRunDialog(manager) : nullptr;
        if (config)
            pickExampleModels(config);
        return config;
    }
};

TEST_F(SimManager, ListsTheRunsAndShowsTheSelectedOne) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    QTableWidget *t = manager->table();
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Run ID"));
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), QStringLiteral("Date"));
    EXPECT_EQ(column(t, 0), QStringList{QStringLiteral("Storm Run")});
    EXPECT_EQ(column(t, 1),
              QStringList{QStringLiteral("Basin: Cedar Creek  &  Met: 100-Year Storm  &  Control: Storm Day")});
    EXPECT_EQ(column(t, 2), QStringList{QStringLiteral("Undefined")});
    // No text is cut; columns narrower than the table fill it but its 32 pixels, wider ones
    // turn the horizontal scroll bar on.
    const QFontMetrics metrics(t->font());
    // No text is cut: each column is at least its first cell's text width plus 10 pixels.
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(t->columnWidth(c), metrics.horizontalAdvance(t->item(0, c)->text()) + 10) << c;
    // With a table 600 pixels wide, columns totalling 568 must fill it exactly, and columns
    // totalling 700 must have the scroll bar always on.
    const int sum = t->columnWidth(0) + t->columnWidth(1) + t->columnWidth(2);
    if (sum > t->width() - 32)
        EXPECT_EQ(t->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    else
        EXPECT_EQ(sum, t->width() - 32);

    pick(t, QStringLiteral("Storm Run"));
    EXPECT_EQ(field(manager, "csSimManagerRunIdText"), QStringLiteral("Storm Run"));
    EXPECT_EQ(field(manager, "csSimManagerRunDescText"),
              QStringLiteral("Basin: Cedar Creek  &  Met: 100-Year Storm  &  Control: Storm Day"));
    // The description viewer: one per item, a second request raises it.
    issue(manager, "csSimManagerRunDescContinButton");
    issue(manager, "csSimManagerRunDescContinButton");
    QorDialog *viewer = openDialog("textViewDialog", "csSimManagerRunDescText");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(field(viewer, "leftLabel"), QStringLiteral("Run Description :"));
    EXPECT_EQ(field(viewer, "textViewTextItem"), field(manager, "csSimManagerRunDescText"));
    int viewers = 0;
    // Each open viewer is counted by object name; the bool adds as 0 or 1.
    for (QorDialog *d : QorDialog::openDialogs())
        viewers += d->objectName() == QStringLiteral("textViewDialog");
    EXPECT_EQ(viewers, 1);

    // A run made current elsewhere selects its row.
    t->clearSelection();
    ASSERT_EQ(project()->selectRun("Storm Run"), 0);
    EXPECT_EQ(manager->selectedRunName(), "Storm Run");

    // A second command raises the open manager.
    trigger(QStringLiteral("toolsSimulationManagerMenu"));
    EXPECT_EQ(open<CsSimManagerDialog>().size(), 1u);
}

TEST_F(SimManager, AProjectWithoutRunsGetsRunOne) {
    // Without the run file the project starts with no runs, and the manager gives it "Run 1" built
    // on the example's three models.
    fs::remove(home_ + "/CedarCreek/CedarCreek.run");
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(column(manager->table(), 0), QStringList{QStringLiteral("Run 1")});
    tal::Run *first = run("Run 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->basinName(), "Cedar Creek");
    EXPECT_EQ(first->metName(), "100-Year Storm");
    EXPECT_EQ(first->controlName(), "Storm Day");
}

// New runs one after the other; Options waits for the three models; closing asks.
TEST_F(SimManager, RunConfigurationAddsRunsAndOffersTheNextName) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    CsRunConfigDialog *config = newRunDialog(manager);
    ASSERT_NE(config, nullptr);
    // "Run 1" is offered though the project already holds "Storm Run", and the fresh dialog
    // already counts as modified.
    EXPECT_EQ(field(config, "csRunConfigRunIdText"), QStringLiteral("Run 1"));
    EXPECT_TRUE(config->isModified());
    EXPECT_EQ(table(config, "csRunConfigBasinIdTable")->horizontalHeaderItem(0)->text(), QStringLiteral("Basin ID"));
    EXPECT_EQ(table(config, "csRunConfigPrecipIdTable")->horizontalHeaderItem(0)->text(),
              QStringLiteral("Met Model ID"));
    EXPECT_EQ(table(config, "csRunConfigControlIdTable")->horizontalHeaderItem(0)->text(),
              QStringLiteral("Control ID"));
    // New Run again raises this one.
    issue(manager, "csSimManagerNewRunMenu");
    EXPECT_EQ(open<CsRunConfigDialog>().size(), 1u);

    pick(table(config, "csRunConfigBasinIdTable"), QStringLiteral("Cedar Creek"));
    pick(table(config, "csRunConfigPrecipIdTable"), QStringLiteral("100-Year Storm"));
    // With two of the three models picked, both Options entries stay disabled; the third pick
    // enables both.
    EXPECT_FALSE(enabled(config, "csRunConfigOptionsButton"));
    EXPECT_FALSE(enabled(config, "csRunConfigOptionsOptionsMenu"));
    pick(table(config, "csRunConfigControlIdTable"), QStringLiteral("Storm Day"));
    EXPECT_TRUE(enabled(config, "csRunConfigOptionsButton"));
    EXPECT_TRUE(enabled(config, "csRunConfigOptionsOptionsMenu"));

    // The description is stored with its spaces trimmed.
    qobject_cast<QLineEdit *>(config->findItem(QStringLiteral("csRunConfigRunDescText")))
        ->setText(QStringLiteral("  wet start  "));
    // Add appends the run after Storm Run and makes it current. The dialog stays open, offers "Run
    // 2" and is still modified.
    issue(config, "csRunConfigAddButton");
    tal::Run *added = run("Run 1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->description(), "wet start");
    EXPECT_EQ(added->basinName(), "Cedar Creek");
    EXPECT_EQ(added->metName(), "100-Year Storm");
    EXPECT_EQ(added->controlName(), "Storm Day");
    EXPECT_EQ(project()->currentRun(), added);
    EXPECT_EQ(column(manager->table(), 0), (QStringList{QStringLiteral("Storm Run"), QStringLiteral("Run 1")}));
    EXPECT_EQ(field(config, "csRunConfigRunIdText"), QStringLiteral("Run 2"));
    EXPECT_TRUE(config->isModified());

    // Closing asks; Ok adds the offered run with the same models.
    answerer.answers = {QStringLiteral("Ok")};
    issue(config, "talClose");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Run Configuration"));
    EXPECT_FALSE(config->isOpen());
    ASSERT_NE(run("Run 2"), nullptr);
    EXPECT_EQ(run("Run 2")->controlName(), "Storm Day");

    // Sorting moves the rows only; the project's order stays.
    issue(manager, "csSimManagerEditSortRunMenu");
    EXPECT_EQ(column(manager->table(), 0), (QStringList{QStringLiteral("Run 1"), QStringLiteral("Run 2"),
                                                        QStringLiteral("Storm Run")}));
    EXPECT_EQ(project()->runManager().runs().front()->name(), "Storm Run");
    pick(manager->table(), QStringLiteral("Run 2"));
    EXPECT_EQ(field(manager, "csSimManagerRunIdText"), QStringLiteral("Run 2"));

    // A double click makes the run current and computes nothing.
    manager->rowClicked(true);
    EXPECT_EQ(project()->currentRun(), run("Run 2"));
    EXPECT_TRUE(open<ComputeDialog>().empty());
}

// Sorting by compute date orders the dates as dates: July 2024, December 2025, January 2026,
// where their "mm/dd/yy" texts would put January first; a run never computed goes last.
TEST_F(SimManager, SortByComputeDateOrdersDatesNotTheirTexts) {
    CsSimManagerDialog *manager = nullptr;
    CsRunConfigDialog *config = startNewExampleRun(manager);
    ASSERT_NE(config, nullptr);
    // Each Add takes the offered name and offers the next, so three adds make Run 1, Run 2 and Run
    // 3.
    for (int i = 0; i < 3; ++i)
        issue(config, "csRunConfigAddButton");
    ASSERT_NE(run("Run 3"), nullptr);
    // Cancel closes the still-modified dialog without adding a fourth run.
    answerer.answers = {QStringLiteral("Cancel")};
    issue(config, "talClose");
    const std::pair<const char *, const char *> computed[] = {
        {"Storm Run", "15 December 2025"}, {"Run 1", "3 January 2026"}, {"Run 2", "4 July 2024"}};
    // setBasinLastExecution returns 0 on success; Run 3 gets no date, so it stays "Undefined".
    for (const auto &[name, date] : computed)
        ASSERT_EQ(run(name)->setBasinLastExecution(date, "10:00"), 0) << name;
    // The manager is closed and reopened, so the table it sorts is built after the dates were set.
    issue(manager, "talClose");
    manager = openManager();
    ASSERT_NE(manager, nullptr);
    issue(manager, "csSimManagerEditSortComputeMenu");
    // Sorted by date, 2024-07-04, 2025-12-15 and 2026-01-03 come first and the undated run last.
    // Sorted as text, 01/03/26 would come before 07/04/24 and 12/15/25.
    EXPECT_EQ(column(manager->table(), 0),
              (QStringList{QStringLiteral("Run 2"), QStringLiteral("Storm Run"), QStringLiteral("Run 1"),
                           QStringLiteral("Run 3")}));
    EXPECT_EQ(column(manager->table(), 2),
              (QStringList{QStringLiteral("07/04/24"), QStringLiteral("12/15/25"),
                           QStringLiteral("01/03/26"), QStringLiteral("Undefined")}));
}

TEST_F(SimManager, ClosingTheRunConfigurationWithCancelAddsNothing) {
    CsSimManagerDialog *manager = nullptr;
    CsRunConfigDialog *config = startNewExampleRun(manager);
    ASSERT_NE(config, nullptr);
    // A single question is asked, the dialog closes, and the project still holds only Storm Run.
    answerer.answers = {QStringLiteral("Cancel")};
    issue(config, "talClose");
    EXPECT_EQ(answerer.asked.size(), 1u);
    EXPECT_FALSE(config->isOpen());
    EXPECT_EQ(project()->runManager().runs().size(), 1u);
}

// Options for a name the project does not hold edits a run that only the options dialog owns:
// the project never sees it, and it goes with the dialog (once, whichever closes first).
TEST_F(SimManager, OptionsOfARunBeingDefinedStayOutOfTheProject) {
    CsSimManagerDialog *manager = nullptr;
    CsRunConfigDialog *config = startNewExampleRun(manager);
    ASSERT_NE(config, nullptr);
    // Options is asked for "Run 1", a name the project does not yet hold.
    issue(config, "csRunConfigOptionsButton");
    // A QPointer turns null once the dialog is deleted, which the end of the test checks.
    QPointer<CsRunOptionsDialog> options =
        qobject_cast<CsRunOptionsDialog *>(openDialog("runOptionsDialog", "Run 1"));
    ASSERT_NE(options, nullptr);
    tal::Run *own = options->run();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name(), "Run 1");
    EXPECT_EQ(own->basinName(), "Cedar Creek");
    // The options dialog's run carries the picked basin, yet the project has no run by this name.
    EXPECT_EQ(run("Run 1"), nullptr);
    EXPECT_EQ(field(options, "runOptionsRunIDText"), QStringLiteral("Run 1"));
    // The menu entry raises the open one.
    issue(config, "csRunConfigOptionsOptionsMenu");
    EXPECT_EQ(open<CsRunOptionsDialog>().size(), 1u);

    qobject_cast<QLineEdit *>(options->findItem(QStringLiteral("runOptionsRatioText")))->setText(QStringLiteral("0.5"));
    // applyOptions returns 0 and writes the ratio into the dialog's own run only; the project
    // still holds one run.
    EXPECT_EQ(options->applyOptions(), 0);
    EXPECT_EQ(own->ratio().text(), "0.5");
    EXPECT_EQ(run("Run 1"), nullptr);
    EXPECT_EQ(project()->runManager().runs().size(), 1u);

    // The run configuration closes first: its options dialog goes with it.
    answerer.answers = {QStringLiteral("Cancel")};
    // Closing the configuration closes or deletes its options dialog. Once the pending deferred
    // deletions are sent, the QPointer must be null, so the dialog was really deleted.
    issue(config, "talClose");
    EXPECT_TRUE(options.isNull() || !options->isOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(options.isNull());
}

TEST_F(SimManager, OptionsOfAnExistingNameEditTheProjectsRun) {
    CsSimManagerDialog *manager = nullptr;
    CsRunConfigDialog *config = startNewExampleRun(manager);
    ASSERT_NE(config, nullptr);
    // With the name of a run the project holds, Options edits that very run object.
    qobject_cast<QLineEdit *>(config->findItem(QStringLiteral("csRunConfigRunIdText")))
        ->setText(QStringLiteral("Storm Run"));
    issue(config, "csRunConfigOptionsButton");
    auto *options = qobject_cast<CsRunOptionsDialog *>(openDialog("runOptionsDialog", "Storm Run"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->run(), run("Storm Run"));
}

TEST_F(SimManager, DeleteAsksAndTakesTheRunsLogWithIt) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    // The run's log lies in the project directory under the name the run gives; it is written here
    // so its removal can be seen.
    const std::string log = home_ + "/CedarCreek/" + run("Storm Run")->logFile();
    windows_test::writeText(log, "Begin compute\n");
    // With nothing selected, Delete writes a message and asks nothing.
    manager->table()->clearSelection();
    issue(manager, "csSimManagerDeleteButton");
    EXPECT_EQ(field(manager, "messageText"), QStringLiteral("Must select a Run before deleting..."));
    EXPECT_TRUE(answerer.asked.empty());

    pick(manager->table(), QStringLiteral("Storm Run"));
    // Cancel leaves both the run and its log file in place after the one "Delete Run" question.
    answerer.answers = {QStringLiteral("Cancel")};
    issue(manager, "csSimManagerFileDeleteRunMenu");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Run"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Storm Run?")));
    EXPECT_NE(run("Storm Run"), nullptr);
    EXPECT_TRUE(fs::exists(log));

    // Ok given to the Delete button removes the run and its log, empties the table and clears the
    // run-ID field.
    answerer.answers = {QStringLiteral("Ok")};
    issue(manager, "csSimManagerDeleteButton");
    EXPECT_EQ(run("Storm Run"), nullptr);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(manager->table()->rowCount(), 0);
    EXPECT_EQ(field(manager, "csSimManagerRunIdText"), QString());
}

// What the properties show of a run, by its ratio and states.
TEST_F(SimManager, PropertiesShowTheRunsPagesByWhatItHolds) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    tal::Run *storm = run("Storm Run");
    ASSERT_NE(storm, nullptr);
    // Each case sets a ratio type, the two flow flags and a start state, and lists which pages,
    // radio buttons and check boxes the properties must then show.
    struct Case {
        int ratioType, flowSubbasins, flowSources;
        const char *startState;
        bool ratioPage, precipitation, subbasins, sources, startPage;
    } cases[] = {
        {kRatioNone, 1, 0, "", false, false, false, false, false},
        // A precipitation ratio always reads as applied to subbasins, whatever the flags say.
        {kRatioPrecip, 0, 1, "Wet", true, true, true, false, true},
        {kRatioFlow, 0, 1, "", true, false, false, true, false},
        {kRatioFlow, 1, 0, "", true, false, true, false, false},
    };
    for (const Case &c : cases) {
        // Labels each case as ratioType × 100 + flowSubbasins × 10 + flowSources, so the two flow
        // cases read kRatioFlow × 100 + 1 and kRatioFlow × 100 + 10.
        SCOPED_TRACE(c.ratioType * 100 + c.flowSubbasins * 10 + c.flowSources);
        storm->setRatioType(c.ratioType);
        storm->setRatio("0.75");
        storm->setUseFlowRatioForSubbasins(c.flowSubbasins);
        storm->setUseFlowRatioForSources(c.flowSources);
        storm->setStartStateName(c.startState);
        // The row is picked again and Properties reopened in every case, since the previous case's
        // dialog was closed and deleted.
        pick(manager->table(), QStringLiteral("Storm Run"));
        issue(manager, "csSimManagerPropertiesButton");
        auto *props = qobject_cast<CsRunPropertiesDialog *>(openDialog("csRunPropertiesDialog"));
        ASSERT_NE(props, nullptr);
        // A second Properties raises it.
        issue(manager, "csSimManagerEditPropertiesMenu");
        EXPECT_EQ(open<CsRunPropertiesDialog>().size(), 1u);
        EXPECT_EQ(field(props, "csPropRunIdTxt"), QStringLiteral("Storm Run"));
        EXPECT_EQ(field(props, "csRunPropBasinTxt"), QStringLiteral("Cedar Creek"));
        EXPECT_EQ(field(props, "csRunPropMetTxt"), QStringLiteral("100-Year Storm"));
        EXPECT_EQ(field(props, "cdRunPropControlTxt"), QStringLiteral("Storm Day"));
        EXPECT_EQ(field(props, "csRunPropBasinDescriptionTxt"),
                  QString::fromStdString(project()->basinModelDescription("Cedar Creek")));
        auto *notebook = qobject_cast<QTabWidget *>(props->findItem(QStringLiteral("Notebook")));
        ASSERT_NE(notebook, nullptr);
        EXPECT_EQ(notebook->indexOf(props->findItem(QStringLiteral("RatioPage"))) >= 0, c.ratioPage);
        EXPECT_EQ(notebook->indexOf(props->findItem(QStringLiteral("StartStatesPage"))) >= 0, c.startPage);
        // No case sets a save state, and the save-states page must be missing in all of them.
        EXPECT_LT(notebook->indexOf(props->findItem(QStringLiteral("SaveStatesPage"))), 0);
        if (c.ratioPage) {
            EXPECT_EQ(field(props, "csRunPropRatioTxt"), QStringLiteral("0.75"));
            // Exactly one of the two radio buttons reads "1".
            EXPECT_EQ(field(props, "csRunPropPrecipitationRadio"), flag(c.precipitation));
            EXPECT_EQ(field(props, "csRunPropFlowRadio"), flag(!c.precipitation));
            EXPECT_EQ(field(props, "csRunPropSubbasinsCheck"), flag(c.subbasins));
            EXPECT_EQ(field(props, "csRunPropSourcesCheck"), flag(c.sources));
        }
        if (c.startPage) {
            EXPECT_EQ(field(props, "csPropStartStatesIdTxt"), QStringLiteral("Wet"));
            // A start state without a date shows neither date nor time.
            EXPECT_EQ(field(props, "csRunPropStartDateTxt"), QString());
            EXPECT_EQ(field(props, "csRunPropStartTimeTxt"), QString());
        }
        issue(props, "csRunPropControlDescButton");
        QorDialog *viewer = openDialog("textViewDialog", "csRunPropControlDescriptionTxt");
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(field(viewer, "leftLabel"), QStringLiteral("Control Description :"));
        issue(props, "talClose");
        EXPECT_FALSE(props->isOpen());
        // Closed dialogs are deleted before the next case, so the dialog count and lookups see
        // only the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// One compute at a time: while the Run Manager's compute runs, the Simulation Manager's
// Compute starts none.
TEST_F(SimManager, ComputesOneAtATimeFromEveryWindow) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    pick(manager->table(), QStringLiteral("Storm Run"));
    issue(manager, "csSimManagerCompute");
    std::vector<ComputeDialog *> computes = open<ComputeDialog>();
    ASSERT_EQ(computes.size(), 1u);
    ComputeDialog *compute = computes.front();
    int tries = 0;
    // Runs on each progress report; tries lets the extra requests go out once only, on the first
    // report while computing.
    compute->onProgress = [&](double) {
        if (!compute->isComputing() || tries > 0)
            return;
        ++tries;
        // A second compute is asked for from the manager and from the Run Manager while the first
        // runs.
        issue(manager, "csSimManagerCompute");
        trigger(QStringLiteral("toolsSimManagerMenu"));
        if (auto *runs = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"))) {
            runs->selectRun("Storm Run");
            runs->compute();
        }
    };
    // Waits up to 60 seconds for the result to leave -2, its value while the compute runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(compute->result(), 0);
    EXPECT_EQ(field(compute, "talComputeResultsText"), QStringLiteral("Compute Successful."));
    // Only the first compute window is open, so neither extra request started another.
    EXPECT_EQ(open<ComputeDialog>().size(), 1u);
}

// Stop part way: both logs end as a failed compute's do, never as a finished one's.
TEST_F(SimManager, AStoppedComputeIsLoggedAsAborted) {
    start(project_);
    CsSimManagerDialog *manager = openManager();
    ASSERT_NE(manager, nullptr);
    pick(manager->table(), QStringLiteral("Storm Run"));
    issue(manager, "csSimManagerCompute");
    ASSERT_EQ(open<ComputeDialog>().size(), 1u);
    ComputeDialog *compute = open<ComputeDialog>().front();
    // Stop is clicked on the first progress report while computing; later reports may click it
    // again.
    compute->onProgress = [&](double) {
        if (compute->isComputing())
            qobject_cast<QAbstractButton *>(compute->findItem(QStringLiteral("talComputeStop")))->click();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
    EXPECT_NE(compute->result(), 0);
    EXPECT_EQ(field(compute, "talComputeResultsText"), QStringLiteral("Compute Failed."));
    // The run log writes "Aborted Run" and the project log writes "Aborted run", each with the
    // run's name.
    const std::string runLog = windows_test::readText(home_ + "/CedarCreek/" + run("Storm Run")->logFile());
    EXPECT_NE(runLog.find("Aborted Run: Storm Run"), std::string::npos) << runLog;
    EXPECT_EQ(runLog.find("End execution of run"), std::string::npos) << runLog;
    const std::string projectLog = windows_test::readText(project()->logFilePath());
    EXPECT_NE(projectLog.find("Aborted run: Storm Run"), std::string::npos) << projectLog;
    EXPECT_EQ(projectLog.find("End execution of run: Storm Run"), std::string::npos) << projectLog;
}

} // namespace
