// The project dialogs reached from the File menu: open (listed and found on disk), new, save
// as, rename and delete, with their refusals and the windows of the project they replace.
#include "WindowsTestSupport.h"

#include "tal/app/DialogSupport.h"
#include "tal/app/DirectoryChooser.h"
#include "tal/app/OpenProjectDialog.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace tal;
using windows_test::EditsDialog;

namespace {

namespace fs = std::filesystem;

// Fixture for the project dialog tests. It has the same item helpers as the model dialog tests,
// plus helpers that write project files on disk and put a second project on the project list.
class ProjectDialogs : public windows_test::ProgramFixture {
protected:
    Project *project() const { return app_->projectManager()->currentProject(); }
    ProjectManager *projects() const { return app_->projectManager(); }
    // The program on the example project, which is on the project list.
    void startListed() {
        start(project_);
        ASSERT_NE(project(), nullptr);
        projects()->addCurrentProject();
    }
    // Notices the user has read and closed.
    void clearNotices() {
        // Copies the list before clearing it, then hides each notice still attached, so noted()
        // later sees only new notices.
        const auto seen = answerer.notices;
        answerer.notices.clear();
        for (const auto &n : seen)
            if (n.notice)
                n.notice->hide();
    }

    // Unlike the model fixture, this always looks up the dialog with openDialog's default key.
    QorDialog *openFromMenu(const char *command, const char *dialog) {
        trigger(QString::fromUtf8(command));
        QorDialog *d = openDialog(dialog);
        EXPECT_NE(d, nullptr) << dialog;
        return d;
    }
    static QString field(QorDialog *d, const char *item) {
        // A missing value reads as an empty QString.
        return QorDialog::itemValue(d->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    static void type(QorDialog *d, const char *item, const QString &text) {
        auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
        ASSERT_NE(line, nullptr) << item;
        line->setText(text);
    }
    static void press(QorDialog *d, const char *button) {
        // click() runs the button's handlers at once, so answers must be queued in
        // answerer.answers before the press.
        auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(button)));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static QTableWidget *table(QorDialog *d, const char *item) {
        return qobject_cast<QTableWidget *>(d->findItem(QString::fromUtf8(item)));
    }
    // A missing cell gives an empty string, so the result has one entry per row, padding rows
    // included.
    static QStringList column(QTableWidget *t, int c) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
    bool noted(const QString &text) const {
        // Whole-text match only.
        for (const auto &n : answerer.notices)
            if (n.text == text)
                return true;
        return false;
    }
    // A second project on disk: "<home>/<folder>/<file>" with its two header lines.
    std::string makeProjectOnDisk(const std::string &folder, const std::string &file,
                                  const std::string &name, const std::string &description) {
        // Creates the folder as needed and writes the project header: Project, Description,
        // Version and End. For example, ("Second", "Second.tal", "Second", "Another watershed")
        // writes home_/Second/Second.tal and returns that path.
        fs::create_directories(home_ + "/" + folder);
        const std::string path = home_ + "/" + folder + "/" + file;
        windows_test::writeText(path, "Project: " + name + "\n     Description: " + description +
                                          "\n     Version: 1.0\nEnd:\n");
        return path;
    }
    // Puts a project found on disk on the list through the open dialog, then reopens Cedar Creek.
    void listSecondProject() {
        // After this, the folder Second holds only Second.tal, so it is row 0 of the unlisted
        // table.
        makeProjectOnDisk("Second", "Second.tal", "Second", "Another watershed");
        QorDialog *open = openFromMenu("fileOpenProjectMenu", "talOpenProjectDialog");
        auto *d = dynamic_cast<TalOpenProjectDialog *>(open);
        ASSERT_NE(d, nullptr);
        // Tab 1 is the page listing project files found in the chooser's folder.
        qobject_cast<QTabWidget *>(d->findItem(QStringLiteral("talOpenProjectNotebook")))->setCurrentIndex(1);
        ASSERT_TRUE(d->chooser()->enter("Second"));
        // With Add checked, opening the found project also puts it on the project list.
        qobject_cast<QAbstractButton *>(d->findItem(QStringLiteral("talOpenProjectAddButton")))->setChecked(true);
        table(d, "talOpenProjectUnlistedTable")->selectRow(0);
        press(d, "talOpenProjectOpenButton");
        ASSERT_EQ(project()->name(), "Second");
        // CedarCreek is opened again, so callers start on it with both projects on the list.
        ASSERT_NE(projects()->openProject("CedarCreek"), nullptr);
    }
};

TEST_F(ProjectDialogs, NewProjectFollowsTheNameInItsFolderAndBecomesCurrent) {
    start(project_);
    QorDialog *d = openFromMenu("fileNewProjectMenu", "talNewProjectDialog");
    ASSERT_NE(d, nullptr);
    const std::string base = home_ + "/";
    // The folder field starts as the home folder with a trailing slash.
    EXPECT_EQ(field(d, "talNewProjDirectoryText").toStdString(), base);
    type(d, "talNewProjProjNameText", QStringLiteral("Upper Creek/2+a.b"));
    // The folder follows the name: space and slash become underscores, while '+' and '.' stay, so
    // "Upper Creek/2+a.b" gives "Upper_Creek_2+a.b".
    EXPECT_EQ(field(d, "talNewProjDirectoryText").toStdString(), base + "Upper_Creek_2+a.b");
    // A folder typed by the user becomes the base of the next name.
    type(d, "talNewProjDirectoryText", QStringLiteral("/elsewhere/Other"));
    type(d, "talNewProjProjNameText", QStringLiteral("Upper Creek"));
    EXPECT_EQ(field(d, "talNewProjDirectoryText"), QStringLiteral("/elsewhere/Upper_Creek"));
    // The folder is put back under home so that the project is later created there.
    type(d, "talNewProjDirectoryText", QString::fromStdString(base + "Upper_Creek"));

    // The name field takes twenty characters.
    auto *name = qobject_cast<QLineEdit *>(d->findItem(QStringLiteral("talNewProjProjNameText")));
    name->clear();
    name->setFocus();
    // keyClicks types as a user would; of the 26 letters, only the first 20 are kept.
    QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(name->text(), QStringLiteral("abcdefghijklmnopqrst"));

    struct Refusal {
        const char *name;
        const char *note;
    } refusals[] = {
        {"", "Project must have a name.\n Enter a project name."},
        {"   ", "Project must have a name.\n Enter a project name."},
        {"PROJECTS", "Duplicate project names are not allowed.\nEnter a different project name."},
    };
    for (const Refusal &r : refusals) {
        clearNotices();
        type(d, "talNewProjProjNameText", QString::fromUtf8(r.name));
        press(d, "talNewProjOKButton");
        EXPECT_TRUE(noted(QString::fromUtf8(r.note))) << r.name;
        EXPECT_TRUE(d->isOpen());
        // Each refusal keeps CedarCreek current and the dialog open.
        EXPECT_EQ(project()->name(), "CedarCreek");
    }

    type(d, "talNewProjProjNameText", QStringLiteral("Upper Creek"));
    type(d, "talNewProjProjDescText", QStringLiteral("Above the falls"));
    type(d, "talNewProjDirectoryText", QString::fromStdString(base + "Upper_Creek"));
    press(d, "talNewProjOKButton");
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->name(), "Upper Creek");
    EXPECT_EQ(project()->description(), "Above the falls");
    // The project's folder is created under home.
    EXPECT_TRUE(fs::is_directory(home_ + "/Upper_Creek"));
    EXPECT_FALSE(d->isOpen());
    // The new project is first among the recent projects, is on the project list, and is shown by
    // name in the main window.
    EXPECT_EQ(app_->recentProjects().front(), "Upper Creek");
    bool listed = false;
    for (const ProjectListEntry &e : projects()->entries())
        listed = listed || e.name == "Upper Creek";
    EXPECT_TRUE(listed);
    EXPECT_EQ(main()->findItem(QStringLiteral("talMainProjNameText"))->property("text").toString(),
              QStringLiteral("Upper Creek"));
}

// The windows of the old project are settled before it closes: a window with edits is asked
// about first (Cancel keeps everything), the others are closed, none is left on a project that
// has gone.
TEST_F(ProjectDialogs, NewProjectSettlesTheWindowsOfTheProjectItReplaces) {
    start(project_);
    trigger(QStringLiteral("optionsDefaultMenu"));
    // QPointer, because the attributes dialog may be deleted when its project closes.
    QPointer<QorDialog> attributes = openDialog("talProjectAttribDialog");
    ASSERT_NE(attributes, nullptr);
    QorDialog *d = openFromMenu("fileNewProjectMenu", "talNewProjectDialog");
    ASSERT_NE(d, nullptr);
    // An editor with unapplied edits, which must be settled before the project can close.
    auto *edits = new EditsDialog(kCategoryBasin, "basinEditor");
    edits->open();

    type(d, "talNewProjProjNameText", QStringLiteral("Fresh"));
    answerer.asked.clear();
    // Cancel answers the dirty-basin question. The project, the editor and the New dialog all
    // stay.
    answerer.answers = {QStringLiteral("Cancel")};
    press(d, "talNewProjOKButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("dirtyBasinConfirm"));
    EXPECT_EQ(project()->name(), "CedarCreek");
    EXPECT_TRUE(edits->isOpen());
    EXPECT_TRUE(d->isOpen());

    // With this answer, the edits are not applied and the editor closes along with the old
    // project.
    answerer.answers = {QStringLiteral("Apply")}; // forget the edits
    press(d, "talNewProjOKButton");
    EXPECT_EQ(project()->name(), "Fresh");
    EXPECT_FALSE(edits->isOpen());
    // The attributes dialog of the old project is gone or closed.
    EXPECT_TRUE(attributes.isNull() || !attributes->isOpen());
    // The main window shows the new project and works on it.
    trigger(QStringLiteral("optionsDefaultMenu"));
    ASSERT_NE(openDialog("talProjectAttribDialog"), nullptr);
    EXPECT_EQ(field(openDialog("talProjectAttribDialog"), "talProjAttributesProjectTxt"), QStringLiteral("Fresh"));
}

TEST_F(ProjectDialogs, OpenProjectFindsProjectFilesInAFolderAndListsThem) {
    start(project_);
    // Five files in Second: two project files, projects.tal, a header with an empty description, a
    // file with only a name line, and a .txt file.
    makeProjectOnDisk("Second", "Second.tal", "Second", "Another watershed");
    makeProjectOnDisk("Second", "projects.tal", "Not", "the projects file");
    makeProjectOnDisk("Second", "Bare.tal", "Bare", "");
    windows_test::writeText(home_ + "/Second/Nameonly.tal", "Nameonly\n");
    windows_test::writeText(home_ + "/Second/notes.txt", "Project: Notes\n");
    auto *d = dynamic_cast<TalOpenProjectDialog *>(openFromMenu("fileOpenProjectMenu", "talOpenProjectDialog"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talOpenProjectNameText"), QStringLiteral("CedarCreek"));
    // The chooser starts in the home folder.
    EXPECT_EQ(d->chooser()->directory(), home_);
    // The home folder's entries: its subfolders with ".." first; never ".".
    const std::vector<std::string> &entries = d->chooser()->entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "..");
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "."), 0);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Second"), entries.end());

    ASSERT_TRUE(d->chooser()->enter("Second"));
    QStringList names;
    // Entries are joined as "name|description" and sorted, so the folder's listing order does not
    // matter.
    for (const auto &u : d->unlisted())
        names << QString::fromStdString(u.name + "|" + u.description);
    names.sort();
    // Only Bare, Nameonly and Second are found: projects.tal and notes.txt are left out, and
    // Nameonly has an empty description.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bare|"), QStringLiteral("Nameonly|"),
                                  QStringLiteral("Second|Another watershed")}));
    // The table shows the same three rows.
    EXPECT_EQ(tal::pickRowCount(table(d, "talOpenProjectUnlistedTable")), 3);
    // Up and back down again through the list.
    ASSERT_TRUE(d->chooser()->up());
    EXPECT_EQ(d->chooser()->directory(), home_);
    // enter() accepts only a name the chooser lists, so "../.." is refused and the folder stays.
    EXPECT_FALSE(d->chooser()->enter("../..")) << "only a folder the list shows";
    ASSERT_TRUE(d->chooser()->enter("Second"));

    // With "Add to Project List" a name on the list is refused.
    auto *add = qobject_cast<QAbstractButton *>(d->findItem(QStringLiteral("talOpenProjectAddButton")));
    // Second is not yet on the list, so with Add checked, opening it also lists it.
    add->setChecked(true);
    qobject_cast<QTabWidget *>(d->findItem(QStringLiteral("talOpenProjectNotebook")))->setCurrentIndex(1);
    QTableWidget *unlisted = table(d, "talOpenProjectUnlistedTable");
    int secondRow = -1;
    // Second's row is found by text because the order is not fixed.
    for (int r = 0; r < unlisted->rowCount(); ++r)
        if (unlisted->item(r, 0)->text() == QStringLiteral("Second"))
            secondRow = r;
    ASSERT_GE(secondRow, 0);
    unlisted->selectRow(secondRow);
    // Selecting the row copies its name into the name field.
    EXPECT_EQ(field(d, "talOpenProjectNameText"), QStringLiteral("Second"));
    emit unlisted->cellDoubleClicked(secondRow, 0);
    EXPECT_EQ(project()->name(), "Second");
    EXPECT_EQ(project()->description(), "Another watershed");
    EXPECT_FALSE(d->isOpen());
    bool listed = false;
    for (const ProjectListEntry &e : projects()->entries())
        listed = listed || e.name == "Second";
    EXPECT_TRUE(listed);
    // The opened project also goes first on the recent list.
    EXPECT_EQ(app_->recentProjects().front(), "Second");
}

