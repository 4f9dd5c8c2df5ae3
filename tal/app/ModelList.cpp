// The main window's model lists: rows, selection, click and double click, Delete, sorting.
#include "tal/app/ModelList.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/ModelWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/basin/BasinManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/talGlobal.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <filesystem>

namespace tal {

namespace {

// Column 0 holds these exact strings; isMarked is true only for a cell reading exactly "True".
const QString kTrue = QStringLiteral("True");

// A name starting with '/' is returned unchanged. Otherwise it is joined to the project directory
// with one slash: directory "/p/proj" and file "a.basin" give "/p/proj/a.basin", and "/p/proj/"
// gives the same result. An empty directory leaves the file name as it is.
std::string joinPathOf(Project &project, const std::string &file) {
    if (!file.empty() && file.front() == '/')
        return file;
    std::string path = project.projectDirectory();
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + file;
}
const QString kFalse = QStringLiteral("False");

// Tells the user which model could not be read. A missing file keeps the program's own notice;
// a file that is there but could not be read is named, so the user knows what to look at.
// When the reader has already said why (noticesBefore: the count of notices before the model
// was opened), that one box is the answer.
void tellOpenFailed(QWidget *over, Project &project, const std::vector<ModelListEntry> &entries,
                    const std::string &name, int noticesBefore) {
    // A notice opened since the count was taken means the reader has already explained the
    // failure, so returning here leaves the user with one box.
    if (plat::kit::openedNoticeCount() != noticesBefore)
        return;
    // The loop does not break, so with duplicate names the last matching entry's file wins.
    std::string file;
    for (const ModelListEntry &entry : entries)
        if (entry.name == name)
            file = entry.fileName;
    // A name with no entry, or an entry with an empty file name, gives an empty path and so the
    // missing-file notice.
    const std::string path = file.empty() ? std::string() : joinPathOf(project, file);
    // The error_code overload keeps exists from throwing. A filesystem error yields false and is
    // reported as a missing file.
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        showFileMissingNotice(over, name);
        return;
    }
    const QString text = QStringLiteral("The file ") + QString::fromStdString(path) +
                         QStringLiteral(" of ") + QString::fromStdString(name) +
                         QStringLiteral(" could not be read; nothing was changed.");
    auto *notice = new TalNotice(plat::kit::NoticeKind::Plain, QStringLiteral("Notice"), text,
                                 false, over);
    // The object name lets the notice be found by name among the window's children.
    notice->setObjectName(QStringLiteral("FileUnreadableNotice"));
    notice->open();
}

// The one confirmation of a delete: "Delete <name>?", and for a model that runs use the
// three lines of what goes with it (texts: title and three lines). False when cancelled.
bool confirmDelete(QWidget *over, const std::string &name, const char *const *texts) {
    // If the confirmation layout fails to load, the answer is false, the same as a cancel.
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), over);
    if (!confirm)
        return false;
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    // Apply and Reset are hidden so that only OK and Cancel remain.
    for (const char *hidden : {"Apply", "Reset"})
        if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
            b->hide();
    confirm->setLabelText(QStringLiteral("editConfirmLabel"),
                          QStringLiteral("Delete ") + QString::fromStdString(name) + QStringLiteral("?"));
    // When given, texts must point at four strings in order: the title, then the three lines.
    // deleteSelected passes the address of the first of four consecutive fields.
    if (texts) {
        confirm->setWindowTitle(QString::fromUtf8(texts[0]));
        confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromUtf8(texts[1]));
        confirm->setLabelText(QStringLiteral("confirmLabel2"), QString::fromUtf8(texts[2]));
        confirm->setLabelText(QStringLiteral("confirmLabel3"), QString::fromUtf8(texts[3]));
    }
    // Only the button named "Ok" confirms. Any other answer, including a closed box, returns
    // false.
    return confirm->run() == QLatin1String("Ok");
}

} // namespace

ModelList::ModelList(QWidget *parent) : htable(parent) {}

// Registering under itemName lets the owner's layout load find the list. With a null owner the
// list is made but not registered.
ModelList *newModelList(QorDialog *owner, const QString &itemName) {
    auto *list = new ModelList(owner);
    list->setObjectName(itemName);
    if (owner)
        owner->registerItemForLoad(itemName, list);
    return list;
}

