// The schematic as the place a modeller works from: the method editors, the basin model file
// commands, the observed flow and the soil moisture windows opened from its menus and pop-ups,
// and no entry of any menu (schematic, basin setup, main window) enabled while bound to nothing.
#include "SchematicTestSupport.h"

#include "tal/app/TalMainDialog.h"
#include "tal/editors/basin/MethodLaunchers.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <map>
#include <set>

using namespace tal;

namespace {

// Fixture for the schematic's commands. menuEntry finds a command in the window's menu bar.
// noteTexts and clearNotices read and reset the notices the answerer has recorded.
// makeUpperCedarSoilMoisture edits the basin file on disk rather than the loaded basin, so the
// tests call it before openSchematic.
class SchematicCommands : public schematic_test::SchematicFixture {
protected:
    // Searches only the top-level actions that carry a menu, passing each menu to entry(), and
    // returns the first entry found for the command.
    QAction *menuEntry(const char *command) const {
        auto *bar = window()->findChild<QMenuBar *>(QStringLiteral("Menu Bar"));
        // When the window has no bar named "Menu Bar" the loop runs over an empty list and the
        // method returns nullptr.
        for (QAction *top : bar ? bar->actions() : QList<QAction *>())
            if (QAction *a = top->menu() ? entry(top->menu(), command) : nullptr)
                return a;
        return nullptr;
    }
    // Keeps the order in which the answerer recorded the notices, so a test can compare the whole
    // sequence, for example exactly one expected note and nothing else.
    std::vector<QString> noteTexts() const {
        std::vector<QString> texts;
        for (const auto &n : answerer.notices)
            texts.push_back(n.text);
        return texts;
    }
    // Notices already seen are closed, as a user closes them, and forgotten.
    void clearNotices() {
        // Only notices that still have a widget are hidden; clearing the list afterwards means the
        // next noteTexts sees only notices raised after this call.
        for (const auto &n : answerer.notices)
            if (n.notice)
                n.notice->hide();
        answerer.notices.clear();
    }
    // The trailing slash lets callers append a bare file name such as "CedarCreek.basin" or
    // "Upper.basin".
    std::string folder() const { return home_ + "/CedarCreek/"; }

