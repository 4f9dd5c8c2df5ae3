// The import dialogs of the Components and File menus: basin and meteorologic model files from
// another folder, and a card-image input file.
#include "WindowsTestSupport.h"

#include "tal/app/DirectoryChooser.h"
#include "tal/app/ImportDialogs.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/app/Qor1ImportDialog.h"
#include "tal/basin/BasinManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/SmFileChooser.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableWidget>

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

class ImportDialogs : public windows_test::ProgramFixture {
protected:
    Project *project() const { return app_->projectManager()->currentProject(); }
    std::string folder() const { return home_ + "/CedarCreek/"; }

    static QString field(QorDialog *d, const char *item) {
        return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    static void type(QorDialog *d, const char *item, const QString &text) {
        auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
        ASSERT_NE(line, nullptr) << item;
        line->setText(text);
    }
    static void press(QorDialog *d, const char *button) {
        auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(button)));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    bool noted(const QString &text) const {
        for (const auto &n : answerer.notices)
            if (n.text == text)
                return true;
        return false;
    }
    void clearNotices() {
        const auto seen = answerer.notices;
        answerer.notices.clear();
        for (const auto &n : seen)
            if (n.notice)
                n.notice->hide();
    }
    bool listed(const std::vector<ModelListEntry> &list, const std::string &name, const std::string &file) const {
        for (const ModelListEntry &e : list)
            if (e.name == name && e.fileName == file)
                return true;
        return false;
    }
    TalImportModelDialog *openImport(const char *command, const char *dialog) {
        trigger(QString::fromUtf8(command));
        return dynamic_cast<TalImportModelDialog *>(openDialog(dialog));
    }
    static void pick(QTableWidget *t, const QString &name) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0) && t->item(r, 0)->text() == name) {
                t->selectRow(r);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

TEST_F(ImportDialogs, BasinFilesAreListedByTheirHeaderLines) {
    start(project_);
    const std::string other = home_ + "/Other/";
    fs::create_directories(other);
    // The real example basin goes in under another file name, so the listed name must come from
    // the file's header line and not from its file name.
    fs::copy_file(folder() + "CedarCreek.basin", other + "cedar.basin");
    // Of the five files written here, only three are expected in the list. The one whose first
    // line has no "Basin:" key must not appear. The key is still found in upper case and after
    // leading blanks (upperbasin), and a file needs no ".basin" extension to be listed.
    windows_test::writeText(other + "nokey.basin", "Something: else\n     Description: x\n");
    windows_test::writeText(other + "basin", "Basin: Whole Name\n");
    windows_test::writeText(other + "upperbasin", "  BASIN: Upper\n        Description: no dot\n");
    windows_test::writeText(other + "oneword.basin", "Basin: Lone\nnoblank\n");
    TalImportModelDialog *d = openImport("editBMImportMenu", "talImportBasinDialog");
    ASSERT_NE(d, nullptr);
    // The chooser starts in home_, not in the project's folder, so the test has to step into
    // "Other" itself.
    EXPECT_EQ(d->chooser()->directory(), home_);
    ASSERT_TRUE(d->chooser()->enter("Other"));
    std::vector<std::string> rows;
    for (const auto &f : d->files())
        rows.push_back(f.name + "|" + f.description + "|" + f.fileName);
    // The dialog's listing order is not under test, so the rows are sorted before they are
    // compared.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Cedar Creek|Four subbasins above Cedar Lake, each with its own loss method|cedar.basin",
                        "Lone|noblank|oneword.basin", "Upper|no dot|upperbasin"}));
    auto *t = qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talImportBasinListTable")));
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Basin ID"));
    // Typing a listed name selects its row.
    auto *name = qobject_cast<QLineEdit *>(d->findItem(QStringLiteral("talImportBasinNameText")));
    name->setText(QStringLiteral("Lone"));
    // QLineEdit::setText emits textChanged but not textEdited, so the signal is emitted by hand to
    // stand for a user typing.
    emit name->textEdited(name->text());
    ASSERT_FALSE(t->selectedItems().isEmpty());
    EXPECT_EQ(t->selectedItems().first()->text(), QStringLiteral("Lone"));
}

