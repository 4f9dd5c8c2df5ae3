// A combo box named by its label: Qt's own interface on X11 reads the current choice as the
// name, so a screen reader heard "SCS Curve Number" where the field is "Loss Method".
// A confirmation is an alert, as a message box is, whatever its title.
// Pop-up menus among the program's windows: Qt leaves every pop-up window out of the
// application's children, so a menu that no menu bar or menu leads to (an element's pop-up on
// the schematic) could not be found by assistive technology at all.
#include "platform/kit/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace plat::kit {

namespace {

// The text of the label whose buddy the widget is, without its mnemonic marks and colon.
QString labelTextFor(const QWidget *field) {
    const QWidget *window = field->window();
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() != field)
            continue;
        QString text = label->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    }
    return QString();
}

class KitComboAccessible : public QAccessibleWidget {
public:
    explicit KitComboAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        markChoice(box);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { markChoice(box); });
    }

    // The list marks the current choice selected only while it is open: a reader of the
    // closed box, which reads the choice as the list's selected entry, found none. The list is
    // made when first asked for; until then there is nothing to mark.
    static void markChoice(QComboBox *box) {
        auto *list = box->findChild<QAbstractItemView *>();
        QItemSelectionModel *selection = list ? list->selectionModel() : nullptr;
        if (!selection)
            return;
        const QModelIndex at =
            box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
        if (at.isValid())
            selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        else
            selection->clearSelection();
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text()
                                                            : box()->currentText();
        if (t == QAccessible::Name) {
            if (!box()->accessibleName().isEmpty())
                return box()->accessibleName();
            const QString label = labelTextFor(box());
            return label.isEmpty() ? box()->currentText() : label;
        }
        return QAccessibleWidget::text(t);
    }

    // The list of choices is the one child, as in Qt's own interface.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override {
        if (index != 0)
            return nullptr;
        QAbstractItemView *list = box()->view();
        markChoice(box());
        return QAccessible::queryAccessibleInterface(list);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    // Pressed, the list of choices opens (or closes when open).
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A menu reached through a shown menu bar or menu is that one's child already.
bool reachedThroughParent(const QMenu *menu) {
    QList<QObject *> holders{menu->parentWidget()};
    if (QAction *action = menu->menuAction())
        holders += action->associatedObjects();
    for (QObject *holder : holders) {
        auto *widget = qobject_cast<QWidget *>(holder);
        if (widget && widget != menu && widget->isVisible() &&
            (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget)))
            return true;
    }
    return false;
}

// The shown pop-up menus no other item leads to (in no particular order; rarely more than one).
QList<QMenu *> shownPopupMenus() {
    QList<QMenu *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (menu && menu->isVisible() && !reachedThroughParent(menu))
            found.append(menu);
    }
    return found;
}

// The application: its windows as Qt lists them, then its shown pop-up menus.
class KitApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(shownPopupMenus().size());
    }
    QAccessibleInterface *child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu *> menus = shownPopupMenus();
        index -= windows;
        return index >= 0 && index < menus.size() ? QAccessible::queryAccessibleInterface(menus[index])
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        const int at = QAccessibleApplication::indexOfChild(child);
        if (at >= 0 || !child)
            return at;
        const int menu = static_cast<int>(shownPopupMenus().indexOf(qobject_cast<QMenu *>(child->object())));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + menu;
    }
};

// Tells assistive technology that a pop-up menu has joined the application's children as it
// shows; gone again, it is no longer counted among them.
class PopupAnnouncer : public QObject {
protected:
    bool eventFilter(QObject *target, QEvent *event) override {
        if (event->type() == QEvent::Show && QAccessible::isActive())
            if (auto *menu = qobject_cast<QMenu *>(target); menu && menu->isWindow() &&
                                                          !reachedThroughParent(menu)) {
                QAccessibleEvent created(menu, QAccessible::ObjectCreated);
                QAccessible::updateAccessibility(&created);
            }
        return false;
    }
};

QAccessibleInterface *kitAccessibleFactory(const QString &className, QObject *object) {
    // A confirmation asks as a message box does, and is read out as one.
    if (className == QLatin1String("plat::kit::ConfirmDialog"))
        if (auto *dialog = qobject_cast<QWidget *>(object))
            return new QAccessibleWidget(dialog, QAccessible::AlertMessage);
    if (object && object == QCoreApplication::instance())
        return className == QLatin1String("QApplication") ? new KitApplicationAccessible
                                                          : nullptr;
    // Asked class by class from the most derived: every combo box, of any subclass, is
    // answered when its QComboBox part is asked for.
    if (className == QLatin1String("QComboBox"))
        if (auto *box = qobject_cast<QComboBox *>(object))
            return new KitComboAccessible(box);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(kitAccessibleFactory);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        auto *announcer = new PopupAnnouncer;
        announcer->setParent(app);
        app->installEventFilter(announcer);
    }
}

} // namespace plat::kit
