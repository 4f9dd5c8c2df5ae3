// The transform global editors and the subbasin area editor, reached from the basin setup
// window: each edits, sorts, applies and is read back from the basin file; then what each does
// beyond the frame: the SCS lag in minutes and hours, the project's only S-graph, the time-area
// column, rows that follow the basin model, and names shown whole.
#include "GlobalTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/global/TransformEditors.h"
#include "tal/editors/global/TransformKinWaveEditor.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SGraphTransform.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTabWidget>

using namespace tal;
using namespace tal::globaled;
using global_test::cell;
using global_test::chooseInCell;
using global_test::typeInCell;

namespace {

class TransformFixture : public global_test::GlobalFixture {
protected:
    Subbasin *subbasin(const char *name) const { return dynamic_cast<Subbasin *>(basin()->getElement(name)); }

    // Two subbasins with the transform of the code, first_ and second_ ("Upper Cedar" and
    // "Pine Fork"; for ModClark, which only gridded subbasins take, the gridded "Upper Grid" and
    // "Lower Grid"); the example's other subbasins take another transform. The project gets two
    // unit graphs and two S-graphs for the editors that choose among them.
    void twoSubbasinsWith(int code) {
        startCedarCreek();
        ASSERT_NE(basin(), nullptr);
        PairedDataManager *tables = currentPairedDataManager();
        ASSERT_NE(tables, nullptr);
        for (const char *name : {"First UH", "Second UH"})
            ASSERT_NE(tables->addTable(name, 1), nullptr);
        for (const char *name : {"First S-Graph", "Second S-Graph"})
            ASSERT_NE(tables->addTable(name, 2), nullptr);
        const int other = code == 303 ? 302 : 303;
        for (const char *name : {"Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore"})
            ASSERT_NE(subbasin(name)->setTransformMethod(other), nullptr) << name;
        if (code == 306) {
            first_ = "Upper Grid";
            second_ = "Lower Grid";
            ASSERT_NE(basin()->addElement(first_, 9, 500.0, 100.0, 0.0, 0.0), nullptr);
            ASSERT_NE(basin()->addElement(second_, 9, 500.0, 300.0, 0.0, 0.0), nullptr);
            return;
        }
        for (const std::string &name : {first_, second_})
            ASSERT_NE(subbasin(name.c_str())->setTransformMethod(code), nullptr) << name;
    }

    // The element's block in the basin file as saved, whatever its kind.
    std::string blockOf(const std::string &name) const {
        const std::string text = basinFile();
        const auto start = text.find(": " + name + "\n");
        if (start == std::string::npos)
            return {};
        return text.substr(start, text.find("End:", start) - start);
    }

    std::string first_ = "Upper Cedar";
    std::string second_ = "Pine Fork";

    std::vector<std::string> filledRows(GlobalEditor *editor) const {
        std::vector<std::string> names;
        for (const std::string &n : editor->rowNames())
            if (!n.empty())
                names.push_back(n);
        return names;
    }

    static void settle() { QCoreApplication::sendPostedEvents(); }
};

struct TransformEditorsCase {
    const char *dialog;
    int code;
    const char *launcher;
    int column;
    const char *typed;  // a choice cell: the entry chosen
    bool choice;
    const char *savedLine;
};

void PrintTo(const TransformEditorsCase &c, std::ostream *os) {
    *os << c.dialog;
}

class EachTransformEditor : public TransformFixture,
                            public ::testing::WithParamInterface<TransformEditorsCase> {};

TEST_P(EachTransformEditor, EditsSortsAppliesAndReadsTheFileBack) {
    const TransformEditorsCase &c = GetParam();
    twoSubbasinsWith(c.code);
    app_->setSaveToDisk(1);
    GlobalEditor *editor = openFromSetup(c.launcher, c.dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{first_, second_}));
    EXPECT_FALSE(editor->isModified());

