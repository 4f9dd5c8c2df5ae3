// What the project, model and run dialogs share: the current project looked up at each use,
// name-and-description pick tables, field access by item name, notes to the user, the
// description editor of a field, closing the other windows before a project changes, and the
// folder browser.
#pragma once

#include "platform/kit/Commands.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class QTableWidget;
class QWidget;

namespace tal {

class Project;
class ProjectManager;
class QorDialog;
class TalMainDialog;
class TalTextitem;

// As the text items declare it.
using FieldHelpFunction = const char *(*)(unsigned fieldIndex);
struct ModelListEntry;

ProjectManager *currentProjectManager();
// Never held by a dialog past one command: a project can close under any window.
Project *openProjectNow();
TalMainDialog *programMainWindow();

// A pick table: two columns of names and descriptions, whole rows selected one at a time.
// Rows past the entries (padding) name nothing.
struct PickRow {
    std::string name;
    std::string description;
};
std::vector<PickRow> pickRows(const std::vector<ModelListEntry> &entries);
void fillPickTable(QTableWidget *table, const QString &nameHeading,
                   const std::vector<PickRow> &rows, const std::string &selectName,
                   int padToRows = 0);
// The row of an entry that is selected; -1 for none, for a padding row and for an empty table.
int pickedRow(const QTableWidget *table);
std::string pickedName(const QTableWidget *table);
// Selects the first row whose name (blanks removed) equals the text; clears the selection
// when none does.
void selectPickRow(QTableWidget *table, const std::string &name);
int pickRowCount(const QTableWidget *table);

// The text of a dialog's field: at most `limit` characters, blanks removed at both ends
// unless `raw`.
std::string fieldText(const QorDialog *dialog, const char *item, int limit = 79, bool raw = false);
// Shows the text in the field; as its stored text too when `stored`.
void setFieldText(QorDialog *dialog, const char *item, const std::string &text, bool stored = true);
bool isChecked(const QorDialog *dialog, const char *item);
TalTextitem *textItem(const QorDialog *dialog, const char *item);

// A note to the user (an information notice).
void postNote(const std::string &text);

// The Help button of the project and model dialogs: the help contents.
int showHelpCommand(const QString &, plat::kit::CommandContext &);

// The text editor of a field's description: none twice for one field.
void openDescriptionEditor(QorDialog *owner, const char *item, const char *leftLabel);
// The read-only viewer of a field's text (at most 1023 characters), keyed by the field's
// name: a second request raises the open one.
void openDescriptionViewer(QorDialog *owner, const char *item, const char *leftLabel);

// Closes every open window of the program but the main window and the named ones, each
// through its own close; the project they show is about to change.
void closeOtherWindows(const std::vector<const QorDialog *> &keep);

// A folder browser over the dialog; `chosen` gets the folder. Not modal.
void browseForFolder(QorDialog *owner, const QString &title,
                     std::function<void(const std::string &folder)> chosen);

// The base directory of a directory field and the name in file-name form: the field that
// follows a name as it is typed.
std::string followedDirectory(const std::string &base, const std::string &name);

// The command that calls a member of the dialog that issued it.
template <class D, int (D::*Member)()>
int dialogCommand(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = dynamic_cast<D *>(context.dialog))
        return (d->*Member)();
    return 1;
}

// The commands and set-up that the dialogs of projects, models, runs and imports share.
// A command that closes the dialog it came from.
int closeCommand(const QString &, plat::kit::CommandContext &context);
// A command that does nothing: the button's work is done elsewhere.
int noCommand(const QString &, plat::kit::CommandContext &);
// The named text items of a dialog, and its message line.
void makeFields(QorDialog *d, std::initializer_list<const char *> names);
// Gives a text item its field help, its index among the dialog's fields and its length.
void setHelp(QorDialog *d, const std::string &item, FieldHelpFunction help, int index,
             int maxLength = 1024);
// A dialog whose layout is loaded: destroyed when it closes, its message line set up.
void finishLoad(QorDialog *d);
// Puts a read-only text into a table cell.
void setCell(QTableWidget *table, int row, int column, const QString &text);

} // namespace tal
