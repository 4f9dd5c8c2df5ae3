// The meteorologic model editor as a user reaches it from the main window of the example
// project: the SCS storm edited and computed, the method switches and their question, the
// other precipitation pages, the attributes and subbasin list dialogs, and the clean-up when
// the window closes from its frame.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/MetChoiceCell.h"
#include "tal/editors/met/MetModelDialogs.h"
#include "tal/editors/met/MetPages.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GageManager.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TextDialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QTest>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTabWidget>

#include <filesystem>
#include <map>
#include <sstream>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// The fixture opens the editor by double-clicking the example's storm model, and reads the
// precipitation page, option-menu texts and run summary files.
class MetEditor : public met_test::EditorFixture {
protected:
    MmMetModelDialog *openEditor() {
        start(project_);
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        return find<MmMetModelDialog>("mmMetModelDialog");
    }
    PrecipManager *met() const { return project()->currentMetModel(); }
    // Returns null when the precipitation notebook is missing, so callers can assert on it.
    static QWidget *currentPrecipPage(MmMetModelDialog *editor) {
        auto *stack = qobject_cast<QStackedWidget *>(editor->findItem(QStringLiteral("mmPrecipMethodNotebook")));
        return stack ? stack->currentWidget() : nullptr;
    }
    // Returns an empty text when the item is missing or is not an option menu.
    static QString menuText(QorDialog *d, const char *menu) {
        auto *m = qobject_cast<TalControlOptionMenu *>(d->findItem(QString::fromUtf8(menu)));
        return m ? QString::fromStdString(m->selectedText()) : QString();
    }
    // The total precipitation of each subbasin in the run's summary file.
    std::map<std::string, double> summaryTotals() {
        std::map<std::string, double> totals;
        // Every .sum file in the project folder is read. A subbasin name that appears in more than
        // one file keeps the last total read.
        for (const auto &entry : fs::directory_iterator(home_ + "/CedarCreek"))
            if (entry.path().extension() == ".sum") {
                std::istringstream lines(windows_test::readText(entry.path().string()));
                std::string line;
                while (std::getline(lines, line)) {
                    // The name occupies columns 1 to 14 and the fields start at column 15, so
                    // shorter lines cannot be subbasin rows.
                    if (line.size() < 16)
                        continue;
                    std::istringstream fields(line.substr(15));
                    std::vector<std::string> tokens;
                    for (std::string t; fields >> t;)
                        tokens.push_back(t);
                    // Peak, date and time of peak, volume, area, then total and excess.
                    char *end = nullptr;
                    // Only a line with exactly seven fields gives a total, and the total is field
                    // 5.
                    const double total = tokens.size() == 7 ? std::strtod(tokens[5].c_str(), &end) : 0;
                    // The row is kept only when field 5 and field 0 parse completely and field 0
                    // is not negative. This drops header and unit lines. The trimmed name in
                    // columns 1 to 14 is the key.
                    if (tokens.size() == 7 && end && *end == '\0' &&
                        std::strtod(tokens[0].c_str(), &end) >= 0 && *end == '\0')
                        totals[plat::text::trim(line.substr(1, 14))] = total;
                }
            }
        return totals;
    }
    // A user's edit of a table cell: a click begins it, typing and Return end it.
    static void editCell(TalTable *table, int row, int column, const QString &text) {
        // A click at the cell's centre starts the edit, as a user's click would.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(row, column).center());
        ASSERT_TRUE(table->isEditing()) << row << "," << column;
        auto *field = qobject_cast<QLineEdit *>(table->talCell(row, column)->editorItem());
        ASSERT_NE(field, nullptr);
        // Selecting all and deleting clears the old text, so the typed keys replace it rather than
        // append to it.
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
        // endEdit commits the typed text to the cell.
        table->endEdit();
    }
};

