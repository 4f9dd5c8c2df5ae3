// What the meteorologic model editor (its monthly evaporation page) and the control
// specifications editor do with what the user typed: a refused value writes nothing, File Open
// answered "forget" drops the edits, and the window frame's close asks and saves; each checked
// in the model, in the model's file on disk and in the notices.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/MetModelDialogs.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/widgets/TalTable.h"

#include <QTabWidget>

#include <array>
#include <functional>

using namespace tal;

namespace {

class MetEdits : public met_test::EditorFixture {
protected:
    std::string metFile() const { return home_ + "/CedarCreek/100-Year_Storm.met"; }
    std::string controlFile() const { return home_ + "/CedarCreek/Storm_Day.control"; }
    PrecipManager *met() const { return project()->currentMetModel(); }

    // The example's model given monthly evaporation with one zone, Valley, whose pans are 1.0
    // and coefficients 0.7, saved; the editor is left closed.
    void giveMonthlyEvaporation() {
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
        ASSERT_NE(editor, nullptr);
        press(editor, "mmMetModelAttributesMenu");
        auto *attributes = find<MeteorologicAttributesDialog>("meteorologicAttributesDialog");
        ASSERT_NE(attributes, nullptr);
        qobject_cast<QAbstractButton *>(attributes->findItem(QStringLiteral("transpirationCheck")))->setChecked(true);
        press(attributes, "metAttributesOKButton");
        answerer.answers = {QStringLiteral("Ok")};
        choose(editor, "mmEvapotranspirationMethodCombo", "mmEvapotranspirationMethodCombo");
        auto *list = find<MmETZoneListDialog>("mmETZoneListDialog");
        ASSERT_NE(list, nullptr);
        type(list, "mmETZoneTxt", QStringLiteral("Valley"));
        press(list, "mmETZoneAddButton");
        press(list, "mmETZoneOKButton");
        auto *zone = dynamic_cast<MonthlyEvaporationZone *>(met()->etMethod()->findZone("Valley"));
        ASSERT_NE(zone, nullptr);
        ASSERT_EQ(zone->setPanEvaporation(std::vector<std::string>(12, "1.0")), 0);
        ASSERT_EQ(zone->setCoefficients(std::vector<std::string>(12, "0.7")), 0);
        ASSERT_EQ(editor->applyChanges(), 0);
        press(editor, "mmMetModelCancelButton");
        answerer.asked.clear();
        answerer.notices.clear();
    }
    // Valley's March pan and coefficient and the model's description.
    std::string metState() const {
        if (!met())
            project()->openMetModel("100-Year Storm");
        auto *zone = dynamic_cast<MonthlyEvaporationZone *>(met()->etMethod()->findZone("Valley"));
        std::array<ParameterValue, 12> pan, coefficient;
        zone->panEvaporation(pan);
        zone->coefficients(coefficient);
        return pan[2].text() + " " + coefficient[2].text() + " " + met()->description();
    }
    // The control specifications as the project holds them (opened again from their file when an
    // editor's "forget" closed them).
    std::string controlState() const {
        ControlManager *specs = project()->currentControlSpecs();
        if (!specs)
            specs = project()->openControlSpecs("Storm Day");
        return specs->description() + " | " + specs->start().dateText(kDateStyleDayMonthYear);
    }
    QStringList takeNotices() {
        QStringList texts;
        for (const auto &n : answerer.notices) {
            texts << n.text;
            if (n.notice)
                n.notice->close();
        }
        answerer.notices.clear();
        return texts;
    }
    static void typeCell(QorDialog *d, const char *table, int row, int column, const char *text) {
        auto *t = qobject_cast<TalTable *>(d->findItem(QString::fromUtf8(table)));
        ASSERT_NE(t, nullptr);
        t->setCell(row, column, text);
        t->talCell(row, column)->setModified(1);
    }
    static void closeFromFrame(QorDialog *d) { static_cast<QWidget *>(d)->close(); }
};

struct PageRow {
    const char *name;
    std::function<QorDialog *()> open;
    std::function<void(QorDialog *)> typeRefused, typeTaken;
    QString refusal;
    std::function<std::string()> model;
    std::string stored; // the model after the taken values
    std::function<std::string()> file;
    const char *applyCommand, *openCommand, *chooser;
    QString forget; // the answer that drops the edits when File Open asks
};

TEST_F(MetEdits, EveryPageRefusesBeforeWritingAndDropsOrSavesOnlyWhenTold) {
    start(project_);
    giveMonthlyEvaporation();
    const PageRow rows[] = {
        {"monthly evaporation",
         [&]() -> QorDialog * {
             doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
             return find<MmMetModelDialog>("mmMetModelDialog");
         },
         [&](QorDialog *d) {
             type(d, "mmMetModelDescText", QStringLiteral("Storm with evaporation"));
             typeCell(d, "mmMonthlyEvapEvaporationTable", 2, 1, "1.4");
             typeCell(d, "mmMonthlyEvapEvaporationTable", 2, 2, "0,8");
         },
         [&](QorDialog *d) {
             type(d, "mmMetModelDescText", QStringLiteral("Storm with evaporation"));
             typeCell(d, "mmMonthlyEvapEvaporationTable", 2, 1, "1.4");
             typeCell(d, "mmMonthlyEvapEvaporationTable", 2, 2, "0.8");
         },
         QStringLiteral("\"0,8\" is not a number: Evapotranspiration Coefficient for March of ET zone Valley."),
         [&] { return metState(); }, "1.4 0.8 Storm with evaporation", [&] { return windows_test::readText(metFile()); },
         "mmMetModelApplyButton", "mmMetModelOpenMenu", "precipIdDialog", QStringLiteral("Cancel")},
        {"control specifications",
         [&]() -> QorDialog * {
             doubleClick(kModelListControl, QStringLiteral("Storm Day"));
             return find<CsControlSpecsDialog>("csControlSpecsDialog");
         },
         [&](QorDialog *d) {
             type(d, "csControlSpecsCSDescText", QStringLiteral("Three days"));
             type(d, "csControlSpecsStartDateText", QStringLiteral("not a date"));
         },
         [&](QorDialog *d) {
             type(d, "csControlSpecsCSDescText", QStringLiteral("Three days"));
             type(d, "csControlSpecsStartDateText", QStringLiteral("30 May 2026"));
         },
         QStringLiteral("Invalid date or time for Start Date"), [&] { return controlState(); },
         "Three days | 30 May 2026", [&] { return windows_test::readText(controlFile()); },
         "csControlSpecsApplyButton", "csControlSpecsFileOpenMenu", "controlIdDialog",
         QStringLiteral("Apply")},
    };

    for (const PageRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string model = row.model();
        const std::string file = row.file();

        // A refused value: its notice, and nothing of the editor written, not even the
        // description typed with it.
        QorDialog *editor = row.open();
        ASSERT_NE(editor, nullptr);
        takeNotices();
        row.typeRefused(editor);
        press(editor, row.applyCommand);
        EXPECT_EQ(takeNotices(), QStringList{row.refusal});
        EXPECT_TRUE(editor->isOpen());
        EXPECT_TRUE(editor->isModified());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);

        // File Open answered "forget": the edits are dropped, nothing is written or said.
        answerer.asked.clear();
        answerer.answers = {row.forget};
        press(editor, row.openCommand);
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_TRUE(takeNotices().isEmpty());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);
        QorDialog *chooser = nullptr;
        for (const char *key : {"precip", "control"})
            chooser = chooser ? chooser : openDialog(row.chooser, key);
        ASSERT_NE(chooser, nullptr) << "File Open goes on to the chooser";
        chooser->close();
        if (editor->isOpen())
            editor->close();

