// The dialog base: item dictionaries, item values, the modified field set, standard commands.
#include "tal/widgets/QorDialog.h"

#include "tal/widgets/MultiLineButton.h"
#include "tal/widgets/ProgramVersion.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalPrinter.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/WidgetClasses.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace tal {

namespace {

// Every QorDialog adds itself in its constructor and removes itself in its destructor, so the list
// holds the live dialogs in the order they were built.
std::vector<QorDialog *> &dialogRegistry() {
    static std::vector<QorDialog *> dialogs;
    return dialogs;
}

// The class name as layouts and the kit know it, without the namespace.
QString kitClassName(const QWidget *item) {
    // For example, "tal::MultiLineButton" gives "MultiLineButton". A name without a colon is
    // returned whole.
    const QString name = QString::fromUtf8(item->metaObject()->className());
    const auto colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// The counter is shared by all dialogs, so group keys never repeat within a run. The first key
// gets suffix 1.
int nextGroupNumber() {
    static int number = 0;
    return ++number;
}

// An exclusive group: a group box whose toggles are radio buttons.
bool isExclusiveGroup(const QWidget *item) {
    // Only direct radio-button children count. A group box whose radios sit in a nested widget is
    // not treated as exclusive.
    auto *box = qobject_cast<const QGroupBox *>(item);
    return box && !box->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly).isEmpty();
}

bool isToggle(const QWidget *item) {
    auto *button = qobject_cast<const QAbstractButton *>(item);
    // Checkable push buttons are excluded, so their value stays their title rather than "1" or
    // "0".
    return button && button->isCheckable() && !qobject_cast<const QPushButton *>(item);
}

// Every path returns 1. The QPointer lets the later print callback see that the dialog has been
// deleted; it then prints nothing and reports no error text.
int cmdPrint(const QString &, plat::kit::CommandContext &c) {
    QorDialog *d = commandDialog(c);
    if (!d)
        return 1;
    if (!d->printsPages()) {
        d->print();
        return 1;
    }
    // Every window that prints pages asks where through the one print dialog.
    QPointer<QorDialog> window(d);
    openPrintDialog(d, [window]() -> std::string {
        if (!window)
            return std::string();
        window->print();
        return window->lastPrintError();
    });
    return 1;
}
int cmdClose(const QString &, plat::kit::CommandContext &c) {
    if (QorDialog *d = commandDialog(c))
        d->close();
    return 1;
}
int cmdGraph(const QString &, plat::kit::CommandContext &c) {
    if (QorDialog *d = commandDialog(c))
        d->graph();
    return 1;
}
// The help commands, like this one, do nothing when there is no application instance.
int cmdHelpContents(const QString &, plat::kit::CommandContext &) {
    if (TalApplication *app = TalApplication::instance())
        app->help().showContents();
    return 1;
}
int cmdHelpSearch(const QString &, plat::kit::CommandContext &) {
    if (TalApplication *app = TalApplication::instance())
        app->help().showSearch();
    return 1;
}
int cmdHelpUsing(const QString &, plat::kit::CommandContext &) {
    if (TalApplication *app = TalApplication::instance())
        app->help().showHelpOnHelp();
    return 1;
}
int cmdAbout(const QString &, plat::kit::CommandContext &) {
    // An About box that is already open stops a second one. The new box deletes itself when
    // closed.
    if (findOpenDialog("AboutBox", " ", 0))
        return 1;
    auto *about = new AboutBox;
    about->open();
    return 1;
}

const plat::kit::CommandEntry kStandardCommands[] = {
    {"talPrint", cmdPrint},
    {"talClose", cmdClose},
    {"talGraph", cmdGraph},
    {"helpContents", cmdHelpContents},
    {"helpSearch", cmdHelpSearch},
    {"helpUsing", cmdHelpUsing},
    {"aboutTAL", cmdAbout},
    {nullptr, nullptr},
};

} // namespace

// Dialogs are modeless by default, and each one joins the registry used by allDialogs and
// openDialogs.
QorDialog::QorDialog(QWidget *leader) : QDialog(leader) {
    registerWidgetClasses();
    setModal(false);
    dialogRegistry().push_back(this);
}

QorDialog::~QorDialog() {
    auto &all = dialogRegistry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The application must not keep this dialog as the owner of its notices once the dialog is
    // gone.
    if (TalApplication *app = TalApplication::instance())
        if (app->noticeOwner() == this)
            app->setNoticeOwner(nullptr);
}

