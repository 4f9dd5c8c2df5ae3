// The monthly evaporation page of the meteorologic model editor with its ET zone list and ET
// zone copy dialogs, reached from the editor of the example's meteorologic model once the
// user has switched evapotranspiration on.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/MetChoiceCell.h"
#include "tal/editors/met/MetModelDialogs.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/editors/met/MmMonthlyEvapContainer.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"
#include "tal/widgets/TalTable.h"

#include <QTabWidget>

#include <array>

using namespace tal;

namespace {

// The fixture's helpers all work on the model the project currently holds; met() asks the project
// on every call instead of keeping a pointer, so checks made after an apply see the model as it
// stands then.
class Evaporation : public met_test::EditorFixture {
protected:
    // The editor with monthly evaporation chosen through the attributes and the method menu;
    // the zone list opens by itself for a method without zones.
    MmMetModelDialog *openMonthly() {
        start(project_);
        // The editor opens on the example's model named "100-Year Storm"; the caller gets nullptr
        // back if no editor appeared, so each test can assert instead of dereferencing null.
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
        if (!editor)
            return nullptr;
        press(editor, "mmMetModelAttributesMenu");
        auto *attributes = find<MeteorologicAttributesDialog>("meteorologicAttributesDialog");
        // The check is set before OK, so the attributes dialog hands the switched-on
        // evapotranspiration to the editor.
        qobject_cast<QAbstractButton *>(attributes->findItem(QStringLiteral("transpirationCheck")))->setChecked(true);
        press(attributes, "metAttributesOKButton");
        qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("mmPrecipEvapNotebook")))->setCurrentIndex(1);
        // The queued Ok answers the confirmation raised by the method change; the first test
        // checks that question's title and label.
        answerer.answers = {QStringLiteral("Ok")};
        choose(editor, "mmEvapotranspirationMethodCombo", "mmEvapotranspirationMethodCombo");
        return editor;
    }
    PrecipManager *met() const { return project()->currentMetModel(); }
    // Returns an empty list while the model has no ET method, in the model's zone order, so tests
    // may call it before the method exists.
    std::vector<std::string> zoneNames() const {
        std::vector<std::string> names;
        if (met()->etMethod())
            for (const auto &z : met()->etMethod()->zones())
                names.push_back(z->name());
        return names;
    }
    // A refused name stays in mmETZoneTxt after Add, as the duplicate check below shows.
    void addZone(MmETZoneListDialog *list, const char *name) {
        type(list, "mmETZoneTxt", QString::fromUtf8(name));
        press(list, "mmETZoneAddButton");
    }
    // A missing name or a widget that is not an option menu makes the cast null, and the loop then
    // yields an empty list instead of failing.
    static std::vector<std::string> menuItems(QorDialog *d, const char *menu) {
        auto *m = qobject_cast<TalControlOptionMenu *>(d->findItem(QString::fromUtf8(menu)));
        std::vector<std::string> items;
        for (int i = 0; m && i < m->count(); ++i)
            items.push_back(m->textAt(i));
        return items;
    }
    static TalControlOptionMenu *zoneMenu(QorDialog *d) {
        return qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("mmMonthlyEvapETZoneOptionMenu")));
    }
    // Twelve values, one for each month with January at index 0, as row 0 of the table reads
    // "January"; the zone must exist and be a monthly evaporation zone, since the cast result is
    // used unchecked.
    static std::array<ParameterValue, 12> pan(PrecipManager *met, const char *zone) {
        std::array<ParameterValue, 12> out;
        dynamic_cast<MonthlyEvaporationZone *>(met->etMethod()->findZone(zone))->panEvaporation(out);
        return out;
    }
    static std::array<ParameterValue, 12> coefficients(PrecipManager *met, const char *zone) {
        std::array<ParameterValue, 12> out;
        dynamic_cast<MonthlyEvaporationZone *>(met->etMethod()->findZone(zone))->coefficients(out);
        return out;
    }
};

