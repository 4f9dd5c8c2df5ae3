// The world-to-canvas transform of the schematic canvas, its fit and zooms, and the re-placing
// of its objects.
#include "tal/schematic/TalDomain.h"

#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMapLayer.h"
#include "tal/schematic/SmView.h"

#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tal {

// Inverts the 2x2 part by its determinant and solves the translation so that the inverse undoes
// the matrix. For example, a=2, d=4, e=10, f=20 gives det=8, so a=0.5, d=0.25, e=(0-40)/8=-5 and
// f=(0-40)/8=-5.
bool AffineMatrix::invert(AffineMatrix &inverse) const {
    const double det = a * d - b * c;
    // A zero, infinite or NaN determinant returns before `inverse` is touched, so setTransform
    // keeps its old pair of matrices.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    // The result is built in a local and assigned last, because `inverse` may be this same matrix;
    // writing into it directly would corrupt a, b, c and d before the later terms read them.
    AffineMatrix m;
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    m.e = (c * f - d * e) / det;
    m.f = (b * e - a * f) / det;
    inverse = m;
    return true;
}

// Rounds half up, so 2.5 becomes 3 and -2.5 becomes -2, and clamps to ±kCanvasPositionLimit, so
// 40000 becomes 32000.
int canvasValue(double v) {
    // A position far outside the canvas is held at its edge instead of wrapping round.
    const double r = std::floor(v + 0.5);
    // The negated test also sends NaN to the lower limit.
    if (!(r > -kCanvasPositionLimit))
        return -kCanvasPositionLimit;
    if (r > kCanvasPositionLimit)
        return kCanvasPositionLimit;
    return static_cast<int>(r);
}