TEST_F(MetEditor, DoubleClickOpensTheEditorOnTheScsStorm) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(value(editor, "mmMetModelNameText"), QStringLiteral("100-Year Storm"));
    EXPECT_EQ(value(editor, "mmMetModelDescText"),
              QStringLiteral("SCS Type II storm of 6 inches in 24 hours"));
    EXPECT_EQ(menuText(editor, "mmMetModelPrecipMethodCombo"), QStringLiteral("SCS Storm"));
    ASSERT_NE(currentPrecipPage(editor), nullptr);
    EXPECT_EQ(currentPrecipPage(editor)->objectName(), QStringLiteral("mmMetModelSCSStormPage"));
    EXPECT_EQ(menuText(editor, "mmSCSStormTypeOptionMenu"), QStringLiteral("Type II"));
    // The storm depth appears as "6.0", in the form the example stores it.
    EXPECT_EQ(value(editor, "mmSCSStormDepthText"), QStringLiteral("6.0"));
    EXPECT_EQ(qobject_cast<QLabel *>(editor->findItem(QStringLiteral("mmSCSStormDepthLabel")))->text(),
              QStringLiteral("Storm Depth (in) :"));
    // Evapotranspiration is off in the example: its tab is disabled.
    auto *tabs = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("mmPrecipEvapNotebook")));
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_FALSE(editor->isModified());
    // The editor reports only the meteorologic category.
    EXPECT_EQ(editor->categoryFlags(), kCategoryMet);
    // The File menu opens the main window's model dialogs.
    press(editor, "mmMetModelSaveAsMenu");
    EXPECT_NE(openDialog("talSavePrecipAsDialog"), nullptr);
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(MetEditor, ScsDepthScalesThePrecipitationOfTheRun) {
    start(project_);
    // The run is computed before any change, to give the baseline totals per subbasin.
    ASSERT_TRUE(computeRun("Storm Run"));
    const auto before = summaryTotals();
    // Four rows are expected, one per subbasin of the example's basin.
    ASSERT_EQ(before.size(), 4u) << "no subbasin rows in the summary";

    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(editor, nullptr);
    type(editor, "mmSCSStormDepthText", QStringLiteral("4.5"));
    EXPECT_TRUE(editor->isModified());
    press(editor, "mmMetModelApplyButton");
    EXPECT_FALSE(editor->isModified());
    // Apply writes the new depth into the model's .met file at once.
    EXPECT_NE(windows_test::readText(home_ + "/CedarCreek/100-Year_Storm.met").find("Storm Depth: 4.5"),
              std::string::npos);

    ASSERT_TRUE(computeRun("Storm Run"));
    const auto after = summaryTotals();
    ASSERT_EQ(after.size(), before.size());
    // 4.5 of 6.0 inches: every subbasin's total is three quarters of what it was.
    for (const auto &[name, total] : before) {
        // A zero total would make the ratio check pass trivially, so each baseline total must be
        // positive.
        ASSERT_GT(total, 0.0) << name;
        // The 0.011 tolerance allows for the rounding of the totals in the summary file.
        EXPECT_NEAR(after.at(name), 0.75 * total, 0.011) << name;
    }
}

TEST_F(MetEditor, MethodSwitchAsksAndARefusalKeepsTheMethod) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // "Cancel" refuses the switch. Exactly one question must be asked, and the method, menu and
    // page stay on SCS Storm.
    answerer.answers = {QStringLiteral("Cancel")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsFreqStorm");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Confirm Change Precipitation Method"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Change precipitation method to Frequency-Based Hypothetical?")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("All data will be lost for SCS Storm.")));
    EXPECT_EQ(met()->precipMethodCode(), kSCSStormMethod);
    EXPECT_EQ(menuText(editor, "mmMetModelPrecipMethodCombo"), QStringLiteral("SCS Storm"));
    EXPECT_EQ(currentPrecipPage(editor)->objectName(), QStringLiteral("mmMetModelSCSStormPage"));

    // The method in use asks nothing.
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsSCSStorm");
    EXPECT_EQ(answerer.asked.size(), 1u);

    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsFreqStorm");
    EXPECT_EQ(met()->precipMethodCode(), kFrequencyStormMethod);
    EXPECT_EQ(currentPrecipPage(editor)->objectName(), QStringLiteral("mmMetModelFreqStormPage"));
    // The frequency storm page offers only the insert-row and delete-row commands.
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{QStringLiteral("mmGridPreicpInsertRow"), QStringLiteral("mmGridPreicpDeleteRow")}));
    // Every method has its page and can be chosen.
    auto *methods = qobject_cast<TalControlOptionMenu *>(editor->findItem(QStringLiteral("mmMetModelPrecipMethodCombo")));
    auto *model = qobject_cast<QStandardItemModel *>(methods->model());
    // The combo lists eight methods, and each one is checked as enabled.
    ASSERT_EQ(methods->count(), 8);
    for (int i = 0; i < methods->count(); ++i)
        EXPECT_TRUE(model->item(i)->isEnabled()) << methods->itemText(i).toStdString();
}

