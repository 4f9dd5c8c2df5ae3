// Link glyphs: their ends, drawing, dragging and the connection of a link the user drew.
#include "tal/schematic/SmLinkGlyph.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

// Links taken from the model are stacked at order 0 and links the user draws at order 10, so the
// two groups are layered apart.
constexpr double kOrderModelLinks = 0.0;
constexpr double kOrderPendingLinks = 10.0;

// The box is 8 by 8 units centred on the end and half-open: an end at (100, 50) takes x from 96 to
// 103 and y from 46 to 53.
bool inBox(const QPoint &end, const QPoint &p) {
    return end.x() - 4 <= p.x() && p.x() < end.x() + 4 && end.y() - 4 <= p.y() &&
           p.y() < end.y() + 4;
}

// A null element counts as having no upstream links, so a caller testing !hasUpstream accepts a
// gone element unless it checks for null itself.
bool hasUpstream(const HydrologicElement *e) {
    return e && !e->upstreamLinks().empty();
}

} // namespace

QColor SmLinkGlyph::arrowColour() {
    return kitColour(5898, 3276, 54394);
}

// Both pictures are built once, on the first call, and shared afterwards; any kind other than
// kDiversion gets the flow picture, and the two differ only in the dashed shaft.
const QImage &SmLinkGlyph::image(int kind) {
    static const QImage flow = [] {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(arrowColour(), 2.0));
        p.drawLine(3, 21, 19, 5);
        p.drawPolyline(QPolygon({QPoint(12, 5), QPoint(19, 5), QPoint(19, 12)}));
        return img;
    }();
    static const QImage diversion = [] {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(arrowColour(), 2.0, Qt::DashLine));
        p.drawLine(3, 21, 19, 5);
        p.setPen(QPen(arrowColour(), 2.0));
        p.drawPolyline(QPolygon({QPoint(12, 5), QPoint(19, 5), QPoint(19, 12)}));
        return img;
    }();
    return kind == kDiversion ? diversion : flow;
}

// A link between two existing glyphs: its ends follow the elements, and the world ends are stored
// so that refresh has them if the state later changes.
SmLinkGlyph::SmLinkGlyph(TalDomain *domain, SmGlyph *from, SmGlyph *to, const QColor &colour,
                         int kind)
    : GxObject(domain), domain_(domain), state_(kFromModel), kind_(kind), from_(from), to_(to),
      colour_(colour) {
    setDomainObjectCode(kCodeLink);
    setPaintMargin(8); // the direction arrow reaches 8 units beside the line
    updateBounds();
    storeCanvasEnds();
    setStackOrder(kOrderModelLinks);
}

// A link the user is drawing, with both ends free; it is drawn in the arrow colour until it is
// completed.
SmLinkGlyph::SmLinkGlyph(TalDomain *domain, const QPoint &from, const QPoint &to, int kind)
    : GxObject(domain), domain_(domain), state_(kPending), kind_(kind), fromPoint_(from),
      toPoint_(to), colour_(arrowColour()) {
    setDomainObjectCode(kCodeLink);
    setPaintMargin(8); // the direction arrow reaches 8 units beside the line
    updateBounds();
    storeCanvasEnds();
    setStackOrder(kOrderPendingLinks);
}

// Only complete() adds to the domain's count of completed links, so only a completed link takes
// one back off.
SmLinkGlyph::~SmLinkGlyph() {
    if (state_ == kCompleted)
        domain_->countCompletedLink(-1);
}

// An attached end sits at the element's location point; if the element has gone, it falls back to
// the glyph's anchor. A free end uses fromPoint_.
QPoint SmLinkGlyph::upstreamEnd() const {
    if (from_) {
        const HydrologicElement *e = from_->element();
        if (e)
            return domain_->toCanvas(e->location().canvasX(), e->location().canvasY());
        return from_->anchor();
    }
    return fromPoint_;
}

// For a reach, position() gives its upstream end, so a link into a reach meets the start of its
// line and not its location point.
QPoint SmLinkGlyph::downstreamEnd() const {
    if (to_) {
        const HydrologicElement *e = to_->element();
        if (!e)
            return to_->position();
        if (e->kind() == kElementReach)
            return to_->position(); // the reach's upstream end
        return domain_->toCanvas(e->location().canvasX(), e->location().canvasY());
    }
    return toPoint_;
}

// The box of the two ends is widened by 4 on each side: ends (10, 20) and (30, 5) give x 6, y 1,
// width 28 and height 23.
void SmLinkGlyph::updateBounds() {
    const QPoint u = upstreamEnd(), w = downstreamEnd();
    setBounds(QRect(std::min(u.x(), w.x()) - 4, std::min(u.y(), w.y()) - 4,
                    std::abs(u.x() - w.x()) + 8, std::abs(u.y() - w.y()) + 8));
}

