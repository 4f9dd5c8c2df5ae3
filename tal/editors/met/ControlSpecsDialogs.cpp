// The chooser, rename and delete dialogs of control specifications.
#include "tal/editors/met/ControlSpecsDialogs.h"

#include "tal/editors/met/CsControlSpecsDialog.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace tal {

namespace {

// Answers the command's dialog as the given type, or null when the command came from a dialog of
// another type, so each handler below checks the pointer before calling into it.
template <class Dialog> Dialog *dialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<Dialog *>(c.dialog);
}

// Pixel width of the text in the item's own font; the list columns are sized from these widths.
int textWidth(const QWidget *item, const std::string &text) {
    return QFontMetrics(item->font()).horizontalAdvance(QString::fromStdString(text));
}

RowListTable *newRowListTable(QorDialog *dialog, const char *name) {
    return newNamedItem<RowListTable>(dialog, QString::fromUtf8(name));
}

// Fills the rows of a name and description list; the row named `selected` is selected.
// Answers the widths the two columns need.
std::pair<int, int> fillEntries(RowListTable *table, const std::vector<ModelListEntry> &entries,
                                const std::string &selected, const char *nameTitle) {
    // The name column starts at its title's width, so it is never narrower than its header; the
    // description column starts at 0 and grows only with its entries.
    int w0 = textWidth(table, nameTitle), w1 = 0;
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const ModelListEntry &entry : entries) {
        table->setCellText(row, 0, QString::fromStdString(entry.name));
        table->setCellText(row, 1, QString::fromStdString(entry.description));
        // An empty `selected` selects no row, even when an entry's name is empty.
        if (!selected.empty() && entry.name == selected)
            table->selectRow(row);
        // Each column ends at its widest text: a 130 px title with names of 90 and 150 px gives w0
        // = 150.
        w0 = std::max(w0, textWidth(table, entry.name));
        w1 = std::max(w1, textWidth(table, entry.description));
        ++row;
    }
    return {w0, w1};
}

} // namespace

// ---------------------------------------------------------------------------------------------

RowListTable::RowListTable(QWidget *parent) : htable(parent) {}

// Called on every open of the dialogs below, so repeating it only sets the same state again.
// Read-only cells and columns that cannot be selected leave a click with nothing to do but pick a
// row.
void RowListTable::setupColumns(const char *nameTitle, const char *descriptionTitle) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(2);
    setColumnHeaderCount(2);
    showColumnHeader(1);
    showRowHeader(0);
    setColumnTitle(0, QString::fromUtf8(nameTitle));
    setColumnTitle(1, QString::fromUtf8(descriptionTitle));
    for (int c = 0; c < 2; ++c) {
        setColumnEditor(c, newHtableTextCell(this));
        setColumnReadOnly(c, 1);
        setColumnJustify(c, 0);
    }
    setColumnsSelectable(0);
}

// firstSelectedCell fills row and column and tells whether anything is selected; an empty
// selection answers -1.
int RowListTable::selectedRow() const {
    int row = -1, column = -1;
    return firstSelectedCell(&row, &column) ? row : -1;
}

// A row is selected by selecting its first cell.
void RowListTable::selectRow(int row) { selectCell(row, 0); }

// The base handler runs first so the table does its own handling, then the row under the pointer
// is reported with count 1. A release below the last row (rowAt gives -1) reports nothing.
void RowListTable::mouseReleaseEvent(QMouseEvent *event) {
    htable::mouseReleaseEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0)
        emit rowChosen(row, 1);
}

// Qt also delivers a release after the double-click event, so listeners see count 1 both before
// and after this count 2.
void RowListTable::mouseDoubleClickEvent(QMouseEvent *event) {
    htable::mouseDoubleClickEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0)
        emit rowChosen(row, 2);
}

// The key is the field's object name, so there is at most one open text editor per field; when
// findOpenDialog finds one, nothing new is made.
void openDescriptionEditor(QorDialog *owner, TalTextitem *field, const char *leftLabel) {
    const std::string key = field->objectName().toStdString();
    if (findOpenDialog("textEdDialog", key, 0))
        return;
    // The QLineEdit qualifier calls the QString text() rather than TalTextitem's std::string
    // text(), and left() keeps at most the first 1024 characters.
    const std::string text = field->QLineEdit::text().left(1024).toStdString();
    auto *editor = new TextEdDialog(owner);
    editor->setInstanceKey(key);
    editor->setTarget(field);
    // Both labels are set each time, the right one to empty, so no earlier text is left in it.
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")), QString::fromUtf8(leftLabel));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    // Edited and starting text are both the field's current text, so the editor opens with nothing
    // changed.
    editor->setEditedText(text);
    editor->setStartingText(text);
    // Made dependent on the owner, so the editor's lifetime follows the dialog it edits for.
    owner->addDependent(editor);
    editor->open();
}