// Column 0 is the check cell and column 1 the name. Both columns are read-only and not selectable.
// The name column gets the viewport width minus 44 but at least 60: a 300-pixel viewport gives
// 256, an 80-pixel viewport gives 60.
void ModelList::setup() {
    kind_ = 0;
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(2);
    showRowHeader(0);
    showColumnHeader(0);
    setColumnEditor(0, newHtableCheckCell(this));
    setColumnEditor(1, newHtableTextCell(this));
    setColumnReadOnly(0, 1);
    setColumnReadOnly(1, 1);
    setColumnsSelectable(0);
    setColumnWidth(0, 20);
    setColumnWidth(1, std::max(60, viewport()->width() - 44));
    horizontalHeader()->setStretchLastSection(true);
    setRowCount(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setScrollBarShown(false);
}

// Returns null for a null project or a list kind that matches none of the three.
std::vector<ModelListEntry> *modelEntries(Project *project, int listKind) {
    if (!project)
        return nullptr;
    switch (listKind) {
    case kModelListBasin:
        return &project->basinList();
    case kModelListMet:
        return &project->metList();
    case kModelListControl:
        return &project->controlList();
    }
    return nullptr;
}

// Despite its name, this only returns the current model of the list kind; nothing is opened.
ProjectComponent *openModel(Project *project, int listKind) {
    if (!project)
        return nullptr;
    switch (listKind) {
    case kModelListBasin:
        return project->currentBasinModel();
    case kModelListMet:
        return project->currentMetModel();
    case kModelListControl:
        return project->currentControlSpecs();
    }
    return nullptr;
}

std::vector<ModelListEntry> *ModelList::entries() const {
    TalMainDialog *main = mainWindow();
    return modelEntries(main ? main->project() : nullptr, kind_);
}

// Walks up the parent chain to the first TalMainDialog. The result is null when the list sits
// outside one, and callers then do nothing.
TalMainDialog *ModelList::mainWindow() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *main = qobject_cast<TalMainDialog *>(w))
            return main;
    return nullptr;
}

// A row out of range gives an empty name.
QString ModelList::rowName(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return cellText(row, 1);
}

bool ModelList::isMarked(int row) const {
    return row >= 0 && row < rowCount() && cellText(row, 0) == kTrue;
}

void ModelList::setRow(int row, const QString &name, bool marked) {
    setCellText(row, 0, marked ? kTrue : kFalse);
    setCellText(row, 1, name);
}

// The row of the first selected cell, or -1 when nothing is selected.
int ModelList::selectedRow() const {
    int row = -1, column = -1;
    return firstSelectedCell(&row, &column) ? row : -1;
}

void ModelList::selectRow(int row) { selectCell(row, 1); }

void ModelList::clearRowSelection() { clearCellSelection(); }

// Rebuilds the table from the rows that remain. The selection shifts with them: with row 4
// selected and row 2 removed, row 3 is selected afterwards. A selected row above the removed one
// keeps its index. Removing the selected row leaves nothing selected.
void ModelList::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    std::vector<std::pair<QString, bool>> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (r != row)
            rows.emplace_back(rowName(r), isMarked(r));
    const int selected = selectedRow();
    clearRowSelection();
    setRowCount(0);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        setRow(r, rows[r].first, rows[r].second);
    if (selected >= 0 && selected != row)
        selectRow(selected > row ? selected - 1 : selected);
}

void ModelList::removeAllRows() {
    clearRowSelection();
    setRowCount(0);
}

// Moves through a reorder list. With four rows, moving 0 to 2 turns [0,1,2,3] into [1,2,3] and
// then [1,2,0,3], so old row 0 lands at index 2, which is then selected.
void ModelList::moveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= rowCount() || to >= rowCount() || from == to)
        return;
    std::vector<int> order(rowCount());
    for (int i = 0; i < rowCount(); ++i)
        order[i] = i;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    reorderRows(order);
    selectRow(to);
}

void ModelList::setScrollBarShown(bool shown) {
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// A release reports a single click and a double click reports two. In Qt's event order a double
// click is followed by a release, so the single-click path also runs afterwards.
void ModelList::mouseReleaseEvent(QMouseEvent *event) {
    htable::mouseReleaseEvent(event);
    notify(1, 1);
}

void ModelList::mouseDoubleClickEvent(QMouseEvent *event) {
    htable::mouseDoubleClickEvent(event);
    notify(1, 2);
}

// The base table handles the key first; Delete then asks to delete the selected row.
void ModelList::keyPressEvent(QKeyEvent *event) {
    htable::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete)
        deleteSelected();
}

