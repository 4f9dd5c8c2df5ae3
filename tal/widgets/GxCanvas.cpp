// Canvas objects, the domain that owns them, and the views and dialogs that resolve their
// commands.
#include "tal/widgets/GxCanvas.h"
#include "tal/widgets/GxAccessible.h"

#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>
#include <climits>

namespace tal {

namespace {
// The message of the most recent failed setBounds or moveTo, shared by every object and returned
// by GxObject::error(). A later success does not clear it, so it is only meaningful right after a
// call that returned false.
std::string g_error;
// Whether the rectangle, right and bottom edges included, fits in the signed 16-bit range and has
// no negative size. The edges are summed in long long so x plus width cannot overflow int.
// Example: x 32760 with width 10 gives a right edge of 32770, which is above 32767, so the result
// is false.
bool fits16(const QRect &r) {
    const long long left = r.x(), top = r.y(), right = left + r.width(), bottom = top + r.height();
    return left >= SHRT_MIN && top >= SHRT_MIN && right <= SHRT_MAX && bottom <= SHRT_MAX &&
           r.width() >= 0 && r.height() >= 0;
}
} // namespace

GxCommandFunction GxCommandSpace::find(const QString &name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

// Returns 0 when the name is unknown or the context has no operand. Otherwise the command runs
// with the operand as its first argument, and its result is returned.
int GxCommandSpace::issue(const QString &name, plat::kit::CommandContext &context,
                          int query) const {
    GxCommandFunction f = find(name);
    if (!f || !context.operand)
        return 0;
    return f(context.operand, context, query);
}

GxCommandTable::GxCommandTable() : space_(std::make_unique<GxCommandSpace>()) {}

// A second add under the same name replaces the first.
void GxCommandTable::add(const QString &name, GxCommandFunction function) {
    dictionary_[name] = function;
}

// Hands over a space holding every command added so far, marked as holding commands so that findIn
// gives it the view as operand. The dictionary is cleared explicitly after the move, and a fresh
// space is made, so the table can be filled and installed again.
std::unique_ptr<GxCommandSpace> GxCommandTable::install() {
    auto space = std::move(space_);
    if (!space)
        space = std::make_unique<GxCommandSpace>();
    space->commands_ = std::move(dictionary_);
    space->hasCommands_ = true;
    dictionary_.clear();
    space_ = std::make_unique<GxCommandSpace>();
    return space;
}

// ---------------------------------------------------------------------------------------------

class GxObject::Item : public QGraphicsItem {
public:
    explicit Item(GxObject *owner) : owner_(owner) {}
    // Not virtual through the owner: the scene's index must see the same rectangle from the
    // moment the item is added, while the owner is still being made.
    QRectF boundingRect() const override {
        // The scene's rectangle is the object's rectangle widened by the paint margin plus one.
        // Example: rect (10,10,20x20) with margin 2 gives m 3 and (7,7,26x26).
        const int m = owner_->paintMargin() + 1;
        return QRectF(owner_->rect_).adjusted(-m, -m, m, m);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        if (owner_->isHidden())
            return;
        // Each gets the painter as the view left it: a fill a glyph chose must not turn the
        // selection frame into a block over the glyph.
        painter->save();
        owner_->draw(*painter);
        painter->restore();
        // The selection frame is drawn after the glyph, so it lies on top of it.
        if (owner_->isSelected()) {
            painter->save();
            owner_->drawSelected(*painter);
            painter->restore();
        }
    }
    GxObject *owner() const { return owner_; }
    // Exposes the protected prepareGeometryChange. It must run before rect_ or the paint margin
    // changes, or the scene's index keeps the old rectangle.
    void geometryWillChange() { prepareGeometryChange(); }
    // The selection state that GxObject::isSelected and setSelected read and write; paint draws
    // the frame while it is set.
    bool selectedFlag = false;

private:
    GxObject *owner_;
};

// The item enters the domain's scene at once. Ownership of the GxObject itself comes only from
// GxDomain::adopt.
GxObject::GxObject(GxDomain *domain) : domain_(domain), item_(new Item(this)) {
    domain->addItem(item_);
}

// Copies the rectangle, the hidden and excluded flags and the code into a new item of the given
// domain. Selection, paint margin and stack order start fresh.
GxObject::GxObject(GxDomain *domain, const GxObject &other) : GxObject(domain) {
    rect_ = other.rect_;
    hidden_ = other.hidden_;
    excluded_ = other.excluded_;
    code_ = other.code_;
}

// The item leaves its scene before it is deleted.
GxObject::~GxObject() {
    if (item_ && item_->scene())
        item_->scene()->removeItem(item_);
    delete item_;
}

// The clone is not owned by the domain until it is passed to adopt.
std::unique_ptr<GxObject> GxObject::clone(GxDomain *domain) const {
    return std::make_unique<GxObject>(domain, *this);
}

const std::string &GxObject::error() {
    return g_error;
}

// On failure the rectangle is unchanged and the message is set. On success the scene rectangle
// only grows, by union with the new rectangle.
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

void GxObject::redraw() {
    item_->update();
}

// Default look: a one-pixel outline just inside the rectangle, with a cosmetic pen of width 0.
void GxObject::draw(QPainter &painter) {
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect_.adjusted(0, 0, -1, -1));
}

void GxObject::drawSelected(QPainter &painter) {
    // A frame just outside the object: the glyph stays as it is drawn.
    const QPalette p = QPalette();
    painter.setPen(QPen(p.color(QPalette::Highlight), 0));
    painter.setBrush(Qt::NoBrush);
    // Example: for rect (10,10,20x20) the object's outline covers 10 to 29, and this frame
    // (9,9,21x21) covers 9 to 30, one pixel outside on every side.
    painter.drawRect(rect_.adjusted(-1, -1, 0, 0));
}

// Keeps the size and moves the top-left corner. Unlike setBounds, it refits the scene rectangle to
// all objects, so the scene can also shrink.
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

// A wider margin grows the item's rectangle, hence the prepared geometry change.
void GxObject::setPaintMargin(int margin) {
    item_->geometryWillChange();
    paintMargin_ = margin;
}

// The item's z value: a higher order is drawn above and is met first by objectAt.
void GxObject::setStackOrder(double order) {
    item_->setZValue(order);
}
double GxObject::stackOrder() const {
    return item_->zValue();
}

// A hidden object stays in the scene. paint draws nothing for it, and objectAt and the
// accessibility list skip it.
void GxObject::setHidden(bool hidden) {
    hidden_ = hidden;
    item_->update();
}
bool GxObject::isSelected() const {
    return item_->selectedFlag;
}
void GxObject::setSelected(bool selected) {
    item_->selectedFlag = selected;
    item_->update();
}

// ---------------------------------------------------------------------------------------------

GxObjectSet::GxObjectSet(GxObject *object) {
    add(object);
}

bool GxObjectSet::contains(const GxObject *object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

// Keeps first-insertion order, with no duplicates and no nulls.
void GxObjectSet::add(GxObject *object) {
    if (object && !contains(object))
        objects_.push_back(object);
}

void GxObjectSet::addAll(const GxObjectSet &other) {
    for (GxObject *o : other.objects())
        add(o);
}

// Removes every occurrence of the object.
void GxObjectSet::remove(const GxObject *object) {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

// Replaces the contents with the domain's objects, in adoption order.
void GxObjectSet::setToAll(const GxDomain &domain) {
    objects_ = domain.objects();
}

// ---------------------------------------------------------------------------------------------

GxDomain::GxDomain(QObject *parent) : QGraphicsScene(parent) {}

GxDomain::~GxDomain() {
    // The wrappers go first, each taking its item out of the scene.
    GxObjectSet all;
    all.setToAll(*this);
    deleteObjects(all);
    // Drops whatever deleteObjects left in the list.
    owned_.clear();
}

// A null layer is ignored, but the scene is still repainted.
void GxDomain::addMapLayer(std::unique_ptr<DomainMapLayer> layer) {
    if (layer)
        mapLayers_.push_back(std::move(layer));
    update();
}

void GxDomain::clearMapLayers() {
    mapLayers_.clear();
    update();
}

// Refuses null and any object made for another domain. A refused object is destroyed when its
// unique_ptr parameter goes out of scope.
GxObject *GxDomain::adopt(std::unique_ptr<GxObject> object) {
    if (!object || object->domain() != this)
        return nullptr;
    owned_.push_back(std::move(object));
    return owned_.back().get();
}

// Raw pointers in adoption order. Each stays valid until deleteObject or the domain's destructor.
std::vector<GxObject *> GxDomain::objects() const {
    std::vector<GxObject *> all;
    for (const auto &o : owned_)
        all.push_back(o.get());
    return all;
}

// An object this domain does not own is left alone.
void GxDomain::deleteObject(GxObject *object) {
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [&](const auto &o) { return o.get() == object; });
    if (it == owned_.end())
        return;
    // Out of the list before it goes: an object may delete the objects it owns (a glyph its
    // label and links) from its destructor.
    std::unique_ptr<GxObject> doomed = std::move(*it);
    owned_.erase(it);
    doomed.reset();
}

void GxDomain::deleteObjects(const GxObjectSet &objects) {
    // A copy: the set may be one that deleting changes.
    const std::vector<GxObject *> doomed = objects.objects();
    for (GxObject *o : doomed)
        deleteObject(o);
}

// A domain with virtual bounds keeps its scene rectangle. Otherwise the rectangle becomes the
// union of every object's bounds.
void GxDomain::fitBoundsToObjects() {
    if (virtualBounds_)
        return;
    QRect all;
    for (const auto &o : owned_)
        all = all.isNull() ? o->bounds() : all.united(o->bounds());
    setSceneRect(all);
}

// Only ever grows the scene rectangle; moveTo is what shrinks it.
void GxDomain::includeInBounds(const QRect &rect) {
    if (virtualBounds_)
        return;
    const QRect now = sceneRect().toRect();
    setSceneRect(now.isNull() ? rect : now.united(rect));
}

// Places the set's objects into whole grid cells of the area, left to right and then top to
// bottom, and returns how many were placed. Any objects left over stay where they are, and a
// non-positive grid spacing places none. Horizontal bit 2 aligns to the cell's right and bit 4
// centres, overriding it; vertical bit 2 aligns to the bottom and bit 1 centres. Example: cell
// width 40, object width 16, cell left 100: right-aligned gives x 124, centred gives 112.
int GxDomain::arrangeInGrid(const GxObjectSet &set, const QRect &area, int horizontal,
                            int vertical) {
    if (gridX_ <= 0 || gridY_ <= 0)
        return 0;
    const std::vector<GxObject *> &objects = set.objects();
    std::size_t next = 0;
    // A row or column is used only if the whole cell fits. An area 100 wide with a cell width of
    // 40 holds two columns, at offsets 0 and 40.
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
// Re-entry guards shared by all views and dialogs. A lookup that leads back into resolveCommand
// while one is running gets an empty result instead of recursing.
bool g_viewResolving = false;
bool g_dialogResolving = false;

// An object's commands, then its second space when it has no first.
const GxCommandSpace *spaceOf(const GxObject *object) {
    if (!object)
        return nullptr;
    const GxCommandSpace *space = object->commandSpace();
    return space ? space : object->secondCommandSpace();
}

// Looks the name up in a canvas command space; the view answers "Operand" for a space that
// holds commands.
bool findIn(const GxCommandSpace *space, const QString &name, GxDomainView *view,
            GxResolved *found) {
    if (!space)
        return false;
    if (GxCommandFunction f = space->find(name)) {
        found->function = f;
        // A space never given commands by install yields its function with no operand, which
        // issueResolved then declines to run.
        found->operand = space->hasCommands() ? view : nullptr;
        return true;
    }
    return false;
}
} // namespace

// Returns -1 when nothing was found. A canvas function returns its own result, or 0 without an
// operand. A platform command in query mode answers 1 when it has no query or its query agrees;
// otherwise its function runs, or -1 is returned when it has none.
int issueResolved(const GxResolved &found, QWidget *window, const QString &name, int query) {
    if (!found)
        return -1;
    plat::kit::CommandContext context{window, name, found.operand};
    if (found.function) {
        // A command whose context has no operand is not run.
        if (!context.operand)
            return 0;
        return found.function(context.operand, context, query);
    }
    if (query)
        return !found.command->query || found.command->query(context) ? 1 : 0;
    return found.command->function ? found.command->function(name, context) : -1;
}

GxDomainView::GxDomainView(GxDomain *domain, QWidget *parent) : QGraphicsView(domain, parent) {
    // A scene smaller than the view sits at the top-left corner. The accessibility factory is
    // installed once for every view.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    installCanvasAccessibility();
}

// Maps a canvas point to the viewport and then to the screen, and acts as a right-click there
// would.
bool GxDomainView::showMenuAt(const QPoint &canvasPoint) {
    const QPoint pos = mapFromScene(QPointF(canvasPoint));
    return menuPress(pos, viewport()->mapToGlobal(pos));
}

GxDomain *GxDomainView::domain() const {
    return qobject_cast<GxDomain *>(scene());
}

GxDomainView *GxDomainView::fromContext(const plat::kit::CommandContext &context) {
    return qobject_cast<GxDomainView *>(context.operand);
}

// The first match wins, in this order: the view's platform command space (with the view as
// operand), the view's own commands, the menu's current object, then that object's command target.
// The operand is cleared when nothing matches.
GxResolved GxDomainView::resolveCommand(const QString &name) const {
    GxResolved found;
    if (g_viewResolving)
        return found;
    g_viewResolving = true;
    auto *self = const_cast<GxDomainView *>(this);
    if (auto *space = plat::kit::commandSpace(self)) {
        found.command = space->resolve(name);
        found.operand = self;
    }
    if (!found && !findIn(commands_.get(), name, self, &found) &&
        !findIn(spaceOf(current_), name, self, &found))
        findIn(spaceOf(target_), name, self, &found);
    if (!found)
        found.operand = nullptr;
    g_viewResolving = false;
    return found;
}

int GxDomainView::issueCommand(const QString &name, int query) {
    return issueResolved(resolveCommand(name), window(), name, query);
}

void GxDomainView::prepareMenu(QMenu *menu) {
    // The menu's items are commands: each is enabled as its command answers the query, and
    // issued through this view (or its dialog) when chosen. A menu shared by several views
    // issues through the view that popped it up last.
    auto *dialog = qobject_cast<GxDialog *>(window());
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu()) {
            // A submenu's entries are commands too; the submenu is offered while any is.
            prepareMenu(sub);
            const QList<QAction *> entries = sub->actions();
            action->setEnabled(std::any_of(entries.begin(), entries.end(), [](QAction *a) {
                return !a->isSeparator() && a->isEnabled();
            }));
            continue;
        }
        const QString name = action->objectName();
        if (name.isEmpty() || action->isSeparator())
            continue;
        // Records which view prepared the action, so views sharing the menu ignore its trigger.
        // UniqueConnection keeps repeated pop-ups from connecting the slot twice.
        action->setProperty("gxView", QVariant::fromValue<QObject *>(this));
        connect(action, &QAction::triggered, this, &GxDomainView::actionTriggered,
                Qt::UniqueConnection);
        // An entry that nothing binds would do nothing when chosen: it is greyed.
        const GxResolved found = dialog ? dialog->resolveCommand(name) : resolveCommand(name);
        // The entry is enabled only when the command's query answers nonzero.
        action->setEnabled(found && issueResolved(found, window(), name, 1) != 0);
    }
}

