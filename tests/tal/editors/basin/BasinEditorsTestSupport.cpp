/*
 * Carries out the fixture's steps through the program's own commands and windows, as a user would.
 * startCedarCreek must run first: it starts the program on project_ and makes sure a basin model
 * is current. basin() looks up the current project on every call, so it stays valid across a
 * restart of the program. The dialog helpers use gtest assertions, so a missing dialog, item or
 * command fails the test and returns from the helper at once. takeNotices drains the notices the
 * shared answerer recorded, so each call sees only those opened since the last one.
 */
#include "BasinEditorsTestSupport.h"

#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

#include <QComboBox>
#include <QLineEdit>

namespace basin_test {

// A basin model that is already current is kept; only when none is current is "Cedar Creek"
// opened.
void BasinFixture::startCedarCreek() {
    start(project_);
    ASSERT_NE(main(), nullptr);
    tal::Project *project = tal::currentProject();
    ASSERT_NE(project, nullptr);
    if (!project->currentBasinModel())
        project->openBasinModel("Cedar Creek");
    ASSERT_NE(basin(), nullptr);
}

// Null when there is no current project or it has no current basin model.
tal::BasinManager *BasinFixture::basin() const {
    tal::Project *project = tal::currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

tal::basined::BasinSetupDialog *BasinFixture::openSetup() {
    trigger(QStringLiteral("editBMSetupMenu"));
    return qobject_cast<tal::basined::BasinSetupDialog *>(openDialog("bmSetupDialog"));
}

// Compares column 0 exactly, row by row, so the first row with that name wins and case matters.
int BasinFixture::rowOf(tal::TalTable *table, const std::string &name) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->cellText(r, 0, 0) == name)
            return r;
    return -1;
}

// Reuses an open setup window before triggering the menu, so a second copy is never requested. An
// element that is not in the table gives selectRow a row of -1.
tal::QorDialog *BasinFixture::openEditor(const std::string &element, const char *dialogName,
                                         const char *key) {
    tal::basined::BasinSetupDialog *setup = qobject_cast<tal::basined::BasinSetupDialog *>(openDialog("bmSetupDialog"));
    if (!setup)
        setup = openSetup();
    if (!setup)
        return nullptr;
    setup->selectRow(rowOf(setup->table(), element));
    press(setup, "bm_mmEditElement");
    return openDialog(dialogName, key);
}

void BasinFixture::press(tal::QorDialog *dialog, const char *command) {
    ASSERT_NE(dialog, nullptr);
    // issue returns a negative value when the command is not issued; the command name is streamed
    // into the failure message.
    ASSERT_GE(dialog->commandSpace()->issue(QString::fromUtf8(command)), 0) << command;
}

void BasinFixture::type(tal::QorDialog *dialog, const char *item, const std::string &text) {
    ASSERT_NE(dialog, nullptr);
    auto *field = qobject_cast<QLineEdit *>(dialog->findItem(QString::fromUtf8(item)));
    ASSERT_NE(field, nullptr) << item;
    // Focus, select all and one Backspace clear the old text, so the field ends up holding only
    // the typed text, entered through real key events.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromStdString(text));
}

std::string BasinFixture::shown(tal::QorDialog *dialog, const char *item) {
    // Tries a line edit first, then a combo box; "<no item>" lets a failed comparison name the
    // problem instead of crashing on a null item.
    auto *field = qobject_cast<QLineEdit *>(dialog->findItem(QString::fromUtf8(item)));
    if (field)
        return field->text().toStdString();
    auto *box = qobject_cast<QComboBox *>(dialog->findItem(QString::fromUtf8(item)));
    return box ? box->currentText().toStdString() : std::string("<no item>");
}

// Reads the basin file from the fixture's copy of the project under home_, so it shows what the
// program last wrote to disk.
std::string BasinFixture::basinFile() const { return windows_test::readText(home_ + "/CedarCreek/CedarCreek.basin"); }

// Clears the recorded list after copying it, so repeated calls never return the same notice twice.
std::vector<std::string> BasinFixture::takeNotices() {
    std::vector<std::string> texts;
    for (const auto &seen : answerer.notices) {
        texts.push_back(seen.text.toStdString());
        if (seen.notice)
            seen.notice->close(); // read: a notice of the same text may open again
    }
    answerer.notices.clear();
    return texts;
}

} // namespace basin_test
