// The user gage weights page of the meteorologic model editor, reached by choosing the method
// in the editor of the example's model: gages added from the project's gages and by name, the
// weights each subbasin gives them, what apply writes, and the total-storm gage dialog that
// writes into nothing once the editor is gone.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/GageWeightsPage.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/WeightedGages.h"
#include "tal/widgets/TalTable.h"

#include <QComboBox>

#include <tuple>
#include <QStackedWidget>

using namespace tal;

namespace {

class GageWeights : public met_test::EditorFixture {
protected:
    // The example's model switched to gage weighting, with the project's gages North and
    // South (precipitation).
    MmMetModelDialog *openPage() {
        start(project_);
        doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
        auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
        if (!editor)
            return nullptr;
        GageManager *gages = currentGageManager();
        EXPECT_NE(gages->addGage("North", 2), nullptr);
        EXPECT_NE(gages->addGage("South", 2), nullptr);
        answerer.answers = {QStringLiteral("Ok")};
        choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsUserSpecGageWeight");
        page_ = dynamic_cast<MmUserGageWeightsPage *>(editor->page(kWeightedGagesMethod));
        return editor;
    }
    PrecipManager *met() const { return project()->currentMetModel(); }
    static TalTable *table(QorDialog *d, const char *name) {
        return qobject_cast<TalTable *>(d->findItem(QString::fromUtf8(name)));
    }
    static std::vector<std::string> column(TalTable *t, int c) {
        std::vector<std::string> texts;
        for (int r = 0; r < t->rowCount(); ++r)
            texts.push_back(t->cellText(r, c, 0));
        return texts;
    }
    // The Recording Gage button, then the chooser's row of that gage and its Add.
    void addRecording(MmMetModelDialog *editor, const QString &name) {
        press(editor, "mmMetModelGageWeightsRecButton");
        QorDialog *chooser = openDialog("gageSelectionListDialog", "mmGageHiddenTextItem");
        ASSERT_NE(chooser, nullptr);
        auto *rows = qobject_cast<htable *>(chooser->findItem(QStringLiteral("gageSelectionListTable")));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->cellText(r, 0) == name)
                rows->selectCell(r, 0);
        press(chooser, "gageSelectionListAddButton");
    }
    // The Total-Storm Gage button, the name typed and OK.
    void addTotalStorm(MmMetModelDialog *editor, const QString &name) {
        press(editor, "mmMetModelGageWeightsTotalButton");
        QorDialog *dialog = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (qobject_cast<MmTotalStormGageDialog *>(d))
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        type(dialog, "mmTotalStormGageIDText", name);
        press(dialog, "mmTotalStormOKButton");
        EXPECT_FALSE(dialog->isOpen());
    }
    // A user's choice of a gage in the Weights table's blank row.
    static void chooseGage(TalTable *t, int row, const QString &gage) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->cellRect(row, 0).center());
        ASSERT_TRUE(t->isEditing());
        auto *box = qobject_cast<QComboBox *>(t->cellEditor(row, 0)->editorItem());
        ASSERT_NE(box, nullptr);
        const int index = box->findText(gage);
        ASSERT_GE(index, 0) << gage.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        EXPECT_FALSE(t->isEditing());
    }
    static void editCell(TalTable *t, int row, int column, const QString &text) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->cellRect(row, column).center());
        ASSERT_TRUE(t->isEditing()) << row << "," << column;
        auto *field = qobject_cast<QLineEdit *>(t->talCell(row, column)->editorItem());
        ASSERT_NE(field, nullptr);
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
        t->endEdit();
    }
    static void chooseSubbasin(QorDialog *d, const std::string &name) {
        auto *m = qobject_cast<TalControlOptionMenu *>(
            d->findItem(QStringLiteral("mmUserSpecGageSubbasinWeightsOptionMenu")));
        const int index = m->findText(QString::fromStdString(name));
        ASSERT_GE(index, 0) << name;
        m->setCurrentIndex(index);
        emit m->activated(index);
    }
    std::size_t noticesWith(const QString &text) const {
        std::size_t n = 0;
        for (const auto &seen : answerer.notices)
            n += seen.text.contains(text);
        return n;
    }

    MmUserGageWeightsPage *page_ = nullptr;
};

