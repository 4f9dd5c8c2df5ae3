// The option menu and the pop-down combo box of the dialogs, filled and read with program
// strings; the option menu marks the user's change of choice in the modified colour.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace tal {

class QorDialog;

class TalControlOptionMenu : public QComboBox {
    Q_OBJECT
public:
    explicit TalControlOptionMenu(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

    // Appends an item titled with the text (characters reduced to 7 bits); its name is the
    // title unless one is given.
    void addItem(const std::string &text, const std::string &name = {});
    // Exact title match; the last of several matches is selected. -1 and no selection when
    // none matches.
    int selectText(const std::string &text);
    int selectName(const std::string &name);
    void clear();
    std::string selectedText() const;
    std::string textAt(int index) const;
    void sortItems();

    bool isModified() const { return modified_; }
    void setModified(bool modified);
    // Set for menus that came from a layout: only they show the modified colour.
    void setTracking(bool tracking);
    bool isTracking() const { return tracking_; }

private:
    void applyColour();
    bool modified_ = false;
    bool tracking_ = false;
};

class TalComboboxPopdown : public QComboBox {
    Q_OBJECT
public:
    explicit TalComboboxPopdown(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);

    void addItem(const std::string &text);
    int addItems(const std::vector<std::string> &texts);
    int selectText(const std::string &text);
    void clear();
    std::string selectedText() const;
};

TalControlOptionMenu *newTalControlOptionMenu(QorDialog *dialog, const QString &itemName);
TalComboboxPopdown *newTalComboboxPopdown(QorDialog *dialog, const QString &itemName);

// The kit text without leading and trailing blanks; returns its length.
int textFromScribe(const QString &kitText, std::string &text);

} // namespace tal
