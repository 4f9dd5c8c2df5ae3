// Canvas objects, the domain that owns them, and the views and dialogs that resolve their
// commands.
#include "tal/widgets/GxCanvas.h"

#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace tal {

namespace {
std::string g_error;
bool fits16(const QRect &r) {
    const long long left = r.x(), top = r.y(), right = left + r.width(), bottom = top + r.height();
    return left >= SHRT_MIN && top >= SHRT_MIN && right <= SHRT_MAX && bottom <= SHRT_MAX &&
           r.width() >= 0 && r.height() >= 0;
}
} // namespace

class GxObject::Item : public QGraphicsItem {
public:
    explicit Item(GxObject *owner) : owner_(owner) {}
    QRectF boundingRect() const override { return QRectF(owner_->bounds()).adjusted(-1, -1, 1, 1); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        if (owner_->isHidden())
            return;
        owner_->draw(*painter);
        if (owner_->isSelected())
            owner_->drawSelected(*painter);
    }
    GxObject *owner() const { return owner_; }
    void geometryWillChange() { prepareGeometryChange(); }
    bool selectedFlag = false;

private:
    GxObject *owner_;
};

GxObject::GxObject(GxDomain *domain) : domain_(domain), item_(new Item(this)) {
    domain->addItem(item_);
}

GxObject::GxObject(GxDomain *domain, const GxObject &other) : GxObject(domain) {
    rect_ = other.rect_;
    hidden_ = other.hidden_;
    excluded_ = other.excluded_;
    code_ = other.code_;
}

GxObject::~GxObject() {
    if (item_ && item_->scene())
        item_->scene()->removeItem(item_);
    delete item_;
}

std::unique_ptr<GxObject> GxObject::clone(GxDomain *domain) const {
    return std::make_unique<GxObject>(domain, *this);
}

const std::string &GxObject::error() { return g_error; }

bool GxObject::setBounds(const QRect &rect) {
    if (!fits16(rect)) {
        g_error = "The rectangle lies outside the canvas range (-32768 to 32767).";
        return false;
    }
    item_->geometryWillChange();
    rect_ = rect;
    domain_->includeInBounds(rect);
    return true;
}

void GxObject::redraw() { item_->update(); }

void GxObject::draw(QPainter &painter) {
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect_.adjusted(0, 0, -1, -1));
}

void GxObject::drawSelected(QPainter &painter) {
    const QPalette p = QPalette();
    painter.setPen(QPen(p.color(QPalette::Highlight), 0));
    painter.drawRect(rect_.adjusted(1, 1, -2, -2));
}

bool GxObject::moveTo(int x, int y) {
    const QRect moved(x, y, rect_.width(), rect_.height());
    if (!fits16(moved)) {
        g_error = "The object would leave the canvas range (-32768 to 32767).";
        return false;
    }
    item_->geometryWillChange();
    rect_ = moved;
    domain_->fitBoundsToObjects();
    return true;
}

void GxObject::setHidden(bool hidden) {
    hidden_ = hidden;
    item_->update();
}
bool GxObject::isSelected() const { return item_->selectedFlag; }
void GxObject::setSelected(bool selected) {
    item_->selectedFlag = selected;
    item_->update();
}

// ---------------------------------------------------------------------------------------------

GxDomain::GxDomain(QObject *parent) : QGraphicsScene(parent) {}

GxDomain::~GxDomain() {
    // The wrappers go first, each taking its item out of the scene.
    owned_.clear();
}

GxObject *GxDomain::adopt(std::unique_ptr<GxObject> object) {
    if (!object || object->domain() != this)
        return nullptr;
    owned_.push_back(std::move(object));
    return owned_.back().get();
}

std::vector<GxObject *> GxDomain::objects() const {
    std::vector<GxObject *> all;
    for (const auto &o : owned_)
        all.push_back(o.get());
    return all;
}

void GxDomain::deleteObject(GxObject *object) {
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [&](const auto &o) { return o.get() == object; });
    if (it != owned_.end())
        owned_.erase(it);
}

void GxDomain::deleteObjects(const std::vector<GxObject *> &objects) {
    for (GxObject *o : objects)
        deleteObject(o);
}

void GxDomain::fitBoundsToObjects() {
    if (virtualBounds_)
        return;
    QRect all;
    for (const auto &o : owned_)
        all = all.isNull() ? o->bounds() : all.united(o->bounds());
    setSceneRect(all);
}

void GxDomain::includeInBounds(const QRect &rect) {
    if (virtualBounds_)
        return;
    const QRect now = sceneRect().toRect();
    setSceneRect(now.isNull() ? rect : now.united(rect));
}

int GxDomain::arrangeInGrid(const std::vector<GxObject *> &objects, const QRect &area,
                            int horizontal, int vertical) {
    if (gridX_ <= 0 || gridY_ <= 0)
        return 0;
    std::size_t next = 0;
    for (int top = area.top(); top + gridY_ <= area.top() + area.height() && next < objects.size();
         top += gridY_) {
        for (int left = area.left();
             left + gridX_ <= area.left() + area.width() && next < objects.size(); left += gridX_) {
            GxObject *o = objects[next++];
            const QRect r = o->bounds();
            int x = left, y = top;
            if (horizontal & 2)
                x = left + gridX_ - r.width();
            if (horizontal & 4)
                x = left + gridX_ / 2 - r.width() / 2;
            if (vertical & 2)
                y = top + gridY_ - r.height();
            if (vertical & 1)
                y = top + gridY_ / 2 - r.height() / 2;
            o->moveTo(x, y);
        }
    }
    update();
    return static_cast<int>(next);
}