TEST_F(GageWeights, GagesAreAddedAtOnceAndEditedAndRemovedOnApply) {
    start(project_);
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    auto *editor = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(editor, nullptr);
    answerer.answers = {QStringLiteral("Ok")};
    choose(editor, "mmMetModelPrecipMethodCombo", "mmMethodsUserSpecGageWeight");
    ASSERT_EQ(met()->precipMethodCode(), kWeightedGagesMethod);
    auto *stack = qobject_cast<QStackedWidget *>(editor->findItem(QStringLiteral("mmPrecipMethodNotebook")));
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("mmMetModelGagePage"));
    TalTable *gages = table(editor, "mmMetModelGageWeightsGageTable");
    EXPECT_EQ(column(gages, 0), std::vector<std::string>(8, ""));
    EXPECT_EQ(gages->columnTitle(2), QStringLiteral("Total-Storm\nDepth (in)"));
    EXPECT_EQ(editor->editMenuCommands(),
              (QStringList{"mmUserGageWeightInsertRow", "mmUserGageWeightDeleteRow", "-",
                           "mmSortGagesByGageIdMenu"}));

    // No project gages yet: the button says so and opens nothing.
    press(editor, "mmMetModelGageWeightsRecButton");
    EXPECT_EQ(noticesWith(QStringLiteral("The project currently contains no precipitation gages.  "
                                         "Create gages before adding them to the meteorologic model.")),
              1u);
    EXPECT_EQ(openDialog("gageSelectionListDialog", "mmGageHiddenTextItem"), nullptr);
    // Nor are there weights without gages.
    press(editor, "mmMetModelGageWeightsWeightRadio");
    EXPECT_EQ(noticesWith(QStringLiteral("Gages must be defined before defining weights.")), 1u);
    EXPECT_EQ(stack->findChild<QStackedWidget *>(QStringLiteral("mmGageWeightNotebook"))->currentIndex(), 0);

    ASSERT_NE(currentGageManager()->addGage("North", 2), nullptr);
    addRecording(editor, QStringLiteral("North"));
    addTotalStorm(editor, QStringLiteral("Plateau"));
    EXPECT_EQ(column(gages, 0)[0], "North");
    EXPECT_EQ(column(gages, 1)[0], "R");
    EXPECT_EQ(column(gages, 0)[1], "Plateau");
    EXPECT_EQ(column(gages, 1)[1], "NR");
    EXPECT_EQ(gages->rowCount(), 8);
    ASSERT_NE(met()->findGage("North"), nullptr);
    EXPECT_EQ(met()->findGage("North")->gageKind(), kRecordingGage);
    ASSERT_NE(met()->findGage("Plateau"), nullptr);
    EXPECT_EQ(met()->findGage("Plateau")->gageKind(), kTotalStormGage);

    // A gage twice, by either button, is refused with its name.
    addRecording(editor, QStringLiteral("North"));
    EXPECT_EQ(noticesWith(QStringLiteral("Gage North is already on the list.\nGage not added.")), 1u);
    addTotalStorm(editor, QStringLiteral("Plateau"));
    EXPECT_EQ(noticesWith(QStringLiteral("Gage name Plateau already in use.\nGage not added.")), 1u);
    EXPECT_EQ(met()->gageList().count(), 2);
    EXPECT_EQ(column(gages, 0)[2], "");
    // Typed into the cells (the notices still stand over the editor).
    for (const auto &[r, c, text] : {std::tuple{1, 2, "2.5"}, std::tuple{0, 3, "40"}}) {
        gages->setCellText(r, c, QString::fromUtf8(text));
        gages->talCell(r, c)->setModified(1);
    }
    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(met()->findGage("Plateau")->totalPrecipitationParameter().text(), "2.5");
    EXPECT_EQ(met()->findGage("North")->indexPrecipitation().text(), "40");

    // Delete Row takes the gage off the table; the model keeps it until the apply.
    gages->selectCell(0, 0);
    press(editor, "mmUserGageWeightDeleteRow");
    EXPECT_EQ(column(gages, 0)[0], "Plateau");
    EXPECT_NE(met()->findGage("North"), nullptr);
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_EQ(met()->findGage("North"), nullptr);
    EXPECT_NE(met()->findGage("Plateau"), nullptr);
    // An empty row deletes nothing.
    gages->selectCell(3, 0);
    press(editor, "mmUserGageWeightDeleteRow");
    EXPECT_EQ(column(gages, 0)[0], "Plateau");
}

