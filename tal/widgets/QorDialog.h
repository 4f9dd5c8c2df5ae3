// The common base of the program's dialogs: layout loading, items by name, class and group,
// item links, the modified field set, categories, instance keys and the standard commands.
#pragma once

#include "platform/kit/Commands.h"
#include "platform/kit/Resources.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tal {

// Category flags of the models a dialog edits.
inline constexpr int kCategoryNone = 0;
inline constexpr int kCategoryOptimizer = 1;
inline constexpr int kCategoryGage = 2;
inline constexpr int kCategoryControl = 4;
inline constexpr int kCategoryMet = 8;
inline constexpr int kCategoryBasin = 16;
inline constexpr int kCategoryAll = 31;

class QorDialog : public QDialog {
    Q_OBJECT
public:
    explicit QorDialog(QWidget *leader = nullptr);
    ~QorDialog() override;

    static bool isKindOf(const QObject *object);

    // Loads the layout of the dictionary under this dialog; items registered beforehand
    // (registerItemForLoad) take the places of their names. False when the layout is missing.
    virtual bool loadInit(const QString &dictionary, const QString &name);
    // Makes the item before the layout loads so that the layout uses it for its name.
    void registerItemForLoad(const QString &itemName, QWidget *item);

    virtual void open() override;
    // Closes the dialog and the windows that depend on it; a destroy-on-close dialog is
    // destroyed once the event being handled has returned.
    virtual void close();
    bool isOpen() const { return open_; }

    virtual void resizeToNaturalSize();
    virtual void print() {}
    // A window whose print() prints pages with the printer chooser's settings: its Print asks
    // where through the print dialog first. lastPrintError() answers why the last print
    // failed (empty when it printed or was canceled).
    virtual bool printsPages() const { return false; }
    virtual std::string lastPrintError() const { return std::string(); }
    virtual void graph() {}
    virtual void refresh() {}
    void refreshItemLinks();

    QWidget *findItem(const QString &name) const;
    // The items that share the name: the first under the plain name, each further one under
    // the name followed by its own number. Null when only one item has the name.
    const std::map<QString, QPointer<QWidget>> *findItemGroup(const QString &name) const;
    const std::map<QString, QPointer<QWidget>> *findItemsOfClass(const QString &className) const;
    static bool isSameItem(const QWidget *a, const QWidget *b);
    // The item's value as text (an exclusive group answers the name of its selected member);
    // no value for items of other classes.
    static std::optional<QString> itemValue(const QWidget *item);
    static void setItemValue(QWidget *item, const QString &value);

    void addStandardCommands(plat::kit::CommandDictionary &dictionary);
    plat::kit::CommandSpace *commandSpace() const;

    virtual bool isModified() const { return modified_; }
    // Writes the edits back; 0 when applied, anything else when refused (the dialog has said
    // why).
    virtual int applyChanges() { return 0; }

    // Sets the window title to the text as it is ("[*]" in a name is shown, not taken as the
    // window system's modified marker).
    void setTitle(const std::string &title);
    std::string title() const;

    std::string instanceKey() const { return instanceKey_; }
    void setInstanceKey(const std::string &key) { instanceKey_ = key; }

    // Records that a field is (flag 1) or is no longer modified. Items without a field index
    // (-1) are told apart by the item itself, so they never hide each other's edits.
    void itemModified(int flag, int fieldIndex, const QObject *item = nullptr);

    int categoryFlags() const { return categories_; }
    void setCategoryFlags(int flags) { categories_ = flags; }
    bool destroyOnClose() const { return destroyOnClose_; }
    void setDestroyOnClose(bool on) { destroyOnClose_ = on; }
    void setItemLink(const QString &itemName, const QString &text) { itemLinks_[itemName] = text; }

    // Windows that must not outlive this dialog (text editors of its fields): closed with it.
    void addDependent(QWidget *window);

    // Items enter and leave the dictionaries through these when the dialog adds or removes
    // them after loading.
    void registerItem(QWidget *item);
    void unregisterItem(QWidget *item);

    // The dialogs that exist, in the order they were made.
    static std::vector<QorDialog *> allDialogs();
    static std::vector<QorDialog *> openDialogs();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    using ItemMap = std::map<QString, QPointer<QWidget>>;
    struct ModifiedField {
        int index;
        const QObject *item;
        bool operator==(const ModifiedField &o) const { return index == o.index && item == o.item; }
    };

    bool modified_ = false;
    bool destroyOnClose_ = false;
    bool open_ = false;
    std::vector<ModifiedField> modifiedFields_;
    int categories_ = kCategoryNone;
    std::string instanceKey_ = " ";
    ItemMap itemsByName_;
    std::map<QString, ItemMap> itemsByClass_;
    std::map<QString, QString> itemLinks_;
    std::map<QString, ItemMap> itemGroups_;
    std::map<const QWidget *, QString> groupKeys_;
    plat::kit::PremadeItems premade_;
    QPointer<QWidget> form_;
    std::vector<QPointer<QWidget>> dependents_;
    bool loaded_ = false;
};

// Command tables.
std::shared_ptr<plat::kit::CommandDictionary> makeCommandDict(const plat::kit::CommandEntry *table);
void addCommands(const plat::kit::CommandEntry *table, plat::kit::CommandDictionary &dictionary);
// The dialog that issued a command.
QorDialog *commandDialog(const plat::kit::CommandContext &context);

// The About box, loaded from "AboutBox" of "TalDictionary".
class AboutBox : public QorDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *leader = nullptr);
};

// Makes an item of the dialog under its item name and registers it, so that loading the layout
// puts it in the place of that name; without a dialog the item stands alone.
template <class Item> Item *newNamedItem(QorDialog *dialog, const QString &itemName) {
    auto *item = new Item(dialog);
    item->setObjectName(itemName);
    if (dialog)
        dialog->registerItemForLoad(itemName, item);
    return item;
}

} // namespace tal
