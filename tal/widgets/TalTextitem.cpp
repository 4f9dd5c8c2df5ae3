// The text item's modified tracking, length limit and help line.
#include "tal/widgets/TalTextitem.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Resources.h"
#include "tal/widgets/QorDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

namespace tal {

QColor modifiedColour() { return plat::kit::kitColor(40631, 0, 0); }

TalTextitem::TalTextitem(QWidget *parent) : QLineEdit(parent) {
    // Return compares the text with the stored one up to the maximum length and sets the mark.
    connect(this, &QLineEdit::returnPressed, this, [this] { textChanged(3); });
}

bool TalTextitem::isKindOf(const QObject *object) {
    return qobject_cast<const TalTextitem *>(object) != nullptr;
}

void TalTextitem::setText(const std::string &text) { QLineEdit::setText(QString::fromStdString(text)); }

// Trimmed, while length() counts the untrimmed text.
std::string TalTextitem::text() const { return QLineEdit::text().trimmed().toStdString(); }

void TalTextitem::setStoredText(const std::string &text) { stored_ = text; }

int TalTextitem::length() const { return static_cast<int>(QLineEdit::text().size()); }

// Finds the nearest QorDialog among the ancestors, or null.
QorDialog *TalTextitem::dialog() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *d = qobject_cast<QorDialog *>(w))
            return d;
    return nullptr;
}

// Any flag other than 1 clears the mark. The dialog is told, with the field index, and then the
// text is recoloured.
void TalTextitem::setModified(int flag) {
    modified_ = flag == 1;
    if (QorDialog *d = dialog())
        d->itemModified(flag, fieldIndex_, this);
    applyColour();
}

void TalTextitem::applyColour() {
    QPalette p = palette();
    const QWidget *host = dialog() ? static_cast<const QWidget *>(dialog()) : window();
    p.setColor(QPalette::Text, modified_ ? modifiedColour() : host->palette().color(QPalette::Text));
    setPalette(p);
    update();
}

// Only the first limit bytes of each text count: with a limit of 3, "abcd" against a stored "abcx"
// is not modified.
void TalTextitem::compareWithStored(int limit) {
    const std::string shown = QLineEdit::text().toStdString();
    const std::string a = shown.substr(0, static_cast<std::size_t>(limit));
    const std::string b = stored_.substr(0, static_cast<std::size_t>(limit));
    setModified(a != b ? 1 : 0);
}

void TalTextitem::textChanged(int code) {
    if (code == 3)
        compareWithStored(maximumLength_);
}

void TalTextitem::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    // Deleting marks the field modified even when nothing is removed.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        setModified(1);
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Characters already in the field that a typed text replaces do not count.
    const int room = maximumLength_ - (length() - static_cast<int>(selectedText().size()));
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text();
        // A paste that does not fit is refused entirely, with a bell, and nothing is inserted.
        if (static_cast<int>(pasted.size()) > room) {
            plat::kit::ringBell();
            return;
        }
        if (!pasted.isEmpty())
            setModified(1);
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool isCharacter = !typed.isEmpty() && typed.at(0).isPrint() &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Control and Alt combinations and non-printing keys pass through without marking the field;
    // so does all typing in a read-only field.
    if (!isCharacter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (room < static_cast<int>(typed.size())) {
        plat::kit::ringBell();
        return;
    }
    setModified(1);
    QLineEdit::keyPressEvent(event);
}

void TalTextitem::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    if (!help_)
        return;
    QorDialog *d = dialog();
    if (!d)
        return;
    if (QWidget *area = d->findItem(QStringLiteral("messageText"))) {
        const char *help = help_(static_cast<unsigned>(fieldIndex_));
        QorDialog::setItemValue(area, QString::fromUtf8(help ? help : ""));
    }
}

void TalTextitem::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    // On leaving, up to 1024 characters are compared, whatever the field's own maximum length.
    if (hasFocus())
        return;
    compareWithStored(1024);
}

// A read-only, unframed field that takes no focus, with the window's background, so it reads as a
// message line.
void TalTextitem::setupAsMessageArea() {
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::NoFocus);
    setCursorPosition(0);
    QPalette p = palette();
    const QWidget *host = dialog() ? static_cast<const QWidget *>(dialog()) : window();
    p.setColor(QPalette::Base, host->palette().color(QPalette::Window));
    setPalette(p);
}

TalTextitem *newTalTextitem(QorDialog *dialog, const QString &itemName) {
    return newNamedItem<TalTextitem>(dialog, itemName);
}

TalTextitem *asTalTextitem(QWidget *item) { return qobject_cast<TalTextitem *>(item); }

} // namespace tal
