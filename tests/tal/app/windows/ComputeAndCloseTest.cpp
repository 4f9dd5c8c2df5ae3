// A compute from the Run Manager and what follows it as a user does it: closing the manager
// (Close, the window's close box, Escape), File > Exit, opening and closing a basin window.
// Nothing the user did changes a model, so nothing asks to save and the program stays.
#include "WindowsTestSupport.h"

#include "tal/app/ModelList.h"
#include "tal/app/RunWindows.h"
#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "platform/kit/Preferences.h"
#include "tal/widgets/TalApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tal;

namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ComputeAndClose : public windows_test::ProgramFixture {
protected:
    Project *project() const { return app_->projectManager()->currentProject(); }

    // The Run Manager from Simulate, Compute pressed on the example's run, the compute ended
    // and its window closed.
    RunManagerDialog *computeFromRunManager() {
        trigger(QStringLiteral("toolsSimManagerMenu"));
        auto *manager = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
        EXPECT_NE(manager, nullptr);
        if (!manager)
            return nullptr;
        manager->selectRun("Storm Run");
        manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
        ComputeDialog *compute = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *c = qobject_cast<ComputeDialog *>(d))
                compute = c;
        EXPECT_NE(compute, nullptr);
        if (!compute)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
        EXPECT_EQ(compute->result(), 0);
        for (const char *label : {"warningLabel", "notesLabel", "errorLabel"})
            outcome_ << QorDialog::itemValue(compute->findItem(QString::fromUtf8(label)))
                            .value_or(QString());
        qobject_cast<QAbstractButton *>(compute->findItem(QStringLiteral("talClose")))->click();
        plat::kit::processEvents();
        return manager;
    }

    // The example started, its run computed from the Run Manager, then File > Exit: nothing
    // is asked and the main window goes.
    void computeThenExitAskingNothing() {
        start(project_);
        ASSERT_NE(computeFromRunManager(), nullptr);
        QPointer<TalMainDialog> window(main());
        trigger(QStringLiteral("fileExitMenu"));
        plat::kit::processEvents();
        EXPECT_TRUE(answerer.asked.empty())
            << answerer.asked.front().labels.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(!window || !window->isOpen());
    }

    // Every model the project holds is as it was read.
    void expectNothingChanged() {
        Project *p = project();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->isModelDirty()) << "project";
        EXPECT_FALSE(p->isBasinModelModified()) << "basin model";
        EXPECT_FALSE(p->isMetModelModified()) << "meteorologic model";
        EXPECT_FALSE(p->isControlSpecsModified()) << "control specifications";
        EXPECT_FALSE(p->runManager().isModified()) << "runs";
        EXPECT_FALSE(app_->projectManager()->isModified()) << "project list";
    }

    QStringList outcome_; // the compute's counts of warnings, notes and errors

    void expectProgramStays() {
        ASSERT_NE(main(), nullptr);
        EXPECT_TRUE(main()->isOpen());
        EXPECT_TRUE(main()->isVisible());
        EXPECT_TRUE(answerer.asked.empty())
            << "asked: " << answerer.asked.front().labels.join(QStringLiteral(" / ")).toStdString();
    }
};

// A compute writes results and logs; the models it read are not edits of the user.
TEST_F(ComputeAndClose, AComputeChangesNoModel) {
    start(project_);
    const std::string folder = home_ + "/CedarCreek/";
    const std::string met = fileText(folder + "100-Year_Storm.met");
    ASSERT_FALSE(met.empty());
    ASSERT_NE(computeFromRunManager(), nullptr);
    expectNothingChanged();
    EXPECT_EQ(fileText(folder + "100-Year_Storm.met"), met);
    // The counts read as numbers of things: "1 Note", "2 Notes".
    const QRegularExpression one(QStringLiteral("^1 (Warning|Note|Error)$"));
    const QRegularExpression many(QStringLiteral("^([02-9]|[1-9][0-9]+) (Warnings|Notes|Errors)$"));
    ASSERT_EQ(outcome_.size(), 3);
    for (const QString &count : outcome_)
        if (!count.isEmpty())
            EXPECT_TRUE(one.match(count).hasMatch() || many.match(count).hasMatch())
                << count.toStdString();
}

