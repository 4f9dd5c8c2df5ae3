// What assistive technology reads of a canvas: the view draws its objects itself, so without
// this a screen reader (or anything that finds items by name) met an empty area where the
// schematic shows its elements. Each named object is a child of the view, with its name, its
// kind, its place on the screen and its pop-up menu.
#include "tal/widgets/GxAccessible.h"

#include "tal/widgets/GxCanvas.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <map>
#include <vector>

namespace tal {

namespace {

class GxViewAccessible;

// The objects a reader meets: shown, taking part, and named.
std::vector<GxObject *> namedObjects(const GxDomainView *view) {
    std::vector<GxObject *> found;
    if (GxDomain *domain = view ? view->domain() : nullptr)
        for (GxObject *object : domain->objects())
            if (!object->isHidden() && !object->isExcluded() && !object->accessibleName().isEmpty())
                found.push_back(object);
    return found;
}

// One object of the view. It holds no more than the view and the object's address, and
// answers only while the view still shows that object: the object may be deleted at any time.
class GxObjectAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GxObjectAccessible(GxDomainView *view, GxObject *object) : view_(view), object_(object) {}

    bool isValid() const override {
        if (!view_)
            return false;
        const std::vector<GxObject *> objects = namedObjects(view_);
        return std::find(objects.begin(), objects.end(), object_) != objects.end();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override {
        return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return object_->accessibleName();
        if (t == QAccessible::Description)
            return object_->accessibleDescription();
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    // The object's rectangle on the screen, as the view shows it now.
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect local = view_->mapFromScene(QRectF(object_->bounds())).boundingRect();
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = object_->isSelected();
        const QRect local = view_->mapFromScene(QRectF(object_->bounds())).boundingRect();
        if (!view_->isVisible() || !view_->viewport()->rect().intersects(local)) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        return object_ && isValid() && object_->popupMenu() ? QStringList{showMenuAction()}
                                                            : QStringList();
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() && isValid())
            view_->showMenuAt(object_->bounds().center());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<GxDomainView> view_;
    GxObject *object_;
};

// The view: its own parts (the drawing area, the scroll bars) as Qt lists them, then its
// named objects in drawing order.
class GxViewAccessible : public QAccessibleWidget {
public:
    explicit GxViewAccessible(GxDomainView *view) : QAccessibleWidget(view, QAccessible::Client) {}
    ~GxViewAccessible() override {
        for (const auto &[object, id] : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    GxDomainView *view() const { return static_cast<GxDomainView *>(widget()); }

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(objects().size());
    }
    QAccessibleInterface *child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const std::vector<GxObject *> named = objects();
        index -= own;
        return index >= 0 && index < static_cast<int>(named.size()) ? objectInterface(named[index])
                                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        const int at = QAccessibleWidget::indexOfChild(child);
        if (at >= 0 || !child)
            return at;
        const std::vector<GxObject *> named = objects();
        for (std::size_t i = 0; i < named.size(); ++i) {
            auto found = ids_.find(named[i]);
            if (found != ids_.end() && QAccessible::accessibleInterface(found->second) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        }
        return -1;
    }
    // The object drawn at that point of the screen, as a click there would find it.
    QAccessibleInterface *childAt(int x, int y) const override {
        const std::vector<GxObject *> named = objects();
        GxObject *hit = view()->objectAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        if (hit && std::find(named.begin(), named.end(), hit) != named.end())
            return objectInterface(hit);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The named objects; the interfaces of objects gone since are let go.
    std::vector<GxObject *> objects() const {
        std::vector<GxObject *> named = namedObjects(view());
        for (auto it = ids_.begin(); it != ids_.end();) {
            if (std::find(named.begin(), named.end(), it->first) == named.end()) {
                QAccessible::deleteAccessibleInterface(it->second);
                it = ids_.erase(it);
            } else {
                ++it;
            }
        }
        return named;
    }
    QAccessibleInterface *objectInterface(GxObject *object) const {
        auto found = ids_.find(object);
        if (found == ids_.end()) {
            auto *iface = new GxObjectAccessible(view(), object);
            found = ids_.emplace(object, QAccessible::registerAccessibleInterface(iface)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }

    mutable std::map<GxObject *, QAccessible::Id> ids_;
};

QAccessibleInterface *canvasAccessibleFactory(const QString &, QObject *object) {
    if (auto *view = qobject_cast<GxDomainView *>(object))
        return new GxViewAccessible(view);
    return nullptr;
}

} // namespace

void installCanvasAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(canvasAccessibleFactory);
}

} // namespace tal
