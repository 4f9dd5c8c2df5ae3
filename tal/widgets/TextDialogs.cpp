// Text view and text edit dialogs.
#include "tal/widgets/TextDialogs.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace tal {

namespace {

// Closes whichever dialog the command came from. Like every command in this file, it returns 1
// even when no dialog is found.
int viewOk(const QString &, plat::kit::CommandContext &c) {
    if (QorDialog *d = commandDialog(c))
        d->close();
    return 1;
}

// Null when the command's dialog is not a text editor, so the three editor commands below then do
// nothing.
TextEdDialog *editor(const plat::kit::CommandContext &c) {
    return qobject_cast<TextEdDialog *>(c.dialog);
}

int edOk(const QString &, plat::kit::CommandContext &c) {
    if (TextEdDialog *d = editor(c))
        d->ok();
    return 1;
}
int edApply(const QString &, plat::kit::CommandContext &c) {
    if (TextEdDialog *d = editor(c))
        d->apply();
    return 1;
}
int edCancel(const QString &, plat::kit::CommandContext &c) {
    if (TextEdDialog *d = editor(c))
        d->cancel();
    return 1;
}

// Each command table ends with a pair of nulls.
const plat::kit::CommandEntry kViewCommands[] = {{"textViewOKButton", viewOk}, {nullptr, nullptr}};
const plat::kit::CommandEntry kEditCommands[] = {{"textEdOKButton", edOk},
                                                 {"textEdApplyButton", edApply},
                                                 {"textEdCancelButton", edCancel},
                                                 {nullptr, nullptr}};
} // namespace

TextViewDialog::TextViewDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("textViewTextItem"));
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("textViewDialog"));
    setDestroyOnClose(true);
}

// Registers the OK command in this dialog's command space before the base open. It then restyles
// the text item as a read-only area and gives it back its frame.
void TextViewDialog::open() {
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kViewCommands));
    if (TalTextitem *text = asTalTextitem(findItem(QStringLiteral("textViewTextItem")))) {
        text->setupAsMessageArea();
        text->setFrame(true);
    }
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

// The application hears of a close only when the dialog was open, so a second close is not counted
// twice.
void TextViewDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// textItem_ stays null when the layout has no plain-text item of that name. editedText is then
// empty and setEditedText does nothing.
TextEdDialog::TextEdDialog(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("textEdDialog"));
    textItem_ = qobject_cast<QPlainTextEdit *>(findItem(QStringLiteral("textEdTextItem")));
    setDestroyOnClose(true);
}

void TextEdDialog::setTarget(TalTextitem *target) {
    target_ = target;
    if (!target)
        return;
    // The editor must not outlive the field it writes to.
    if (QorDialog *owner = target->dialog())
        owner->addDependent(this);
    // When the field is destroyed, an open editor closes through the base class's close.
    connect(target, &QObject::destroyed, this, [this] {
        if (isOpen())
            QorDialog::close();
    });
}

std::string TextEdDialog::editedText() const {
    return textItem_ ? textItem_->toPlainText().toStdString() : std::string();
}

void TextEdDialog::setEditedText(const std::string &text) {
    if (textItem_)
        textItem_->setPlainText(QString::fromStdString(text));
}

// The instance key comes from the field's trimmed object name. The dictionary is kept in commands_
// so that close removes the same one.
void TextEdDialog::open() {
    plat::kit::CommandSpace *space = plat::kit::commandSpace(this, true);
    if (target_)
        setInstanceKey(toTrimmedString(target_->objectName()));
    commands_ = makeCommandDict(kEditCommands);
    space->addDictionary(commands_);
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void TextEdDialog::close() {
    const bool wasOpen = isOpen();
    if (plat::kit::CommandSpace *space = commandSpace())
        space->removeDictionary(commands_.get());
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// Text equal to the field's raw shown text counts as written and leaves the modified mark alone.
// Length is counted in QString units: with a maximum of 1024, a text of 1025 units is refused.
bool TextEdDialog::writeToTarget() {
    if (!target_)
        return false;
    const std::string edited = editedText();
    if (edited == target_->QLineEdit::text().toStdString())
        return true;
    if (static_cast<int>(QString::fromStdString(edited).size()) > target_->maximumLength()) {
        // Refused rather than cut: the text stays in the editor for the user to shorten.
        postMessage("The text has more than " + std::to_string(target_->maximumLength()) +
                        " characters; shorten it before it is applied.",
                    kSeverityNote, kMessageNotice);
        return false;
    }
    target_->setText(edited);
    target_->setModified(1);
    return true;
}

// The editor closes only when the write succeeded; a refused text keeps it open.
void TextEdDialog::ok() {
    if (!target_)
        return;
    if (writeToTarget())
        close();
}

// The applied text becomes the new starting point, so a later close asks nothing unless the text
// is edited again.
void TextEdDialog::apply() {
    if (!target_)
        return;
    if (writeToTarget())
        startingText_ = editedText();
}

void TextEdDialog::cancel() { close(); }

// The close request is always ignored here; close() does the closing. A changed text asks the
// user. Ok or Apply writes and then closes, but stays open when the field refuses. Cancel or Reset
// restores the starting text and stays open. With no confirm dialog the answer counts as Cancel.
void TextEdDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (editedText() == startingText_) {
        close();
        return;
    }
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    const QString answer = confirm ? confirm->run() : QStringLiteral("Cancel");
    if (answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) {
        if (!target_ || writeToTarget()) {
            startingText_ = editedText();
            close();
        }
    } else if (answer == QLatin1String("Cancel") || answer == QLatin1String("Reset")) {
        setEditedText(startingText_);
    }
}

} // namespace tal