// However the manager is closed, after a compute it goes alone: no question, and the main
// window and its menus stay.
TEST_F(ComputeAndClose, ClosingTheRunManagerAsksNothingAndTheProgramStays) {
    const char *ways[] = {"Close button", "close box", "Escape"};
    for (const char *way : ways) {
        SCOPED_TRACE(way);
        start(project_);
        RunManagerDialog *manager = computeFromRunManager();
        ASSERT_NE(manager, nullptr);
        QPointer<RunManagerDialog> watched(manager);
        const std::string how = way;
        if (how == "Close button") {
            qobject_cast<QAbstractButton *>(manager->findItem(QStringLiteral("talClose")))->click();
        } else if (how == "close box") {
            QCloseEvent event;
            QApplication::sendEvent(manager, &event);
        } else {
            QTest::keyClick(manager, Qt::Key_Escape);
        }
        plat::kit::processEvents();
        EXPECT_TRUE(!watched || !watched->isOpen());
        expectProgramStays();
        // The main window still takes input: its menus are not blocked.
        EXPECT_FALSE(plat::kit::isWindowBlocked(main()));
        EXPECT_TRUE(action(QStringLiteral("fileNewProjectMenu"))->isEnabled());
        TearDown();
        SetUp();
    }
}

// Escape reaches the main window whenever it has the focus (a window manager whose focus
// follows the pointer gives it the key meant for the Run Manager): it never ends the program.
TEST_F(ComputeAndClose, EscapeNeverEndsTheProgram) {
    start(project_);
    trigger(QStringLiteral("toolsSimManagerMenu"));
    QorDialog *manager = openDialog("runManagerDialog");
    ASSERT_NE(manager, nullptr);
    QTest::keyClick(main(), Qt::Key_Escape);
    plat::kit::processEvents();
    expectProgramStays();
    QTest::keyClick(manager, Qt::Key_Escape);
    plat::kit::processEvents();
    QTest::keyClick(main(), Qt::Key_Escape);
    plat::kit::processEvents();
    expectProgramStays();
    EXPECT_FALSE(plat::kit::isWindowBlocked(main()));
}

// After a compute every submenu of View that can be chosen offers something to choose, and
// each appears once.
TEST_F(ComputeAndClose, ViewSubmenusAfterAComputeAreFilled) {
    start(project_);
    ASSERT_NE(computeFromRunManager(), nullptr);
    QMenu *view = main()->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    ASSERT_NE(view, nullptr);
    QStringList seen;
    for (QAction *entry : view->actions()) {
        QMenu *sub = entry->menu();
        if (!sub)
            continue;
        const QString name = sub->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen << name;
        if (!entry->isEnabled())
            continue;
        emit sub->aboutToShow();
        // Something to choose, or a greyed line that says why there is nothing.
        bool said = false;
        for (QAction *a : sub->actions())
            said = said || (!a->isSeparator() && !a->text().isEmpty());
        EXPECT_TRUE(said);
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("viewElementSummary")));
    EXPECT_TRUE(seen.contains(QStringLiteral("viewCurveGraph")));
    // The element submenus list the example's outlet after a compute.
    QMenu *summary = main()->findChild<QMenu *>(QStringLiteral("viewElementSummary"));
    emit summary->aboutToShow();
    QStringList names;
    for (QAction *a : summary->actions())
        names << a->text();
    EXPECT_TRUE(names.contains(QStringLiteral("Outlet")));
}

// A command whose window shows the open basin model says what to do when none is open.
TEST_F(ComputeAndClose, BasinWindowsWithoutABasinModelSayWhy) {
    start(project_);
    ASSERT_EQ(project()->currentBasinModel(), nullptr);
    for (const char *command : {"editBMSetupMenu", "viewGlobalSummaryMenu"}) {
        SCOPED_TRACE(command);
        main()->setMessage("");
        trigger(QString::fromUtf8(command));
        EXPECT_EQ(QorDialog::itemValue(main()->findItem(QStringLiteral("messageText"))).value_or(QString()),
                  QStringLiteral("Open a basin model first (Components > Basin Model > Open...)."));
    }
}