TEST_F(ProjectDialogs, OpenProjectFromTheListAndByTypingItsName) {
    startListed();
    listSecondProject();
    auto *d = dynamic_cast<TalOpenProjectDialog *>(openFromMenu("fileOpenProjectMenu", "talOpenProjectDialog"));
    ASSERT_NE(d, nullptr);
    QTableWidget *listed = table(d, "talOpenProjectListTable");
    ASSERT_TRUE(column(listed, 0).contains(QStringLiteral("Second")));
    EXPECT_EQ(listed->horizontalHeaderItem(0)->text(), QStringLiteral("Project ID"));
    // The current project's row is selected; typing a listed name selects its row, any other
    // name clears the selection.
    EXPECT_EQ(listed->item(listed->currentRow(), 0)->text(), QStringLiteral("CedarCreek"));
    auto *name = qobject_cast<QLineEdit *>(d->findItem(QStringLiteral("talOpenProjectNameText")));
    // The name field holds "CedarCreek", so typing "x" gives "CedarCreekx". No row matches, so the
    // selection clears.
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_TRUE(listed->selectedItems().isEmpty());
    name->clear();
    // Typing "Second" matches a listed row and selects it.
    QTest::keyClicks(name, QStringLiteral("Second"));
    ASSERT_FALSE(listed->selectedItems().isEmpty());
    EXPECT_EQ(listed->selectedItems().first()->text(), QStringLiteral("Second"));
    press(d, "talOpenProjectOpenButton");
    EXPECT_EQ(project()->name(), "Second");
    EXPECT_FALSE(d->isOpen());
}

