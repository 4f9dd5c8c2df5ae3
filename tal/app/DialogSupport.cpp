// The pieces the project, model and run dialogs share.
#include "tal/app/DialogSupport.h"

#include "tal/app/TalMainDialog.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace tal {

namespace {
// Marks the rows that stand for entries; padding rows carry none.
constexpr int kEntryRole = Qt::UserRole + 1;
} // namespace

// Both lookups go through the application instance on each call, and answer null when there is no
// instance.
ProjectManager *currentProjectManager() {
    TalApplication *app = TalApplication::instance();
    return app ? app->projectManager() : nullptr;
}

Project *openProjectNow() {
    ProjectManager *projects = currentProjectManager();
    return projects ? projects->currentProject() : nullptr;
}

TalMainDialog *programMainWindow() {
    TalApplication *app = TalApplication::instance();
    // Null also when the application's main window is not a TalMainDialog.
    return app ? dynamic_cast<TalMainDialog *>(app->mainWindow()) : nullptr;
}

// Keeps the entries' order and carries over only the name and the description.
std::vector<PickRow> pickRows(const std::vector<ModelListEntry> &entries) {
    std::vector<PickRow> rows;
    rows.reserve(entries.size());
    for (const ModelListEntry &e : entries)
        rows.push_back({e.name, e.description});
    return rows;
}

void fillPickTable(QTableWidget *table, const QString &nameHeading,
                   const std::vector<PickRow> &rows, const std::string &selectName,
                   int padToRows) {
    if (!table)
        return;
    table->clearSelection();
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({nameHeading, QStringLiteral("Description")});
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    const int count = static_cast<int>(rows.size());
    // The row count is the larger of the entry count and padToRows. For example, 3 entries padded
    // to 8 give 8 rows, and rows 3 to 7 are blank, disabled and cannot be selected.
    table->setRowCount(std::max(count, padToRows));
    for (int r = 0; r < table->rowCount(); ++r) {
        const bool entry = r < count;
        auto *name = new QTableWidgetItem(entry ? QString::fromStdString(rows[r].name) : QString());
        auto *text =
            new QTableWidgetItem(entry ? QString::fromStdString(rows[r].description) : QString());
        // Only the column 0 item carries the mark, and pickRowCount, pickedRow and selectPickRow
        // read only column 0, so padding rows are never counted or picked.
        name->setData(kEntryRole, entry);
        if (!entry) {
            name->setFlags(Qt::NoItemFlags);
            text->setFlags(Qt::NoItemFlags);
        }
        table->setItem(r, 0, name);
        table->setItem(r, 1, text);
    }
    table->resizeColumnToContents(0);
    // The name column fits its contents plus 10 pixels but is never narrower than 90: a content
    // width of 50 gives 90, and 120 gives 130.
    table->setColumnWidth(0, std::max(table->columnWidth(0) + 10, 90));
    // The selection is redone after the rows are refilled, so a name that is not among the new
    // rows leaves nothing selected.
    selectPickRow(table, selectName);
}

int pickRowCount(const QTableWidget *table) {
    int count = 0;
    if (table)
        for (int r = 0; r < table->rowCount(); ++r)
            if (const QTableWidgetItem *item = table->item(r, 0); item && item->data(kEntryRole).toBool())
                ++count;
    return count;
}

int pickedRow(const QTableWidget *table) {
    if (!table)
        return -1;
    // selectedItems holds one item for each selected cell, and each leads back to its row's column
    // 0 item. A whole-row selection therefore yields the same row twice, and the first entry row
    // found is returned.
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        const int row = item->row();
        const QTableWidgetItem *first = table->item(row, 0);
        if (first && first->data(kEntryRole).toBool())
            return row;
    }
    return -1;
}

std::string pickedName(const QTableWidget *table) {
    const int row = pickedRow(table);
    // Returns the name as it is shown, untrimmed, while selectPickRow compares the trimmed text.
    return row < 0 ? std::string() : table->item(row, 0)->text().toStdString();
}

void selectPickRow(QTableWidget *table, const std::string &name) {
    if (!table)
        return;
    table->clearSelection();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *item = table->item(r, 0);
        // Only the cell's text is trimmed, not the given name, so a name with leading or trailing
        // blanks matches no row.
        if (item && item->data(kEntryRole).toBool() && toTrimmedString(item->text()) == name) {
            table->selectRow(r);
            table->scrollToItem(item);
            return;
        }
    }
}

TalTextitem *textItem(const QorDialog *dialog, const char *item) {
    return dialog ? asTalTextitem(dialog->findItem(QString::fromUtf8(item))) : nullptr;
}

std::string fieldText(const QorDialog *dialog, const char *item, int limit, bool raw) {
    const QWidget *w = dialog ? dialog->findItem(QString::fromUtf8(item)) : nullptr;
    // A missing item reads as empty. The limit cuts before trimming: an 85-character entry keeps
    // its first 79 characters, and those are then trimmed.
    const QString text = QorDialog::itemValue(w).value_or(QString()).left(limit);
    return raw ? text.toStdString() : toTrimmedString(text);
}

