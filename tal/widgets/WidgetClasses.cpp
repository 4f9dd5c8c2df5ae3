// Registers the program's item classes with the layout loader under their class names.
#include "tal/widgets/WidgetClasses.h"

#include "platform/kit/Resources.h"
#include "tal/widgets/GxCanvas.h"
#include "tal/widgets/MultiLineButton.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"

namespace tal {

// The function-local static runs its initialiser once, so every class is registered once however
// many dialogs call this.
void registerWidgetClasses() {
    static const bool done = [] {
        using plat::kit::registerItemClass;
        registerItemClass(
            QStringLiteral("TalTextitem"),
            [](QWidget *p, const QString &) -> QWidget * { return new TalTextitem(p); });
        // Option menus are made with tracking switched on. The other factories ignore the name
        // argument and only set the parent.
        registerItemClass(QStringLiteral("TalControlOptionMenu"),
                          [](QWidget *p, const QString &) -> QWidget * {
                              auto *menu = new TalControlOptionMenu(p);
                              menu->setTracking(true);
                              return menu;
                          });
        registerItemClass(
            QStringLiteral("TalComboboxPopdown"),
            [](QWidget *p, const QString &) -> QWidget * { return new TalComboboxPopdown(p); });
        registerItemClass(
            QStringLiteral("GxIconToggle"),
            [](QWidget *p, const QString &) -> QWidget * { return new GxIconToggle(p); });
        registerItemClass(
            QStringLiteral("ImageButton"),
            [](QWidget *p, const QString &) -> QWidget * { return new ImageButton(p); });
        registerItemClass(
            QStringLiteral("MultiLineButton"),
            [](QWidget *p, const QString &) -> QWidget * { return new MultiLineButton(p); });
        // The value only gives the static something to hold.
        return true;
    }();
    (void)done;
}

} // namespace tal
