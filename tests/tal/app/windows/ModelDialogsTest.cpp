// The model dialogs reached from the Components menu: open, new, save as, rename and delete
// of basin models, meteorologic models and control specifications.
#include "WindowsTestSupport.h"

#include "tal/app/ModelDialogs.h"
#include "tal/app/ModelList.h"
#include "tal/basin/BasinManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace tal;
using windows_test::EditsDialog;

namespace {

namespace fs = std::filesystem;

// Fixture for the model dialog tests. It adds helpers to ProgramFixture that open a dialog from a
// menu command, read and set the dialog's items by object name, and check the notices the answerer
// recorded while the dialogs ran.
class ModelDialogs : public windows_test::ProgramFixture {
protected:
    // Looked up through the project manager on every call rather than kept, so each check sees
    // whichever project is current at that moment.
    Project *project() const { return app_->projectManager()->currentProject(); }
    // Ends in a slash so a file name can be appended directly: folder() + "Upper.basin" gives
    // home_ + "/CedarCreek/Upper.basin".
    std::string folder() const { return home_ + "/CedarCreek/"; }

    // Runs the menu command, then finds the dialog by name and key. The key defaults to a single
    // space; the Open dialogs are found under "basin" or "precip". A missing dialog is a nonfatal
    // failure that names it and returns nullptr, so callers still ASSERT before using the result.
    QorDialog *openFromMenu(const char *command, const char *dialog, const char *key = " ") {
        trigger(QString::fromUtf8(command));
        QorDialog *d = openDialog(dialog, key);
        EXPECT_NE(d, nullptr) << dialog;
        return d;
    }
    static QString field(QorDialog *d, const char *item) {
        // An item with no value reads as an empty QString, so a comparison fails as an ordinary
        // mismatch.
        return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    // Sets the text with setText, which fires the line edit's change signals. The ASSERT in this
    // void helper ends only the helper on failure, not the calling test.
    static void type(QorDialog *d, const char *item, const QString &text) {
        auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
        ASSERT_NE(line, nullptr) << item;
        line->setText(text);
    }
    // click() runs the button's handlers before returning. Any question they ask is answered from
    // answerer.answers, so answers must be queued before the press.
    static void press(QorDialog *d, const char *button) {
        auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(button)));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // Gives nullptr when the named item is missing or is not a table.
    static QTableWidget *table(QorDialog *d, const char *item) {
        return qobject_cast<QTableWidget *>(d->findItem(QString::fromUtf8(item)));
    }
    // Selects the first row whose column 0 text equals name exactly. Rows with no item in column
    // 0, such as padding rows, are skipped. When nothing matches, a nonfatal failure is recorded
    // and the selection stays as it was.
    static void pick(QTableWidget *t, const QString &name) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text() == name) {
                t->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Whole-text match against every recorded notice. Tests that expect extra text around a
    // message use contains() inline instead.
    bool noted(const QString &text) const {
        for (const auto &n : answerer.notices)
            if (n.text == text)
                return true;
        return false;
    }
    // Copies the list before clearing it, then hides each notice widget that is still attached.
    // Later noted() calls then see only notices from the next action, and the old ones leave the
    // screen. Entries without a widget are skipped.
    void clearNotices() {
        const auto seen = answerer.notices;
        answerer.notices.clear();
        for (const auto &n : seen)
            if (n.notice)
                n.notice->hide();
    }
    // An empty file matches any file name. For example, listed(list, "Upper", "Upper.basin") needs
    // both the name and the file to match, while listed(list, "Upper") needs only the name.
    bool listed(const std::vector<ModelListEntry> &list, const std::string &name,
                const std::string &file = std::string()) const {
        for (const ModelListEntry &e : list)
            if (e.name == name && (file.empty() || e.fileName == file))
                return true;
        return false;
    }
};

TEST_F(ModelDialogs, NewModelsOfEachKindTakeTheFirstFreeDefaultName) {
    start(project_);
    // One row per kind of model: the menu command, the dialog, the item-name prefix, the expected
    // default name, the notice for an empty name, and the project list to check. With the prefix
    // "Basin", the items are talNewBasinNameText, talNewBasinFilesText, talNewBasinOKButton and
    // talNewBasinDescText.
    struct Case {
        const char *command, *dialog, *prefix, *defaultName, *emptyNote;
        // Pointer to a Project member function that returns the list by reference, called as
        // ((*project()).*c.list)(). This lets one loop body check the basin, met and control
        // lists.
        std::vector<ModelListEntry> &(Project::*list)();
        const char *usedError;
    } cases[] = {
        {"editBMNewMenu", "talNewBasinDialog", "Basin", "Basin 1",
         "Basin Manager must have a name.\n Enter a basin name.", &Project::basinList,
         "Basin model name is already used: cedar creek"},
        {"editPMNewMenu", "talNewPrecipDialog", "Precip", "Met 1",
         "Precipitation Manager must have a name.\n Enter a precip name.", &Project::metList,
         "Meteorologic model name is already used: 100-year storm"},
        {"editCSNewMenu", "talNewControlDialog", "Control", "Control 1",
         "Control Specifications must have a name.\n Enter a control specs name.", &Project::controlList,
         "Control specifications name is already used: storm day"},
    };
    // Names already taken, matched to cases by index i. "cedar creek" and "100-year storm" differ
    // only in case from the models "Cedar Creek" and "100-Year Storm".
    const char *usedNames[] = {"cedar creek", "100-year storm", "storm day"};
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        QorDialog *d = openFromMenu(c.command, c.dialog);
        ASSERT_NE(d, nullptr);
        const std::string p = c.prefix;
        // The met dialog uses the prefix "Precip", but its default name is "Met 1".
        EXPECT_EQ(field(d, ("talNew" + p + "NameText").c_str()), QString::fromUtf8(c.defaultName));
        // The files field shows the project folder without the trailing slash that folder() adds.
        EXPECT_EQ(field(d, ("talNew" + p + "FilesText").c_str()).toStdString(), home_ + "/CedarCreek");
        // Notices from opening the dialog are dropped, so the check below sees only the empty-name
        // refusal.
        clearNotices();
        type(d, ("talNew" + p + "NameText").c_str(), QString());
        press(d, ("talNew" + p + "OKButton").c_str());
        EXPECT_TRUE(noted(QString::fromUtf8(c.emptyNote)));
        // A name in use (any case) is refused before the current model is touched.
        clearNotices();
        // The list size is taken before the refused press; an unchanged size afterwards shows the
        // refusal added no entry.
        const std::size_t before = ((*project()).*c.list)().size();
        type(d, ("talNew" + p + "NameText").c_str(), QString::fromUtf8(usedNames[i++]));
        press(d, ("talNew" + p + "OKButton").c_str());
        // The refused dialog stays open, so the same dialog is reused for the accepted name below.
        EXPECT_TRUE(d->isOpen());
        EXPECT_EQ(((*project()).*c.list)().size(), before);

        // The default name is typed back, and a description is set to check that it reaches the
        // new model.
        type(d, ("talNew" + p + "NameText").c_str(), QString::fromUtf8(c.defaultName));
        type(d, ("talNew" + p + "DescText").c_str(), QStringLiteral("made here"));
        press(d, ("talNew" + p + "OKButton").c_str());
        EXPECT_FALSE(d->isOpen());
        EXPECT_TRUE(listed(((*project()).*c.list)(), c.defaultName));
    }
    // After the loop, each new model is the current one of its kind, and the basin model keeps the
    // description typed in the dialog.
    EXPECT_EQ(project()->currentBasinModel()->name(), "Basin 1");
    EXPECT_EQ(project()->currentBasinModel()->description(), "made here");
    EXPECT_EQ(project()->currentMetModel()->name(), "Met 1");
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Control 1");
    // The main window's lists follow.
    EXPECT_EQ(main()->modelList(kModelListBasin)->rowCount(), 2);
}