void GxDomainView::actionTriggered() {
    auto *action = qobject_cast<QAction *>(sender());
    // Only the view that prepared the menu last issues the command.
    if (!action || action->property("gxView").value<QObject *>() != this)
        return;
    if (auto *dialog = qobject_cast<GxDialog *>(window()))
        dialog->issueCommand(action->objectName());
    else
        issueCommand(action->objectName());
}

GxObject *GxDomainView::objectAt(const QPoint &pos) const {
    const QPoint scenePos = mapToScene(pos).toPoint();
    // An item's rectangle includes its margin, so containsPoint decides whether the point falls on
    // the object itself. Hidden and excluded objects are passed over.
    for (QGraphicsItem *item : items(pos)) { // topmost first
        auto *gx = dynamic_cast<GxObject::Item *>(item);
        if (gx && !gx->owner()->isHidden() && !gx->owner()->isExcluded() &&
            gx->owner()->containsPoint(scenePos))
            return gx->owner();
    }
    return nullptr;
}

// The object under the pointer becomes current_ and target_ for the lookup of the menu's commands;
// an empty spot clears both and uses the view's own menu. Returns false when there is no menu, so
// the caller falls back to default handling.
bool GxDomainView::menuPress(const QPoint &pos, const QPoint &globalPos) {
    if (auto *dialog = qobject_cast<GxDialog *>(window()))
        dialog->setActiveView(this);
    GxObject *hit = objectAt(pos);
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
    prepareMenu(menu);
    // The menu opens just beside the pointer, not under it: a pop-up that appears under the
    // pointer after a quick click (its button already up) moves the pointer out of the window
    // beneath, and a window manager whose focus follows the pointer then takes the focus from
    // the program, which closes the menu before it is seen.
    menu->popup(globalPos + QPoint(1, 1));
    return true;
}

