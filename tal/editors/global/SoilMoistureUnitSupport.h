// What the soil-moisture-unit dialogs share: command forwarding, the confirmation they ask,
// row removal and the colour reset of their tables.
#pragma once

#include "platform/kit/Commands.h"

#include <QString>

#include <string>

namespace tal {

class QorDialog;
class htable;

namespace smaunits {

template <class Dialog, int (Dialog::*Method)()>
int forward(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = qobject_cast<Dialog *>(c.dialog))
        (d->*Method)();
    return 1;
}

// The OK buttons: the button's action, then the dialog closes.
template <class Dialog, int (Dialog::*Method)()>
int forwardAndClose(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = qobject_cast<Dialog *>(c.dialog)) {
        (d->*Method)();
        d->close();
    }
    return 1;
}

// The OK buttons whose action can be refused: the dialog closes only when the action was done,
// and stays open with what was typed when it was refused.
template <class Dialog, int (Dialog::*Method)()>
int forwardAndCloseWhenDone(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = qobject_cast<Dialog *>(c.dialog); d && (d->*Method)() == 1)
        d->close();
    return 1;
}

template <class Dialog> int applyOnly(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = qobject_cast<Dialog *>(c.dialog))
        d->applyChanges();
    return 1;
}

// Runs "editConfirm" over the dialog with the title; a non-empty label replaces the layout's
// question. The name of the answer ("Ok", "Apply", "Cancel", "Reset").
QString ask(QorDialog *over, const char *title, const std::string &label);
inline bool accepted(const QString &answer) {
    return answer == QLatin1String("Ok") || answer == QLatin1String("Apply");
}

void showButton(QorDialog *dialog, const char *name, bool shown);
// Takes the row out of the table, the rows below moving up.
void removeRow(htable *table, int row);
// At least the minimum, and wide enough that no text of the column is cut.
int fittedWidth(const htable *table, int column, int minimum);
// Every cell back to the normal text colour.
void resetColours(htable *table);

} // namespace smaunits
} // namespace tal