TEST_F(GageWeights, EachSubbasinWeightsItsGagesAndApplyWritesTheWeights) {
    MmMetModelDialog *editor = openPage();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(page_, nullptr);
    addRecording(editor, QStringLiteral("North"));
    addRecording(editor, QStringLiteral("South"));
    addTotalStorm(editor, QStringLiteral("Plateau"));

    press(editor, "mmMetModelGageWeightsSubbasinRadio");
    TalTable *subbasins = table(editor, "mmMetModelGageWeightsSubbasinTable");
    ASSERT_EQ(subbasins->rowCount(), 4);
    EXPECT_EQ(column(subbasins, 1), std::vector<std::string>(4, "0"));
    const std::string first = subbasins->cellText(0, 0, 0), second = subbasins->cellText(1, 0, 0);

    press(editor, "mmMetModelGageWeightsWeightRadio");
    EXPECT_EQ(page_->currentSubbasin(), first);
    TalTable *weights = table(editor, "mmUserSpecGageWeightsTable");
    // One row for each gage of the model, all blank, each offering all three.
    ASSERT_EQ(weights->rowCount(), 3);
    EXPECT_EQ(page_->choiceList(), (std::vector<std::string>{"North", "South", "Plateau"}));

    chooseGage(weights, 0, QStringLiteral("North"));
    EXPECT_EQ(weights->cellText(0, 1, 0), "R");
    EXPECT_EQ(page_->choiceList(), (std::vector<std::string>{"South", "Plateau"}));
    chooseGage(weights, 1, QStringLiteral("Plateau"));
    EXPECT_EQ(weights->cellText(1, 1, 0), "NR");
    // A total-storm gage has no temporal weight.
    EXPECT_EQ(weights->cellReadOnly(1, 3), 1);
    EXPECT_EQ(weights->cellReadOnly(0, 3), 0);
    editCell(weights, 0, 2, QStringLiteral("0.6"));
    editCell(weights, 0, 3, QStringLiteral("1.0"));
    editCell(weights, 1, 2, QStringLiteral("0.4"));

    // Another subbasin and back: the weights typed for the first are kept.
    chooseSubbasin(editor, second);
    EXPECT_EQ(weights->cellText(0, 0, 0), "");
    EXPECT_EQ(subbasins->cellText(0, 1, 0), "2");
    chooseSubbasin(editor, first);
    EXPECT_EQ(column(weights, 0), (std::vector<std::string>{"North", "Plateau", ""}));
    EXPECT_EQ(column(weights, 2), (std::vector<std::string>{"0.6", "0.4", ""}));
    EXPECT_EQ(weights->cellText(1, 3, 0), "");
    ASSERT_EQ(page_->subbasinWeights()[0].gages.size(), 2u);
    EXPECT_EQ(page_->subbasinWeights()[0].gages[1].temporal, "Not applicable");

    EXPECT_TRUE(editor->isModified());
    ASSERT_EQ(editor->applyChanges(), 0);
    auto *weighted = dynamic_cast<WeightedGagesSubbasin *>(met()->precipMethod()->findPrecipSubbasin(first));
    ASSERT_NE(weighted, nullptr);
    ASSERT_EQ(weighted->weights().size(), 2u);
    EXPECT_EQ(weighted->weights()[0]->gage()->name(), "North");
    EXPECT_EQ(weighted->weights()[0]->volumeWeight().text(), "0.6");
    EXPECT_EQ(weighted->weights()[0]->temporalWeight().text(), "1.0");
    EXPECT_EQ(weighted->weights()[1]->gage()->name(), "Plateau");
    EXPECT_EQ(weighted->weights()[1]->volumeWeight().text(), "0.4");
    // Scaled to sum to 1: 0.6 and 0.4 by volume, North alone in time.
    std::vector<double> volume, temporal;
    ASSERT_EQ(weighted->normalizedWeights(volume, temporal), 0);
    EXPECT_DOUBLE_EQ(volume[0], 0.6);
    EXPECT_DOUBLE_EQ(volume[1], 0.4);

    // Delete Row on the Weights sub-page: the row count stays, the gage is offered again and
    // the subbasin counts one gage less.
    weights->selectCell(1, 0);
    press(editor, "mmUserGageWeightDeleteRow");
    EXPECT_EQ(column(weights, 0), (std::vector<std::string>{"North", "", ""}));
    EXPECT_EQ(subbasins->cellText(0, 1, 0), "1");
    EXPECT_EQ(page_->choiceList(), (std::vector<std::string>{"South", "Plateau"}));
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_EQ(weighted->weights().size(), 1u);

    // Deleting a gage on the Gages sub-page takes its weights from every subbasin.
    press(editor, "mmMetModelGageWeightGageRadio");
    TalTable *gages = table(editor, "mmMetModelGageWeightsGageTable");
    gages->selectCell(0, 0);
    press(editor, "mmUserGageWeightDeleteRow");
    EXPECT_EQ(subbasins->cellText(0, 1, 0), "0");
    EXPECT_TRUE(page_->subbasinWeights()[0].gages.empty());
    ASSERT_EQ(editor->applyChanges(), 0);
    EXPECT_TRUE(weighted->weights().empty());
    EXPECT_EQ(met()->findGage("North"), nullptr);
}

TEST_F(GageWeights, TotalStormDialogsCloseWithTheEditorAndWriteIntoNothingGone) {
    MmMetModelDialog *editor = openPage();
    ASSERT_NE(editor, nullptr);
    // Every press opens a further dialog.
    press(editor, "mmMetModelGageWeightsTotalButton");
    press(editor, "mmMetModelGageWeightsTotalButton");
    std::vector<QPointer<QorDialog>> dialogs;
    for (QorDialog *d : QorDialog::openDialogs())
        if (qobject_cast<MmTotalStormGageDialog *>(d))
            dialogs.emplace_back(d);
    ASSERT_EQ(dialogs.size(), 2u);
    press(editor, "mmMetModelCancelButton");
    for (const auto &d : dialogs)
        EXPECT_TRUE(!d || !d->isOpen());

    // A dialog whose page went first hands its name to nobody.
    auto *target = new TalTextitem;
    auto *orphan = new MmTotalStormGageDialog;
    orphan->setTarget(target);
    orphan->open();
    delete target;
    type(orphan, "mmTotalStormGageIDText", QStringLiteral("Ridge"));
    press(orphan, "mmTotalStormOKButton");
    EXPECT_FALSE(orphan->isOpen());
}

} // namespace