// Started without a project, Open leads to the dialog; closing it without opening one asks
// whether to end the program, and OK keeps the program (and the dialog) up.
TEST_F(ProjectDialogs, WithoutAProjectClosingTheOpenDialogAsksFirst) {
    // start("") starts with no project. An Ok is queued first so that any question asked while
    // starting is answered.
    answerer.answers = {QStringLiteral("Ok")};
    start("");
    QorDialog *d = openDialog("talOpenProjectDialog");
    ASSERT_NE(d, nullptr);
    answerer.asked.clear();
    answerer.answers = {QStringLiteral("Ok")};
    // Cancel asks talNewProjectConfirm; the Ok answer keeps both the dialog and the main window
    // open.
    press(d, "talOpenProjectCancelButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].name, QStringLiteral("talNewProjectConfirm"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Press OK to return to Open Project screen.")));
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(main()->isOpen());
    // The main window is not blocked while the dialog waits.
    EXPECT_FALSE(plat::kit::isWindowBlocked(main()));
    // Open with nothing selected closes the dialog, which then asks again; "Cancel" ends.
    table(d, "talOpenProjectListTable")->clearSelection();
    // The dialog asks again after Open with nothing selected; Cancel then closes the main window
    // too.
    answerer.answers = {QStringLiteral("Cancel")};
    press(d, "talOpenProjectOpenButton");
    EXPECT_FALSE(d->isOpen());
    EXPECT_FALSE(main()->isOpen());
}