bool QorDialog::isKindOf(const QObject *object) {
    return qobject_cast<const QorDialog *>(object) != nullptr;
}

// An item with no parent is adopted so that the dialog owns it. The premade items are handed to
// the next loadInit and cleared there.
void QorDialog::registerItemForLoad(const QString &itemName, QWidget *item) {
    if (item && !item->parent())
        item->setParent(this);
    premade_[itemName] = item;
}

bool QorDialog::loadInit(const QString &dictionary, const QString &name) {
    QString error;
    form_ = plat::kit::loadLayout(dictionary, name, this, premade_, &error);
    // The premade items are dropped even when loading fails, so they have to be registered again
    // before a later attempt.
    premade_.clear();
    if (!form_)
        return false;
    // A successful load resets every piece of per-form state, so a dialog can load a different
    // layout and start from a clean modified set and an empty dictionary.
    setObjectName(name);
    modified_ = false;
    destroyOnClose_ = false;
    modifiedFields_.clear();
    categories_ = kCategoryNone;
    instanceKey_ = " ";
    itemsByName_.clear();
    itemsByClass_.clear();
    itemLinks_.clear();
    itemGroups_.clear();
    groupKeys_.clear();
    // Every loaded dialog gets the standard commands (print, close, graph, help, about) in its
    // command space.
    plat::kit::CommandSpace *space = plat::kit::commandSpace(this, true);
    auto standard = std::make_shared<plat::kit::CommandDictionary>();
    addStandardCommands(*standard);
    space->addDictionary(standard);
    for (QObject *child : form_->children())
        if (child->isWidgetType())
            registerItem(static_cast<QWidget *>(child));
    // From here on, findItem looks in the dictionaries instead of searching the widget tree.
    loaded_ = true;
    return true;
}

// Names starting with "qt_" are skipped. The first live item with a name goes into the name and
// class maps.
void QorDialog::registerItem(QWidget *item) {
    if (!item)
        return;
    const QString name = item->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
        auto it = itemsByName_.find(name);
        if (it == itemsByName_.end() || !it->second) {
            itemsByName_[name] = item;
            itemsByClass_[kitClassName(item)][name] = item;
        } else if (it->second != item) {
            ItemMap &group = itemGroups_[name];
            if (group.empty())
                group[name] = it->second;
            const QString key = name + QString::number(nextGroupNumber());
            group[key] = item;
            groupKeys_[item] = key;
        }
    }
    for (QObject *child : item->children())
        if (child->isWidgetType())
            registerItem(static_cast<QWidget *>(child));
}

// Children are removed first. An item leaves the name and class maps only when it is the one
// registered there; otherwise its group key is removed.
void QorDialog::unregisterItem(QWidget *item) {
    if (!item)
        return;
    for (QObject *child : item->children())
        if (child->isWidgetType())
            unregisterItem(static_cast<QWidget *>(child));
    const QString name = item->objectName();
    if (name.isEmpty())
        return;
    auto it = itemsByName_.find(name);
    if (it != itemsByName_.end() && it->second == item) {
        itemsByName_.erase(it);
        auto cls = itemsByClass_.find(kitClassName(item));
        if (cls != itemsByClass_.end())
            cls->second.erase(name);
    } else if (auto key = groupKeys_.find(item); key != groupKeys_.end()) {
        auto group = itemGroups_.find(name);
        if (group != itemGroups_.end())
            group->second.erase(key->second);
        groupKeys_.erase(key);
    }
}

// Linked values are set and items bound before showing, so the first paint already shows them.
void QorDialog::open() {
    refreshItemLinks();
    if (plat::kit::CommandSpace *space = commandSpace())
        space->bindItems();
    show();
    raise();
    activateWindow();
    open_ = true;
}

void QorDialog::addDependent(QWidget *window) {
    if (window)
        dependents_.emplace_back(window);
}

// The list is swapped out before any dependent closes, so anything that reaches this dialog during
// those closes finds it empty. Dependents that are dialogs close their own dependents the same
// way.
void QorDialog::close() {
    // Dependents go first: an editor of this dialog's fields must not outlive them.
    std::vector<QPointer<QWidget>> dependents;
    dependents.swap(dependents_);
    for (const QPointer<QWidget> &w : dependents) {
        if (!w)
            continue;
        if (auto *d = qobject_cast<QorDialog *>(w.data()))
            d->close();
        else
            w->hide();
    }
    hide();
    open_ = false;
    // A destroy-on-close dialog is deleted later, not here, so the caller can still use it until
    // control returns to the event loop.
    if (destroyOnClose_)
        deleteLater();
}