// File > Exit after a compute ends the program without a question when nothing changed.
TEST_F(ComputeAndClose, ExitAfterAComputeAsksNothing) {
    computeThenExitAskingNothing();
}

// A projects home without its projects file (a first start): the list is created at the end
// without a question, since the user changed nothing.
TEST_F(ComputeAndClose, ExitInAHomeWithoutProjectsFileAsksNothingAndWritesIt) {
    const std::string list = home_ + "/projects.tal";
    ASSERT_TRUE(fs::remove(list));
    computeThenExitAskingNothing();
    if (HasFatalFailure())
        return;
    app_.reset();
    EXPECT_NE(fileText(list).find("Default Attributes:"), std::string::npos);
}

// Opening the basin model (a double click in its list shows its schematic) and closing its
// window again is no edit either: nothing asks, and a save writes the file's own positions.
TEST_F(ComputeAndClose, OpeningAndClosingTheBasinWindowChangesNothing) {
    start(project_);
    const std::string file = home_ + "/CedarCreek/CedarCreek.basin";
    const std::string before = fileText(file);
    ModelList *list = main()->modelList(kModelListBasin);
    ASSERT_EQ(list->rowName(0), QStringLiteral("Cedar Creek"));
    list->selectRow(0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(0, 1).center());
    plat::kit::processEvents();
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    int windows = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        if (d != main()) {
            ++windows;
            d->close();
        }
    EXPECT_GE(windows, 1) << "the basin model opens in a window";
    plat::kit::processEvents();
    expectNothingChanged();

    // Saved after an edit elsewhere, the file gains no label places.
    project()->currentBasinModel()->setModelDirty(1);
    ASSERT_EQ(project()->saveBasinModel(), 0);
    project()->currentBasinModel()->setModelDirty(0);
    const auto places = [](const std::string &text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("Label") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(places(fileText(file)), places(before));

    trigger(QStringLiteral("fileExitMenu"));
    plat::kit::processEvents();
    EXPECT_TRUE(answerer.asked.empty())
        << answerer.asked.front().labels.join(QStringLiteral(" / ")).toStdString();
}

} // namespace

namespace {

// The recent projects of the File menu name each project once, however often the stored
// preferences (written by an earlier run) repeat it.
TEST_F(ComputeAndClose, RecentProjectsListAProjectOnce) {
    using plat::kit::setPreference;
    tal::registerPreferenceDefaults();
    setPreference(QStringLiteral("Project1"), QStringLiteral("CedarCreek"));
    setPreference(QStringLiteral("Project2"), QStringLiteral("CedarCreek"));
    setPreference(QStringLiteral("Project3"), QStringLiteral("Other"));
    setPreference(QStringLiteral("Project4"), QStringLiteral("CedarCreek"));
    start(project_);
    EXPECT_EQ(app_->recentProjects(), (std::vector<std::string>{"CedarCreek", "Other"}));
    QStringList entries;
    for (QAction *a : main()->findChildren<QAction *>(QStringLiteral("projectNameMenuTag")))
        if (main()->fileMenu()->actions().contains(a))
            entries << a->data().toString();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("CedarCreek"), QStringLiteral("Other")}));
    trigger(QStringLiteral("fileExitMenu"));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("Project1")), QStringLiteral("CedarCreek"));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("Project2")), QStringLiteral("Other"));
    EXPECT_EQ(plat::kit::preference(QStringLiteral("Project3")), QStringLiteral("-None-"));
    // The preferences are the program's own store: the tests after this one start without
    // the made-up project.
    for (int i = 1; i <= 4; ++i)
        setPreference(QStringLiteral("Project%1").arg(i), QStringLiteral("-None-"));
}

} // namespace