// The hint is set on every notification. Only notification 1 on a non-empty list goes further. A
// selected row clears the selection in the other two lists, so at most one row is selected across
// the main window. The description shown is that of the last entry with the row's name. A double
// click opens that entry.
void ModelList::notify(int notification, int clickCount) {
    TalMainDialog *main = mainWindow();
    if (!main)
        return;
    main->setMessage("Click component for description; double click to edit.");
    if (notification != 1 || rowCount() == 0)
        return;
    const int row = selectedRow();
    if (row >= 0)
        for (int other : {kModelListBasin, kModelListMet, kModelListControl})
            if (other != kind_)
                if (ModelList *list = main->modelList(other))
                    list->clearRowSelection();
    if (row < 0)
        return;
    const std::string name = rowName(row).toStdString();
    std::vector<ModelListEntry> *list = entries();
    const ModelListEntry *found = nullptr;
    if (list)
        for (const ModelListEntry &entry : *list)
            if (entry.name == name)
                found = &entry;
    if (found)
        QorDialog::setItemValue(main->findItem(QStringLiteral("talMainComponentDescText")),
                                QString::fromStdString(found->description));
    if (clickCount == 2 && found)
        openSelected(found->name);
}

// All three openers return here, so the window is unblocked however the opening ends.
void ModelList::openSelected(const std::string &name) {
    TalMainDialog *main = mainWindow();
    // The window takes no input while the model opens, whatever way the opening ends.
    plat::kit::blockWindow(main, true);
    switch (kind_) {
    case kModelListBasin:
        openBasin(name);
        break;
    case kModelListMet:
        openMet(name);
        break;
    case kModelListControl:
        openControl(name);
        break;
    }
    if (main)
        plat::kit::blockWindow(main, false);
}

void ModelList::openBasin(const std::string &name) {
    TalMainDialog *main = mainWindow();
    Project *project = main ? main->project() : nullptr;
    TalApplication *app = TalApplication::instance();
    if (!project)
        return;
    BasinManager *current = project->currentBasinModel();
    // The model is kept only when the same basin is already current and saveToDisk() returns 1;
    // then it is not reopened and only its window is shown.
    const bool keep = current && current->name() == name && app && app->saveToDisk() == 1;
    if (!keep && current) {
        // A nonzero dirty check keeps the current basin and shows its window instead of switching.
        if (runDirtyCheck(kCategoryBasin, main) != 0) {
            openModelWindow(kModelListBasin, *main);
            return;
        }
    }
    // Taken before the open so tellOpenFailed can tell whether the reader already showed a notice.
    const int noticesBefore = plat::kit::openedNoticeCount();
    if (!keep && !project->openBasinModel(name)) {
        tellOpenFailed(main, *project, project->basinList(), name, noticesBefore);
        return;
    }
    openModelWindow(kModelListBasin, *main);
}

// The "Precip Manager" and "Control Specifications" questions: "Save Changes" saves, "Forget
// Changes" goes on without saving, "Cancel" stops. 0 go on, 1 stop.
int askBeforeChanging(TalMainDialog *main, const char *title, const char *l1, const char *l2,
                      int mask) {
    // A layout that fails to load returns 1, so the change stops.
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), main);
    if (!confirm)
        return 1;
    confirm->setWindowTitle(QString::fromUtf8(title));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
    // The "Apply" button serves as "Forget Changes".
    confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    if (auto *reset = confirm->findChild<QWidget *>(QStringLiteral("Reset")))
        reset->hide();
    confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromUtf8(l1));
    confirm->setLabelText(QStringLiteral("confirmLabel2"), QString::fromUtf8(l2));
    confirm->setLabelText(QStringLiteral("confirmLabel3"), QString());
    const QString answer = confirm->run();
    // The answer and the category mask go to resolveModifiedDialogs, whose result decides go on
    // (0) or stop.
    return resolveModifiedDialogs(mask, answer);
}

void ModelList::openMet(const std::string &name) {
    TalMainDialog *main = mainWindow();
    Project *project = main ? main->project() : nullptr;
    TalApplication *app = TalApplication::instance();
    if (!project)
        return;
    PrecipManager *current = project->currentMetModel();
    // Choosing the met model that is already current only shows its window, with no modified
    // check.
    if (current && current->name() == name) {
        openModelWindow(kModelListMet, *main);
        return;
    }
    if (current) {
        // The question is asked when either this call returns 0 or the project reports the met
        // model as modified.
        const bool dialogs = closeDialogsIfNoneModified(kCategoryMet, 0) == 0;
        ProjectAccess *access = app ? app->currentProject() : nullptr;
        const bool model = access && access->isModelModified(kCategoryMet);
        if ((dialogs || model) &&
            askBeforeChanging(main, "Precip Manager", "Precip Manager has been modified.",
                              "Save Precip before changing?", kCategoryMet) != 0)
            return;
    }
    // A model that cannot be read is left as it is on disk: nothing new is made in its place.
    const int noticesBefore = plat::kit::openedNoticeCount();
    if (!project->openMetModel(name)) {
        tellOpenFailed(main, *project, project->metList(), name, noticesBefore);
        return;
    }
    openModelWindow(kModelListMet, *main);
}