// ---------------------------------------------------------------------------------------------

namespace {
bool g_viewResolving = false;
bool g_dialogResolving = false;
} // namespace

GxDomainView::GxDomainView(GxDomain *domain, QWidget *parent) : QGraphicsView(domain, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

GxDomain *GxDomainView::domain() const { return qobject_cast<GxDomain *>(scene()); }

const plat::kit::Command *GxDomainView::resolveCommand(const QString &name) const {
    if (g_viewResolving)
        return nullptr;
    g_viewResolving = true;
    const plat::kit::Command *found = nullptr;
    if (auto *space = plat::kit::commandSpace(const_cast<GxDomainView *>(this)))
        found = space->resolve(name);
    if (!found && current_) {
        const plat::kit::CommandDictionary *d = current_->commandSpace();
        if (!d)
            d = current_->secondCommandSpace();
        if (d)
            found = d->find(name);
    }
    if (!found && target_) {
        if (const plat::kit::CommandDictionary *d = target_->commandSpace())
            found = d->find(name);
    }
    g_viewResolving = false;
    return found;
}

int GxDomainView::issueCommand(const QString &name) {
    const plat::kit::Command *command = resolveCommand(name);
    if (!command || !command->function)
        return -1;
    plat::kit::CommandContext context{window(), name, this};
    return command->function(name, context);
}

bool GxDomainView::menuPress(const QPoint &pos, const QPoint &globalPos) {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<GxDialog *>(w)) {
            dialog->setActiveView(this);
            break;
        }
    GxObject *hit = nullptr;
    for (QGraphicsItem *item : items(pos)) { // topmost first
        auto *gx = dynamic_cast<GxObject::Item *>(item);
        if (gx && !gx->owner()->isHidden() && !gx->owner()->isExcluded() &&
            gx->owner()->bounds().contains(mapToScene(pos).toPoint())) {
            hit = gx->owner();
            break;
        }
    }
    QMenu *menu = nullptr;
    if (hit) {
        current_ = hit;
        target_ = hit->commandTarget();
        menu = hit->popupMenu();
    } else {
        current_ = nullptr;
        target_ = nullptr;
        menu = menu_;
    }
    lastMenu_ = menu;
    if (!menu)
        return false;
    menu->popup(globalPos);
    return true;
}

void GxDomainView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton &&
        menuPress(event->position().toPoint(), event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void GxDomainView::contextMenuEvent(QContextMenuEvent *event) {
    // The press has already been handled; the menu request that follows it is not a second one.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    if (!menuPress(event->pos(), event->globalPos()))
        QGraphicsView::contextMenuEvent(event);
}

void GxDomainView::drawBackground(QPainter *painter, const QRectF &rect) {
    QGraphicsView::drawBackground(painter, rect);
    GxDomain *d = domain();
    if (!d || d->gridSpacingX() <= 0 || d->gridSpacingY() <= 0)
        return;
    const QRect b = d->bounds();
    painter->setPen(QPen(Qt::black, 0));
    for (int y = b.top(); y <= b.bottom(); y += d->gridSpacingY())
        for (int x = b.left(); x <= b.right(); x += d->gridSpacingX())
            painter->drawPoint(x, y);
}

TalDomainView::TalDomainView(GxDomain *domain, QWidget *parent) : GxDomainView(domain, parent) {}

bool TalDomainView::isKindOf(const QObject *object) {
    return qobject_cast<const TalDomainView *>(object) != nullptr;
}

void TalDomainView::setShowFlowDirection(int flag) {
    if (flag != flowDirection_) {
        flowDirection_ = flag;
        viewport()->update();
    }
}
void TalDomainView::setShowElementNames(int flag) {
    if (flag != elementNames_) {
        elementNames_ = flag;
        viewport()->update();
    }
}
int TalDomainView::hasMapLayer(int type) const {
    GxDomain *d = domain();
    if (!d)
        return 0;
    const auto &layers = d->mapLayers();
    return std::any_of(layers.begin(), layers.end(),
                       [&](int kind) { return type == 1 ? kind == 1 : kind != 1; })
               ? 1
               : 0;
}

bool GxDialog::loadInit(const QString &dictionary, const QString &name) {
    active_ = nullptr;
    return QorDialog::loadInit(dictionary, name);
}

const plat::kit::Command *GxDialog::resolveCommand(const QString &name) const {
    if (g_dialogResolving)
        return nullptr;
    g_dialogResolving = true;
    const plat::kit::Command *found = nullptr;
    if (auto *space = plat::kit::commandSpace(const_cast<GxDialog *>(this)))
        found = space->resolve(name);
    if (!found && active_)
        found = active_->resolveCommand(name);
    g_dialogResolving = false;
    return found;
}

} // namespace tal