TEST_F(MetEditor, NewScsStormWritesTheTypeShown) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Two switches are made, so one "Ok" is queued for each question.
    answerer.answers = {QStringLiteral("Ok"), QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsNoPrecip");
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsSCSStorm");
    auto *method = dynamic_cast<SCSStormMethod *>(met()->precipMethod());
    ASSERT_NE(method, nullptr);
    // The new method holds type 0 while the menu shows "Type I". Apply writes type 1, the type
    // shown.
    EXPECT_EQ(method->stormType(), 0);
    EXPECT_EQ(menuText(editor, "mmSCSStormTypeOptionMenu"), QStringLiteral("Type I"));
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_EQ(method->stormType(), 1);
}

TEST_F(MetEditor, FrequencyStormLimitsAndDepths) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsFreqStorm");
    auto *method = dynamic_cast<FrequencyStormMethod *>(met()->precipMethod());
    ASSERT_NE(method, nullptr);
    // A 4 % storm disables the series choice; 10 % enables it again.
    choose(editor, "mmFreqExceedProbOptionMenu", "mmFreqProb4Menu");
    EXPECT_FALSE(editor->findItem(QStringLiteral("mmFreqAnnualSeriesOptions"))->isEnabled());
    choose(editor, "mmFreqExceedProbOptionMenu", "mmFreqProb10Menu");
    EXPECT_TRUE(editor->findItem(QStringLiteral("mmFreqAnnualSeriesOptions"))->isEnabled());
    // A 3-hour intensity raises a 1-hour duration to 3 hours.
    choose(editor, "mmFreqStormDurationOptions", "mmFreqStormDuration1Hr");
    choose(editor, "mmFreqStormIntensityOptions", "mmFreqStormIntensity3Hr");
    EXPECT_EQ(menuText(editor, "mmFreqStormDurationOptions"), QStringLiteral("3 Hours"));
    // 1-hour intensity and 6-hour duration: rows "1 hour" to "6 hours" are the editable ones.
    choose(editor, "mmFreqStormIntensityOptions", "mmFreqStormIntensity1Hr");
    choose(editor, "mmFreqStormDurationOptions", "mmFreqStormDuration6Hr");
    auto *table = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmMetModelFreqStormTable")));
    ASSERT_NE(table, nullptr);
    // With a 1-hour intensity and a 6-hour duration, only rows 2 to 5 can be edited. Rows 0, 1 and
    // 6 to 11 are read-only.
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(table->effectiveCellReadOnly(r, 1) == 1, r < 2 || r > 5) << r;
    const char *depths[] = {"1.2", "1.6", "1.9", "2.4"};
    // The depths 1.2, 1.6, 1.9 and 2.4 go into rows 2 to 5 in turn, through real clicks and
    // typing.
    for (int r = 2; r <= 5; ++r)
        editCell(table, r, 1, QString::fromUtf8(depths[r - 2]));
    type(editor, "mmFreqStormSizeText", QStringLiteral("12"));
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    // Sixty minutes and 360 minutes match the 1-hour intensity and the 6-hour duration chosen.
    EXPECT_EQ(method->timeInterval(), 60);
    EXPECT_EQ(method->totalDuration(), 360);
    EXPECT_DOUBLE_EQ(method->exceedenceFrequency().value(), 10.0);
    EXPECT_EQ(method->stormSize().text(), "12");
    PrecisionNumberArray stored;
    method->depths(stored);
    // Zeros outside the active rows (the trailing ones are not kept).
    ASSERT_EQ(stored.count(), 6);
    EXPECT_EQ(stored.at(0).value(), 0.0);
    EXPECT_EQ(stored.at(1).value(), 0.0);
    EXPECT_EQ(stored.at(3).text(), "1.6");
    EXPECT_EQ(stored.at(5).text(), "2.4");
    EXPECT_FALSE(editor->isModified());
}

