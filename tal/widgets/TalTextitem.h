// The text field of the dialogs: a stored (last applied) text, a modified mark drawn in dark
// red and reported to the dialog, a maximum length for typing and a help line on focus.
#pragma once

#include <QLineEdit>

#include <string>

namespace tal {

class QorDialog;

// A dialog's field help: a field index to a one-line text.
using FieldHelpFunction = const char *(*)(unsigned fieldIndex);

class TalTextitem : public QLineEdit {
    Q_OBJECT
public:
    explicit TalTextitem(QWidget *parent = nullptr);

    static bool isKindOf(const QObject *object);

    void setText(const std::string &text);
    // The shown text without leading and trailing blanks.
    std::string text() const;
    void setStoredText(const std::string &text);
    const std::string &storedText() const { return stored_; }

    void setModified(int flag);
    bool isModified() const { return modified_; }
    int length() const;
    bool isEmpty() const { return length() == 0; }
    // Code 3 (Return or Enter in the field) compares the text with the stored one again.
    void textChanged(int code);

    void setHelpFunction(FieldHelpFunction help) { help_ = help; }
    FieldHelpFunction helpFunction() const { return help_; }
    void setFieldIndex(int index) { fieldIndex_ = index; }
    int fieldIndex() const { return fieldIndex_; }
    void setMaximumLength(int length) { maximumLength_ = length; }
    int maximumLength() const { return maximumLength_; }

    // Makes the field a borderless read-only message area on the dialog's background.
    void setupAsMessageArea();

    // The dialog the field reports to, or null.
    QorDialog *dialog() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void compareWithStored(int limit);
    void applyColour();

    bool modified_ = false;
    std::string stored_;
    FieldHelpFunction help_ = nullptr;
    int fieldIndex_ = -1;
    int maximumLength_ = 1024;
};

// Makes a text item that the dialog's layout, loaded next, uses for the item of that name.
TalTextitem *newTalTextitem(QorDialog *dialog, const QString &itemName);
TalTextitem *asTalTextitem(QWidget *item);

// The colour of edited but not yet applied values.
QColor modifiedColour();

} // namespace tal