    // Upper Cedar becomes a soil moisture subbasin on a unit of one groundwater layer.
    void makeUpperCedarSoilMoisture() {
        const std::string file = folder() + "CedarCreek.basin";
        std::string basin = windows_test::readText(file);
        const std::string loss = "     LossRate: Initial+Constant\n"
                                 "     Percent Impervious Area: 2\n"
                                 "     Initial Loss: 0.8\n"
                                 "     Constant Loss Rate: 0.12\n";
        // The search text must match the four loss lines exactly, including the five-space
        // indentation; any other wording leaves at == npos and fails the assertion.
        const size_t at = basin.find(loss);
        ASSERT_NE(at, std::string::npos);
        basin.replace(at, loss.size(),
                      "     LossRate: Soil Moisture Account\n     Soil Moisture Unit: Loam\n"
                      "     Initial Canopy Storage Percent: 0\n     Initial Surface Storage Percent: 0\n"
                      "     Initial Soil Storage Percent: 40\n     Initial Gw1 Storage Percent: 30\n");
        // The appended block defines the unit named "Loam" that the edited subbasin refers to; its
        // single groundwater layer matches the one "Initial Gw1 Storage Percent" line given above.
        basin += "\nSoil Moisture Unit: Loam\n     Canopy Storage Capacity: 0.2\n"
                 "     Surface Storage Capacity: 0.4\n     Soil Storage Capacity: 4\n"
                 "     Soil Tension Storage Capacity: 1.5\n     Soil Maximum Infiltration Rate: 0.3\n"
                 "     Soil Maximum Percolation Rate: 0.15\n     Groundwater Layer: 1\n"
                 "     Groundwater Storage Capacity: 2\n     Groundwater Maximum Percolation Rate: 0.08\n"
                 "     Groundwater Storage Coefficient: 20\nEnd:\n";
        windows_test::writeText(file, basin);
    }
};

// The example's methods, read off its basin file: each of these editors opens from the
// Parameters menu; every other launcher says that no element uses its method.
TEST_F(SchematicCommands, MethodEditorsOpenFromTheParametersMenuOrSayWhyNot) {
    ASSERT_NE(openSchematic(), nullptr);
    // Schematic command mapped to the editor expected for each method that the example basin uses;
    // any launcher not listed here must show its note instead.
    const std::map<std::string, std::string> used{
        {"smDEdBaseFlow", "bmAreaBaseFlowDialog"},   {"smDEdLRInit", "bmInitConstDialog"},
        {"smDEdLRSCS", "bmSCSCurveDialog"},          {"smDEdLRGreen", "bmGreenAmptDialog"},
        {"smDEdLRDefConst", "bmDeficitConstantDialog"}, {"smDEdUHClark", "bmClarkUHDialog"},
        {"smDEdUHSnyder", "bmSnyderUHDialog"},       {"smDEdUHSCS", "bmSCSUHDialog"},
        {"smDEdRRMusk", "bmMuskingumDialog"},
        {"smDEdBaseflowRecession", "bmRecessionDialog"}, {"smDEdResRoute", "beReservoirRouteDialog"},
        {"smDEdFlows", "bmRefLocationsDialog"},
    };
    int launched = 0;
    for (const basined::Launcher &l : basined::launchers()) {
        // Launchers without a schematic command have no entry in this window's menus and are not
        // checked.
        if (!l.schematicCommand)
            continue;
        SCOPED_TRACE(l.schematicCommand);
        QAction *a = menuEntry(l.schematicCommand);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        // Cleared before each trigger, so noteTexts afterwards holds only what this command
        // raised.
        clearNotices();
        a->trigger();
        // Lets the triggered action's dialog appear before findOpenDialog looks for it.
        plat::kit::processEvents();
        const bool opened = findOpenDialog(l.editor, " ", 0) != nullptr;
        auto it = used.find(l.schematicCommand);
        if (it != used.end()) {
            EXPECT_EQ(it->second, l.editor);
            EXPECT_TRUE(opened);
            EXPECT_TRUE(noteTexts().empty());
            ++launched;
        } else {
            EXPECT_FALSE(opened);
            // An unused method opens nothing and raises exactly one notice, whose text is the
            // launcher's own note.
            EXPECT_EQ(noteTexts(), std::vector<QString>{QString::fromUtf8(l.note)});
        }
    }
    // Counting catches a used method that no launcher reached: if one lost its schematic command,
    // launched would be 11 against 12 and the test fails.
    EXPECT_EQ(launched, static_cast<int>(used.size()));
    // One that is worded here, not taken from the table.
    clearNotices();
    // This test does not call makeUpperCedarSoilMoisture, so no subbasin of the example uses the
    // soil moisture method.
    menuEntry("smDEdLRSMA")->trigger();
    EXPECT_EQ(noteTexts(), std::vector<QString>{QStringLiteral(
                               "The Soil Moisture Account loss rate method is not currently "
                               "selected for any subbasins.")});
}

// Renamed from the File menu, Outlet given its observed flow from its pop-up, saved from the
// File menu: the renamed basin file holds the gage under Outlet.
TEST_F(SchematicCommands, BasinModelIsRenamedGivenObservedFlowAndSavedFromTheMap) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    Project *p = app_->projectManager()->currentProject();
    // A project-local flow gage in CFS, which the observed flow dialog's gage menu can then offer
    // by name.
    Gage *gage = currentGageManager()->addGage("Outlet Gage", kFlowGage);
    ASSERT_NE(gage, nullptr);
    gage->setLocalToProject(1);
    gage->setUnits("CFS");

    QAction *rename = menuEntry("renameBasinModel");
    ASSERT_NE(rename, nullptr);
    ASSERT_TRUE(rename->isEnabled());
    rename->trigger();
    QorDialog *d = openDialog("talRenameBasinDialog");
    ASSERT_NE(d, nullptr);
    qobject_cast<QLineEdit *>(d->findItem(QStringLiteral("talRenameBasinToText")))
        ->setText(QStringLiteral("Upper"));
    qobject_cast<QAbstractButton *>(d->findItem(QStringLiteral("talRenameBasinOKButton")))->click();
    plat::kit::processEvents();
    // The rename is checked on the project's current basin model, not on the dialog.
    ASSERT_EQ(p->currentBasinModel()->name(), "Upper");
    // Renaming keeps the same schematic window open.
    EXPECT_EQ(window(), w);