void ModelList::openControl(const std::string &name) {
    TalMainDialog *main = mainWindow();
    Project *project = main ? main->project() : nullptr;
    TalApplication *app = TalApplication::instance();
    if (!project)
        return;
    // Unlike openMet, the same name is not short-cut here: the current control specifications are
    // checked and reopened even when the name matches.
    if (project->currentControlSpecs()) {
        const bool dialogs = closeDialogsIfNoneModified(kCategoryControl, 0) == 0;
        ProjectAccess *access = app ? app->currentProject() : nullptr;
        const bool model = access && access->isModelModified(kCategoryControl);
        if ((dialogs || model) &&
            askBeforeChanging(main, "Control Specifications", "Control Specs have been modified.",
                              "Save Control Specs before changing?", kCategoryControl) != 0)
            return;
    }
    const int noticesBefore = plat::kit::openedNoticeCount();
    if (!project->openControlSpecs(name)) {
        tellOpenFailed(main, *project, project->controlList(), name, noticesBefore);
        return;
    }
    openModelWindow(kModelListControl, *main);
}

// Always returns 0, whether the model was deleted, the user cancelled, or nothing was selected.
int ModelList::deleteSelected() {
    TalMainDialog *main = mainWindow();
    Project *project = main ? main->project() : nullptr;
    const int row = selectedRow();
    if (!project || row < 0)
        return 0;
    // The name is trimmed before lookups, so padding in the cell does not affect the run checks or
    // the delete.
    const std::string name = toTrimmedString(rowName(row));
    struct InUse {
        const char *title, *l1, *l2, *l3;
    };
    bool used = false;
    // Zeroed so that an unknown kind leaves no stray pointers. That case returns before any
    // question is asked.
    InUse texts{};
    switch (kind_) {
    case kModelListBasin:
        used = project->isBasinModelUsedByRuns(name) || project->isBasinModelUsedByOptimizationRuns(name);
        texts = {"Delete Basin Model", "The selected Basin is used in one or more runs.",
                 "Deleting the Basin will delete the computed results.", "Do you wish to delete the Basin?"};
        break;
    case kModelListMet:
        used = project->isMetModelUsedByRuns(name) || project->isMetModelUsedByOptimizationRuns(name);
        texts = {"Delete Meteorologic Model", "The selected Met Model is used in one or more runs.",
                 "Deleting the Met Model will delete the computed results.",
                 "Do you wish to delete the Met Model?"};
        break;
    case kModelListControl:
        used = project->isControlSpecsUsedByRuns(name) ||
               project->isControlSpecsUsedByOptimizationRuns(name);
        texts = {"Delete Control Specifications", "The selected Control Spec is used in one or more runs.",
                 "Deleting the Control Spec will delete the computed results.",
                 "Do you wish to delete the Control Specification?"};
        break;
    default:
        return 0;
    }
    // One question, naming the model; a model that runs use says that their results go too.
    if (!confirmDelete(main, name, used ? &texts.title : nullptr))
        return 0;
    switch (kind_) {
    case kModelListBasin:
        // This call for the basin editor window comes only when the basin being deleted is the
        // current one, and it runs before the project deletes it. Met and control deletes have no
        // such step.
        if (project->currentBasinModel() && project->currentBasinModel()->name() == name)
            findOpenDialog("smViewDialog", " ", 1);
        project->deleteBasinModel(name);
        break;
    case kModelListMet:
        project->deleteMetModel(name);
        break;
    case kModelListControl:
        project->deleteControlSpecs(name);
        break;
    }
    return 0;
}

// Empty names sort after all others: an empty a against "x" gives 1, and two empty names give 0.
// Other names compare by UTF-8 bytes, case-sensitively, so "Basin" comes before "basin" ('B' is
// 66, 'b' is 98).
int compareNamesAscending(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return qstrcmp(x, y);
}

// The swapped arguments also reverse the empty-name rule, so empty names come first when sorting
// descending.
int compareNamesDescending(const QString &a, const QString &b) { return compareNamesAscending(b, a); }

} // namespace tal