void setFieldText(QorDialog *dialog, const char *item, const std::string &text, bool stored) {
    // A text item gets the text as its stored text too and is marked unmodified, so it does not
    // count as an edit. Any other widget only has its value set.
    if (TalTextitem *t = textItem(dialog, item)) {
        t->setText(text);
        if (stored) {
            t->setStoredText(text);
            t->setModified(0);
        }
        return;
    }
    if (dialog)
        QorDialog::setItemValue(dialog->findItem(QString::fromUtf8(item)), QString::fromStdString(text));
}

bool isChecked(const QorDialog *dialog, const char *item) {
    auto *b = dialog ? qobject_cast<QAbstractButton *>(dialog->findItem(QString::fromUtf8(item)))
                     : nullptr;
    return b && b->isChecked();
}

void postNote(const std::string &text) { postMessage(text, kSeverityNote, kMessageNotice); }

int showHelpCommand(const QString &, plat::kit::CommandContext &) {
    if (TalApplication *app = TalApplication::instance())
        app->help().showContents();
    return 1;
}

void openDescriptionEditor(QorDialog *owner, const char *item, const char *leftLabel) {
    TalTextitem *field = textItem(owner, item);
    if (!field)
        return;
    const std::string key = field->objectName().toStdString();
    // The editor is keyed by the field's object name; if one is already open for that key, it is
    // left as it is, not raised.
    if (findOpenDialog("textEdDialog", key, 0))
        return;
    // Reads the QLineEdit's own text through the qualified call and keeps at most 1023 characters,
    // which become both the edited and the starting text.
    const std::string text = field->QLineEdit::text().left(1023).toStdString();
    auto *editor = new TextEdDialog(owner);
    editor->setInstanceKey(key);
    editor->setTarget(field);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")), QString::fromUtf8(leftLabel));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    editor->setEditedText(text);
    editor->setStartingText(text);
    owner->addDependent(editor);
    editor->open();
}

void openDescriptionViewer(QorDialog *owner, const char *item, const char *leftLabel) {
    const std::string key = item;
    // Unlike the editor, the viewer is keyed by the item name passed in, and an open one is
    // raised.
    if (QorDialog *open = findOpenDialog("textViewDialog", key, 0)) {
        open->raise();
        return;
    }
    const QString text =
        QorDialog::itemValue(owner->findItem(QString::fromUtf8(item))).value_or(QString()).left(1023);
    auto *viewer = new TextViewDialog(owner);
    viewer->setInstanceKey(key);
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("leftLabel")), QString::fromUtf8(leftLabel));
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("rightLabel")), QString());
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("textViewTextItem")), text);
    owner->addDependent(viewer);
    viewer->open();
}

void closeOtherWindows(const std::vector<const QorDialog *> &keep) {
    TalMainDialog *main = programMainWindow();
    // The main window and every kept dialog are skipped by pointer comparison; each other open
    // dialog is closed through its own close.
    for (QorDialog *d : QorDialog::openDialogs()) {
        if (d == main || std::find(keep.begin(), keep.end(), d) != keep.end())
            continue;
        d->close();
    }
}

void browseForFolder(QorDialog *owner, const QString &title,
                     std::function<void(const std::string &)> chosen) {
    // Qt's own widget-based dialog showing only directories, deleted when it closes. chosen runs
    // only on fileSelected, so a cancelled browse never calls it, and the connection ends when the
    // owner is destroyed.
    auto *browser = new QFileDialog(owner, title);
    browser->setObjectName(QStringLiteral("folderBrowser"));
    browser->setFileMode(QFileDialog::Directory);
    browser->setOption(QFileDialog::ShowDirsOnly, true);
    browser->setOption(QFileDialog::DontUseNativeDialog, true);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(browser, &QFileDialog::fileSelected, owner,
                     [chosen](const QString &folder) { chosen(folder.toStdString()); });
    owner->addDependent(browser);
    browser->open();
}

std::string followedDirectory(const std::string &base, const std::string &name) {
    // The base is joined with no separator added, so the base must bring its own.
    return base + makeFileName(name, "");
}

// Closes the issuing dialog only when it is a QorDialog; answers 1 either way.
int closeCommand(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = dynamic_cast<QorDialog *>(context.dialog))
        d->close();
    return 1;
}

int noCommand(const QString &, plat::kit::CommandContext &) {
    return 1;
}

void makeFields(QorDialog *d, std::initializer_list<const char *> names) {
    for (const char *name : names)
        newTalTextitem(d, QString::fromUtf8(name));
    // Every dialog set up this way also gets a messageText item. finishLoad sets it up as the
    // message area only if it exists by then.
    newTalTextitem(d, QStringLiteral("messageText"));
}

void setHelp(QorDialog *d, const std::string &item, FieldHelpFunction help, int index,
             int maxLength) {
    // An item that is not a text item is left unchanged.
    if (TalTextitem *t = textItem(d, item.c_str())) {
        t->setHelpFunction(help);
        t->setFieldIndex(index);
        t->setMaximumLength(maxLength);
    }
}

void finishLoad(QorDialog *d) {
    d->setDestroyOnClose(true);
    if (TalTextitem *message = textItem(d, "messageText"))
        message->setupAsMessageArea();
}

void setCell(QTableWidget *table, int row, int column, const QString &text) {
    auto *item = new QTableWidgetItem(text);
    // Without ItemIsEditable, the cell can be selected but not edited.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    table->setItem(row, column, item);
}

} // namespace tal