    QMenu *menu = rightClick("Outlet");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entry(menu, "ObservedFlow")->text(), QStringLiteral("Observed Flow..."));
    choose(menu, "ObservedFlow");
    QorDialog *flow = openDialog("obsFlowDialog", "Outlet");
    ASSERT_NE(flow, nullptr);
    auto *gages = qobject_cast<TalControlOptionMenu *>(flow->findItem(QStringLiteral("obsFlowGageIdMenu")));
    ASSERT_NE(gages, nullptr);
    gages->selectText("Outlet Gage");
    qobject_cast<QAbstractButton *>(flow->findItem(QStringLiteral("obsFlowOKButton")))->click();
    // Pressing OK sets the gage on the element at once, before any save.
    EXPECT_EQ(basin()->getElement("Outlet")->observedGageName(), "Outlet Gage");

    menuEntry("saveBasinModel")->trigger();
    // The save writes a file named after the new basin name into the example's folder.
    const std::string saved = windows_test::readText(folder() + "Upper.basin");
    const size_t outlet = saved.find("Sink: Outlet");
    ASSERT_NE(outlet, std::string::npos);
    // Limiting the search to the text between "Sink: Outlet" and its next "End:" keeps a gage line
    // under some other element from passing the check.
    const size_t end = saved.find("End:", outlet);
    EXPECT_NE(saved.substr(outlet, end - outlet).find("     Observed Hydrograph Gage: Outlet Gage\n"),
              std::string::npos)
        << saved;
}

// The basin model commands are the main window's: when it cannot open the dialog the
// schematic says so instead of doing nothing.
TEST_F(SchematicCommands, ABasinCommandTheMainWindowCannotRunSaysWhy) {
    ASSERT_NE(openSchematic(), nullptr);
    plat::kit::CommandSpace *mainSpace = main()->commandSpace();
    // With the main window's command disabled, the schematic's Basin Attributes entry has no way
    // to open the dialog.
    mainSpace->setCommandEnabled(QStringLiteral("editBMAttributesMenu"), false);
    clearNotices();
    menuEntry("basinAttributes")->trigger();
    EXPECT_EQ(openDialog("basinAttributesDialog"), nullptr);
    EXPECT_EQ(noteTexts(), std::vector<QString>{QStringLiteral(
                               "This dialog opens from the main window, where its command is "
                               "not available now.")});
    // Enabling it again and retrying shows that the notice came from the disabled command alone.
    mainSpace->setCommandEnabled(QStringLiteral("editBMAttributesMenu"), true);
    clearNotices();
    menuEntry("basinAttributes")->trigger();
    EXPECT_NE(openDialog("basinAttributesDialog"), nullptr);
    EXPECT_TRUE(noteTexts().empty());
}

TEST_F(SchematicCommands, SoilMoistureEntriesOpenTheSummaryAndTheTable) {
    // Done before opening, since the schematic reads the edited file from disk.
    makeUpperCedarSoilMoisture();
    ASSERT_NE(openSchematic(), nullptr);
    // Before a compute the entries are greyed.
    QMenu *menu = rightClick("Upper Cedar");
    ASSERT_NE(menu, nullptr);
    // A soil moisture subbasin gets its own pop-up menu, distinct from the ordinary subbasin menu.
    EXPECT_EQ(menu->objectName(), QStringLiteral("SMA_SubbasinMenu"));
    EXPECT_FALSE(entry(menu, "ViewSoilMSummary")->isEnabled());
    EXPECT_FALSE(entry(menu, "ViewSoilMTSS")->isEnabled());
    menu->hide();

    // Once the element is marked computed, a fresh right click builds a menu with the results
    // entries enabled.
    basin()->getElement("Upper Cedar")->setComputed(1);
    menu = rightClick("Upper Cedar");
    EXPECT_EQ(entry(menu, "ViewSoilMSummary")->text(), QStringLiteral("Soil Moisture Summary..."));
    choose(menu, "ViewSoilMSummary");
    EXPECT_NE(openDialog("talSubbasinSummary_New", "Upper Cedar"), nullptr);
    // A second right click is needed because choose used up the previous menu.
    menu = rightClick("Upper Cedar");
    EXPECT_EQ(entry(menu, "ViewSoilMTSS")->text(), QStringLiteral("Soil Moisture Time-Series Table..."));
    choose(menu, "ViewSoilMTSS");
    EXPECT_NE(openDialog("talSmaTSSummary"), nullptr);
}

