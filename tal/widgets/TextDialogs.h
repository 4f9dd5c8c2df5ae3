// The read-only text view and the editor of a description field of another dialog.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <memory>
#include <string>

class QPlainTextEdit;

namespace tal {

class TalTextitem;

class TextViewDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "textViewDialog" from "MiscDictionary".
    explicit TextViewDialog(QWidget *leader = nullptr);
    void open() override;
    void close() override;
};

class TextEdDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "textEdDialog" from "MiscDictionary".
    explicit TextEdDialog(QWidget *leader = nullptr);

    // The description field edited; the editor closes when the field's dialog closes or the
    // field goes away.
    void setTarget(TalTextitem *target);
    TalTextitem *target() const { return target_; }
    void setStartingText(const std::string &text) { startingText_ = text; }
    const std::string &startingText() const { return startingText_; }
    std::string editedText() const;
    void setEditedText(const std::string &text);

    void open() override;
    void close() override;

    // The buttons' commands.
    void ok();
    void apply();
    void cancel();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Writes the edited text into the field; false (and the user told) when the field cannot
    // take it.
    bool writeToTarget();

    std::string startingText_;
    QPointer<TalTextitem> target_;
    QPlainTextEdit *textItem_ = nullptr;
    std::shared_ptr<plat::kit::CommandDictionary> commands_;
};

} // namespace tal
