// Notices (non-modal message windows) and confirmations (modal questions loaded from layouts),
// with one answerer interface through which tests answer them without a modal loop.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

namespace plat::kit {

class ConfirmDialog;
class Notice;

// Installed by tests (and by batch runs): confirmations are answered by it instead of a modal
// loop, and it is told of every notice that opens.
class Answerer {
public:
    virtual ~Answerer() = default;
    // The name of the button to press ("Ok", "Apply", "Cancel", "Reset").
    virtual QString answerConfirmation(ConfirmDialog &confirmation) = 0;
    virtual void noticeOpened(Notice &notice) {}
};

void setAnswerer(Answerer *answerer);
Answerer *answerer();

// How many notices have opened since the program started: a caller that compares it before and
// after a step knows whether the user has already been told something.
int openedNoticeCount();

// A question loaded from a layout whose buttons are named "Ok", "Apply", "Cancel" and "Reset"
// (those the layout has). run() answers the name of the pressed button.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // Null when the layout does not exist.
    static std::unique_ptr<ConfirmDialog> load(const QString &dictionary, const QString &name,
                                               QWidget *over = nullptr);

    QString name() const { return name_; }
    bool hasButton(const QString &buttonName) const;
    void setButtonTitle(const QString &buttonName, const QString &title);
    QString buttonTitle(const QString &buttonName) const;
    // Label texts are shown as they are: no markup, no format.
    void setLabelText(const QString &labelName, const QString &text);
    QString labelText(const QString &labelName) const;

    // Modal: through the answerer when one is installed, else the window's own loop. A
    // window closed without a button answers "Cancel".
    QString run();

private:
    ConfirmDialog(const QString &name, QWidget *over);
    QString name_;
    QString answer_;
};

enum class NoticeKind { Plain, Information, Warning, Critical };

// A notice window: a text, an icon and an OK button (and a Cancel button when asked for).
// It is not modal. Pressing a button runs its hook, then close().
class Notice : public QMessageBox {
    Q_OBJECT
public:
    Notice(NoticeKind kind, const QString &title, const QString &text, bool withCancel = false,
           QWidget *over = nullptr);

    using Hook = std::function<int()>;
    void setOkHook(Hook hook) { okHook_ = std::move(hook); }
    void setCancelHook(Hook hook) { cancelHook_ = std::move(hook); }

    // Shows the notice centred over its window (or the screen) and tells the answerer.
    void open();
    void placeOver(QWidget *window);
    // Hides the notice; subclasses add what closing means to them.
    virtual void close();

    NoticeKind kind() const { return kind_; }

private:
    void pressed(QAbstractButton *button);
    NoticeKind kind_;
    Hook okHook_;
    Hook cancelHook_;
};

} // namespace plat::kit