// Every entry that a user can choose reaches a command; an entry that nothing binds is greyed.
void expectBound(QMenu *menu, const std::function<bool(const QString &)> &resolves,
                 const QString &where, std::set<QString> *seen) {
    // Separators are skipped and submenus are searched recursively. Disabled entries are skipped,
    // since a greyed entry cannot be chosen and need not resolve.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (QMenu *sub = a->menu()) {
            expectBound(sub, resolves, where, seen);
            continue;
        }
        if (!a->isEnabled())
            continue;
        // The object name is the command name, so an enabled entry without one could never be
        // resolved.
        EXPECT_FALSE(a->objectName().isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
        EXPECT_TRUE(resolves(a->objectName()))
            << where.toStdString() << ": " << a->objectName().toStdString();
        // Every menu checked adds to the same set, so the caller can confirm that particular
        // commands were actually reached.
        seen->insert(a->objectName());
    }
}

void expectMenuBarBound(QorDialog *window, const QString &where, std::set<QString> *seen) {
    // A failed assertion here returns from this helper only, and the calling test goes on.
    auto *bar = window->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr) << where.toStdString();
    plat::kit::CommandSpace *space = window->commandSpace();
    for (QAction *top : bar->actions())
        if (QMenu *m = top->menu()) {
            // Emitted by hand so that any handler which updates entries on showing runs before
            // they are inspected.
            emit m->aboutToShow();
            expectBound(m, [space](const QString &n) { return space->resolve(n) != nullptr; }, where, seen);
        }
}

TEST_F(SchematicCommands, NoEnabledEntryOfAnyMenuIsBoundToNothing) {
    // The soil moisture subbasin makes its extra pop-up entries part of the check.
    makeUpperCedarSoilMoisture();
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    // Marking every element computed enables the results entries, so they are checked instead of
    // being skipped as disabled.
    for (HydrologicElement *e : basin()->getElements())
        e->setComputed(1);
    std::set<QString> seen;
    expectMenuBarBound(w, QStringLiteral("schematic"), &seen);
    // Guards against a vacuous pass: these commands must actually have been visited in the
    // schematic's menu bar.
    for (const char *command : {"renameBasinModel", "smDEdRRMusk", "ViewMessageLog", "smElementList"})
        EXPECT_TRUE(seen.count(QString::fromUtf8(command))) << command;

    // Pop-up entries resolve through the schematic window's resolveCommand rather than through the
    // menu bar's command space.
    auto viewResolves = [this](const QString &n) { return bool(window()->resolveCommand(n)); };
    for (SmGlyph *g : domain()->glyphs()) {
        QMenu *menu = rightClick(g->element()->name());
        ASSERT_NE(menu, nullptr) << g->element()->name();
        expectBound(menu, viewResolves, QString::fromStdString(g->element()->name()), &seen);
        menu->hide();
    }
    EXPECT_TRUE(seen.count(QStringLiteral("ObservedFlow")));
    EXPECT_TRUE(seen.count(QStringLiteral("ViewSoilMSummary")));
    EXPECT_TRUE(seen.count(QStringLiteral("ViewSoilMTSS")));

    // The map's own menu, with an entry nothing binds: that one is greyed.
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    QMenu *own = view()->lastMenu();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->objectName(), QStringLiteral("SmViewMenu"));
    own->hide();
    // Added while the menu is hidden; the next right click shows the same menu object again with
    // its entries re-evaluated, so the stray entry comes back greyed.
    QAction *stray = own->addAction(QStringLiteral("Nothing"));
    stray->setObjectName(QStringLiteral("NoSuchCommand"));
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    ASSERT_EQ(view()->lastMenu(), own);
    EXPECT_FALSE(stray->isEnabled());
    // Removed before the map menu itself is checked, so that menu is checked as it normally is.
    own->removeAction(stray);
    expectBound(own, viewResolves, QStringLiteral("map"), &seen);
    own->hide();

    // The element list opens the basin setup dialog, and its menu bar is checked in turn, followed
    // by the main window's.
    menuEntry("smElementList")->trigger();
    plat::kit::processEvents();
    QorDialog *setup = openDialog("bmSetupDialog");
    ASSERT_NE(setup, nullptr);
    expectMenuBarBound(setup, QStringLiteral("basin setup"), &seen);
    expectMenuBarBound(main(), QStringLiteral("main window"), &seen);
}

} // namespace
