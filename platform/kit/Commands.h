// Command spaces: named commands bound by name to a window's buttons and actions, resolved
// through the window's dictionaries and then its leader's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace plat::kit {

// What a command function is told: the window that issued the command ("Dialog"), the name of
// the command and the item it came from ("Operand"), if any.
struct CommandContext {
    QWidget *dialog = nullptr;
    QString command;
    QObject *operand = nullptr;
};

using CommandFunction = int (*)(const QString &command, CommandContext &context);
// Answers whether the command may be issued now.
using CommandQuery = std::function<bool(const CommandContext &context)>;

// One row of a command table; a table ends with a row whose name is null.
struct CommandEntry {
    const char *name;
    CommandFunction function;
};

struct Command {
    QString name;
    CommandFunction function = nullptr;
    CommandQuery query;
};

class CommandDictionary {
public:
    void add(const QString &name, CommandFunction function, CommandQuery query = {});
    void addTable(const CommandEntry *table);
    const Command *find(const QString &name) const;
    bool contains(const QString &name) const { return find(name) != nullptr; }
    std::size_t size() const { return commands_.size(); }

private:
    std::map<QString, Command> commands_;
};

std::shared_ptr<CommandDictionary> makeCommandDictionary(const CommandEntry *table);

// The commands of one window. Dictionaries added later take precedence; a name found in none
// of them is looked up in the command space of the window's leader (its parent window).
class CommandSpace : public QObject {
    Q_OBJECT
public:
    explicit CommandSpace(QWidget *window);

    void addDictionary(std::shared_ptr<CommandDictionary> dictionary);
    void removeDictionary(const CommandDictionary *dictionary);

    const Command *resolve(const QString &name) const;
    // Issues a command: -1 when no dictionary knows it or it is disabled, else its result.
    int issue(const QString &name, QObject *operand = nullptr);

    // A disabled command is not issued and its buttons and actions are greyed.
    void setCommandEnabled(const QString &name, bool enabled);
    bool isCommandEnabled(const QString &name) const;
    // Asks every command's query again and greys or enables its buttons and actions.
    void updateCommandStates();

    // Connects every button and action of the window whose name is a command name (now or
    // later) to the command; safe to call again after items were added.
    void bindItems();

private:
    void applyState(const QString &name, bool enabled);

    QWidget *window_;
    std::vector<std::shared_ptr<CommandDictionary>> dictionaries_;
    std::map<QString, bool> disabled_;
    std::vector<QPointer<QObject>> bound_;
};

// The window's command space; made when create is true and there is none.
CommandSpace *commandSpace(QWidget *window, bool create = false);

} // namespace plat::kit