TEST_F(Evaporation, ZoneListAddsAndDeletesZonesOnApply) {
    MmMetModelDialog *editor = openMonthly();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(met()->etMethod(), nullptr);
    EXPECT_EQ(answerer.asked.back().title, QStringLiteral("Confirm Change Precipitation Method"));
    EXPECT_TRUE(answerer.asked.back().labels.contains(
        QStringLiteral("Change Evapotranspiration Method to Monthly Average Evaporation.")));
    auto *list = find<MmETZoneListDialog>("mmETZoneListDialog");
    ASSERT_NE(list, nullptr) << "a method without zones opens the zone list";
    addZone(list, "Valley");
    addZone(list, "Ridge");
    // A name in use is refused; the same name in other letters is another name.
    addZone(list, "Valley");
    // The duplicate raises a notice and the typed text is left in place for the user to change.
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().text, QStringLiteral("ET Zone name Valley already in use."));
    EXPECT_EQ(value(list, "mmETZoneTxt"), QStringLiteral("Valley"));
    addZone(list, "valley");
    EXPECT_EQ(list->rows(), (std::vector<std::string>{"Valley", "Ridge", "valley"}));
    EXPECT_TRUE(zoneNames().empty()) << "nothing reaches the model before Apply";

    // Deleting the last row asks; OK removes it from the table only.
    auto *table = qobject_cast<TalTable *>(list->findItem(QStringLiteral("mmETZoneTable")));
    // Row 2 is "valley", the third name added, so deleting it leaves the two distinct names.
    table->selectCell(2, 0);
    answerer.answers = {QStringLiteral("Ok")};
    press(list, "mmDeleteETZoneButton");
    EXPECT_EQ(answerer.asked.back().title, QStringLiteral("Delete Evapotranspiration Zone"));
    EXPECT_TRUE(answerer.asked.back().labels.contains(QStringLiteral("Delete ET Zone valley?")));
    EXPECT_EQ(list->rows(), (std::vector<std::string>{"Valley", "Ridge"}));
    // The table is marked modified from the delete until Apply hands the rows to the model.
    EXPECT_TRUE(list->isModified());

    press(list, "mmETZoneApplyButton");
    EXPECT_EQ(zoneNames(), (std::vector<std::string>{"Valley", "Ridge"}));
    EXPECT_FALSE(list->isModified());
    // The page follows: the zones in its menu, every subbasin given the first zone.
    EXPECT_EQ(menuItems(editor, "mmMonthlyEvapETZoneOptionMenu"), (std::vector<std::string>{"Valley", "Ridge"}));
    // After Apply, every subbasin entry of the model is assigned Valley, the first zone.
    for (const auto &entry : met()->entries())
        EXPECT_EQ(entry->zoneName(), "Valley") << entry->name();

    // A deleted zone blanks the subbasins that use it.
    auto *subbasins = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmMonthlyEvapSubbasinsTable")));
    // The example's model has four subbasins, so rows 0 to 3 exist.
    ASSERT_EQ(subbasins->rowCount(), 4);
    // Text is set and the cell editor flagged modified, as a user's edit would leave it, before
    // applyChanges writes row 1's zone.
    subbasins->setCellText(1, 1, QStringLiteral("Ridge"));
    static_cast<MetChoiceCell *>(subbasins->cellEditor(1, 1))->setModified(true);
    ASSERT_EQ(editor->applyChanges(), 0);
    // Column 0 of the row holds the subbasin's name, used to look up the same subbasin in the
    // model.
    const std::string ridgeSubbasin = subbasins->cellText(1, 0, 0);
    EXPECT_EQ(met()->findMeteorologySubbasin(ridgeSubbasin)->zoneName(), "Ridge");
    // After valley was removed, row 1 of the zone table is Ridge.
    table->selectCell(1, 0);
    answerer.answers = {QStringLiteral("Ok")};
    press(list, "mmDeleteETZoneButton");
    // OK applies the pending delete and closes the list in one step.
    press(list, "mmETZoneOKButton");
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(zoneNames(), (std::vector<std::string>{"Valley"}));
    // The subbasin that used Ridge is blanked, and its choice cell offers only the zones left.
    EXPECT_EQ(subbasins->cellText(1, 1), QString());
    EXPECT_EQ(static_cast<MetChoiceCell *>(subbasins->cellEditor(1, 1))->choiceTexts(),
              (std::vector<std::string>{"Valley"}));
}