// The windows of the model that goes are settled first: edits are asked about and Cancel
// keeps the model that is open.
TEST_F(ModelDialogs, NewModelSettlesTheWindowsOfTheModelItReplaces) {
    start(project_);
    // A current basin model is needed so that the New dialog has a model, with an open editor, to
    // replace.
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    QorDialog *d = openFromMenu("editBMNewMenu", "talNewBasinDialog");
    ASSERT_NE(d, nullptr);
    // An editor of the open model takes edits while the dialog is up.
    auto *edits = new EditsDialog(kCategoryBasin, "basinEditor");
    edits->open();
    // asked is cleared so the size check counts only this press. Answers are used in order, one
    // per question.
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Cancel")};
    press(d, "talNewBasinOKButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyBasinConfirm"));
    // Cancel leaves the current model, the basin list and the editor exactly as they were.
    EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Creek");
    EXPECT_EQ(project()->basinList().size(), 1u);
    EXPECT_TRUE(edits->isOpen());

    // The same dialog is pressed again. This time Ok applies the edits once, closes the editor,
    // and then the new model "Basin 1" is created.
    answerer.answers = {QStringLiteral("Ok")};
    press(d, "talNewBasinOKButton");
    EXPECT_EQ(edits->applied, 1);
    EXPECT_FALSE(edits->isOpen());
    EXPECT_EQ(project()->currentBasinModel()->name(), "Basin 1");
}