// The copy is renamed inside as well, so that the list entry and its file agree; the names
// and files the project has are refused, and so is an empty name.
TEST_F(ImportDialogs, ImportCopiesRenamesAndOpensTheModel) {
    start(project_);
    const std::string other = home_ + "/Other/";
    fs::create_directories(other);
    fs::copy_file(folder() + "CedarCreek.basin", other + "cedar.basin");
    const std::string original = windows_test::readText(other + "cedar.basin");
    // This file is in the project folder but not on the project's basin list. It lets the third
    // refusal check a name clash that exists only on disk; the check after the loop shows that the
    // refusal leaves the file as it was.
    windows_test::writeText(folder() + "Taken.basin", "a file of the user's\n");
    TalImportModelDialog *d = openImport("editBMImportMenu", "talImportBasinDialog");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->chooser()->enter("Other"));
    auto *t = qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talImportBasinListTable")));

    // Nothing picked: there is no file to copy.
    type(d, "talImportBasinNameText", QStringLiteral("Fresh"));
    // No row is picked yet, so a name alone gives the import nothing to copy, and it answers with
    // the file system error.
    press(d, "talImportBasinImportButton");
    EXPECT_TRUE(noted(QStringLiteral("File system error.\nUnable to import basin model.")));

    pick(t, QStringLiteral("Cedar Creek"));
    // Picking a row fills the name field with that model's header name.
    EXPECT_EQ(field(d, "talImportBasinNameText"), QStringLiteral("Cedar Creek"));
    // Each refusal must leave the dialog open and the basin list at its one entry. "cedar creek"
    // clashes with "Cedar Creek" without regard to case, a name of blanks only counts as empty,
    // and "Taken" would be written as Taken.basin.
    struct Refusal {
        const char *name, *note;
    } refusals[] = {
        {"cedar creek", "Basin name is not unique.\nGive a new name in Basin Name text field."},
        {"  ", "Basin name is empty.\nGive a new name in Basin Name text field."},
        {"Taken", "A file of that name is in the project folder already.\nGive a new name in Basin Name text field."},
    };
    for (const Refusal &r : refusals) {
        // The notices are emptied before each try so that noted() sees only the one this try
        // posts.
        clearNotices();
        type(d, "talImportBasinNameText", QString::fromUtf8(r.name));
        press(d, "talImportBasinImportButton");
        EXPECT_TRUE(noted(QString::fromUtf8(r.note))) << r.name;
        EXPECT_TRUE(d->isOpen());
        EXPECT_EQ(project()->basinList().size(), 1u);
    }
    EXPECT_EQ(windows_test::readText(folder() + "Taken.basin"), "a file of the user's\n");

    type(d, "talImportBasinNameText", QStringLiteral("Cedar Two"));
    press(d, "talImportBasinImportButton");
    EXPECT_FALSE(d->isOpen());
    // A space in the name becomes an underscore in the file name: "Cedar Two" is saved as
    // Cedar_Two.basin.
    EXPECT_TRUE(listed(project()->basinList(), "Cedar Two", "Cedar_Two.basin"));
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    EXPECT_EQ(project()->currentBasinModel()->name(), "Cedar Two");
    const std::string copy = windows_test::readText(folder() + "Cedar_Two.basin");
    // rfind with position 0 is a starts-with test: the copy's first line is rewritten to the new
    // name.
    EXPECT_EQ(copy.rfind("Basin: Cedar Two\n", 0), 0u);
    // Everything from the first newline onward is the same as in the source, so only the header
    // line differs.
    EXPECT_EQ(copy.substr(copy.find('\n')), original.substr(original.find('\n')));
    EXPECT_EQ(windows_test::readText(other + "cedar.basin"), original) << "the source is left alone";
    // A non-empty element list shows the opened model was read from the copy, not just added to
    // the list.
    EXPECT_FALSE(project()->currentBasinModel()->getElements().empty()) << "read from the copy";
}

TEST_F(ImportDialogs, MetModelImportOpensTheImportedModel) {
    start(project_);
    const std::string other = home_ + "/Other/";
    fs::create_directories(other);
    fs::copy_file(folder() + "100-Year_Storm.met", other + "storm.met");
    TalImportModelDialog *d = openImport("editPMImportMenu", "talImportMetDialog");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->chooser()->enter("Other"));
    ASSERT_EQ(d->files().size(), 1u);
    auto *t = qobject_cast<QTableWidget *>(d->findItem(QStringLiteral("talImportMetListTable")));
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Met ID"));
    pick(t, QStringLiteral("100-Year Storm"));
    // The picked name is the project's own meteorologic model, so the first import is refused and
    // the notice calls it "Precip".
    press(d, "talImportMetImportButton");
    EXPECT_TRUE(noted(QStringLiteral("Precip name is not unique.\nGive a new name in Met Model text field.")));
    type(d, "talImportMetNameText", QStringLiteral("Storm Two"));
    press(d, "talImportMetImportButton");
    EXPECT_FALSE(d->isOpen());
    ASSERT_NE(project()->currentMetModel(), nullptr);
    EXPECT_EQ(project()->currentMetModel()->name(), "Storm Two");
    EXPECT_EQ(project()->currentMetModel()->description(), "SCS Type II storm of 6 inches in 24 hours");
    // The met copy gets the same rewriting as a basin: "Storm Two" gives Storm_Two.met, whose
    // first line is "Precip: Storm Two".
    EXPECT_EQ(windows_test::readText(folder() + "Storm_Two.met").rfind("Precip: Storm Two\n", 0), 0u);
}