    if (c.choice)
        chooseInCell(editor->table(), 0, c.column, c.typed);
    else
        typeInCell(editor->table(), 0, c.column, c.typed);
    EXPECT_TRUE(editor->isModified());
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, editor->description().sortCommand);
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{second_, first_}));
    // The edit went with its row, still an edit.
    EXPECT_EQ(cell(editor->table(), 1, c.column), c.typed);
    EXPECT_TRUE(editor->isModified());

    press(editor, editor->description().applyCommand);
    EXPECT_FALSE(editor->isModified());
    const std::string line = std::string("     ") + c.savedLine + "\n";
    EXPECT_NE(blockOf(first_).find(line), std::string::npos) << blockOf(first_);
    EXPECT_EQ(blockOf(second_).find(line), std::string::npos) << blockOf(second_);
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, EachTransformEditor,
    ::testing::Values(TransformEditorsCase{"bmClarkUHDialog", 303, "bm_mmDEdUHClark", 2, "6.25",
                                           false, "Storage Coefficient: 6.25"},
                      TransformEditorsCase{"bmSnyderUHDialog", 302, "bm_mmDEdUHSnyder", 1, "3.75",
                                           false, "SnyderTp: 3.75"},
                      TransformEditorsCase{"bmSCSUHDialog", 304, "bm_mmDEdUHSCS", 1, "95", false,
                                           "Lag: 95"},
                      TransformEditorsCase{"bmSpecUHOrdsDialog", 305, "bm_mmDEdUHInputOrd", 1,
                                           "Second UH", true, "Unit Hydrograph Name: Second UH"},
                      TransformEditorsCase{"bmSGraphDialog", 308, "bm_mmDEdSGraph", 1,
                                           "Second S-Graph", true, "S-graph: Second S-Graph"},
                      TransformEditorsCase{"bmModClarkDialog", 306, "bm_mmDEdUHModClark", 1, "3.5",
                                           false, "Time of Concentration: 3.5"}),
    [](const ::testing::TestParamInfo<TransformEditorsCase> &info) {
        return std::string(info.param.dialog);
    });

using TransformEditors = TransformFixture;

TEST_F(TransformEditors, ALauncherWithNoSubbasinOfItsMethodPostsItsNote) {
    startCedarCreek();
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    const std::pair<const char *, const char *> cases[] = {
        {"bm_mmDEdUHInputOrd", "The User-Specified UH transform method is not currently selected for any subbasins."},
        {"bm_mmDEdSGraph", "The User-Specified S-Graph transform method is not currently selected for any subbasins."},
        {"bm_mmDEdUHModClark", "The ModClark transform method is not currently selected for any subbasins."},
        {"bm_mmDEdUHKW", "The Kinematic Wave transform method is not currently selected for any subbasins."},
    };
    takeNotices();
    for (const auto &[launcher, note] : cases) {
        press(setup, launcher);
        EXPECT_EQ(takeNotices(), (std::vector<std::string>{note})) << launcher;
    }
    for (const char *dialog : {"bmSpecUHOrdsDialog", "bmSGraphDialog", "bmModClarkDialog", "bmKinWaveDialog"})
        EXPECT_EQ(openDialog(dialog), nullptr) << dialog;
}