        // Closed from the frame with a refused value and Save answered: refused, still open.
        editor = row.open();
        ASSERT_NE(editor, nullptr);
        row.typeRefused(editor);
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Ok")};
        closeFromFrame(editor);
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_TRUE(takeNotices().contains(row.refusal));
        EXPECT_TRUE(editor->isOpen());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);

        // Taken values, closed from the frame and saved: in the model and in its file.
        row.typeTaken(editor);
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Ok")};
        closeFromFrame(editor);
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_TRUE(takeNotices().isEmpty());
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(row.model(), row.stored);
        EXPECT_NE(row.file(), file);
    }
}

// A rename the project refuses (the name is used) keeps the dialog open and changes nothing:
// not the name, not the description, not the files.
TEST_F(MetEdits, ARefusedRenameOfControlSpecificationsChangesNothing) {
    start(project_);
    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    auto *editor = find<CsControlSpecsDialog>("csControlSpecsDialog");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(project()->newControlSpecs("Storm Night", "other", 0), nullptr);
    ASSERT_EQ(project()->saveControlSpecs(), 0);
    ASSERT_NE(project()->openControlSpecs("Storm Day"), nullptr);
    const std::string description = project()->currentControlSpecs()->description();
    const std::string file = windows_test::readText(controlFile());
    const std::string projectFile = windows_test::readText(home_ + "/CedarCreek/CedarCreek.tal");

    press(editor, "csControlSpecsFileRenameMenu");
    auto *rename = find<TalRenameControlDialog>("talRenameControlDialog");
    ASSERT_NE(rename, nullptr);
    type(rename, "talRenameControlToText", QStringLiteral("storm night"));
    type(rename, "talRenameControlDescText", QStringLiteral("Renamed"));
    takeNotices();
    press(rename, "talRenameControlOKButton");
    EXPECT_EQ(takeNotices(), QStringList{QStringLiteral("Control specifications name is already used: storm night")});
    EXPECT_TRUE(rename->isOpen());
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Storm Day");
    EXPECT_EQ(project()->currentControlSpecs()->description(), description);
    EXPECT_EQ(windows_test::readText(controlFile()), file);
    EXPECT_EQ(windows_test::readText(home_ + "/CedarCreek/CedarCreek.tal"), projectFile);

    type(rename, "talRenameControlToText", QStringLiteral("Storm Dawn"));
    press(rename, "talRenameControlOKButton");
    EXPECT_FALSE(rename->isOpen());
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Storm Dawn");
    EXPECT_EQ(project()->currentControlSpecs()->description(), "Renamed");
}

} // namespace