TEST_F(MetEditor, GriddedTimeShiftIsStoredInTheUnitShown) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsGridPrecip");
    auto *method = dynamic_cast<GriddedPrecipMethod *>(met()->precipMethod());
    ASSERT_NE(method, nullptr);
    // A new method shows part C as PRECIP and writes it.
    EXPECT_EQ(value(editor, "mmGridCText"), QStringLiteral("PRECIP"));
    auto *spinner = qobject_cast<QSpinBox *>(editor->findItem(QStringLiteral("mmGriddedTimeShiftSpinner")));
    ASSERT_NE(spinner, nullptr);
    struct Case {
        int stored;
        int shown;
        const char *unit;
    };
    // A whole number of hours is shown in hours: 120 minutes appears as 2 with " hr". Thirty and
    // -90 minutes stay in minutes. Each case must round-trip through Apply to the same stored
    // value.
    for (const Case &c : {Case{30, 30, " min"}, Case{120, 2, " hr"}, Case{-90, -90, " min"}}) {
        method->setTimeShift(c.stored);
        editor->showPrecipMethod();
        EXPECT_EQ(spinner->value(), c.shown) << c.stored;
        EXPECT_EQ(spinner->suffix(), QString::fromUtf8(c.unit)) << c.stored;
        ASSERT_EQ(editor->applyChanges(), 0);
        EXPECT_EQ(method->timeShift(), c.stored);
        EXPECT_EQ(method->partC(), "PRECIP");
    }
    // The value typed is read in the unit shown: 45 beside "min" is 45 minutes.
    method->setTimeShift(30);
    editor->showPrecipMethod();
    // The spinner is set directly, and Apply reads 45 in the unit shown, giving 45 minutes.
    spinner->setValue(45);
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_EQ(method->timeShift(), 45);
}

TEST_F(MetEditor, HyetographGagesComeFromTheGageManagerAndADeletedGageLeavesNoTrace) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    GageManager *gages = currentGageManager();
    ASSERT_NE(gages, nullptr);
    // Both gages are added to the project before the hyetograph page is chosen.
    ASSERT_NE(gages->addGage("North", 2), nullptr);
    ASSERT_NE(gages->addGage("South", 2), nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsUserSpecHyet");
    auto *page = dynamic_cast<MmHyetographPage *>(editor->page(kSpecifiedAverageMethod));
    ASSERT_NE(page, nullptr);
    // The choices begin with an empty entry, followed by the project's gages.
    EXPECT_EQ(page->gageChoices(), (std::vector<std::string>{"", "North", "South"}));
    auto *table = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmMetModelHyetTable")));
    ASSERT_EQ(table->rowCount(), 4);
    table->setCellText(0, 1, QStringLiteral("South"));
    // The cell is flagged modified so that the editor and Apply count the new text as a change.
    static_cast<MetChoiceCell *>(table->cellEditor(0, 1))->setModified(true);
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    auto *first = dynamic_cast<SpecifiedAverageSubbasin *>(met()->precipMethod()->precipSubbasins()[0]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->gage(), nullptr);
    EXPECT_EQ(first->gage()->name(), "South");
    // The gage deleted in the gage manager: the row is emptied and its choice goes.
    ASSERT_EQ(gages->deleteGage("South", 2), 0);
    EXPECT_EQ(table->cellText(0, 1), QString());
    EXPECT_EQ(static_cast<MetChoiceCell *>(table->cellEditor(0, 1))->choiceTexts(),
              (std::vector<std::string>{"", "North"}));
}