TEST_F(Evaporation, CopiedZoneShowsEverywhereAndAUsedNameIsRefused) {
    MmMetModelDialog *editor = openMonthly();
    ASSERT_NE(editor, nullptr);
    auto *list = find<MmETZoneListDialog>("mmETZoneListDialog");
    ASSERT_NE(list, nullptr);
    addZone(list, "Valley");
    press(list, "mmETZoneApplyButton");
    // The copy dialog is opened from the editor's Edit command once a zone exists to copy from.
    press(editor, "mmEditCopyETZone");
    auto *copy = find<MmETZoneCopyDialog>("mmETZoneCopyDialog");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(menuItems(copy, "mmETZoneCopyOptionMenu"), (std::vector<std::string>{"Valley"}));
    // The surrounding spaces are dropped, so the new zone is named "Hills".
    type(copy, "ETZoneCopyNameText", QStringLiteral("  Hills "));
    press(copy, "mmETZoneCopyApplyButton");
    EXPECT_EQ(zoneNames(), (std::vector<std::string>{"Valley", "Hills"}));
    // Apply empties the name field but leaves the dialog open, and its own menu, the zone list and
    // the page menu all gain the copy.
    EXPECT_EQ(value(copy, "ETZoneCopyNameText"), QString());
    EXPECT_EQ(menuItems(copy, "mmETZoneCopyOptionMenu"), (std::vector<std::string>{"Valley", "Hills"}));
    EXPECT_EQ(list->rows(), (std::vector<std::string>{"Valley", "Hills"}));
    EXPECT_EQ(menuItems(editor, "mmMonthlyEvapETZoneOptionMenu"), (std::vector<std::string>{"Valley", "Hills"}));

    type(copy, "ETZoneCopyNameText", QStringLiteral("Valley"));
    // Notices are cleared so the size check counts only those from this OK.
    answerer.notices.clear();
    press(copy, "mmETZoneCopyOKButton");
    ASSERT_EQ(answerer.notices.size(), 1u);
    // Only containment is checked, so the notice may carry more text; the two spaces after the
    // semicolon are part of the expected text.
    EXPECT_NE(answerer.notices[0].text.indexOf(
                  QStringLiteral("Cannot create evapotranspiration zone;  Name already used: Valley")),
              -1);
    EXPECT_FALSE(copy->isOpen()) << "OK closes even when the copy was refused";
    EXPECT_EQ(zoneNames().size(), 2u);
}