// A deck with a single KK block; the card-image test below expects the imported basin to hold one
// element.
std::string stormDeck() {
    return "IT    60 01JAN00    0000      49\n"
           "KK  SUB1\n"
           "BA     5\n"
           "LS            75\n"
           "UC     2       3\n"
           "PB     3\n"
           "PI    .5       1       1      .5\n"
           "ZZ\n";
}

// The dialog's name fields are empty and the import refuses until one line is written into each of
// them.
TEST_F(ImportDialogs, CardImageImportMakesAndSavesThreeModels) {
    start(project_);
    trigger(QStringLiteral("editImportQOR1Menu"));
    auto *d = dynamic_cast<Qor1ImportDialog *>(openDialog("qor1ImportDialog"));
    ASSERT_NE(d, nullptr);
    // Without a remembered file the project's folder names the models.
    for (const char *item : {"qor1ImportBasinIDText", "qor1ImportPrecipIDText", "qor1ImportControlIDText"})
        EXPECT_EQ(field(d, item), QStringLiteral("CedarCreek")) << item;

    const std::string deck = home_ + "/storm.dat";
    windows_test::writeText(deck, stormDeck());
    // The file button builds the chooser. validatePath returning 1 is taken as the path being
    // accepted, which copies it into the filename field.
    press(d, "qor1ImportFileButton");
    ASSERT_NE(d->chooser(), nullptr);
    ASSERT_EQ(d->chooser()->validatePath(QString::fromStdString(deck)), 1);
    EXPECT_EQ(field(d, "qor1ImportFilenameText").toStdString(), deck);
    // Choosing a file sets the dialog's default model name to the file's full name, extension and
    // all. The name fields typed or filled earlier are not overwritten.
    EXPECT_EQ(d->defaultModelName(), "storm.dat");
    EXPECT_EQ(field(d, "qor1ImportBasinIDText"), QStringLiteral("CedarCreek")) << "names stay as they were";

    type(d, "qor1ImportBasinIDText", QStringLiteral("cedar creek"));
    type(d, "qor1ImportPrecipIDText", QStringLiteral("Storm"));
    type(d, "qor1ImportControlIDText", QStringLiteral("Storm Day"));
    press(d, "qor1ImportButton");
    // A single notice names every kind that clashes. "cedar creek" matches the basin "Cedar Creek"
    // without regard to case, and "Storm Day" is the existing control. "Storm" is a free precip
    // name, so precip is not named.
    EXPECT_TRUE(noted(QStringLiteral("Cannot import QOR-1 file.  Basin name, Control name not unique.  Modify name")));
    EXPECT_TRUE(d->isOpen());

    type(d, "qor1ImportBasinIDText", QStringLiteral("Storm"));
    type(d, "qor1ImportControlIDText", QStringLiteral("Storm"));
    // One name for all three models is accepted, because each kind has its own list and file
    // extension: Storm.basin, Storm.met and Storm.control.
    press(d, "qor1ImportButton");
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(listed(project()->basinList(), "Storm", "Storm.basin"));
    EXPECT_TRUE(fs::exists(folder() + "Storm.basin"));
    EXPECT_TRUE(fs::exists(folder() + "Storm.met"));
    EXPECT_TRUE(fs::exists(folder() + "Storm.control"));
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    EXPECT_EQ(project()->currentBasinModel()->getElements().size(), 1u);
    // The deck's path is remembered on the main window, and the next import dialog takes its names
    // from it.
    EXPECT_EQ(main()->importFileName(), deck);
}

TEST_F(ImportDialogs, CardImageImportThatFailsSaysSoAndShowsTheLog) {
    start(project_);
    // With a remembered file, the name fields default to that file's name, extension included,
    // even though the file does not exist.
    main()->setImportFileName(home_ + "/missing.dat");
    trigger(QStringLiteral("editImportQOR1Menu"));
    QorDialog *d = openDialog("qor1ImportDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "qor1ImportBasinIDText"), QStringLiteral("missing.dat"));
    press(d, "qor1ImportButton");
    bool failed = false;
    // The text is only searched, not matched exactly, because the failure notice carries more
    // after this sentence; the next failure test shows the reason text that follows.
    for (const auto &n : answerer.notices)
        failed = failed || n.text.contains(QStringLiteral("Import of QOR-1 file unsuccessful."));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(d->isOpen());
    // The failure also brings up the project log, whose title names the project.
    QorDialog *log = openDialog("errorMessageDialog", "projectLog");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("TAL * Message Log for CedarCreek"));
}

} // namespace