void QorDialog::closeEvent(QCloseEvent *event) {
    // The window system's close goes through the dialog's own close.
    event->ignore();
    // Ignoring the event stops Qt from hiding the window itself.
    close();
}

// Escape and reject() take the same path, so dependents are closed too.
void QorDialog::reject() { close(); }

void QorDialog::resizeToNaturalSize() {
    // The position is put back so that only the size changes.
    const QPoint position = pos();
    adjustSize();
    resize(sizeHint());
    move(position);
}

// Links with empty text are skipped. The other members of a group get the value before the named
// item does.
void QorDialog::refreshItemLinks() {
    for (const auto &[name, text] : itemLinks_) {
        if (text.isEmpty())
            continue;
        QWidget *item = findItem(name);
        if (!item)
            continue;
        if (const ItemMap *group = findItemGroup(name))
            for (const auto &[key, member] : *group)
                if (member && member != item)
                    setItemValue(member, text);
        setItemValue(item, text);
    }
}

QWidget *QorDialog::findItem(const QString &name) const {
    // Before loadInit, the item is found by searching the child widgets by name.
    if (!loaded_)
        return findChild<QWidget *>(name);
    auto it = itemsByName_.find(name);
    return it == itemsByName_.end() ? nullptr : it->second.data();
}

const std::map<QString, QPointer<QWidget>> *QorDialog::findItemGroup(const QString &name) const {
    auto it = itemGroups_.find(name);
    return it == itemGroups_.end() ? nullptr : &it->second;
}

const std::map<QString, QPointer<QWidget>> *
QorDialog::findItemsOfClass(const QString &className) const {
    auto it = itemsByClass_.find(className);
    return it == itemsByClass_.end() ? nullptr : &it->second;
}

// Items without names never match. A match needs the same name and the same class name.
bool QorDialog::isSameItem(const QWidget *a, const QWidget *b) {
    if (!a || !b || a->objectName().isEmpty() || b->objectName().isEmpty())
        return false;
    return a->objectName() == b->objectName() &&
           qstrcmp(a->metaObject()->className(), b->metaObject()->className()) == 0;
}

// The order of the casts matters. A MultiLineButton has to be caught before the generic button
// case, because its label is not in its button text.
std::optional<QString> QorDialog::itemValue(const QWidget *item) {
    if (!item)
        return std::nullopt;
    if (auto *line = qobject_cast<const QLineEdit *>(item))
        return line->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(item))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(item))
        return rich->toPlainText();
    if (isExclusiveGroup(item)) {
        for (QRadioButton *member : item->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (member->isChecked())
                return member->objectName();
        // An exclusive group with no checked radio gives "".
        return QString();
    }
    if (isToggle(item))
        return QString::number(static_cast<const QAbstractButton *>(item)->isChecked() ? 1 : 0);
    if (auto *multi = qobject_cast<const MultiLineButton *>(item))
        return multi->title();
    if (auto *label = qobject_cast<const QLabel *>(item))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(item)) {
        QString title = button->text();
        // The doubled "&" that setItemValue wrote is undone, so "Save && Close" reads as "Save &
        // Close".
        title.replace(QLatin1String("&&"), QLatin1String("&"));
        return title;
    }
    return std::nullopt;
}