// ---------------------------------------------------------------------------------------------

ControlIdDialog::ControlIdDialog(QWidget *leader) : QorDialog(leader) {
    // The table is made under its layout name before loadInit reads the layout.
    table_ = newRowListTable(this, "talIdTable");
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talIdDialog"));
    setObjectName(QStringLiteral("controlIdDialog"));
    setCategoryFlags(kCategoryControl);
    // This key and the object name are what openControlChooser looks up, which keeps one chooser
    // open at a time.
    setInstanceKey("control");
    // The dialog is destroyed when it closes, which is why openChosen guards itself with a
    // QPointer across calls that can close it.
    setDestroyOnClose(true);
    // Static command table keyed by item name and ended by a null entry. The lambdas capture
    // nothing and reach the dialog through the context, so every instance can share it. Each one
    // returns 1 whatever happens.
    static const plat::kit::CommandEntry commands[] = {
        {"talIdOkButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<ControlIdDialog>(c))
                 d->ok();
             return 1;
         }},
        {"talIdCancelButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<ControlIdDialog>(c))
                 d->close();
             return 1;
         }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    // bindItems runs after the dictionary is added, so the items are bound to these entries.
    commandSpace()->bindItems();
    // Both clicks and double clicks arrive here; rowChosen tells them apart by the count.
    connect(table_, &RowListTable::rowChosen, this, &ControlIdDialog::rowChosen);
}

void ControlIdDialog::open() {
    // Columns are set and rows refilled on every open, so the list shows the project as it is now.
    table_->setupColumns("Control Specification", "Description");
    fillRows();
    QorDialog::open();
}

// With no project the list is empty and the name column is sized from its title alone.
void ControlIdDialog::fillRows() {
    Project *project = programProject();
    static const std::vector<ModelListEntry> none;
    const auto &entries = project ? project->controlList() : none;
    int width = table_->viewport()->width();
    auto [w0, w1] = fillEntries(table_, entries, chosenName_, "Control Specification");
    // More than 8 entries gets a permanent scroll bar and 24 px taken from the usable width;
    // otherwise no bar at all.
    const bool scroll = entries.size() > 8;
    table_->setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (scroll)
        width -= 24;
    // Worked example: a 400 px viewport with 10 entries gives width 376. With w0 150 and w1 100,
    // 270 < 376, so w1 becomes 206 and the columns get 160 and 216, together exactly 376.
    if (w0 + w1 + 20 < width)
        w1 = width - w0 - 20;
    table_->setColumnWidth(0, w0 + 10);
    table_->setColumnWidth(1, w1 + 10);
}

// The row is checked against the project's current list, since the table was filled from it and
// the list may have changed since. The name is kept so the next fill selects it again. A double
// click opens the entry, a single click only selects it.
void ControlIdDialog::rowChosen(int row, int clickCount) {
    Project *project = programProject();
    if (!project || row < 0 || row >= static_cast<int>(project->controlList().size()))
        return;
    chosenName_ = project->controlList()[static_cast<std::size_t>(row)].name;
    if (clickCount == 2)
        openChosen(chosenName_);
    else
        table_->selectRow(row);
}

// Returns 1 whether or not anything was opened; with no row selected, OK does nothing.
int ControlIdDialog::ok() {
    Project *project = programProject();
    const int row = table_->selectedRow();
    if (!project || row < 0 || row >= static_cast<int>(project->controlList().size()))
        return 1;
    openChosen(project->controlList()[static_cast<std::size_t>(row)].name);
    return 1;
}