// The gage of a subbasin is picked in its cell as a user does it: a click opens the
// pop-down of the project's gages, and the entry picked is the cell's gage.
TEST_F(MetEditor, AHyetographGageIsPickedInItsCellWithTheMouse) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(currentGageManager()->addGage("North", 2), nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsUserSpecHyet");
    auto *table = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmMetModelHyetTable")));
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->rowCount(), 1);
    // The editor must be shown and its events processed before the columns get their laid-out
    // widths.
    editor->show();
    plat::kit::processEvents();
    // The two columns share the shown table's width, whatever it was when the page was made.
    // (A last scroll-bar or frame adjustment of a few pixels may follow the laid-out width.)
    EXPECT_GT(table->width(), 2 * (60 + 24));
    EXPECT_EQ(table->columnWidth(0), table->columnWidth(1));
    // Each column is about half the table width less 24 pixels, within 8 pixels.
    EXPECT_NEAR(table->columnWidth(0), table->width() / 2 - 24, 8);
    const QPoint cell = table->cellRect(0, 1).center();
    // The click on the gage cell starts the edit and shows the shared pop-down of gages.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    plat::kit::processEvents();
    EXPECT_TRUE(table->isEditing());
    QComboBox *box = static_cast<MetChoiceCell *>(table->cellEditor(0, 1))->sharedPopdown();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    const int north = box->findText(QStringLiteral("North"));
    ASSERT_GE(north, 0);
    box->setCurrentIndex(north);
    // setCurrentIndex alone does not emit activated, so the signal is emitted here to stand for
    // the user's pick.
    emit box->activated(north);
    plat::kit::processEvents();
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("North"));
}

TEST_F(MetEditor, StandardProjectStormAddsATypedSubbasin) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsStandardProjStorm");
    // The model's subbasin entries are kept; a new method opens the subbasin list no more.
    auto *table = qobject_cast<TalTable *>(editor->findItem(QStringLiteral("mmSPSTranspositionTable")));
    ASSERT_NE(table, nullptr);
    // The last row of the transposition table is empty and takes the new subbasin.
    const int last = table->rowCount() - 1;
    EXPECT_EQ(table->cellText(last, 0), QString());
    // Each cell is flagged modified after its text is set, so Apply reads both cells.
    table->setCell(last, 0, "Far Hollow");
    table->talCell(last, 0)->setModified(1);
    table->setCell(last, 1, "0.8");
    table->talCell(last, 1)->setModified(1);
    type(editor, "mmSPSStandardProjectPrecipitationText", QStringLiteral("9.5"));
    choose(editor, "mmSPSDistributionOptionMenu", "DistributionMenuOptionNWQ");
    ASSERT_EQ(editor->applyChanges(), 0);
    auto *method = dynamic_cast<StandardProjectStormMethod *>(met()->precipMethod());
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->indexPrecipitation().text(), "9.5");
    EXPECT_EQ(method->useNWQDistribution(), 1);
    // The lower-case name still finds "Far Hollow", so the lookup by name ignores case here.
    auto *added = dynamic_cast<StandardProjectStormSubbasin *>(method->findPrecipSubbasin("far hollow"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->transposition().text(), "0.8");
    EXPECT_EQ(editor->editMenuCommands().last(), QStringLiteral("mmStandardStormSortSubbasin"));
}