TEST_F(ModelDialogs, OpenMakesThePickedModelCurrent) {
    start(project_);
    // The Open dialog is looked up under the key "precip"; the basin Open dialog below uses
    // "basin".
    QorDialog *d = openFromMenu("editPMOpenMenu", "precipIdDialog", "precip");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("TAL * Meteorologic Model * Open"));
    QTableWidget *t = table(d, "talIdTable");
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Met Model ID"));
    ASSERT_EQ(t->rowCount(), 1);
    // Column 1 holds the model's description, next to the name in column 0.
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("SCS Type II storm of 6 inches in 24 hours"));
    t->selectRow(0);
    press(d, "talIdOkButton");
    ASSERT_NE(project()->currentMetModel(), nullptr);
    EXPECT_EQ(project()->currentMetModel()->name(), "100-Year Storm");
    EXPECT_FALSE(d->isOpen());

    // A basin model whose file is gone: the notice names it and the dialog stays.
    project()->basinList().push_back({"Lost", "", "Lost.basin"});
    d = openFromMenu("editBMOpenMenu", "basinIdDialog", "basin");
    ASSERT_NE(d, nullptr);
    pick(table(d, "talIdTable"), QStringLiteral("Lost"));
    // The signal is emitted directly on row 1, the row of the entry appended after Cedar Creek, to
    // open it as a double-click would.
    emit table(d, "talIdTable")->cellDoubleClicked(1, 0);
    EXPECT_TRUE(d->isOpen());
    // contains() is used because the notice may carry text beyond this sentence.
    bool missing = false;
    for (const auto &n : answerer.notices)
        missing = missing || n.text.contains(QStringLiteral("File does not exist for Lost."));
    EXPECT_TRUE(missing);
    // No basin model was current before, and the failed open does not make one current.
    EXPECT_EQ(project()->currentBasinModel(), nullptr);
    // The dialog is still open, so the next pick and OK work in it.
    pick(table(d, "talIdTable"), QStringLiteral("Cedar Creek"));
    press(d, "talIdOkButton");
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Creek");
}

TEST_F(ModelDialogs, SaveAsCopiesTheSourceAndKeepsTheOriginalCurrentUnlessAsked) {
    start(project_);
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    QorDialog *d = openFromMenu("editBMSaveAsMenu", "talSaveBasinAsDialog");
    ASSERT_NE(d, nullptr);
    // The From field is filled with the current model's name.
    EXPECT_EQ(field(d, "talSaveBasinFromText"), QStringLiteral("Cedar Creek"));
    EXPECT_EQ(table(d, "talSaveBasinListTable")->horizontalHeaderItem(0)->text(), QStringLiteral("Basin Name"));
    // With the To field left empty, OK is refused and the dialog stays open.
    press(d, "talSaveBasinAsOKButton");
    EXPECT_TRUE(noted(QStringLiteral("Must have a name for the new Basin Model.")));
    EXPECT_TRUE(d->isOpen());

    type(d, "talSaveBasinToText", QStringLiteral("Cedar Copy"));
    press(d, "talSaveBasinAsOKButton");
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Creek");
    // The file name comes from the model name with the space replaced: "Cedar Copy" becomes
    // "Cedar_Copy.basin".
    EXPECT_TRUE(listed(project()->basinList(), "Cedar Copy", "Cedar_Copy.basin"));
    ASSERT_TRUE(fs::exists(folder() + "Cedar_Copy.basin"));
    // rfind(text, 0) == 0 checks that the file starts with "Basin: Cedar Copy", so the copy
    // carries its new name in its header.
    EXPECT_EQ(windows_test::readText(folder() + "Cedar_Copy.basin").rfind("Basin: Cedar Copy", 0), 0u);

    // With the box checked the copy stays current.
    d = openFromMenu("editBMSaveAsMenu", "talSaveBasinAsDialog");
    type(d, "talSaveBasinToText", QStringLiteral("Third"));
    // The checkbox asks for the copy to become the current model; without it, Cedar Creek stayed
    // current above.
    qobject_cast<QAbstractButton *>(d->findItem(QStringLiteral("talSaveBasinCheckBox")))->setChecked(true);
    press(d, "talSaveBasinAsOKButton");
    EXPECT_EQ(project()->currentBasinModel()->name(), "Third");
}