void ControlIdDialog::openChosen(const std::string &name) {
    // Guards against this dialog being closed and destroyed during the question below.
    QPointer<ControlIdDialog> self(this);
    Project *project = programProject();
    if (!project)
        return;
    ControlManager *current = project->currentControlSpecs();
    // Asking happens only when other, differently named specifications are current, and either
    // closing the category's dialogs answers 0 or the project reports them modified. Reopening the
    // current name never asks. If the confirm dialog cannot be loaded, the open goes ahead without
    // asking.
    if (current && current->name() != name &&
        (closeDialogsIfNoneModified(kCategoryControl, 0) == 0 || project->isControlSpecsModified())) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Control Specifications"));
            confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
            confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
            if (auto *reset = confirm->findChild<QWidget *>(QStringLiteral("Reset")))
                reset->hide();
            confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
            confirm->setLabelText(QStringLiteral("confirmLabel1"),
                                  QStringLiteral("Control Specs have been modified."));
            confirm->setLabelText(QStringLiteral("confirmLabel2"),
                                  QStringLiteral("Save Control Specs before changing?"));
            // After saving (or forgetting) the dialogs of the category are closed, this one
            // too, and nothing more is opened; Cancel opens the chosen ones unsaved.
            if (resolveModifiedDialogs(kCategoryControl, confirm->run()) == 0)
                return;
        }
    }
    // Checked again after the modal question: this dialog may be gone, and the project is looked
    // up anew.
    if (!self || !(project = programProject()))
        return;
    // On success the chooser closes. It is checked once more because opening the editor can
    // already have closed it.
    if (openControlSpecsEditor(*project, name, this)) {
        if (self)
            self->close();
        return;
    }
    // On failure the chooser stays open and a notice over it names the missing entry.
    auto *notice = new TalNotice(plat::kit::NoticeKind::Information, QStringLiteral("Notice"),
                                 QString::fromStdString("File does not exist for " + name + "."),
                                 false, this);
    notice->open();
}

// The leader is the main window when there is an application, else null. The current
// specifications' name is preselected, or "" when there are none.
ControlIdDialog *makeControlChooser(Project &project) {
    TalApplication *app = TalApplication::instance();
    auto *chooser = new ControlIdDialog(app ? app->mainWindow() : nullptr);
    chooser->setTitle("TAL * Control Specifications * Open");
    ControlManager *current = project.currentControlSpecs();
    chooser->setChosenName(current ? current->name() : std::string());
    chooser->setModal(true);
    return chooser;
}

// Returns early if a chooser is already open under its key. Otherwise a new one opens 30 px right
// and below the given widget, or where the dialog places itself when there is none.
void openControlChooser(Project &project, QWidget *over) {
    if (findOpenDialog("controlIdDialog", "control", 0))
        return;
    ControlIdDialog *chooser = makeControlChooser(project);
    if (over)
        chooser->move(over->pos() + QPoint(30, 30));
    chooser->open();
}

// ---------------------------------------------------------------------------------------------