void GxDomainView::mousePressEvent(QMouseEvent *event) {
    // The menu opens on the right button's press itself.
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
    // Keyboard and other requests open the menu at the event's position.
    if (!menuPress(event->pos(), event->globalPos()))
        QGraphicsView::contextMenuEvent(event);
}

// Draws grid dots every grid step across the domain's bounds, starting at their top-left, then the
// map layers. All of it is background, so it lies under the objects.
void GxDomainView::drawBackground(QPainter *painter, const QRectF &rect) {
    QGraphicsView::drawBackground(painter, rect);
    GxDomain *d = domain();
    if (!d)
        return;
    if (d->gridSpacingX() > 0 && d->gridSpacingY() > 0) {
        const QRect b = d->bounds();
        painter->save();
        painter->setPen(QPen(Qt::black, 0));
        for (int y = b.top(); y <= b.bottom(); y += d->gridSpacingY())
            for (int x = b.left(); x <= b.right(); x += d->gridSpacingX())
                painter->drawPoint(x, y);
        painter->restore();
    }
    painter->save();
    drawMapLayers(*painter);
    painter->restore();
}

TalDomainView::TalDomainView(GxDomain *domain, QWidget *parent) : GxDomainView(domain, parent) {}

bool TalDomainView::isKindOf(const QObject *object) {
    return qobject_cast<const TalDomainView *>(object) != nullptr;
}

