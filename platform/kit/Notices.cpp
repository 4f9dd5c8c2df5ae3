// Notices over QMessageBox and confirmations loaded from layouts.
#include "platform/kit/Notices.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace plat::kit {

namespace {
Answerer *g_answerer = nullptr;
int g_openedNotices = 0;

const QStringList &buttonNames() {
    static const QStringList names{QStringLiteral("Ok"), QStringLiteral("Apply"),
                                   QStringLiteral("Cancel"), QStringLiteral("Reset")};
    return names;
}

void centreOver(QWidget *window, QWidget *over) {
    window->adjustSize();
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}
} // namespace

void setAnswerer(Answerer *answerer) { g_answerer = answerer; }
Answerer *answerer() { return g_answerer; }
int openedNoticeCount() { return g_openedNotices; }

ConfirmDialog::ConfirmDialog(const QString &name, QWidget *over) : QDialog(over), name_(name) {
    setObjectName(name);
    setModal(true);
}

std::unique_ptr<ConfirmDialog> ConfirmDialog::load(const QString &dictionary, const QString &name,
                                                   QWidget *over) {
    std::unique_ptr<ConfirmDialog> dialog(new ConfirmDialog(name, over));
    if (!loadLayout(dictionary, name, dialog.get()))
        return nullptr;
    for (const QString &buttonName : buttonNames()) {
        if (auto *button = dialog->findChild<QAbstractButton *>(buttonName)) {
            ConfirmDialog *d = dialog.get();
            connect(button, &QAbstractButton::clicked, d, [d, buttonName] {
                d->answer_ = buttonName;
                d->accept();
            });
        }
    }
    if (over)
        centreOver(dialog.get(), over);
    return dialog;
}

bool ConfirmDialog::hasButton(const QString &buttonName) const {
    return findChild<QAbstractButton *>(buttonName) != nullptr;
}

void ConfirmDialog::setButtonTitle(const QString &buttonName, const QString &title) {
    if (auto *button = findChild<QAbstractButton *>(buttonName))
        button->setText(title);
}

QString ConfirmDialog::buttonTitle(const QString &buttonName) const {
    auto *button = findChild<QAbstractButton *>(buttonName);
    return button ? button->text() : QString();
}

void ConfirmDialog::setLabelText(const QString &labelName, const QString &text) {
    if (auto *label = findChild<QLabel *>(labelName)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
}

QString ConfirmDialog::labelText(const QString &labelName) const {
    auto *label = findChild<QLabel *>(labelName);
    return label ? label->text() : QString();
}

QString ConfirmDialog::run() {
    answer_.clear();
    if (g_answerer) {
        answer_ = g_answerer->answerConfirmation(*this);
        return answer_;
    }
    exec();
    return answer_.isEmpty() ? QStringLiteral("Cancel") : answer_;
}

Notice::Notice(NoticeKind kind, const QString &title, const QString &text, bool withCancel,
               QWidget *over)
    : QMessageBox(over), kind_(kind) {
    setModal(false);
    setWindowModality(Qt::NonModal);
    setWindowTitle(title);
    // The text is the user's or the model's: shown literally, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    switch (kind) {
    case NoticeKind::Information: setIcon(QMessageBox::Information); break;
    case NoticeKind::Warning: setIcon(QMessageBox::Warning); break;
    case NoticeKind::Critical: setIcon(QMessageBox::Critical); break;
    case NoticeKind::Plain: setIcon(QMessageBox::NoIcon); break;
    }
    QPushButton *ok = addButton(QMessageBox::Ok);
    ok->setObjectName(QStringLiteral("Ok"));
    if (withCancel)
        addButton(QMessageBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    // The box hides itself after a button; the hook and our close() run first.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton *b) { pressed(b); });
}

void Notice::pressed(QAbstractButton *button) {
    const bool isOk = button->objectName() == QLatin1String("Ok");
    if (const Hook &hook = isOk ? okHook_ : cancelHook_)
        hook();
    close();
}

namespace {
// The window a notice without one belongs to: the one the user is working in. A notice
// over another notice belongs to that notice's window.
QWidget *noticeWindowNow(const QWidget *notice) {
    QWidget *window = windowInUse();
    if (window == notice)
        window = nullptr;
    if (qobject_cast<Notice *>(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}
} // namespace

void Notice::open() {
    // A notice stands over its window (transient for it, so no window manager hides it
    // behind) and holds that window until it is answered. Tests and batch runs answer
    // through the answerer and keep their windows free.
    QWidget *over = parentWidget();
    if (!over) {
        over = noticeWindowNow(this);
        if (over)
            setParent(over, windowFlags() | Qt::Dialog);
    }
    if (over && !g_answerer)
        setWindowModality(Qt::WindowModal);
    placeOver(over);
    show();
    raise();
    activateWindow();
    ++g_openedNotices;
    if (g_answerer)
        g_answerer->noticeOpened(*this);
}

void Notice::placeOver(QWidget *window) { centreOver(this, window); }

void Notice::close() { hide(); }

} // namespace plat::kit