// The cheap bounds test runs first. The point is then projected onto the segment, and t is clamped
// to 0..1 so that points beyond either end are measured to that end; a zero-length line uses t =
// 0. For a = (0,0), b = (10,0) and p = (5,3): t = 0.5, q = (5,0), distance 3, a hit.
bool SmLinkGlyph::containsPoint(const QPoint &point) const {
    if (!bounds().contains(point))
        return false;
    // Within 4 units of the line.
    const QPointF a(upstreamEnd()), b(downstreamEnd()), p(point);
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y()) <= 4.0;
}

// Model links follow their elements and are skipped. Any other link turns its stored world ends
// back into canvas points, so its free ends keep their world place when the view's mapping
// changes.
void SmLinkGlyph::refresh() {
    if (state_ == kFromModel)
        return;
    fromPoint_ = domain_->toCanvas(fromWorld_.x(), fromWorld_.y());
    toPoint_ = domain_->toCanvas(toWorld_.x(), toWorld_.y());
    updateBounds();
}

// refresh reads these world ends, so this runs after every change to a free end.
void SmLinkGlyph::storeCanvasEnds() {
    const QPoint u = upstreamEnd(), w = downstreamEnd();
    fromWorld_ = domain_->toWorld(QPointF(u));
    toWorld_ = domain_->toWorld(QPointF(w));
}

// In the image style, model links are drawn in the arrow colour and otherwise in their own colour.
// User links always use the arrow colour and mark each free end with a red 8-unit square.
void SmLinkGlyph::draw(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    SmView *view = domain_->view();
    const int style = view ? view->iconStyle() : kStyleImages;
    QColor c;
    if (isSelected())
        c = selectionColour();
    else if (state_ == kFromModel)
        c = style == kStyleImages ? arrowColour() : colour_;
    else
        c = arrowColour();
    QPen pen(c, 1.0);
    if (kind_ == kDiversion)
        pen.setDashPattern({3.0, 3.0});
    painter.setPen(pen);
    const QPoint u = upstreamEnd(), w = downstreamEnd();
    painter.drawLine(u, w);
    if (state_ != kFromModel) {
        const QColor red = kitColour(65535, 0, 0);
        if (!from_)
            painter.fillRect(QRect(u - QPoint(4, 4), QSize(8, 8)), red);
        if (!to_)
            painter.fillRect(QRect(w - QPoint(4, 4), QSize(8, 8)), red);
    }
    if (view && view->showFlowDirection())
        drawDirectionArrow(painter, u, w);
}

// The upstream end is tested first, so on a link shorter than the box it wins. A link with any
// attached end cannot move as a whole (kNothing); a fully free link can.
int SmLinkGlyph::grabEnd(const QPoint &pointer) {
    if (inBox(upstreamEnd(), pointer)) {
        dragEnd_ = kUpstreamEnd;
        return 1;
    }
    if (inBox(downstreamEnd(), pointer)) {
        dragEnd_ = kDownstreamEnd;
        return 1;
    }
    dragEnd_ = from_ || to_ ? kNothing : kWholeLink;
    return 0;
}

// Only the grabbed end, or both ends for a whole-link drag, is offset in the outline.
void SmLinkGlyph::drawDragOutline(QPainter &painter, int dx, int dy) {
    if (dragEnd_ == kNothing || state_ == kFromModel)
        return;
    QPoint u = upstreamEnd(), w = downstreamEnd();
    if (dragEnd_ == kUpstreamEnd || dragEnd_ == kWholeLink)
        u += QPoint(dx, dy);
    if (dragEnd_ == kDownstreamEnd || dragEnd_ == kWholeLink)
        w += QPoint(dx, dy);
    painter.setPen(QPen(Qt::black, 1.0, Qt::DashLine));
    painter.drawLine(u, w);
}