TEST_F(Evaporation, MonthlyValuesSurviveSwitchingZonesAndANonNumberRefusesEverything) {
    MmMetModelDialog *editor = openMonthly();
    ASSERT_NE(editor, nullptr);
    auto *list = find<MmETZoneListDialog>("mmETZoneListDialog");
    addZone(list, "Valley");
    addZone(list, "Ridge");
    press(list, "mmETZoneOKButton");
    // Values are set straight on the model's zone, bypassing the table, and 0 from each setter and
    // from applyChanges means success.
    auto *zoneOf = dynamic_cast<MonthlyEvaporationZone *>(met()->etMethod()->findZone("Valley"));
    ASSERT_NE(zoneOf, nullptr);
    const std::vector<std::string> ones(12, "1.0");
    ASSERT_EQ(zoneOf->setPanEvaporation(ones), 0);
    ASSERT_EQ(zoneOf->setCoefficients(std::vector<std::string>(12, "0.7")), 0);
    ASSERT_EQ(editor->applyChanges(), 0);
    // showETMethod reloads the page from the model, so the table shows the 1.0 set directly on the
    // zone.
    editor->showETMethod();
    const std::string metFile = home_ + "/CedarCreek/100-Year_Storm.met";
    const std::string saved = windows_test::readText(metFile);
    // The saved file is kept to show later that refused presses leave it byte for byte unchanged.
    ASSERT_NE(saved.find("Evapotranspiration Coefficient: 0.7"), std::string::npos) << saved;

    auto *table = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmMonthlyEvapEvaporationTable")));
    ASSERT_NE(table, nullptr);
    // Row 0 is January; column 1 holds pan evaporation and column 2 the coefficients, matching the
    // indexes read through pan() and coefficients() below.
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("January"));
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("1.0"));
    EXPECT_EQ(table->columnTitle(1), QStringLiteral("Monthly\nEvaporation\n(in)"));
    // Each edit sets the text and flags the cell modified, as a user's typing would.
    auto edit = [&](int row, int column, const char *text) {
        table->setCell(row, column, text);
        table->talCell(row, column)->setModified(1);
    };
    // January of Valley, then March of the coefficients is no number.
    edit(0, 1, "2.5");
    edit(0, 2, "0.8");
    edit(2, 2, "abc");
    // Row 3, April, becomes 0.9, which appears later as index 3 of the coefficients.
    edit(3, 2, "0.9");
    type(editor, "mmMetModelDescText", QStringLiteral("Typed with the table"));
    // The description typed above is not applied yet, so this is still the model's earlier text,
    // kept to prove later that refused presses write nothing.
    const std::string description = project()->currentMetModel()->description();

    // Another zone is refused while the table holds a text that is no number: the table keeps
    // Valley and the user's texts.
    answerer.notices.clear();
    choose(editor, "mmMonthlyEvapETZoneOptionMenu", "Ridge");
    const QString refusal = QStringLiteral("\"abc\" is not a number: Evapotranspiration Coefficient for "
                                           "March of ET zone Valley.");
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text, refusal);
    // The page keeps Valley both as its current zone and as the menu's selection.
    EXPECT_EQ(editor->monthlyContainer()->currentZone(), "Valley");
    EXPECT_EQ(zoneMenu(editor)->selectedText(), "Valley");
    EXPECT_EQ(table->cellText(2, 2), QStringLiteral("abc"));

    // Apply and OK are refused with the same message; nothing of the editor is written, in the
    // model or in its file, and the editor stays open with the texts.
    for (const char *button : {"mmMetModelApplyButton", "mmMetModelOKButton"}) {
        SCOPED_TRACE(button);
        // Notices left from the previous round are closed and cleared, so each button is checked
        // against its own notice only.
        for (const auto &n : answerer.notices)
            if (n.notice)
                n.notice->close();
        answerer.notices.clear();
        press(editor, button);
        ASSERT_EQ(answerer.notices.size(), 1u);
        EXPECT_EQ(answerer.notices[0].text, refusal);
        EXPECT_TRUE(editor->isOpen());
        EXPECT_TRUE(editor->isModified());
        // January's pan value and April's coefficient still hold the model's 1.0 and 0.7, although
        // 2.5 and 0.9 were typed.
        EXPECT_EQ(pan(met(), "Valley")[0].text(), "1.0");
        EXPECT_EQ(coefficients(met(), "Valley")[3].text(), "0.7");
        EXPECT_EQ(project()->currentMetModel()->description(), description);
        EXPECT_EQ(windows_test::readText(metFile), saved);
        EXPECT_EQ(table->cellText(2, 2), QStringLiteral("abc"));
    }

    // Mended, the edits of Valley wait in its working copy while Ridge is shown, and Apply
    // writes all of them.
    edit(2, 2, "0.75");
    // With March mended, the switch to Ridge is accepted.
    choose(editor, "mmMonthlyEvapETZoneOptionMenu", "Ridge");
    EXPECT_EQ(editor->monthlyContainer()->currentZone(), "Ridge");
    EXPECT_EQ(pan(met(), "Valley")[0].text(), "1.0") << "nothing reaches the model before apply";
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    const auto p = pan(met(), "Valley");
    const auto c = coefficients(met(), "Valley");
    // Traced values: January pan 2.5 and coefficient 0.8 from the edits, February untouched at 1.0
    // and 0.7, March 0.75 after the mend, and April 0.9.
    EXPECT_EQ(p[0].text(), "2.5");
    EXPECT_EQ(p[1].text(), "1.0");
    EXPECT_EQ(c[0].text(), "0.8");
    EXPECT_EQ(c[1].text(), "0.7");
    EXPECT_EQ(c[2].text(), "0.75");
    EXPECT_EQ(c[3].text(), "0.9");
    EXPECT_EQ(project()->currentMetModel()->description(), "Typed with the table");
    const std::string written = windows_test::readText(metFile);
    EXPECT_NE(written.find("Evapotranspiration Coefficient: 0.75"), std::string::npos) << written;
    EXPECT_NE(written.find("Pan Evaporation: 2.5"), std::string::npos) << written;
}

TEST_F(Evaporation, SubbasinsTabWithoutSubbasinsAndSortInTheEditMenu) {
    MmMetModelDialog *editor = openMonthly();
    ASSERT_NE(editor, nullptr);
    // The zone list opens by itself on the method change and is closed here, since this test does
    // not use it.
    find<MmETZoneListDialog>("mmETZoneListDialog")->close();
    // With the Subbasins radio chosen, the Edit menu adds a separator ("-") and Sort Ascending
    // after the row commands; the Evaporation radio removes them again.
    press(editor, "mmEvapoMonthlyMethodSubbasinRadio");
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{QStringLiteral("mmEditInsertRow"), QStringLiteral("mmEditDeleteRow"),
                           QStringLiteral("-"), QStringLiteral("mmEditSortAscending")}));
    press(editor, "mmEvapoMonthlyMethodEvapoRadio");
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{QStringLiteral("mmEditInsertRow"), QStringLiteral("mmEditDeleteRow")}));
    // A model without subbasin entries: the subbasins page cannot be chosen.
    for (const std::string &name : {"Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore"})
        met()->deleteMeteorologySubbasin(name);
    // The subbasin table is refilled from the emptied model before the radio's state is checked.
    editor->monthlyContainer()->fillSubbasinTable();
    EXPECT_FALSE(editor->findItem(QStringLiteral("mmEvapoMonthlyMethodSubbasinRadio"))->isEnabled());
}

} // namespace
