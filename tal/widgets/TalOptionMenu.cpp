// Option menu and combo box operations.
#include "tal/widgets/TalOptionMenu.h"

#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTextitem.h"

#include <algorithm>

namespace tal {

namespace {
// Clears the high bit of every byte and reads the result as Latin-1, so a byte 0xE9 becomes 0x69,
// the letter i.
QString sevenBit(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// The text without leading and trailing whitespace, as UTF-8; the length textFromScribe returns is
// dropped.
std::string trimmed(const QString &text) {
    std::string out;
    textFromScribe(text, out);
    return out;
}

// Scans every item and keeps the last match; the display role compares titles, any other role the
// item data as a string. With no match the index -1 clears the selection.
int selectLast(QComboBox &box, const QString &wanted, int role) {
    int found = -1;
    for (int i = 0; i < box.count(); ++i) {
        const QString value = role == Qt::DisplayRole ? box.itemText(i) : box.itemData(i).toString();
        if (value == wanted)
            found = i;
    }
    box.setCurrentIndex(found);
    return found;
}
} // namespace

int textFromScribe(const QString &kitText, std::string &text) {
    text = kitText.trimmed().toStdString();
    return static_cast<int>(text.size());
}

TalControlOptionMenu::TalControlOptionMenu(QWidget *parent) : QComboBox(parent) {
    // Only the user's choices count as edits; choices made in code do not.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { setModified(true); });
}

bool TalControlOptionMenu::isKindOf(const QObject *object) {
    return qobject_cast<const TalControlOptionMenu *>(object) != nullptr;
}

// The name is stored as the item's user-role data, which selectName searches; the popup then grows
// to show every item without scrolling.
void TalControlOptionMenu::addItem(const std::string &text, const std::string &name) {
    const QString title = sevenBit(text);
    QComboBox::addItem(title, name.empty() ? title : QString::fromStdString(name));
    if (count() > maxVisibleItems())
        setMaxVisibleItems(count());
}

int TalControlOptionMenu::selectText(const std::string &text) {
    return selectLast(*this, QString::fromStdString(text), Qt::DisplayRole);
}

int TalControlOptionMenu::selectName(const std::string &name) {
    return selectLast(*this, QString::fromStdString(name), Qt::UserRole);
}

// Also drops the selection and the modified mark, so a refilled menu starts unedited.
void TalControlOptionMenu::clear() {
    QComboBox::clear();
    setCurrentIndex(-1);
    setModified(false);
}

std::string TalControlOptionMenu::selectedText() const {
    return currentIndex() < 0 ? std::string() : trimmed(itemText(currentIndex()));
}

std::string TalControlOptionMenu::textAt(int index) const {
    return index < 0 || index >= count() ? std::string() : trimmed(itemText(index));
}

// Rebuilds the list in ascending title order and reselects by title, keeping the modified mark;
// each item is added again with its title as its name.
void TalControlOptionMenu::sortItems() {
    const std::string selected = selectedText();
    const bool wasModified = modified_;
    std::vector<std::string> sorted;
    for (int i = count() - 1; i >= 0; --i) {
        const std::string title = trimmed(itemText(i));
        // Equal titles go after the ones already placed.
        sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), title), title);
    }
    QComboBox::clear();
    for (const std::string &title : sorted)
        addItem(title);
    // With several equal titles the last one gets the selection.
    if (!selected.empty())
        selectText(selected);
    else
        setCurrentIndex(-1);
    setModified(wasModified);
}

void TalControlOptionMenu::setModified(bool modified) {
    modified_ = modified;
    applyColour();
}

void TalControlOptionMenu::setTracking(bool tracking) {
    tracking_ = tracking;
    applyColour();
}

// The normal colour is taken from the top-level window's palette, since this widget's own palette
// may still hold the modified colour; both ButtonText and Text are set so the closed box and its
// text use the same colour.
void TalControlOptionMenu::applyColour() {
    QPalette p = palette();
    const QColor normal = window()->palette().color(QPalette::ButtonText);
    const QColor colour = modified_ && tracking_ ? modifiedColour() : normal;
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    update();
}

// Editable, so the user can type text that is not among the items.
TalComboboxPopdown::TalComboboxPopdown(QWidget *parent) : QComboBox(parent) { setEditable(true); }

bool TalComboboxPopdown::isKindOf(const QObject *object) {
    return qobject_cast<const TalComboboxPopdown *>(object) != nullptr;
}

void TalComboboxPopdown::addItem(const std::string &text) { QComboBox::addItem(sevenBit(text)); }

int TalComboboxPopdown::addItems(const std::vector<std::string> &texts) {
    for (const std::string &text : texts)
        addItem(text);
    return static_cast<int>(texts.size());
}

// Besides clearing the selection, a miss empties the typed text.
int TalComboboxPopdown::selectText(const std::string &text) {
    const int found = selectLast(*this, QString::fromStdString(text), Qt::DisplayRole);
    if (found < 0)
        setEditText(QString());
    return found;
}

void TalComboboxPopdown::clear() { QComboBox::clear(); }

// Reports the selected item's title, not text the user has typed without choosing an item.
std::string TalComboboxPopdown::selectedText() const {
    return currentIndex() < 0 ? std::string() : trimmed(itemText(currentIndex()));
}

// Tracking is switched on so the user's changes show in the modified colour; without a dialog the
// menu is only created and named.
TalControlOptionMenu *newTalControlOptionMenu(QorDialog *dialog, const QString &itemName) {
    auto *menu = new TalControlOptionMenu(dialog);
    menu->setObjectName(itemName);
    menu->setTracking(true);
    if (dialog)
        dialog->registerItemForLoad(itemName, menu);
    return menu;
}

TalComboboxPopdown *newTalComboboxPopdown(QorDialog *dialog, const QString &itemName) {
    return newNamedItem<TalComboboxPopdown>(dialog, itemName);
}

} // namespace tal