TEST_F(TransformEditors, TheScsLagKeepsItsMinutesThroughHoursAndBack) {
    twoSubbasinsWith(304);
    // Hours shown for a lag in minutes, worked out by hand: as few decimals as show it exactly.
    const std::pair<const char *, const char *> lags[] = {{"90", "1.5"}, {"95", "1.583"}, {"135", "2.25"}};
    for (const auto &[minutes, hours] : lags) {
        SCSTransform *upper = dynamic_cast<SCSTransform *>(subbasin("Upper Cedar")->transform());
        upper->setLag(std::string(minutes));
        basin()->setModelDirty(0);
        auto *editor = qobject_cast<ScsUnitGraphEditor *>(openFromSetup("bm_mmDEdUHSCS", "bmSCSUHDialog"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->table()->rowCount(), 7); // two subbasins and five blank rows
        press(editor, "bmSCSUHHoursMenu");
        press(editor, "bmSCSUHHoursMenu"); // a second time converts nothing more
        EXPECT_EQ(cell(editor->table(), 0, 1), hours) << minutes;
        EXPECT_FALSE(editor->isModified());
        // Applied in hours without typing: the model keeps its minutes as they were.
        press(editor, "bm_editApplyButton");
        EXPECT_EQ(upper->lag().text(), minutes);
        press(editor, "bmSCSUHMinutesMenu");
        EXPECT_EQ(cell(editor->table(), 0, 1), minutes);
        press(editor, "bm_editApplyButton");
        EXPECT_EQ(upper->lag().text(), minutes);
        EXPECT_FALSE(basin()->isModelDirty()) << minutes;
        editor->close();
        settle();
    }
    // Typed in hours, kept in minutes: 1.5 hours is 90 minutes, 1.25 hours 75.0.
    auto *editor = qobject_cast<ScsUnitGraphEditor *>(openFromSetup("bm_mmDEdUHSCS", "bmSCSUHDialog"));
    ASSERT_NE(editor, nullptr);
    press(editor, "bmSCSUHHoursMenu");
    typeInCell(editor->table(), 0, 1, "1.5");
    typeInCell(editor->table(), 1, 1, "1.25");
    press(editor, "bm_editApplyButton");
    auto lagOf = [&](const char *name) { return dynamic_cast<SCSTransform *>(subbasin(name)->transform())->lag().text(); };
    EXPECT_EQ(lagOf("Upper Cedar"), "90");
    EXPECT_EQ(lagOf("Pine Fork"), "75.0");
    // A typed lag not yet applied goes to minutes as typed and stays an edit.
    typeInCell(editor->table(), 0, 1, "2.5");
    press(editor, "bmSCSUHMinutesMenu");
    EXPECT_EQ(cell(editor->table(), 0, 1), "150");
    EXPECT_TRUE(editor->isModified());
    editor->close();
}

TEST_F(TransformEditors, AppliedScsLagsSaveTheBasinFileEvenUnchanged) {
    twoSubbasinsWith(304);
    ASSERT_EQ(app_->saveToDisk(), 0);
    GlobalEditor *editor = openFromSetup("bm_mmDEdUHSCS", "bmSCSUHDialog");
    ASSERT_NE(editor, nullptr);
    // The file on disk still names the example's transforms until the editor saves it.
    EXPECT_EQ(savedBlock("Subbasin: Upper Cedar").find("Transform: SCS"), std::string::npos);
    press(editor, "bm_editApplyButton");
    EXPECT_NE(savedBlock("Subbasin: Upper Cedar").find("Transform: SCS"), std::string::npos);
    editor->close();
}

TEST_F(TransformEditors, TheTimeAreaColumnShowsNAndAppliesNothing) {
    twoSubbasinsWith(303);
    GlobalEditor *editor = openFromSetup("bm_mmDEdUHClark", "bmClarkUHDialog");
    ASSERT_NE(editor, nullptr);
    QWidget *button = editor->findItem(QStringLiteral("bm_editTimeAreaButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(cell(editor->table(), 0, 3), "N");
    basin()->setModelDirty(0);
    typeInCell(editor->table(), 0, 3, "Y");
    press(editor, "bm_editApplyButton");
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(basin()->isModelDirty());
    editor->close();
    settle();
    editor = openFromSetup("bm_mmDEdUHClark", "bmClarkUHDialog");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(cell(editor->table(), 0, 3), "N");
    editor->close();
}

TEST_F(TransformEditors, TheProjectsOnlySGraphIsShownButNotNamedUntilChosen) {
    startCedarCreek();
    ASSERT_NE(currentPairedDataManager()->addTable("Only S-Graph", 2), nullptr);
    for (const char *name : {"Upper Cedar", "Pine Fork"})
        ASSERT_NE(subbasin(name)->setTransformMethod(308), nullptr);
    auto *pine = dynamic_cast<SGraphTransform *>(subbasin("Pine Fork")->transform());
    auto *upper = dynamic_cast<SGraphTransform *>(subbasin("Upper Cedar")->transform());
    GlobalEditor *editor = openFromSetup("bm_mmDEdSGraph", "bmSGraphDialog");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(cell(editor->table(), 1, 1), "Only S-Graph");
    // Only the lag typed reaches the model; the S-graph shown stays unnamed.
    typeInCell(editor->table(), 1, 2, "4.5");
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(pine->lag().text(), "4.5");
    EXPECT_EQ(pine->sGraphName(), "");
    EXPECT_EQ(upper->sGraphName(), "");
    // Sorting never asks and keeps an unapplied lag in its row.
    typeInCell(editor->table(), 1, 2, "3.25");
    answerer.answers.clear();
    press(editor, "bm_edSortById");
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Pine Fork", "Upper Cedar"}));
    EXPECT_EQ(cell(editor->table(), 0, 2), "3.25");
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(pine->lag().text(), "3.25");
    EXPECT_EQ(pine->sGraphName(), "");
    editor->close();
}

TEST_F(TransformEditors, AModClarkSubbasinRemovedLosesItsRowAndOthersKeepTheirEdits) {
    twoSubbasinsWith(306);
    auto *editor = qobject_cast<ModClarkEditor *>(openFromSetup("bm_mmDEdUHModClark", "bmModClarkDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->table()->rowCount(), 9); // two subbasins and seven blank rows
    typeInCell(editor->table(), 1, 1, "7.25");
    // A gridded subbasin added while the editor is open takes the first blank row.
    ASSERT_NE(basin()->addElement("Grid East", 9, 700.0, 100.0, 0.0, 0.0), nullptr);
    settle();
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Upper Grid", "Lower Grid", "Grid East"}));
    // Deleted while the editor is open: the row goes, the edits of the others stay.
    ASSERT_EQ(basin()->deleteElement(basin()->getElement("Upper Grid")), 0);
    settle();
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Lower Grid", "Grid East"}));
    EXPECT_EQ(editor->table()->rowCount(), 9);
    EXPECT_EQ(cell(editor->table(), 0, 1), "7.25");
    EXPECT_TRUE(editor->isModified());
    takeNotices();
    press(editor, "bmModClarkApplyButton");
    EXPECT_TRUE(takeNotices().empty());
    EXPECT_EQ(dynamic_cast<ClarkTransform *>(subbasin("Lower Grid")->transform())->timeOfConcentration().text(), "7.25");
    editor->close();
}

TEST_F(TransformEditors, ModClarkFollowsItsBasinModelAndPutsRowsBackInBasinOrder) {
    twoSubbasinsWith(306);
    ASSERT_NE(basin()->addElement("Middle Grid", 9, 500.0, 200.0, 0.0, 0.0), nullptr);
    auto *editor = qobject_cast<ModClarkEditor *>(openFromSetup("bm_mmDEdUHModClark", "bmModClarkDialog"));
    ASSERT_NE(editor, nullptr);
    const int observers = editor->observerCount();
    press(editor, "bmModClarkSortByNameMenu");
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Lower Grid", "Middle Grid", "Upper Grid"}));
    press(editor, "bmModClarkSortResetMenu");
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Upper Grid", "Lower Grid", "Middle Grid"}));
    // Its own apply does not make it react.
    typeInCell(editor->table(), 2, 2, "5.5");
    press(editor, "bmModClarkApplyButton");
    settle();
    EXPECT_EQ(editor->observerCount(), observers);
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Upper Grid", "Lower Grid", "Middle Grid"}));
    // A new name of the basin model is shown at once, and the editor still writes to it.
    basin()->setName("Cedar Creek Revised");
    EXPECT_EQ(shown(editor, "bmModClarkBasinIdText"), "Cedar Creek Revised");
    typeInCell(editor->table(), 0, 1, "4.75");
    press(editor, "bmModClarkApplyButton");
    EXPECT_EQ(dynamic_cast<ClarkTransform *>(subbasin("Upper Grid")->transform())->timeOfConcentration().text(),
              "4.75");
    // A subbasin given a new ModClark transform shows that transform's values, not the old.
    subbasin("Upper Grid")->setTransformMethod(303);
    subbasin("Upper Grid")->setTransformMethod(306);
    settle();
    EXPECT_EQ(filledRows(editor), (std::vector<std::string>{"Upper Grid", "Lower Grid", "Middle Grid"}));
    EXPECT_EQ(cell(editor->table(), 0, 1), "");
    editor->close();
}

// The setup window's Parameters entries open the editor they are named for: the subbasin
// area and flow-ratio editor is not reached through an entry that says baseflow.
TEST_F(TransformEditors, ParametersEntriesOpenTheEditorTheyAreNamedFor) {
    startCedarCreek();
    struct Case {
        const char *command;
        const char *dialogName;
        const char *word; // in the entry's text and in the editor's title
    };
    const Case cases[] = {
        {"bm_mmDEdBaseFlow", "bmAreaBaseFlowDialog", "Subbasin"},
        {"bm_mmDEdBaseflowRecession", "bmRecessionDialog", "Recession Baseflow"},
    };
    for (const Case &c : cases) {
        QorDialog *editor = openFromSetup(c.command, c.dialogName);
        ASSERT_NE(editor, nullptr) << c.command;
        QorDialog *setup = openDialog("bmSetupDialog");
        ASSERT_NE(setup, nullptr);
        auto *entry = setup->findChild<QAction *>(QString::fromUtf8(c.command));
        ASSERT_NE(entry, nullptr) << c.command;
        EXPECT_TRUE(entry->text().contains(QString::fromUtf8(c.word))) << entry->text().toStdString();
        EXPECT_FALSE(c.dialogName == std::string("bmAreaBaseFlowDialog") &&
                     entry->text().contains(QStringLiteral("Baseflow")))
            << entry->text().toStdString();
        EXPECT_TRUE(editor->windowTitle().contains(QString::fromUtf8(c.word)))
            << editor->windowTitle().toStdString();
        editor->close();
    }
}

TEST_F(TransformEditors, SubbasinAreasAndFlowRatiosAreWrittenAndFollowTheBasinModel) {
    startCedarCreek();
    app_->setSaveToDisk(1);
    auto *editor = qobject_cast<SubbasinAreaEditor *>(openFromSetup("bm_mmDEdBaseFlow", "bmAreaBaseFlowDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore"}));
    // The example's areas in square miles, and no flow-ratio column while flow ratios are off.
    const char *areas[] = {"12.5", "8.2", "5.4", "3.1"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(cell(editor->table(), r, 1), areas[r]) << r;
    EXPECT_EQ(editor->table()->columnTitle(1).toStdString(), "Area (sq mi)");
    EXPECT_FALSE(editor->flowRatioShown());
    EXPECT_EQ(editor->table()->columnWidth(2), 0);

    // Switched on while open: the column comes, with the ratios as they are.
    basin()->setEnableFlowRatio(1);
    subbasin("Pine Fork")->setFlowRatio(std::string("0.5"));
    EXPECT_TRUE(editor->flowRatioShown());
    EXPECT_GT(editor->table()->columnWidth(2), 0);
    EXPECT_EQ(cell(editor->table(), 1, 2), "0.5");

    // Elsewhere: a new name and a new area show at once; a name longer than twenty characters
    // is shown whole.
    const std::string longName = "Lake Shore and the Old Mill Race";
    basin()->renameElement(basin()->getElement("Lake Shore"), longName);
    subbasin("Mill Run")->setArea(std::string("5.45"));
    EXPECT_EQ(editor->rowNames()[3], longName);
    EXPECT_EQ(cell(editor->table(), 2, 1), "5.45");
    EXPECT_FALSE(editor->isModified());

    typeInCell(editor->table(), 2, 1, "6.75");
    typeInCell(editor->table(), 3, 2, "0.8");
    press(editor, "bm_edSortById");
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{longName, "Mill Run", "Pine Fork", "Upper Cedar"}));
    press(editor, "bm_editApplyButton");
    EXPECT_NE(savedBlock("Subbasin: Mill Run").find("     Area: 6.75\n"), std::string::npos) << savedBlock("Subbasin: Mill Run");
    EXPECT_NE(savedBlock("Subbasin: " + longName).find("     Flow Ratio: 0.8\n"), std::string::npos);
    EXPECT_NE(savedBlock("Subbasin: Upper Cedar").find("     Area: 12.5\n"), std::string::npos);

    // A subbasin added gets a row; one removed loses it.
    ASSERT_NE(basin()->addElement("Grid East", 9, 500.0, 100.0, 0.0, 0.0), nullptr);
    settle();
    EXPECT_EQ(editor->rowNames().back(), "Grid East");
    ASSERT_EQ(basin()->deleteElement(basin()->getElement("Pine Fork")), 0);
    settle();
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{longName, "Mill Run", "Upper Cedar", "Grid East"}));
    editor->close();
}

class KinWaveTransform : public TransformFixture {
protected:
    KinWaveTransformEditor *open() {
        QorDialog *setup = openSetup();
        if (!setup)
            return nullptr;
        press(setup, "bm_mmDEdUHKW");
        return qobject_cast<KinWaveTransformEditor *>(openDialog("bmKinWaveDialog"));
    }
    KinematicWaveTransform *wave(const char *name) const {
        return dynamic_cast<KinematicWaveTransform *>(subbasin(name)->transform());
    }
    static void showMain(KinWaveTransformEditor *editor) {
        editor->findChild<QTabWidget *>(QStringLiteral("bm_kinWaveNotebook"))->setCurrentIndex(1);
        editor->findChild<QRadioButton *>(QStringLiteral("Main_Channel"))->setChecked(true);
    }
};

TEST_F(KinWaveTransform, PlanesAndChannelsAreWrittenByNameAfterASortAndSaved) {
    twoSubbasinsWith(307);
    KinWaveTransformEditor *editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(cell(editor->planes(), 0, 0), "Upper Cedar");
    EXPECT_EQ(cell(editor->planes(), 0, 5), "5"); // the default number of distance steps
    EXPECT_EQ(editor->channels()->columnTitle(KinWaveTransformEditor::kMainShape).toStdString(), "Shape");
    EXPECT_EQ(editor->channels()->columnTitle(25).toStdString(), "Steps");
    EXPECT_FALSE(editor->isModified());
    typeInCell(editor->planes(), 0, 1, "450");
    typeInCell(editor->planes(), 0, 4, "60");
    showMain(editor);
    // Only a main-channel step count: still a change to apply.
    typeInCell(editor->channels(), 1, 25, "7");
    press(editor, "bm_kinWaveSortAscendingMenuItem");
    EXPECT_EQ(cell(editor->planes(), 0, 0), "Pine Fork");
    EXPECT_EQ(cell(editor->planes(), 1, 1), "450");
    EXPECT_EQ(cell(editor->channels(), 0, 25), "7");
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(app_->saveToDisk(), 0); // saved all the same
    press(editor, "bm_kinWaveApplyButton");
    EXPECT_FALSE(editor->isModified());
    const std::string upper = savedBlock("Subbasin: Upper Cedar");
    EXPECT_NE(upper.find("     Plane: 1\n     Length: 450\n"), std::string::npos) << upper;
    EXPECT_NE(upper.find("     Percent of Area: 60\n"), std::string::npos) << upper;
    KinematicWaveChannel main;
    wave("Pine Fork")->getChannel(3, main);
    EXPECT_EQ(main.increments, 7);
    wave("Upper Cedar")->getChannel(3, main);
    EXPECT_EQ(main.increments, 2);
    // The second plane stays unused: nothing of it was typed.
    EXPECT_EQ(wave("Upper Cedar")->planeDefined(2), 0);
    editor->close();
}

TEST_F(KinWaveTransform, TheEightPointSectionIsTheMainChannelsOnlyAndNeedsMuskingumCunge) {
    twoSubbasinsWith(307);
    KinWaveTransformEditor *editor = open();
    ASSERT_NE(editor, nullptr);
    showMain(editor);
    QWidget *button = editor->findItem(QStringLiteral("bmKinWaveEdit8ptSect"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    auto choices = [&](int column) {
        auto *c = dynamic_cast<htablePopdownCell *>(editor->channels()->cellEditor(0, column));
        return c && c->choices() ? c->choices()->join(QLatin1Char(',')).toStdString() : std::string();
    };
    EXPECT_EQ(choices(KinWaveTransformEditor::kShapeColumn), "TRAPEZOID,CIRCULAR,DEEP");
    EXPECT_EQ(choices(KinWaveTransformEditor::kMainShape), "TRAPEZOID,CIRCULAR,DEEP,8 Point");
    chooseInCell(editor->channels(), 0, KinWaveTransformEditor::kMainShape, "8 Point");
    settle();
    editor->channels()->selectCell(0, KinWaveTransformEditor::kMainShape);
    editor->updateEditButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(editor->channels()->cellBackground(0, KinWaveTransformEditor::kMainShape), QColor(85, 127, 127));
    // Routed by kinematic wave: the button changes nothing.
    press(editor, "bmKinWaveEdit8ptSect");
    EXPECT_EQ(wave("Upper Cedar")->routeWithMuskingumCunge(), 0);
    chooseInCell(editor->channels(), 0, KinWaveTransformEditor::kMethodColumn, "MC");
    editor->channels()->selectCell(0, KinWaveTransformEditor::kMainShape);
    takeNotices();
    press(editor, "bmKinWaveEdit8ptSect");
    EXPECT_EQ(wave("Upper Cedar")->routeWithMuskingumCunge(), 1); // before any apply
    EXPECT_EQ(wave("Pine Fork")->routeWithMuskingumCunge(), 0);
    editor->close();
}

TEST_F(KinWaveTransform, ClosingWithEditsAsksAndOnlyOkOrApplyApplies) {
    twoSubbasinsWith(307);
    const std::pair<const char *, bool> answers[] = {{"Ok", true}, {"Apply", true}, {"Cancel", false}, {"Reset", false}};
    int k = 0;
    for (const auto &[answer, applies] : answers) {
        KinWaveTransformEditor *editor = open();
        ASSERT_NE(editor, nullptr) << answer;
        const std::string length = std::to_string(300 + 10 * ++k);
        editor->findChild<QRadioButton *>(QStringLiteral("Plane_2"))->setChecked(true);
        typeInCell(editor->planes(), 1, 6, length); // plane 2 of Pine Fork
        answerer.answers = {QString::fromUtf8(answer)};
        press(editor, "bm_kinWaveCancelButton");
        EXPECT_FALSE(editor->isOpen()) << answer;
        KinematicWavePlane plane;
        wave("Pine Fork")->getPlane(2, plane);
        EXPECT_EQ(plane.length.isDefined() ? plane.length.text() : std::string(), applies ? length : std::string()) << answer;
        if (applies)
            wave("Pine Fork")->setPlane(2, KinematicWavePlane{}, 0);
        settle();
    }
    // Nothing edited, nothing asked.
    KinWaveTransformEditor *editor = open();
    ASSERT_NE(editor, nullptr);
    answerer.answers.clear();
    press(editor, "bm_kinWaveOKButton");
    EXPECT_FALSE(editor->isOpen());
}

} // namespace