TEST_F(ModelDialogs, RenameMovesTheFileAndFollowsTheRuns) {
    start(project_);
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    QorDialog *d = openFromMenu("editBMRenameMenu", "talRenameBasinDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talRenameBasinFromText"), QStringLiteral("Cedar Creek"));
    struct Refusal {
        const char *name, *note;
    } refusals[] = {{"", "Must enter a new basin name."}, {"   ", "Must enter a new basin name."}};
    for (const Refusal &r : refusals) {
        clearNotices();
        type(d, "talRenameBasinToText", QString::fromUtf8(r.name));
        press(d, "talRenameBasinOKButton");
        EXPECT_TRUE(noted(QString::fromUtf8(r.note))) << r.name;
        EXPECT_TRUE(d->isOpen());
    }
    type(d, "talRenameBasinToText", QStringLiteral("Upper"));
    type(d, "talRenameBasinDescText", QStringLiteral("renamed"));
    press(d, "talRenameBasinOKButton");
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(project()->currentBasinModel()->name(), "Upper");
    EXPECT_EQ(project()->currentBasinModel()->description(), "renamed");
    // The model's file moves from CedarCreek.basin to Upper.basin; the old name had no space.
    EXPECT_TRUE(fs::exists(folder() + "Upper.basin"));
    EXPECT_FALSE(fs::exists(folder() + "CedarCreek.basin"));
    EXPECT_TRUE(listed(project()->basinList(), "Upper", "Upper.basin"));
    // The runs that used Cedar Creek now name Upper.
    EXPECT_TRUE(project()->isBasinModelUsedByRuns("Upper"));
}

// A rename whose file cannot be moved (its new file is there already) changes nothing, the
// description included, says so, and leaves the dialog up.
TEST_F(ModelDialogs, RenameThatCannotMoveTheFileChangesNothing) {
    start(project_);
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    // A file already at the target path blocks the move, which is the case this test needs.
    windows_test::writeText(folder() + "Upper.basin", "someone else's file\n");
    QorDialog *d = openFromMenu("editBMRenameMenu", "talRenameBasinDialog");
    ASSERT_NE(d, nullptr);
    type(d, "talRenameBasinToText", QStringLiteral("Upper"));
    type(d, "talRenameBasinDescText", QStringLiteral("should not stick"));
    press(d, "talRenameBasinOKButton");
    bool told = false;
    for (const auto &n : answerer.notices)
        told = told || n.text.contains(QStringLiteral("Unable to rename basin model"));
    EXPECT_TRUE(told);
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Creek");
    // The description is still the one the project had, not "should not stick".
    EXPECT_EQ(project()->currentBasinModel()->description(),
              "Four subbasins above Cedar Lake, each with its own loss method");
    EXPECT_TRUE(listed(project()->basinList(), "Cedar Creek", "CedarCreek.basin"));
    // The file already in the way is left exactly as written.
    EXPECT_EQ(windows_test::readText(folder() + "Upper.basin"), "someone else's file\n");
    EXPECT_TRUE(project()->isBasinModelUsedByRuns("Cedar Creek"));

    // A name of another model (in another case) is refused by the dialog.
    clearNotices();
    // This differs from the model's own name "Cedar Creek" only in case, and it is refused as a
    // duplicate.
    type(d, "talRenameBasinToText", QStringLiteral("CEDAR CREEK"));
    press(d, "talRenameBasinOKButton");
    EXPECT_TRUE(noted(QStringLiteral("Duplicate basin name.  Use different name.")));
}

