// Command dictionaries, resolution and binding to buttons and actions by name.
#include "platform/kit/Commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace plat::kit {

// Adding a name that is already present replaces its command and clears any query it had.
void CommandDictionary::add(const QString &name, CommandFunction function, CommandQuery query) {
    commands_[name] = Command{name, function, std::move(query)};
}

// Rows are read until one with a null name; a null table adds nothing, and table rows get no
// query.
void CommandDictionary::addTable(const CommandEntry *table) {
    for (const CommandEntry *e = table; e && e->name; ++e)
        add(QString::fromUtf8(e->name), e->function);
}

// The pointer points into the map and stays valid until that dictionary is destroyed.
const Command *CommandDictionary::find(const QString &name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::shared_ptr<CommandDictionary> makeCommandDictionary(const CommandEntry *table) {
    auto dictionary = std::make_shared<CommandDictionary>();
    dictionary->addTable(table);
    return dictionary;
}

// The space is a child object of its window under a fixed object name, which is how commandSpace
// finds it again.
CommandSpace::CommandSpace(QWidget *window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("CommandSpace"));
}

// A null dictionary is skipped, but the window's items are still bound again, so new buttons are
// picked up anyway.
void CommandSpace::addDictionary(std::shared_ptr<CommandDictionary> dictionary) {
    if (dictionary)
        dictionaries_.push_back(std::move(dictionary));
    bindItems();
}

// Items already bound stay connected; once their name no longer resolves, pressing them issues
// nothing and returns -1.
void CommandSpace::removeDictionary(const CommandDictionary *dictionary) {
    dictionaries_.erase(std::remove_if(dictionaries_.begin(), dictionaries_.end(),
                                       [dictionary](const auto &d) { return d.get() == dictionary; }),
                        dictionaries_.end());
}

// The search runs newest first: if A and then B are added and both hold "Close", B's command wins.
const Command *CommandSpace::resolve(const QString &name) const {
    for (auto it = dictionaries_.rbegin(); it != dictionaries_.rend(); ++it)
        if (const Command *c = (*it)->find(name))
            return c;
    // The leader is the window of the parent widget, and its own space may in turn ask its leader.
    // A window with no parent, or no space in its leader, resolves to null.
    QWidget *leader = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
    if (leader && leader != window_)
        if (CommandSpace *space = commandSpace(leader))
            return space->resolve(name);
    return nullptr;
}

// Only this space's disabled set is consulted, even when the command was found through the leader.
int CommandSpace::issue(const QString &name, QObject *operand) {
    const Command *command = resolve(name);
    if (!command || !command->function || !isCommandEnabled(name))
        return -1;
    CommandContext context{window_, name, operand};
    // The query sees the same context the function will get, operand included.
    if (command->query && !command->query(context))
        return -1;
    return command->function(name, context);
}

void CommandSpace::setCommandEnabled(const QString &name, bool enabled) {
    if (enabled)
        disabled_.erase(name);
    else
        disabled_[name] = true;
    applyState(name, enabled);
}

bool CommandSpace::isCommandEnabled(const QString &name) const {
    return disabled_.find(name) == disabled_.end();
}

// Names are collected first, and each bound item is visited once by name. Every query is asked
// with a null operand, and a disabled name is never queried.
void CommandSpace::updateCommandStates() {
    std::vector<QString> names;
    for (const QPointer<QObject> &item : bound_)
        if (item)
            names.push_back(item->objectName());
    for (const QString &name : names) {
        bool enabled = isCommandEnabled(name);
        if (const Command *c = resolve(name); c && c->query && enabled)
            enabled = c->query(CommandContext{window_, name, nullptr});
        applyState(name, enabled);
    }
}

// Every live item with that name is updated; items already destroyed are skipped through their
// null guarded pointer.
void CommandSpace::applyState(const QString &name, bool enabled) {
    for (const QPointer<QObject> &item : bound_) {
        if (!item || item->objectName() != name)
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(item.data()))
            button->setEnabled(enabled);
        else if (auto *action = qobject_cast<QAction *>(item.data()))
            action->setEnabled(enabled);
    }
}

namespace {
// Whether an item belongs to the window itself. A window opened over it is its child object,
// yet that window's buttons and entries issue their own window's commands: a Close there must
// never close this window.
bool ownsItem(const QWidget *window, const QObject *item) {
    // The walk stops at the window itself. Any other window on the way up makes the item foreign,
    // except a menu.
    for (const QObject *o = item; o && o != window; o = o->parent())
        if (auto *w = qobject_cast<const QWidget *>(o);
            w && w->isWindow() && !qobject_cast<const QMenu *>(w))
            return false;
    return true;
}
} // namespace

// An item counts as bound if it is already in the list or belongs to another window, so calling
// this again never connects an item twice.
void CommandSpace::bindItems() {
    auto isBound = [this](QObject *o) {
        return !ownsItem(window_, o) || std::any_of(bound_.begin(), bound_.end(),
                                           [o](const QPointer<QObject> &p) { return p == o; });
    };
    // Buttons and actions are bound by name and resolve when pressed, so a dictionary added
    // after binding still reaches them.
    for (QAbstractButton *button : window_->findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        // A name no dictionary resolves at this moment is left unbound.
        if (name.isEmpty() || isBound(button) || !resolve(name))
            continue;
        connect(button, &QAbstractButton::clicked, this,
                [this, button, name] { issue(name, button); });
        bound_.emplace_back(button);
        button->setEnabled(isCommandEnabled(name));
    }
    for (QAction *action : window_->findChildren<QAction *>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || isBound(action) || !resolve(name))
            continue;
        connect(action, &QAction::triggered, this, [this, action, name] { issue(name, action); });
        bound_.emplace_back(action);
        action->setEnabled(isCommandEnabled(name));
    }
}

// Only direct children are searched, so a child window's space is never returned for its parent.
CommandSpace *commandSpace(QWidget *window, bool create) {
    if (!window)
        return nullptr;
    auto *space = window->findChild<CommandSpace *>(QStringLiteral("CommandSpace"),
                                                   Qt::FindDirectChildrenOnly);
    if (!space && create)
        space = new CommandSpace(window);
    return space;
}

} // namespace plat::kit