void QorDialog::setItemValue(QWidget *item, const QString &value) {
    if (!item)
        return;
    // Read-only text items that take no focus have their modified flag cleared, so a value the
    // program sets there does not count as an edit.
    if (auto *text = qobject_cast<TalTextitem *>(item)) {
        text->setText(value.toStdString());
        if (text->isReadOnly() && text->focusPolicy() == Qt::NoFocus)
            text->setModified(0);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(item)) {
        line->setText(value);
        return;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(item)) {
        plain->setPlainText(value);
        return;
    }
    if (isExclusiveGroup(item)) {
        // The value names the radio to check. A name that matches no radio changes nothing.
        if (auto *member = item->findChild<QRadioButton *>(value, Qt::FindDirectChildrenOnly))
            setItemValue(member, QStringLiteral("1"));
        return;
    }
    if (isToggle(item)) {
        // Any trimmed integer other than 0 checks the toggle. " 2 " checks it, and text that is
        // not a number unchecks it.
        static_cast<QAbstractButton *>(item)->setChecked(value.trimmed().toInt() != 0);
        return;
    }
    if (auto *multi = qobject_cast<MultiLineButton *>(item)) {
        multi->setTitle(value);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(item)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(value);
        // A label that shows a value reads as that value to a screen reader, not as the
        // item name the layout gave it in its place.
        if (label->accessibleName() == label->objectName())
            label->setAccessibleName(QString());
        return;
    }
    // A title is shown as it is: "&" is not taken as a shortcut marker.
    if (auto *button = qobject_cast<QAbstractButton *>(item)) {
        QString title = value;
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        button->setText(title);
    }
}

void QorDialog::setTitle(const std::string &title) {
    QString text = QString::fromStdString(title);
    // Qt treats "[*]" in a window title as the placeholder for the modified mark. Doubling it
    // shows it literally, and title() undoes the doubling.
    text.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(text);
}

std::string QorDialog::title() const {
    QString text = windowTitle();
    text.replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
    return text.toStdString();
}

void QorDialog::addStandardCommands(plat::kit::CommandDictionary &dictionary) {
    addCommands(kStandardCommands, dictionary);
}

plat::kit::CommandSpace *QorDialog::commandSpace() const {
    return plat::kit::commandSpace(const_cast<QorDialog *>(this));
}

void QorDialog::itemModified(int flag, int fieldIndex, const QObject *item) {
    // A field is keyed by its index. Only for a negative index does the item pointer also tell
    // fields apart.
    const ModifiedField field{fieldIndex, fieldIndex < 0 ? item : nullptr};
    auto it = std::find(modifiedFields_.begin(), modifiedFields_.end(), field);
    // A flag of 1 adds the field once, and any other flag removes it. For example, itemModified(1,
    // 3, a) followed by itemModified(0, 3, b) leaves field 3 unmodified. The dialog counts as
    // modified while any field is listed.
    if (flag == 1) {
        if (it == modifiedFields_.end())
            modifiedFields_.push_back(field);
    } else if (it != modifiedFields_.end()) {
        modifiedFields_.erase(it);
    }
    modified_ = !modifiedFields_.empty();
}

// Callers get a copy, so closing or deleting dialogs while walking it does not disturb their loop.
std::vector<QorDialog *> QorDialog::allDialogs() { return dialogRegistry(); }

std::vector<QorDialog *> QorDialog::openDialogs() {
    std::vector<QorDialog *> open;
    for (QorDialog *d : dialogRegistry())
        if (d->isOpen())
            open.push_back(d);
    return open;
}

std::shared_ptr<plat::kit::CommandDictionary> makeCommandDict(const plat::kit::CommandEntry *table) {
    return plat::kit::makeCommandDictionary(table);
}

void addCommands(const plat::kit::CommandEntry *table, plat::kit::CommandDictionary &dictionary) {
    dictionary.addTable(table);
}

// Returns null when the context's dialog is not a QorDialog, and every standard command then does
// nothing.
QorDialog *commandDialog(const plat::kit::CommandContext &context) {
    return qobject_cast<QorDialog *>(context.dialog);
}

AboutBox::AboutBox(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("AboutBox"));
    setDestroyOnClose(true);
    // The version label is looked up inside the container with findChild, not through the item
    // dictionary.
    if (QWidget *container = findItem(QStringLiteral("Container")))
        if (auto *version = container->findChild<QLabel *>(QStringLiteral("VersionText")))
            setItemValue(version, QString::fromStdString(aboutVersionText()));
    if (auto *ok = findItem(QStringLiteral("aboutOkButton")))
        if (plat::kit::CommandSpace *space = commandSpace()) {
            // The static table is built once and shared by every About box. Its OK command closes
            // the box, which then deletes itself.
            static const plat::kit::CommandEntry table[] = {
                {"aboutOkButton", [](const QString &, plat::kit::CommandContext &c) {
                     if (QorDialog *d = commandDialog(c))
                         d->close();
                     return 1;
                 }},
                {nullptr, nullptr}};
            space->addDictionary(makeCommandDict(table));
            (void)ok;
        }
}

} // namespace tal