// NoIndex makes the scene find items by scanning them all, so it keeps no spatial index to update
// when replaceObjects moves every object.
TalDomain::TalDomain(QObject *parent) : GxDomain(parent), glyphs_(std::make_unique<SmGlyphList>()) {
    // The domain's bounds are the ones the fit and the zooms set, not the objects' box.
    setVirtualBounds(true);
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

TalDomain::~TalDomain() {
    // This runs before GxDomain's destructor, while glyphs_ and the rest of this class still exist
    // for the objects being deleted.
    deleteAllObjects();
}

void TalDomain::deleteAllObjects() {
    // Glyphs first: each removes its label and its links; what remains (pending links) after.
    for (SmGlyph *g : glyphs())
        deleteObject(g);
    // objects() is read again here, so only what survived the glyph deletions is visited.
    for (GxObject *o : objects())
        deleteObject(o);
}

// Only map layers that really are SmMapLayer are returned; others are skipped by the dynamic_cast.
std::vector<SmMapLayer *> TalDomain::ownedObjects() const {
    std::vector<SmMapLayer *> layers;
    for (const auto &layer : mapLayers())
        if (auto *l = dynamic_cast<SmMapLayer *>(layer.get()))
            layers.push_back(l);
    return layers;
}

// Selects objects by their object code and casts on its word. The vector is a fresh snapshot, so
// callers may delete objects while looping over it.
std::vector<SmGlyph *> TalDomain::glyphs() const {
    std::vector<SmGlyph *> all;
    for (GxObject *o : objects())
        if (o->domainObjectCode() == kCodeElementGlyph)
            all.push_back(static_cast<SmGlyph *>(o));
    return all;
}

std::vector<SmLinkGlyph *> TalDomain::links() const {
    std::vector<SmLinkGlyph *> all;
    for (GxObject *o : objects())
        if (o->domainObjectCode() == kCodeLink)
            all.push_back(static_cast<SmLinkGlyph *>(o));
    return all;
}

// A linear search over a copy of the object list.
bool TalDomain::holds(const GxObject *object) const {
    const std::vector<GxObject *> all = objects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

// Each coordinate is rounded and clamped separately by canvasValue.
QPoint TalDomain::toCanvas(double x, double y) const {
    const QPointF p = toCanvas_.map(x, y);
    return {canvasValue(p.x()), canvasValue(p.y())};
}

// There is no rotation and y is not flipped. Example: world x 0..100 on canvas x=10 width 200
// gives sx=2, tx=10. World y 0..50 on canvas y=20 height 200 gives sy=4, ty=20. With keepAspect,
// sy drops to 2 and ty=20+(200-100)/2=70, which centres the world vertically.
void TalDomain::setTransform(const WorldRect &worldIn, const QRect &canvasIn) {
    // A flat world or canvas has no inverse: it is widened by one unit about its middle.
    WorldRect world = worldIn;
    // For example, xmin=xmax=5 becomes 4.5..5.5. The negated test also catches a reversed range.
    if (!(world.xmax - world.xmin > 0.0)) {
        const double mid = (world.xmin + world.xmax) / 2.0;
        world.xmin = mid - 0.5;
        world.xmax = mid + 0.5;
    }
    if (!(world.ymax - world.ymin > 0.0)) {
        const double mid = (world.ymin + world.ymax) / 2.0;
        world.ymin = mid - 0.5;
        world.ymax = mid + 0.5;
    }
    const double x0 = canvasIn.x(), y0 = canvasIn.y();
    // A zero or negative canvas side counts as 1, so the scales stay positive and finite.
    const double w = std::max(1, canvasIn.width()), h = std::max(1, canvasIn.height());
    double sx = w / (world.xmax - world.xmin);
    double sy = h / (world.ymax - world.ymin);
    double tx = x0 - world.xmin * sx;
    double ty = y0 - world.ymin * sy;
    // The smaller scale is used on both axes, and the axis that then falls short is centred in the
    // canvas.
    if (keepAspect_) {
        if (sy > sx) {
            sy = sx;
            ty = y0 + (h - (world.ymax - world.ymin) * sx) / 2.0 - world.ymin * sx;
        } else {
            sx = sy;
            tx = x0 + (w - (world.xmax - world.xmin) * sy) / 2.0 - world.xmin * sy;
        }
    }
    AffineMatrix m;
    m.a = sx;
    m.d = sy;
    m.e = tx;
    m.f = ty;
    AffineMatrix inverse;
    if (!m.invert(inverse))
        return; // cannot happen once the rectangles are widened; the old transform stays
    toCanvas_ = m;
    toWorld_ = inverse;
}

// The viewport's size is used only when both sides are positive; otherwise the stored size,
// 500x400 unless set, is returned.
QSize TalDomain::viewSize() const {
    if (view_) {
        const QSize s = view_->viewport()->size();
        if (s.width() > 0 && s.height() > 0)
            return s;
    }
    return viewSize_;
}

QPoint TalDomain::viewOrigin() const {
    return view_ ? view_->origin() : origin_;
}

void TalDomain::scrollViewTo(const QPoint &origin) {
    // The origin is stored even when a view exists, so it is still there if the view is later
    // detached.
    origin_ = origin;
    if (view_)
        view_->scrollTo(origin);
}

void TalDomain::redrawView() {
    update();
    if (view_)
        view_->viewport()->update();
}

void TalDomain::setDomainBounds(int width, int height) {
    // Each side is capped at kCanvasLimit, so the scene never exceeds what 16-bit canvas values
    // address.
    setSceneRect(0, 0, std::min(width, kCanvasLimit), std::min(height, kCanvasLimit));
}

// Example: a 500x400 view with margin 20 maps the basin into the canvas rectangle (45, 40, 450,
// 360), which is the middle 90% of the view. The scene becomes 540x440, and the view is scrolled
// to (20, 20).
void TalDomain::fitToView() {
    const QSize v = viewSize();
    const int vw = v.width(), vh = v.height(), m = margin_;
    const QRect canvas(m + vw / 20, m + vh / 20, vw * 9 / 10, vh * 9 / 10);
    setTransform(worldExtents(), canvas);
    setDomainBounds(vw + 2 * m, vh + 2 * m);
    scrollViewTo(QPoint(m, m));
}

void TalDomain::resetView() {
    fitToView();
    // Objects are re-placed only after the new transform exists, since each one reads its position
    // from it.
    replaceObjects();
    scrollViewTo(QPoint(margin_, margin_));
    redrawView();
}

// Example: a 500x400 view and a 100x100 selection give fx=5 and fy=4; with keepAspect both become
// 4. An empty selection is refused before anything is touched.
bool TalDomain::zoomIn(const QRect &r) {
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    // The corners are taken to world coordinates now, because after setTransform toWorld_
    // describes the new canvas.
    const QPointF p1 = toWorld_.map(r.x(), r.y());
    const QPointF p2 = toWorld_.map(r.x() + r.width(), r.y() + r.height());
    const QSize v = viewSize();
    const int vw = v.width(), vh = v.height(), m = margin_;
    double fx = double(vw) / r.width(), fy = double(vh) / r.height();
    if (keepAspect_)
        fx = fy = std::min(fx, fy);
    const WorldRect world = worldExtents();
    const QPointF c0 = toCanvas_.map(world.xmin, world.ymin);
    const QPointF c1 = toCanvas_.map(world.xmax, world.ymax);
    // rw and rh are the world box's current size on the canvas. Scaling them by the factors gives
    // the new canvas size, keeping the box's top-left corner at X0, Y0.
    const long long X0 = std::llround(c0.x()), Y0 = std::llround(c0.y());
    const long long rw = std::llround(c1.x()) - X0, rh = std::llround(c1.y()) - Y0;
    const double newW = rw * fx, newH = rh * fy;
    // Example: rw=6000 and fx=5 give 30000. With margin 1000 that makes 32000, which is allowed;
    // with margin 2000 it makes 34000, and the zoom is refused with nothing changed.
    if (newW + 2 * m > kCanvasLimit || newH + 2 * m > kCanvasLimit)
        return false; // the canvas could not be addressed
    const int w = static_cast<int>(newW), h = static_cast<int>(newH);
    setTransform(world, QRect(static_cast<int>(X0), static_cast<int>(Y0), w, h));
    setDomainBounds(w + 2 * m, h + 2 * m);
    replaceObjects();
    // The selection's old top-left corner becomes the view's origin. With keepAspect,
    // offX=(vw-selectionWidth)/2 centres it. For example, a selection now 400 wide in a 500 view
    // shifts by 50.
    const QPointF q1 = toCanvas_.map(p1);
    int offX = 0, offY = 0;
    if (keepAspect_) {
        const QPointF q2 = toCanvas_.map(p2);
        offX = static_cast<int>((std::lround(q1.x()) - std::lround(q2.x()) + vw) / 2);
        offY = static_cast<int>((std::lround(q1.y()) - std::lround(q2.y()) + vh) / 2);
    }
    scrollViewTo(QPoint(static_cast<int>(std::lround(q1.x())) - offX,
                        static_cast<int>(std::lround(q1.y())) - offY));
    redrawView();
    return true;
}

// r is taken relative to the view's size: a rectangle half the view's width gives fx=0.5, halving
// the drawing.
bool TalDomain::zoomOut(const QRect &r) {
    const QSize v = viewSize();
    const int vw = v.width(), vh = v.height(), m = margin_;
    const QPoint origin = viewOrigin();
    // This world point sits at the view's corner under the old transform.
    const QPointF vWorld = toWorld_.map(origin.x(), origin.y());
    double fx = double(r.width()) / vw, fy = double(r.height()) / vh;
    if (keepAspect_)
        fx = fy = std::min(fx, fy);
    const WorldRect world = worldExtents();
    const QPointF c0 = toCanvas_.map(world.xmin, world.ymin);
    const QPointF c1 = toCanvas_.map(world.xmax, world.ymax);
    const long long X0 = std::llround(c0.x()), Y0 = std::llround(c0.y());
    const long long rw = std::llround(c1.x()) - X0, rh = std::llround(c1.y()) - Y0;
    const int w = static_cast<int>(rw * fx), h = static_cast<int>(rh * fy);
    // The zoom is refused with nothing changed when the drawing would be under 10 units on a side,
    // or would not fill the view together with its margins.
    if (w < 10 || h < 10 || w + 2 * m < vw || h + 2 * m < vh)
        return false; // the drawing would no longer fill the view
    setTransform(world, QRect(static_cast<int>(X0), static_cast<int>(Y0), w, h));
    setDomainBounds(w + 2 * m, h + 2 * m);
    replaceObjects();
    // d1-d0 is r's offset from the view's origin, turned into a world vector at the new scale.
    // Subtracting it makes the point that was at the view's corner appear at r's position within
    // the view.
    const QPointF d0 = toWorld_.map(0, 0);
    const QPointF d1 = toWorld_.map(r.x() - origin.x(), r.y() - origin.y());
    const QPointF target = vWorld - (d1 - d0);
    const QPoint at = toCanvas(target.x(), target.y());
    scrollViewTo(at);
    redrawView();
    return true;
}

void TalDomain::replaceObjects() {
    // Every link is placed once after the glyphs, not once for each of its glyphs.
    replacing_ = true;
    for (SmGlyph *g : glyphs())
        g->updateFromLocation();
    replacing_ = false;
    for (SmLinkGlyph *l : links())
        l->state() == 0 ? l->updateBounds() : l->refresh();
    for (SmMapLayer *layer : ownedObjects())
        layer->refresh();
    update();
}

void TalDomain::updateLinksOf(SmGlyph *glyph) {
    // A null glyph is ignored. So is any call during replaceObjects, which re-places every link
    // itself afterwards.
    if (!glyph || replacing_)
        return;
    // The glyph's own links are found through it; links drawn into it through the list.
    for (SmLinkGlyph *l : links())
        if (l->hasGlyph(glyph))
            l->updateBounds();
}

void TalDomain::removeLink(SmLinkGlyph *link) {
    if (!link)
        return;
    // The upstream glyph is told first, so it does not keep a pointer to the deleted link.
    if (SmGlyph *from = link->fromGlyph())
        from->linkRemoved(link);
    deleteObject(link);
}

// Hidden objects and objects whose bounds miss the rectangle are never hit. A reach (element kind
// 2) is then tested against its own shape, using the rectangle widened by 10 on each side; a 1x1
// probe becomes 21x21.
bool TalDomain::hitTest(const GxObject *object, const QRect &rect) const {
    if (!object || object->isHidden() || !object->bounds().intersects(rect))
        return false;
    if (object->domainObjectCode() == kCodeElementGlyph) {
        const auto *glyph = static_cast<const SmGlyph *>(object);
        if (glyph->elementKind() == 2)
            return static_cast<const SmReachGlyph *>(glyph)->hitRectangle(
                rect.adjusted(-10, -10, 10, 10));
    }
    return true;
}

std::vector<GxObject *> TalDomain::objectsAt(const QPoint &point) const {
    std::vector<GxObject *> found;
    const QRect probe(point, QSize(1, 1));
    // Topmost first: the drawing order, front to back.
    std::vector<GxObject *> all = objects();
    // Reversing before a stable sort on descending stack order puts, among equal orders, the
    // object later in objects() first.
    std::reverse(all.begin(), all.end()); // of equal order, the later made lies in front
    std::stable_sort(all.begin(), all.end(), [](const GxObject *a, const GxObject *b) {
        return a->stackOrder() > b->stackOrder();
    });
    // The point must lie inside the bounds, not just the 1x1 probe touching them.
    for (GxObject *o : all)
        if (o->bounds().contains(point) && hitTest(o, probe))
            found.push_back(o);
    return found;
}

GxObject *TalDomain::topmostAt(const QPoint &point) const {
    const std::vector<GxObject *> found = objectsAt(point);
    return found.empty() ? nullptr : found.front();
}

void TalDomain::objectsMoved(const std::vector<GxObject *> &moved) {
    // Only a lone dragged label is handled here: its owner glyph stores the label's offset and
    // nothing else is processed. A label dragged with other objects takes no part.
    if (moved.size() == 1 && moved.front()->domainObjectCode() == kCodeNameLabel) {
        static_cast<SmLabelGlyph *>(moved.front())->owner()->storeLabelOffset();
        redrawView();
        return;
    }
    std::vector<SmGlyph *> glyphsMoved;
    for (GxObject *o : moved)
        if (o->domainObjectCode() == kCodeElementGlyph) {
            auto *g = static_cast<SmGlyph *>(o);
            // Every glyph is flagged, and reaches store their new bounds, before any glyph's
            // moved() runs.
            g->setIgnoreNextLocationChange(1);
            if (g->elementKind() == 2)
                static_cast<SmReachGlyph *>(g)->setMovedBounds(g->bounds());
            glyphsMoved.push_back(g);
        }
    // A glyph may be deleted by a connection that another one makes: each is looked up again.
    for (SmGlyph *g : glyphsMoved) {
        const std::vector<SmGlyph *> alive = glyphs();
        if (std::find(alive.begin(), alive.end(), g) != alive.end())
            g->moved();
    }
    for (GxObject *o : moved) {
        // The link list is read again for each object, because moving glyphs may have deleted
        // links.
        const std::vector<SmLinkGlyph *> alive = links();
        if (o->domainObjectCode() == kCodeLink &&
            std::find(alive.begin(), alive.end(), o) != alive.end())
            static_cast<SmLinkGlyph *>(o)->endMoved();
    }
    redrawView();
}

void TalDomain::applyIconStyle(int oldStyle, int newStyle) {
    // Label fonts change only when the small icons are entered or left: the program's font at 8
    // points with them, the unchanged program font otherwise.
    if (newStyle == kStyleSmallIcons || oldStyle == kStyleSmallIcons) {
        QFont font = QApplication::font();
        if (newStyle == kStyleSmallIcons)
            font.setPointSize(8);
        for (GxObject *o : objects())
            if (o->domainObjectCode() == kCodeNameLabel)
                static_cast<SmLabelGlyph *>(o)->setFont(font);
    }
    for (SmGlyph *g : glyphs())
        g->styleUpdate(newStyle);
    // Links are re-bounded after every glyph has taken its new style.
    for (SmLinkGlyph *l : links())
        l->updateBounds();
    update();
}

} // namespace tal