TEST_F(ProjectDialogs, SaveProjectAsCopiesAndListsTheCopy) {
    startListed();
    listSecondProject();
    QorDialog *d = openFromMenu("fileCopyProjectMenu", "talCopyProjectDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talCopyProjectFromText"), QStringLiteral("CedarCreek"));
    EXPECT_EQ(field(d, "talCopyProjectDirectoryText").toStdString(), home_ + "/");
    // With Add checked, the copy's name must not already be on the list.
    auto *add = qobject_cast<QAbstractButton *>(d->findItem(QStringLiteral("talCopyProjectAddButton")));
    add->setChecked(true);

    // An empty To field is refused first.
    press(d, "talCopyProjectOKButton");
    EXPECT_TRUE(noted(QStringLiteral("Project must have a name.\n Enter a project name.")));
    // Second was listed by listSecondProject, so copying under that name with Add checked is
    // refused.
    type(d, "talCopyProjectToText", QStringLiteral("Second"));
    press(d, "talCopyProjectOKButton");
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().title, QStringLiteral("Copy Project Notice"));
    EXPECT_EQ(answerer.notices.back().text,
              QStringLiteral("A project cannot be copied and added to the project list using a duplicate "
                             "name.  Change name or deselect Add Project button."));
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(project()->name(), "CedarCreek");

    type(d, "talCopyProjectToText", QStringLiteral("Cedar Copy"));
    // The folder follows the new name: "Cedar Copy" gives home_/Cedar_Copy.
    EXPECT_EQ(field(d, "talCopyProjectDirectoryText").toStdString(), home_ + "/Cedar_Copy");
    press(d, "talCopyProjectOKButton");
    ASSERT_NE(project(), nullptr);
    // The copy becomes the current project.
    EXPECT_EQ(project()->name(), "Cedar Copy");
    // An empty description field keeps the description of the project copied.
    EXPECT_EQ(project()->description(), "A small made-up watershed above Cedar Lake, for trying the program");
    // Either a copied model file or the copy's project file shows the copy was written.
    EXPECT_TRUE(fs::exists(home_ + "/Cedar_Copy/CedarCreek.basin") ||
                fs::exists(home_ + "/Cedar_Copy/Cedar_Copy.tal"));
    EXPECT_TRUE(fs::exists(project_)) << "the original stays";
    // The copy's name appears in the projects file because Add was checked.
    EXPECT_NE(windows_test::readText(projects()->projectsFile()).find("Cedar Copy"), std::string::npos);
}