void TalDomainView::setShowFlowDirection(int flag) {
    // Repaints only when the flag actually changes.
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

// Type 1 asks for layers of kind 1; any other type asks for layers of any other kind. Returns 1 or
// 0.
int TalDomainView::hasMapLayer(int type) const {
    GxDomain *d = domain();
    if (!d)
        return 0;
    const auto &layers = d->mapLayers();
    return std::any_of(layers.begin(), layers.end(),
                       [&](const auto &layer) {
                           return type == 1 ? layer->kind() == 1 : layer->kind() != 1;
                       })
               ? 1
               : 0;
}

void TalDomainView::drawMapLayers(QPainter &painter) {
    GxDomain *d = domain();
    if (!d)
        return;
    // Boundaries first, rivers over them.
    if (boundaryMaps_)
        for (const auto &layer : d->mapLayers())
            if (layer->kind() != 1)
                layer->draw(painter, mapLineWidth_);
    // Each group is drawn only while its flag is set.
    if (riverMaps_)
        for (const auto &layer : d->mapLayers())
            if (layer->kind() == 1)
                layer->draw(painter, mapLineWidth_);
}

bool GxDialog::loadInit(const QString &dictionary, const QString &name) {
    // The active view is forgotten before loading, so the new contents never consult the old view.
    active_ = nullptr;
    return QorDialog::loadInit(dictionary, name);
}

// Tries the dialog's own platform command space first, then the view that last opened a menu.
GxResolved GxDialog::resolveCommand(const QString &name) const {
    GxResolved found;
    if (g_dialogResolving)
        return found;
    g_dialogResolving = true;
    if (auto *space = plat::kit::commandSpace(const_cast<GxDialog *>(this)))
        found.command = space->resolve(name);
    if (!found && active_)
        found = active_->resolveCommand(name);
    g_dialogResolving = false;
    return found;
}

int GxDialog::issueCommand(const QString &name, int query) {
    return issueResolved(resolveCommand(name), this, name, query);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Example: a 24x24 image gives a 30x30 size hint.
constexpr int kIconFrame = 3; // bevel and gap on each side of the image
}

GxIconToggle::GxIconToggle(QWidget *parent) : QCheckBox(parent) {
    // Repaints on every toggle so the bevel follows the checked state.
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

bool GxIconToggle::isKindOf(const QObject *object) {
    return qobject_cast<const GxIconToggle *>(object) != nullptr;
}

void GxIconToggle::setImage(const QImage &image) {
    image_ = image;
    updateGeometry();
    update();
}

QSize GxIconToggle::sizeHint() const {
    if (image_.isNull())
        return QCheckBox::sizeHint();
    return image_.size() + QSize(2 * kIconFrame, 2 * kIconFrame);
}

bool GxIconToggle::hitButton(const QPoint &pos) const {
    // With an image, the whole widget takes the click.
    return image_.isNull() ? QCheckBox::hitButton(pos) : rect().contains(pos);
}

void GxIconToggle::paintEvent(QPaintEvent *event) {
    if (image_.isNull()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPalette &p = palette();
    painter.fillRect(rect(), p.button());
    // The panel is drawn sunken while checked, and the image is centred: a 30x30 widget with a
    // 24x24 image puts its corner at (3,3).
    qDrawShadePanel(&painter, rect(), p, isChecked(), 2);
    const QPoint corner((width() - image_.width()) / 2, (height() - image_.height()) / 2);
    painter.drawImage(corner, image_);
}

GxIconToggle *newGxIconToggle(QorDialog *owner, const QString &itemName) {
    return newNamedItem<GxIconToggle>(owner, itemName);
}

} // namespace tal
