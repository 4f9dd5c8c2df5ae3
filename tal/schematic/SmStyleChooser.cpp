// The icon style chooser.
#include "tal/schematic/SmStyleChooser.h"

#include "tal/schematic/SmView.h"
#include "tal/schematic/TalViewDialog.h"

#include <QRadioButton>

namespace tal {

namespace {

// The position in this list is the style number passed to the view, so item i selects style i.
const char *const kStyleItems[] = {"SmallIconStyleItem", "NormalIconStyleItem", "ImageIconStyleItem",
                                   "NamesOnlyStyleItem"};

// Apply leaves the dialog open whatever the result.
int smStyleChooserCmdApply(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = qobject_cast<SmStyleChooser *>(context.dialog))
        d->applyStyle();
    return 1;
}

// OK closes only when applyStyle returns 0, which the shown applyStyle always does.
int cmdOk(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = qobject_cast<SmStyleChooser *>(context.dialog))
        if (d->applyStyle() == 0)
            d->close();
    return 1;
}

int smStyleChooserCmdCancel(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = qobject_cast<SmStyleChooser *>(context.dialog))
        d->close();
    return 1;
}

const plat::kit::CommandEntry kSmStyleChooserCommands[] = {
    {"Ok", cmdOk},
    {"Apply", smStyleChooserCmdApply},
    {"Cancel", smStyleChooserCmdCancel},
    {nullptr, nullptr},
};

} // namespace

SmStyleChooser::SmStyleChooser(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("SModel"), QStringLiteral("SmStyleChooser"));
    commandSpace()->addDictionary(makeCommandDict(kSmStyleChooserCommands));
}

// A null view gives style -1, so no item matches. This call only ever sets the matching item
// checked and never unchecks the others itself.
void SmStyleChooser::setView(SmView *view) {
    view_ = view;
    const int style = view ? view->iconStyle() : -1;
    for (int i = 0; i < 4; ++i)
        if (auto *b = findChild<QRadioButton *>(QString::fromUtf8(kStyleItems[i])))
            if (i == style)
                b->setChecked(true);
}

// The first checked item wins. When none is checked, or the view is gone, nothing changes. Either
// way the result is 0.
int SmStyleChooser::applyStyle() {
    for (int i = 0; i < 4; ++i) {
        auto *b = findChild<QRadioButton *>(QString::fromUtf8(kStyleItems[i]));
        if (!b || !b->isChecked())
            continue;
        if (view_) {
            // Through the window, so that its style bar and menu follow.
            if (auto *window = qobject_cast<TalViewDialog *>(view_->window()))
                window->selectIconStyle(i);
            else
                view_->setIconStyle(i);
        }
        break;
    }
    return 0;
}

} // namespace tal