TEST_F(ProjectDialogs, RenameProjectRefusesListedAndReservedNames) {
    startListed();
    listSecondProject();
    QorDialog *d = openFromMenu("fileRenameProjectMenu", "talRenameProjectDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(field(d, "talRenameProjectFromText"), QStringLiteral("CedarCreek"));
    // "second" matches the listed Second in another case; "Projects" is refused with the same
    // duplicate notice.
    for (const char *refused : {"second", "Projects"}) {
        clearNotices();
        type(d, "talRenameProjectToText", QString::fromUtf8(refused));
        press(d, "talRenameProjectOKButton");
        EXPECT_TRUE(noted(QStringLiteral("Duplicate project names are not allowed.\nEnter a different project name.")))
            << refused;
        EXPECT_TRUE(d->isOpen());
    }
    type(d, "talRenameProjectToText", QStringLiteral("Cedar Lake"));
    // The folder follows the new name.
    EXPECT_EQ(field(d, "talRenameProjectDirectoryText").toStdString(), home_ + "/Cedar_Lake");
    press(d, "talRenameProjectOKButton");
    ASSERT_NE(project(), nullptr);
    EXPECT_EQ(project()->name(), "Cedar Lake");
    // The project file is renamed in the new folder as well: Cedar_Lake/Cedar_Lake.tal.
    EXPECT_TRUE(fs::exists(home_ + "/Cedar_Lake/Cedar_Lake.tal"));
    EXPECT_FALSE(d->isOpen());
}

TEST_F(ProjectDialogs, DeleteProjectConfirmsOnceAndReturnsToTheProjectThatWasOpen) {
    startListed();
    listSecondProject();
    // A file in home, outside any project folder, that must survive the delete.
    windows_test::writeText(home_ + "/outside.basin", "Basin: Outside\n");
    QorDialog *d = openFromMenu("fileDeleteProjectMenu", "talDeleteProjectDialog");
    ASSERT_NE(d, nullptr);
    QTableWidget *t = table(d, "talDeleteProjectTable");
    // Two projects and four empty rows; a click on an empty row names nothing.
    ASSERT_EQ(t->rowCount(), 6);
    // The name field starts on the current project; selecting padding row 5 leaves it there.
    EXPECT_EQ(field(d, "talDeleteProjectNameText"), QStringLiteral("CedarCreek"));
    t->selectRow(5);
    EXPECT_EQ(field(d, "talDeleteProjectNameText"), QStringLiteral("CedarCreek"));

    // A name that is not on the list opens nothing and closes nothing.
    type(d, "talDeleteProjectNameText", QStringLiteral("Nowhere"));
    // An unknown name gets a notice, keeps CedarCreek open and keeps the dialog up.
    press(d, "talDeleteProjectDeleteButton");
    EXPECT_TRUE(noted(QStringLiteral("Project not found on project list: Nowhere")));
    EXPECT_EQ(project()->name(), "CedarCreek");
    EXPECT_TRUE(d->isOpen());

    // Second's row is found by its text.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == QStringLiteral("Second"))
            t->selectRow(r);
    EXPECT_EQ(field(d, "talDeleteProjectNameText"), QStringLiteral("Second"));
    answerer.asked.clear();
    // Delete closes the list dialog, opens Second, and shows a confirm dialog found under the key
    // "Second".
    press(d, "talDeleteProjectDeleteButton");
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(project()->name(), "Second");
    QorDialog *confirm = openDialog("talDeleteProjectConfirmDialog", "Second");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(field(confirm, "talDeleteProjectNameText"), QStringLiteral("Second"));
    // The confirm dialog shows the project folder with a trailing slash.
    EXPECT_EQ(field(confirm, "talDeleteProjectDirectoryText").toStdString(), home_ + "/Second/");
    // Checking the files box deletes Second's files along with its list entry.
    qobject_cast<QAbstractButton *>(confirm->findItem(QStringLiteral("talDeleteProjectFilesCheckbox")))->setChecked(true);
    press(confirm, "talDeleteProjectOKButton");
    // No further question follows the confirm dialog.
    EXPECT_TRUE(answerer.asked.empty()) << "the confirmation dialog is the one question";
    // Second.tal is removed; the file outside and CedarCreek's project file stay.
    EXPECT_FALSE(fs::exists(home_ + "/Second/Second.tal"));
    EXPECT_TRUE(fs::exists(home_ + "/outside.basin"));
    EXPECT_TRUE(fs::exists(project_));
    for (const ProjectListEntry &e : projects()->entries())
        EXPECT_NE(e.name, "Second");
    ASSERT_NE(project(), nullptr);
    // The project that was open before the delete, CedarCreek, is current again.
    EXPECT_EQ(project()->name(), "CedarCreek");
}

TEST_F(ProjectDialogs, DeletingTheOpenProjectOffersTheOpenDialogAndCancelKeepsIt) {
    startListed();
    listSecondProject();
    // Second is made current so the delete targets the open project.
    ASSERT_NE(projects()->openProject("Second"), nullptr);
    QorDialog *d = openFromMenu("fileDeleteProjectMenu", "talDeleteProjectDialog");
    ASSERT_NE(d, nullptr);
    // With no row picked, Delete acts on the name field, which names Second, as the confirm
    // dialog's key shows.
    press(d, "talDeleteProjectDeleteButton");
    QorDialog *confirm = openDialog("talDeleteProjectConfirmDialog", "Second");
    ASSERT_NE(confirm, nullptr);
    press(confirm, "talDeleteProjectCancelButton");
    // Cancel keeps Second current and its file on disk.
    EXPECT_EQ(project()->name(), "Second");
    EXPECT_TRUE(fs::exists(home_ + "/Second/Second.tal"));

    d = openFromMenu("fileDeleteProjectMenu", "talDeleteProjectDialog");
    press(d, "talDeleteProjectDeleteButton");
    confirm = openDialog("talDeleteProjectConfirmDialog", "Second");
    ASSERT_NE(confirm, nullptr);
    // With the files box unchecked, OK removes only the list entry; the project file stays.
    press(confirm, "talDeleteProjectOKButton"); // the list entry only: files stay
    // With its project gone, there is no current project and the Open Project dialog is shown.
    EXPECT_EQ(project(), nullptr);
    EXPECT_TRUE(fs::exists(home_ + "/Second/Second.tal"));
    EXPECT_NE(openDialog("talOpenProjectDialog"), nullptr);
}

} // namespace