TEST_F(MetEditor, AttributesSwitchEvapotranspirationAndTheEditorFollows) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    press(editor, "mmMetModelAttributesMenu");
    auto *attributes = find<MeteorologicAttributesDialog>("meteorologicAttributesDialog");
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(value(attributes, "nameText"), QStringLiteral("100-Year Storm"));
    // The English unit radio reads "1" for the example model.
    EXPECT_EQ(value(attributes, "radioEnglish"), QStringLiteral("1"));
    EXPECT_FALSE(attributes->isModified());
    // Checking the box is enough to mark the attributes dialog modified.
    qobject_cast<QAbstractButton *>(attributes->findItem(QStringLiteral("transpirationCheck")))->setChecked(true);
    EXPECT_TRUE(attributes->isModified());
    press(attributes, "metAttributesOKButton");
    EXPECT_FALSE(attributes->isOpen());
    EXPECT_EQ(met()->enableEvapotranspiration(), 1);
    auto *tabs = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("mmPrecipEvapNotebook")));
    // After OK, the editor enables the evapotranspiration tab but stays on tab 0.
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(MetEditor, SubbasinListNeedsABasinModelAndTellsThePages) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    press(editor, "mmMetModelSubbasinListButton");
    auto *list = find<MmSubbasinListDialog>("mmSubbasinListDialog");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->workingNames().size(), 4u);
    // Adding the basin model's subbasins again adds nothing.
    press(list, "mmSubbasinListAddButton");
    EXPECT_FALSE(list->isModified());
    auto *table = qobject_cast<TalTable *>(list->findItem(QStringLiteral("mmSubbasinListTable")));
    table->selectCell(0, 0);
    const std::string first = table->cellText(0, 0, 0);
    answerer.answers = {QStringLiteral("Ok")};
    // The delete asks a question; "Ok" removes the selected subbasin from the working list,
    // leaving three.
    press(list, "mmDeleteSubbasinButton");
    EXPECT_TRUE(list->isModified());
    EXPECT_EQ(list->workingNames().size(), 3u);
    // Cancel asks before it drops the change; Ok applies it.
    answerer.answers = {QStringLiteral("Ok")};
    press(list, "mmSubbasinListCancelButton");
    EXPECT_FALSE(list->isOpen());
    // After "Ok" to Cancel's question, the deletion reaches the model.
    EXPECT_EQ(met()->findMeteorologySubbasin(first), nullptr);
    EXPECT_EQ(answerer.asked.back().title, QStringLiteral("TAL Meteorology Model * Subbasin List"));
}

TEST_F(MetEditor, ClosingFromTheFrameCleansUpLikeClose) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    type(editor, "mmMetModelDescText", QStringLiteral("Changed"));
    press(editor, "mmMetModelAttributesMenu");
    // The button opens the text editor for the description, alongside the attributes dialog that
    // is already open.
    press(editor, "mmMetModelDescContinButton");
    // QPointer becomes null if a dialog is deleted, so the checks below hold whether the dialogs
    // are closed or gone.
    QPointer<QorDialog> attributes = find<MeteorologicAttributesDialog>("meteorologicAttributesDialog");
    QPointer<QorDialog> text = find<TextEdDialog>("textEdDialog", "mmMetModelDescText");
    ASSERT_TRUE(attributes && text);
    answerer.answers = {QStringLiteral("Ok")};
    // The close event is sent directly, as a click on the window frame's close button would send
    // it.
    QCloseEvent event;
    QCoreApplication::sendEvent(editor, &event);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(!attributes || !attributes->isOpen());
    EXPECT_TRUE(!text || !text->isOpen());
    // The changed description is kept after the single "Meteorologic Model" question is answered
    // "Ok".
    EXPECT_EQ(met()->description(), "Changed");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Meteorologic Model"));
    // A page's pop-up never writes into an editor that is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog("mmMetModelDialog"), nullptr);
}

TEST_F(MetEditor, EditorClosesWhenItsModelIsDeleted) {
    MmMetModelDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The QPointer lets the check hold whether the editor closes or is deleted along with its
    // model.
    QPointer<MmMetModelDialog> watched(editor);
    project()->deleteMetModel("100-Year Storm");
    EXPECT_TRUE(!watched || !watched->isOpen());
}

} // namespace

