// A combo box named by its label: Qt's own interface on X11 reads the current choice as the
// name, so a screen reader heard "SCS Curve Number" where the field is "Loss Method".
#include "platform/kit/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    explicit KitComboAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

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
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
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

QAccessibleInterface *kitAccessibleFactory(const QString &className, QObject *object) {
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
}

} // namespace plat::kit