TEST_F(ModelDialogs, DeleteAsksOnceForAModelThatRunsUseAndClosesItselfOnce) {
    start(project_);
    // Selecting row 0 in the main window's basin list prefills the Delete dialog with that model's
    // name.
    main()->modelList(kModelListBasin)->selectRow(0);
    // Cast to the concrete dialog to reach closePending() and finishClose().
    auto *d = dynamic_cast<TalDeleteModelDialog *>(openFromMenu("editBMDeleteMenu", "talDeleteBasinDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talDeleteBasinNameText"), QStringLiteral("Cedar Creek"));
    QTableWidget *t = table(d, "talDeleteBasinListTable");
    ASSERT_EQ(t->rowCount(), 6) << "one model and five empty rows";
    // Row 4 is a padding row, so selecting it leaves the name field unchanged.
    t->selectRow(4);
    EXPECT_EQ(field(d, "talDeleteBasinNameText"), QStringLiteral("Cedar Creek"));

    // Names count exactly.
    type(d, "talDeleteBasinNameText", QStringLiteral("cedar creek"));
    press(d, "talDeleteBasinOKButton");
    EXPECT_TRUE(noted(QStringLiteral("Basin name not found in project.  Re-enter basin name.")));
    EXPECT_TRUE(answerer.asked.empty());

    type(d, "talDeleteBasinNameText", QStringLiteral("Cedar Creek"));
    // Cancel answers the single question and leaves the model's file in place.
    answerer.answers = {QStringLiteral("Cancel")};
    press(d, "talDeleteBasinOKButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Basin Model"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Delete basin model Cedar Creek, its file and the runs that use it.")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Do you wish to delete the Basin?")));
    EXPECT_TRUE(fs::exists(folder() + "CedarCreek.basin"));

    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Ok")};
    // Ok removes the file, the list entry and the runs' use of the model, and still asks only one
    // question.
    press(d, "talDeleteBasinOKButton");
    EXPECT_EQ(answerer.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(folder() + "CedarCreek.basin"));
    EXPECT_TRUE(project()->basinList().empty());
    EXPECT_FALSE(project()->isBasinModelUsedByRuns("Cedar Creek"));
    // The dialog stays up a moment; closed by the user meanwhile, it is not closed again.
    EXPECT_TRUE(d->closePending());
    // QPointer becomes null if the dialog is deleted while events are processed, so alive guards
    // the finishClose() call.
    QPointer<TalDeleteModelDialog> alive(d);
    d->close();
    plat::kit::processEvents();
    if (alive)
        alive->finishClose();
    // Passes whether the dialog was deleted or only closed; the pending close must not act on a
    // dialog the user already closed.
    EXPECT_TRUE(alive.isNull() || !alive->isOpen());
}

// An entry that names a file outside the project folder never reaches that file.
TEST_F(ModelDialogs, DeleteNeverReachesOutsideTheProjectFolder) {
    start(project_);
    // Written in home_, one folder above the project folder.
    windows_test::writeText(home_ + "/outside.met", "Precip: Outside\n");
    // The relative file name climbs out of the project folder to that file.
    project()->metList().push_back({"Outside", "", "../outside.met"});
    QorDialog *d = openFromMenu("editPMDeleteMenu", "talDeletePrecipDialog");
    ASSERT_NE(d, nullptr);
    pick(table(d, "talDeletePrecipListTable"), QStringLiteral("Outside"));
    // Picking the row copies its name into the name field that Delete reads.
    EXPECT_EQ(field(d, "talDeletePrecipNameText"), QStringLiteral("Outside"));
    press(d, "talDeletePrecipOKButton");
    // The entry leaves the list, but the file outside the folder survives.
    EXPECT_TRUE(fs::exists(home_ + "/outside.met"));
    EXPECT_FALSE(listed(project()->metList(), "Outside"));
    // The other met model is untouched.
    EXPECT_TRUE(listed(project()->metList(), "100-Year Storm"));
    EXPECT_FALSE(d->isOpen());
}

} // namespace