namespace {

// A card-image deck written for these tests: two subbasins, a reach and a junction.
std::string twoSubbasinDeck() {
    // The four KK blocks are why the import below expects four elements.
    return "IT    60 01JAN00    0000      49\n"
           "KK  SUB1\n"
           "BA     5\n"
           "LS            75\n"
           "UC     2       3\n"
           "PB     3\n"
           "PI    .5       1       1      .5\n"
           "KK  RCH1\n"
           "RM     1      .2\n"
           "KK  SUB2\n"
           "BA     3\n"
           "LS            80\n"
           "UC     1       2\n"
           "PB     3\n"
           "KK  JCT1\n"
           "HC     2\n"
           "ZZ\n";
}

TEST_F(ImportDialogs, CardImageImportTakesThePathTypedIntoItsField) {
    start(project_);
    trigger(QStringLiteral("editImportQOR1Menu"));
    QorDialog *d = openDialog("qor1ImportDialog");
    ASSERT_NE(d, nullptr);
    // The file field starts empty: the project's folder is no file to import.
    EXPECT_EQ(field(d, "qor1ImportFilenameText"), QString());
    EXPECT_EQ(field(d, "qor1ImportBasinIDText"), QStringLiteral("CedarCreek"));

    // Import with an empty field says why nothing happened.
    for (const char *item : {"qor1ImportBasinIDText", "qor1ImportPrecipIDText", "qor1ImportControlIDText"})
        type(d, item, QStringLiteral("Deck"));
    press(d, "qor1ImportButton");
    EXPECT_TRUE(noted(QStringLiteral("Choose the QOR-1 file to import.")));
    EXPECT_TRUE(d->isOpen());

    const std::string deck = home_ + "/deck.dat";
    windows_test::writeText(deck, twoSubbasinDeck());
    // The path is typed into the field without using the chooser; the import reads whatever the
    // field holds.
    type(d, "qor1ImportFilenameText", QString::fromStdString(deck));
    press(d, "qor1ImportButton");
    EXPECT_FALSE(d->isOpen());
    ASSERT_NE(project()->currentBasinModel(), nullptr);
    EXPECT_EQ(project()->currentBasinModel()->getElements().size(), 4u);
    EXPECT_TRUE(fs::exists(folder() + "Deck.basin"));
    EXPECT_EQ(main()->importFileName(), deck);
}

TEST_F(ImportDialogs, AFailedCardImageImportNamesItsReasonAndLeavesNoModel) {
    start(project_);
    // isModelDirty returns an int, so it is compared with zero to give a flag that can be
    // restored-checked at the end.
    const bool dirtyBefore = project()->isModelDirty() != 0;
    const std::size_t basins = project()->basinList().size();
    const std::size_t mets = project()->metList().size();
    const std::size_t controls = project()->controlList().size();
    trigger(QStringLiteral("editImportQOR1Menu"));
    QorDialog *d = openDialog("qor1ImportDialog");
    ASSERT_NE(d, nullptr);
    const std::string deck = home_ + "/notadeck.dat";
    // The file ends with ZZ but holds no valid cards, so the reader has to reject its content
    // rather than fail to find the file.
    windows_test::writeText(deck, "THIS IS NO DECK\nZZ\n");
    type(d, "qor1ImportFilenameText", QString::fromStdString(deck));
    for (const char *item : {"qor1ImportBasinIDText", "qor1ImportPrecipIDText", "qor1ImportControlIDText"})
        type(d, item, QStringLiteral("Bad"));
    press(d, "qor1ImportButton");

    // The notice must carry both the failure sentence and this reason, and the project log must
    // hold the same reason.
    const QString reason = QStringLiteral("File is not an QOR-1 file: ");
    bool told = false;
    for (const auto &n : answerer.notices)
        told = told || (n.text.contains(QStringLiteral("Import of QOR-1 file unsuccessful.")) &&
                        n.text.contains(reason));
    EXPECT_TRUE(told);
    EXPECT_TRUE(d->isOpen());
    auto *log = dynamic_cast<MessageLogWindow *>(openDialog("errorMessageDialog", "projectLog"));
    ASSERT_NE(log, nullptr);
    bool logged = false;
    for (const std::string &line : log->lines())
        logged = logged || QString::fromStdString(line).contains(reason);
    EXPECT_TRUE(logged);

    // A failed import must roll back completely: no list entry, no dirty flag and, below, no file
    // of any of the three kinds.
    EXPECT_EQ(project()->basinList().size(), basins);
    EXPECT_EQ(project()->metList().size(), mets);
    EXPECT_EQ(project()->controlList().size(), controls);
    EXPECT_EQ(project()->isModelDirty() != 0, dirtyBefore);
    for (const char *file : {"Bad.basin", "Bad.met", "Bad.control"})
        EXPECT_FALSE(fs::exists(folder() + file)) << file;
}

} // namespace