// The framework has already moved the bounds. Their inner corners, less the 4-unit margin, become
// the new ends, each end keeping its old side: an upstream end that was left of and above its
// downstream end takes the top-left corner. Only free ends change.
void SmLinkGlyph::endMoved() {
    if (state_ == kFromModel || dragEnd_ == kNothing) {
        dragEnd_ = kWholeLink;
        updateBounds(); // an attached link stays where its elements are
        return;
    }
    const QRect r = bounds();
    const int left = r.x() + 4, right = r.x() + r.width() - 4, top = r.y() + 4,
              bottom = r.y() + r.height() - 4;
    const QPoint u = upstreamEnd(), w = downstreamEnd();
    const QPoint newUp(u.x() < w.x() ? left : right, u.y() < w.y() ? top : bottom);
    const QPoint newDown(u.x() < w.x() ? right : left, u.y() < w.y() ? bottom : top);
    if ((dragEnd_ == kUpstreamEnd || dragEnd_ == kWholeLink) && !from_)
        fromPoint_ = newUp;
    if ((dragEnd_ == kDownstreamEnd || dragEnd_ == kWholeLink) && !to_)
        toPoint_ = newDown;
    updateBounds();
    dragEnd_ = kWholeLink;
    storeCanvasEnds();
    attachByProximity(); // last: a completed link may be replaced by the model's
}

// glyphAt returns the first object at the point other than this link, but only when that object is
// an element glyph. Any other object found first stops the search with null.
void SmLinkGlyph::attachByProximity() {
    auto glyphAt = [this](const QPoint &p) -> SmGlyph * {
        for (GxObject *o : domain_->objectsAt(p))
            if (o != this)
                return o->domainObjectCode() == kCodeElementGlyph ? static_cast<SmGlyph *>(o)
                                                                  : nullptr;
        return nullptr;
    };
    // Junctions accept any number of inflows and headwater kinds accept none. A reach needs its
    // upstream end within the box at the link's end. Every other kind takes a link only while
    // nothing flows into it.
    if (!to_) {
        const QPoint end = downstreamEnd();
        if (SmGlyph *g = glyphAt(end)) {
            const HydrologicElement *e = g->element();
            const int k = g->elementKind();
            bool take = false;
            if (k == kElementReach)
                take = !hasUpstream(e) && inBox(g->position(), end);
            else if (isHeadwaterKind(k))
                take = false;
            else if (k == kElementJunction)
                take = true;
            else
                take = !hasUpstream(e);
            // Checking against from_ keeps both ends from landing on the same glyph.
            if (take && g != from_)
                to_ = g;
        }
    }
    // A flow link may start at any element without a downstream link except a sink, and at a reach
    // only near its anchor. A diversion link may start only at a diversion whose diversion link is
    // unset.
    if (!from_) {
        const QPoint end = upstreamEnd();
        if (SmGlyph *g = glyphAt(end)) {
            const HydrologicElement *e = g->element();
            const int k = g->elementKind();
            bool take = false;
            if (kind_ == kFlow) {
                if (k == kElementReach)
                    take = e && !e->downstreamLink() && inBox(g->anchor(), end);
                else if (k != kElementSink)
                    take = e && !e->downstreamLink();
            } else {
                take = k == kElementDiversion && e && !e->diversionLink();
            }
            if (take && g != to_)
                from_ = g;
        }
    }
    updateBounds();
    complete();
}

// A dropped glyph attaches by its anchor lying in the box at a free end. Only flow links gain a
// downstream end this way.
void SmLinkGlyph::glyphDropped(SmGlyph *g) {
    if (state_ == kFromModel || !g)
        return;
    const HydrologicElement *e = g->element();
    if (!e)
        return;
    const int k = g->elementKind();
    if (!from_ && g != to_) {
        const bool atEnd = inBox(upstreamEnd(), g->anchor());
        if (kind_ == kFlow && atEnd && k != kElementSink && !e->downstreamLink())
            from_ = g;
        else if (kind_ == kDiversion && atEnd && k == kElementDiversion && !e->diversionLink())
            from_ = g;
    }
    if (!to_ && kind_ == kFlow && g != from_) {
        const QPoint end = downstreamEnd();
        if (k == kElementReach) {
            if (inBox(end, g->position()) && !hasUpstream(e))
                to_ = g;
        } else if (inBox(end, g->anchor()) && !isHeadwaterKind(k) &&
                   (k == kElementJunction || !hasUpstream(e))) {
            to_ = g;
        }
    }
    updateBounds();
    complete();
}

// The link completes once, when both ends are attached and the link is pending. The state, the
// count and the redraw come before the model call because that call may delete this link. A
// diversion link whose upstream element is not a diversion is connected as ordinary flow.
void SmLinkGlyph::complete() {
    if (!from_ || !to_ || state_ != kPending)
        return;
    HydrologicElement *up = from_->element();
    HydrologicElement *down = to_->element();
    if (!up || !down)
        return;
    state_ = kCompleted;
    domain_->countCompletedLink(1);
    redraw();
    // The model's answer may rebuild the links and delete this one: nothing after this call.
    if (kind_ == kDiversion && up->kind() == kElementDiversion)
        up->divertTo(down);
    else
        up->connectDownstream(down);
}

} // namespace tal