TalRenameControlDialog::TalRenameControlDialog(QWidget *leader) : QorDialog(leader) {
    // The text items are made under their layout names before loadInit reads the layout.
    for (const char *name : {"talRenameControlFromText", "talRenameControlToText",
                             "talRenameControlDescText", "messageText"})
        newTalTextitem(this, QString::fromUtf8(name));
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talRenameControlDialog"));
    setObjectName(QStringLiteral("talRenameControlDialog"));
    setDestroyOnClose(true);
    // The new name is held to 20 characters by both the item's own limit and QLineEdit's. Field
    // indices 1 and 2 tell the shared help function which field asks.
    if (auto *to = asTalTextitem(findItem(QStringLiteral("talRenameControlToText")))) {
        to->setHelpFunction(renameControlHelp);
        to->setFieldIndex(1);
        to->setMaximumLength(20);
        to->setMaxLength(20);
    }
    if (auto *d = asTalTextitem(findItem(QStringLiteral("talRenameControlDescText")))) {
        d->setHelpFunction(renameControlHelp);
        d->setFieldIndex(2);
    }
    if (auto *from = asTalTextitem(findItem(QStringLiteral("talRenameControlFromText"))))
        from->setupAsMessageArea();
    if (auto *message = asTalTextitem(findItem(QStringLiteral("messageText"))))
        message->setReadOnly(true);
    // OK closes only when the rename returns 0; on -1 the dialog stays open with the user's input.
    // The help button does nothing but reports the command handled.
    static const plat::kit::CommandEntry commands[] = {
        {"talRenameControlOKButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<TalRenameControlDialog>(c))
                 if (d->renameFromDialog() == 0)
                     d->close();
             return 1;
         }},
        {"talRenameControlDescContinButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<TalRenameControlDialog>(c))
                 d->editDescription();
             return 1;
         }},
        {"talRenameControlCancelButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<TalRenameControlDialog>(c))
                 d->close();
             return 1;
         }},
        {"talRenameControlHelpButton", [](const QString &, plat::kit::CommandContext &) { return 1; }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

// The from-field shows the current specifications' name, or stays empty when none are current.
void TalRenameControlDialog::open() {
    Project *project = programProject();
    ControlManager *specs = project ? project->currentControlSpecs() : nullptr;
    if (auto *from = asTalTextitem(findItem(QStringLiteral("talRenameControlFromText"))))
        from->setText(specs ? specs->name() : std::string());
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

// Whether the dialog was open is read before the base close, so dialogClosed is sent only for a
// dialog that was open. That keeps it paired with the dialogOpened sent in open.
void TalRenameControlDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

// The new name is the first 80 characters of the field, trimmed; a blank name is refused with a
// note.
int TalRenameControlDialog::renameFromDialog() {
    auto *to = asTalTextitem(findItem(QStringLiteral("talRenameControlToText")));
    auto *description = asTalTextitem(findItem(QStringLiteral("talRenameControlDescText")));
    const std::string name =
        plat::text::trim(to ? to->QLineEdit::text().left(80).toStdString() : std::string());
    if (name.empty()) {
        postMessage("Must enter a new control name.", kSeverityNote, kMessageNotice);
        return -1;
    }
    Project *project = programProject();
    // Without a project this returns 0, so OK closes the dialog having renamed nothing.
    if (!project)
        return 0;
    // A refused name is told by the project itself; the dialog stays open and the
    // description is left as it was, so that a refusal changes nothing.
    if (project->renameControlSpecs(name) != 0)
        return -1;
    project->setControlSpecsDescription(description ? description->text() : std::string());
    return 0;
}

// Returns 1 so the command counts as handled.
int TalRenameControlDialog::editDescription() {
    if (auto *d = asTalTextitem(findItem(QStringLiteral("talRenameControlDescText"))))
        openDescriptionEditor(this, d, "Control Description :");
    return 1;
}

// ---------------------------------------------------------------------------------------------

TalDeleteControlDialog::TalDeleteControlDialog(QWidget *leader) : QorDialog(leader) {
    // The name field, table and message item are made before loadInit so the layout finds them by
    // name.
    auto *name = newTalTextitem(this, QStringLiteral("talDeleteControlNameText"));
    table_ = newRowListTable(this, "talDeleteControlListTable");
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talDeleteControlDialog"));
    setObjectName(QStringLiteral("talDeleteControlDialog"));
    setDestroyOnClose(true);
    name->setHelpFunction(deleteControlHelp);
    name->setFieldIndex(0);
    if (auto *message = asTalTextitem(findItem(QStringLiteral("messageText"))))
        message->setReadOnly(true);
    static const plat::kit::CommandEntry commands[] = {
        {"talDeleteControlOKButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<TalDeleteControlDialog>(c))
                 d->deleteFromDialog();
             return 1;
         }},
        {"talDeleteControlCancelButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dialogOf<TalDeleteControlDialog>(c))
                 d->close();
             return 1;
         }},
        {"talDeleteControlHelpButton", [](const QString &, plat::kit::CommandContext &) { return 1; }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
    connect(table_, &RowListTable::rowChosen, this, &TalDeleteControlDialog::rowChosen);
}

// The text is stored as well as shown and the modified flag cleared, so the proposed name counts
// as unedited.
void TalDeleteControlDialog::setProposedName(const std::string &name) {
    if (auto *t = asTalTextitem(findItem(QStringLiteral("talDeleteControlNameText")))) {
        t->setText(name);
        t->setStoredText(name);
        t->setModified(0);
    }
}

// Every open refills the list, preselecting the row whose name is in the name field.
void TalDeleteControlDialog::open() {
    table_->setupColumns("Control Spec", "Description");
    fillRows();
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void TalDeleteControlDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

void TalDeleteControlDialog::fillRows() {
    Project *project = programProject();
    static const std::vector<ModelListEntry> none;
    const auto &entries = project ? project->controlList() : none;
    auto *name = asTalTextitem(findItem(QStringLiteral("talDeleteControlNameText")));
    // 24 px is always kept back, whether or not a bar appears.
    const int width = table_->viewport()->width() - 24;
    auto [w0, w1] = fillEntries(table_, entries, name ? name->text() : std::string(), "Control Spec");
    // Worked example: a 400 px viewport gives 376. With three entries of w0 100 and w1 80, w1
    // widens to 256. The columns become 110 and 290 (256 + 34), exactly 400, using the kept 24 px
    // since no bar shows.
    if (w0 + w1 + 20 < width)
        w1 = width - w0 - 20;
    table_->setColumnWidth(0, w0 + 10);
    if (entries.size() > 6) {
        table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        table_->setColumnWidth(1, w1 + 10);
    } else {
        // Lists of six or fewer are padded to six rows. The blank rows lie past the list's end, so
        // rowChosen's bound check ignores clicks on them.
        table_->setRowCount(6);
        table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->setColumnWidth(1, w1 + 34);
    }
}

// The click count is ignored: a click and a double click both copy the row's name into the name
// field and select the row. Neither one deletes.
void TalDeleteControlDialog::rowChosen(int row, int) {
    Project *project = programProject();
    if (!project || row < 0 || row >= static_cast<int>(project->controlList().size()))
        return;
    if (auto *name = asTalTextitem(findItem(QStringLiteral("talDeleteControlNameText"))))
        name->setText(project->controlList()[static_cast<std::size_t>(row)].name);
    table_->selectRow(row);
}

void TalDeleteControlDialog::deleteFromDialog() {
    Project *project = programProject();
    auto *item = asTalTextitem(findItem(QStringLiteral("talDeleteControlNameText")));
    if (!project || !item)
        return;
    // The typed name is trimmed to at most 80 characters and must equal a listed name exactly;
    // otherwise a note asks for it again and the dialog stays open.
    const std::string name = plat::text::trim(item->QLineEdit::text().left(80).toStdString());
    const auto &entries = project->controlList();
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const ModelListEntry &e) { return e.name == name; });
    if (!listed) {
        postMessage("Control name not found in project.  Re-enter control name.", kSeverityNote,
                    kMessageNotice);
        return;
    }
    // Specifications used by runs or optimization runs need a confirmation first. If the confirm
    // dialog cannot be loaded, nothing is deleted.
    if (project->isControlSpecsUsedByRuns(name) ||
        project->isControlSpecsUsedByOptimizationRuns(name)) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (!confirm)
            return;
        confirm->setWindowTitle(QStringLiteral("Delete Control Specifications"));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        for (const char *hidden : {"Apply", "Reset"})
            if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
                b->hide();
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QStringLiteral("The selected Control Spec is used in one or more runs."));
        confirm->setLabelText(QStringLiteral("confirmLabel2"),
                              QStringLiteral("Deleting the Control Spec will delete the computed results."));
        confirm->setLabelText(QStringLiteral("confirmLabel3"),
                              QStringLiteral("Do you wish to delete the Control Specification?"));
        // Only a Cancel answer stops the deletion; any other answer goes on to delete.
        if (confirm->run() == QLatin1String("Cancel"))
            return;
    }
    // Checked after the delete, so close is called only on a dialog that still exists.
    QPointer<TalDeleteControlDialog> self(this);
    project->deleteControlSpecs(name);
    if (self)
        self->close();
}

// Made with the main window as leader. It proposes that window's selected control model, or an
// empty name when there is no main window.
TalDeleteControlDialog *makeDeleteControlDialog() {
    TalApplication *app = TalApplication::instance();
    MainWindowBase *main = app ? app->mainWindow() : nullptr;
    auto *dialog = new TalDeleteControlDialog(main);
    dialog->setProposedName(main ? main->selectedModelName(ModelKind::Control) : std::string());
    return dialog;
}

// Returns early if a delete dialog is already open under this name and key. Otherwise it opens 30
// px right and below the given widget.
void openDeleteControlDialog(QWidget *over) {
    if (findOpenDialog("talDeleteControlDialog", " ", 0))
        return;
    TalDeleteControlDialog *dialog = makeDeleteControlDialog();
    if (over)
        dialog->move(over->pos() + QPoint(30, 30));
    dialog->open();
}

} // namespace tal
