// The element glyphs: placing, labelling, moving, dropping, drawing and following the element.
#include "tal/schematic/SmGlyph.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementLink.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMenus.h"
#include "tal/schematic/SmView.h"
#include "tal/widgets/QorDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace tal {

// ---- observers ----------------------------------------------------------------------------

class SmGlyphObserver {
public:
    virtual ~SmGlyphObserver() = default;
    // The element the observer was made for. SmGlyph::element reads the element only through this
    // method.
    virtual HydrologicElement *watched() const = 0;
};

namespace {

// Mixes an element observer base, built from the element, with the SmGlyphObserver handle, and
// forwards each notice to the glyph. The glyph pointer is not owned. Diversion-link notices also
// go to downstreamChanged, so a diversion glyph rebuilds both of its links from one handler.
template <class Base> class GlyphWatch : public Base, public SmGlyphObserver {
public:
    GlyphWatch(HydrologicElement *element, SmGlyph *glyph) : Base(element), glyph_(glyph) {}
    HydrologicElement *watched() const override {
        return static_cast<HydrologicElement *>(Base::element());
    }
    void nameChanged(const std::string &name) override { glyph_->nameChanged(name); }
    void locationChanged(const SchematicLocation &) override { glyph_->locationChanged(); }
    // Any nonzero flag becomes 1 (for example 2 becomes 1), because showSummary enables its
    // commands only when the flag is exactly 1.
    void computedChanged(int flag) override { glyph_->setResultsAvailable(flag ? 1 : 0); }
    void downstreamLinkChanged(const ElementLink *) override { glyph_->downstreamChanged(); }
    void upstreamLinksChanged(const std::vector<ElementLink *> &) override {
        glyph_->upstreamChanged();
    }
    void diversionLinkChanged(const ElementLink *) override { glyph_->downstreamChanged(); }

protected:
    SmGlyph *glyph_;
};

// Subbasin glyphs also hear loss method changes, because those changes decide which menu the glyph
// uses.
class SubbasinWatch : public GlyphWatch<SubbasinObserver> {
public:
    using GlyphWatch::GlyphWatch;
    void lossRateChanged(const LossRateMethod *) override { glyph_->lossMethodChanged(); }
};

// Called from SmGlyph's initializer list. Subbasins and gridded subbasins get a SubbasinWatch;
// every other kind gets the general observer.
std::unique_ptr<SmGlyphObserver> watchElement(HydrologicElement *element, SmGlyph *glyph) {
    const int kind = element->kind();
    if (kind == kElementSubbasin || kind == kElementGriddedSubbasin)
        return std::make_unique<SubbasinWatch>(element, glyph);
    return std::make_unique<GlyphWatch<GenElementObserver>>(element, glyph);
}

// Drawing order: links behind everything, then reaches, then subbasins, sources and sinks,
// then junctions, diversions and reservoirs; each label just in front of its glyph.
constexpr double kOrderLinks = 0.0;
constexpr double kOrderReaches = 1.0;
constexpr double kOrderAreas = 2.0;
constexpr double kOrderNodes = 3.0;
// A label sits half a step above its own glyph, which is still below the next layer. For example,
// a reach is at 1.0 and its label at 1.5, both under subbasins at 2.0.
constexpr double kLabelAbove = 0.5;

// Kinds that are not listed here, such as subbasins, gridded subbasins, sources and sinks, fall
// into the area layer.
double orderOfKind(int kind) {
    switch (kind) {
    case kElementReach:
        return kOrderReaches;
    case kElementJunction:
    case kElementDiversion:
    case kElementReservoir:
        return kOrderNodes;
    default:
        return kOrderAreas;
    }
}

// These helpers accept a null domain or a missing view. In that case names are shown, flow arrows
// are hidden and the background is white.
SmView *viewOf(const TalDomain *domain) {
    return domain ? domain->view() : nullptr;
}

bool namesShown(const TalDomain *domain) {
    SmView *v = viewOf(domain);
    return !v || v->showElementNames();
}

bool flowShown(const TalDomain *domain) {
    SmView *v = viewOf(domain);
    return v && v->showFlowDirection();
}

QColor background(const TalDomain *domain) {
    SmView *v = viewOf(domain);
    return v ? v->backgroundColour() : QColor(Qt::white);
}

QColor blue() {
    return kitColour(5898, 3276, 54394);
}

// Writes the two texts straight after each other to standard error. Any line break has to be at
// the end of what.
void reportBadStyle(const char *operation, const char *what) {
    std::cerr << operation << what;
}

} // namespace

// Channels are 16-bit values from 0 to 65535, and alpha is full. For example, selectionColour's
// (65535, 65535, 0) is full red and full green with no blue.
QColor kitColour(int red, int green, int blue) {
    return QColor::fromRgba64(static_cast<quint16>(red), static_cast<quint16>(green),
                              static_cast<quint16>(blue));
}

QColor selectionColour() {
    return kitColour(65535, 65535, 0);
}

// ---- glyph list ---------------------------------------------------------------------------

void SmGlyphList::add(const HydrologicElement *element, SmGlyph *glyph) {
    // There is one entry per element. Adding a glyph for an element that already has one replaces
    // the old pointer.
    glyphs_[element] = glyph;
}

// Erasing an element that has no entry does nothing.
void SmGlyphList::remove(const HydrologicElement *element) {
    glyphs_.erase(element);
}

// Returns null when the element has no glyph. Link builders use this to skip ends that are not
// drawn.
SmGlyph *SmGlyphList::find(const HydrologicElement *element) const {
    auto it = glyphs_.find(element);
    return it == glyphs_.end() ? nullptr : it->second;
}

// ---- label --------------------------------------------------------------------------------

SmLabelGlyph::SmLabelGlyph(TalDomain *domain, const std::string &text, const QPoint &origin,
                           int alignment, const QFont &font, const QColor &colour,
                           SmGlyph *owner)
    : GxObject(domain), domain_(domain), text_(text), alignment_(alignment), font_(font),
      colour_(colour), owner_(owner) {
    setDomainObjectCode(kCodeNameLabel);
    initGlyph(origin);
}

// The box is the text width plus 3 on each side, and the font height plus 6. The origin is a
// baseline point: alignment 2 centres the text on it, 3 right-aligns it, and any other value
// left-aligns it. For example, width 40, ascent 10, height 14, origin (100,50) and alignment 1
// give the rect (97,37,46,20).
void SmLabelGlyph::initGlyph(const QPoint &origin) {
    const QFontMetrics metrics(font_);
    const int w = metrics.horizontalAdvance(QString::fromStdString(text_));
    const int a = metrics.ascent();
    const int h = metrics.height();
    int start = origin.x();
    if (alignment_ == 2)
        start = origin.x() - w / 2;
    else if (alignment_ == 3)
        start = origin.x() - w;
    // Keeps the whole box inside plus or minus kCanvasLimit, so a label near the edge is pushed
    // inward instead of running off.
    const int x = std::clamp(start - 3, -kCanvasLimit, kCanvasLimit - (w + 6));
    const int y = std::clamp(origin.y() - a - 3, -kCanvasLimit, kCanvasLimit - (h + 6));
    setBounds(QRect(x, y, w + 6, h + 6));
}

// The inverse of initGlyph: it recovers the baseline origin from the bounds. The rect
// (97,37,46,20) with ascent 10 gives back (100,50). It only matches the original origin when
// initGlyph did not clamp the box.
QPoint SmLabelGlyph::labelOrigin() const {
    const QRect r = bounds();
    const int a = QFontMetrics(font_).ascent();
    int x = r.x() + 3;
    if (alignment_ == 2)
        x = r.x() + r.width() / 2;
    else if (alignment_ == 3)
        x = r.x() + r.width() - 3;
    return {x, r.y() + a + 3};
}

// Translates the box so that labelOrigin becomes origin. The size stays the same.
void SmLabelGlyph::moveOriginTo(const QPoint &origin) {
    const QPoint now = labelOrigin();
    setBounds(bounds().translated(origin - now));
}

// Rebuilds the box around the same origin, so the text grows from its anchor according to the
// alignment.
void SmLabelGlyph::setText(const std::string &text) {
    const QPoint origin = labelOrigin();
    text_ = text;
    initGlyph(origin);
    redraw();
}

// An equal font returns early. Unlike setText, this does not redraw.
void SmLabelGlyph::setFont(const QFont &font) {
    if (font == font_)
        return;
    const QPoint origin = labelOrigin();
    font_ = font;
    initGlyph(origin);
}

// A label pops up its owner's menu, and gives none when it has no owner.
QMenu *SmLabelGlyph::popupMenu() {
    return owner_ ? owner_->popupMenu() : nullptr;
}

// In the names-only style a point glyph draws its own name, so its label is skipped. A reach is
// still only a line in that style, so its label stays. Selection swaps the text colour and the box
// colour.
void SmLabelGlyph::draw(QPainter &painter) {
    if (!namesShown(domain_))
        return;
    if (owner_ && owner_->iconStyle() == kStyleNamesOnly && owner_->elementKind() != kElementReach)
        return; // the glyph draws its name itself
    QColor text = colour_, box = background(domain_);
    if (isSelected())
        std::swap(text, box);
    const QRect r = bounds();
    painter.fillRect(r.adjusted(1, 1, -1, -1), box);
    painter.setFont(font_);
    painter.setPen(text);
    painter.drawText(r, Qt::AlignCenter, QString::fromStdString(text_));
}

// A dotted outline at the dragged offset, skipped in the same cases as draw.
void SmLabelGlyph::drawDragOutline(QPainter &painter, int dx, int dy) {
    if (!namesShown(domain_))
        return;
    if (owner_ && owner_->iconStyle() == kStyleNamesOnly && owner_->elementKind() != kElementReach)
        return;
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bounds().translated(dx, dy).adjusted(0, 0, -1, -1));
}

// ---- glyph base ---------------------------------------------------------------------------

SmGlyph::SmGlyph(TalDomain *domain, HydrologicElement *element)
    : GxObject(domain), domain_(domain), key_(element), observer_(watchElement(element, this)) {
    // The glyph is registered before anything else is built, so lookups by element find it from
    // here on.
    domain->glyphList().add(element, this);
    SchematicLocation &at = element->location();
    anchor_ = domain->toCanvas(at.canvasX(), at.canvasY());
    auto label = std::make_unique<SmLabelGlyph>(domain, element->name(), anchor_, 1,
                                                QApplication::font(), QColor(Qt::black), this);
    // The domain owns the label. The glyph keeps only a raw pointer and deletes the label through
    // the domain.
    label_ = static_cast<SmLabelGlyph *>(domain->adopt(std::move(label)));
    // The default offset is used only when the element has no stored label position.
    if (!at.isLabelSet())
        at.setLabelPosition(16, 0); // the name starts right of the glyph, on its baseline
    // Inside a constructor, virtual calls resolve to the class being built, so this always runs
    // the base placement. SmReachGlyph places its label again in its own constructor.
    SmGlyph::placeLabel();
    setDomainObjectCode(kCodeElementGlyph);
    const double order = orderOfKind(element->kind());
    setStackOrder(order);
    label_->setStackOrder(order + kLabelAbove);
}

SmGlyph::~SmGlyph() {
    // Unregistering first means find no longer returns a glyph that is being destroyed.
    domain_->glyphList().remove(key_);
    // Links drawn by the user that end here keep a free end instead of a dangling glyph.
    if (flowLink_)
        domain_->deleteObject(flowLink_);
    flowLink_ = nullptr;
    if (label_)
        domain_->deleteObject(label_);
    label_ = nullptr;
}

HydrologicElement *SmGlyph::element() const {
    return observer_ ? observer_->watched() : nullptr;
}

int SmGlyph::elementKind() const {
    const HydrologicElement *e = element();
    return e ? e->kind() : 0;
}

// Falls back to the images style when there is no view.
int SmGlyph::iconStyle() const {
    SmView *v = viewOf(domain_);
    return v ? v->iconStyle() : kStyleImages;
}

// Without an element, the last anchor is kept.
QPoint SmGlyph::locationPoint() const {
    const HydrologicElement *e = element();
    if (!e)
        return anchor_;
    return domain_->toCanvas(e->location().canvasX(), e->location().canvasY());
}

// Re-reads the anchor, resizes, places the label at the new anchor, and then moves the ends of the
// attached links.
void SmGlyph::updateFromLocation() {
    anchor_ = locationPoint();
    setGlyphBounds();
    placeLabel();
    domain_->updateLinksOf(this);
}

// The label origin is the anchor plus the stored offset. For example, anchor (200,100) and offset
// (16,0) give (216,100).
void SmGlyph::placeLabel() {
    const HydrologicElement *e = element();
    if (!e || !label_)
        return;
    label_->moveOriginTo(anchor_ + QPoint(e->location().labelX(), e->location().labelY()));
}

// Stores the label's current offset from the anchor, in canvas units, back into the element.
void SmGlyph::storeLabelOffset() {
    HydrologicElement *e = element();
    if (!e || !label_)
        return;
    const QPoint offset = label_->labelOrigin() - anchor_;
    e->location().setLabelPosition(offset.x(), offset.y());
}

// After a drag, the centre of the new bounds becomes the anchor; for example, bounds
// (188,88,24,24) give (200,100). An unchanged centre writes nothing. Otherwise the world position
// is written, and the ignore flag stops the notice that follows from moving the glyph a second
// time.
void SmGlyph::moved() {
    const QRect r = bounds();
    const QPoint now(r.x() + r.width() / 2, r.y() + r.height() / 2);
    if (now == anchor_) {
        ignoreNextLocationChange_ = 0;
        return;
    }
    anchor_ = now;
    domain_->updateLinksOf(this);
    HydrologicElement *e = element();
    if (e) {
        const QPointF world = domain_->toWorld(QPointF(anchor_));
        ignoreNextLocationChange_ = 1;
        e->location().setCanvasXY(world.x(), world.y());
    }
    // The flag is reset even if no notice arrived, so a later real location change is not
    // swallowed.
    ignoreNextLocationChange_ = 0;
    connectByDrop();
}

// Offers this glyph to everything under its anchor. Reach glyphs try to connect one of their ends
// to it, and link glyphs try to attach a free end. The walk stops once the glyph reports no
// element.
void SmGlyph::connectByDrop() {
    if (!element())
        return;
    // A connection rebuilds link glyphs: every object met is looked up again before use.
    for (GxObject *o : domain_->objectsAt(anchor_)) {
        if (o == this || !domain_->holds(o))
            continue;
        if (o->domainObjectCode() == kCodeElementGlyph) {
            auto *g = static_cast<SmGlyph *>(o);
            if (g->elementKind() == kElementReach)
                static_cast<SmReachGlyph *>(g)->dropOnto(this);
        } else if (o->domainObjectCode() == kCodeLink) {
            static_cast<SmLinkGlyph *>(o)->glyphDropped(this);
        }
        if (!element())
            return;
    }
}

// A dashed rectangle at the drag offset. The -1 adjustment keeps the outline inside the bounds.
void SmGlyph::drawDragOutline(QPainter &painter, int dx, int dy) {
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bounds().translated(dx, dy).adjusted(0, 0, -1, -1));
}

// The label gets the new text first, so that the names-only bounds below can use the new label
// size.
void SmGlyph::nameChanged(const std::string &name) {
    if (label_)
        label_->setText(name);
    setGlyphBounds(); // the names-only style sizes the glyph by its name
    domain_->redrawView();
}

// Skips the single notice caused by its own write in moved. Otherwise the label is moved by the
// same delta as the anchor, which keeps its offset. For example, anchor (200,100) to (230,90)
// moves a label origin at (216,100) to (246,90).
void SmGlyph::locationChanged() {
    if (ignoreNextLocationChange_) {
        ignoreNextLocationChange_ = 0;
        return;
    }
    const QPoint old = anchor_;
    anchor_ = locationPoint();
    setGlyphBounds();
    if (label_)
        label_->moveOriginTo(label_->labelOrigin() + (anchor_ - old));
    domain_->updateLinksOf(this);
    domain_->redrawView();
}

// Removes every link the user completed anywhere in the domain and deletes this glyph's old flow
// link. A new link glyph is made only when the element has a downstream link that is not a reach
// link and its downstream element has a glyph.
void SmGlyph::rebuildFlowLink(const QColor &colour) {
    // Links the user completed are replaced by the ones the model now holds.
    if (domain_->completedLinks() > 0)
        for (SmLinkGlyph *l : domain_->links())
            if (l->state() == SmLinkGlyph::kCompleted)
                domain_->removeLink(l);
    // The member is cleared before deletion, so flowLink_ never names a glyph that has been
    // deleted.
    if (flowLink_) {
        SmLinkGlyph *old = flowLink_;
        flowLink_ = nullptr;
        domain_->deleteObject(old);
    }
    HydrologicElement *e = element();
    const ElementLink *link = e ? e->downstreamLink() : nullptr;
    if (!link || link->isReachLink())
        return;
    SmGlyph *to = domain_->glyphList().find(link->downstream());
    if (!to)
        return;
    auto glyph = std::make_unique<SmLinkGlyph>(domain_, this, to, colour, SmLinkGlyph::kFlow);
    flowLink_ = static_cast<SmLinkGlyph *>(domain_->adopt(std::move(glyph)));
}

void SmGlyph::downstreamChanged() {
    rebuildFlowLink(QColor(Qt::black));
    domain_->redrawView();
}

// The domain reports a link glyph it removes, and the glyph forgets it when it is its own flow
// link.
void SmGlyph::linkRemoved(const SmLinkGlyph *link) {
    if (flowLink_ == link)
        flowLink_ = nullptr;
}

void SmGlyph::setResultsAvailable(int flag) {
    showSummary(flag);
}

// Only 1 enables the summary commands; any other flag disables them. Nothing happens unless the
// view's window is a QorDialog that has a ViewMenu item and a command space.
void SmGlyph::showSummary(int flag) {
    SmView *v = viewOf(domain_);
    auto *dialog = v ? qobject_cast<QorDialog *>(v->window()) : nullptr;
    if (!dialog || !dialog->findItem(QStringLiteral("ViewMenu")))
        return;
    if (plat::kit::CommandSpace *space = dialog->commandSpace()) {
        space->setCommandEnabled(QStringLiteral("ViewSummaryTable"), flag == 1);
        space->setCommandEnabled(QStringLiteral("SummaryTable"), flag == 1);
    }
}

QString SmGlyph::accessibleName() const {
    const HydrologicElement *e = element();
    return e ? QString::fromStdString(e->name()) : QString();
}

QString SmGlyph::accessibleDescription() const {
    const HydrologicElement *e = element();
    return e ? QString::fromStdString(e->kindName()) : QString();
}

// The menu is cached and rebuilt only when menuName changes. A subbasin switching between its two
// menu names is one such case.
QMenu *SmGlyph::popupMenu() {
    const std::string name = menuName();
    if (!menu_ || builtMenu_ != name) {
        menu_ = makeElementMenu(name);
        builtMenu_ = name;
    }
    return menu_.get();
}

// Moves the glyph and its label together, keeping the label half a step above.
void SmGlyph::layerBehind(double order) {
    setStackOrder(order);
    if (label_)
        label_->setStackOrder(order + kLabelAbove);
}

// ---- point glyphs -------------------------------------------------------------------------

const GlyphLook &glyphLook(int kind) {
    // One look per point kind. Gridded subbasins use the subbasin row, and an unknown kind falls
    // back to looks[1], which is the junction row.
    static const GlyphLook looks[] = {
        {kElementSubbasin, "SmSubbasinGlyph", kitColour(0, 52428, 26214), kitColour(13107, 39976, 3932), "Subbasin"},
        {kElementJunction, "SmJunctionGlyph", kitColour(55704, 0, 0), blue(), "Junction"},
        {kElementSource, "SmSourceGlyph", kitColour(53738, 8519, 36699), blue(), "Source"},
        {kElementSink, "SmSinkGlyph", kitColour(52428, 0, 52428), blue(), "Sink"},
        {kElementDiversion, "SmDiversionGlyph", kitColour(27524, 22937, 52428), blue(), "Diversion"},
        {kElementReservoir, "SmReservoirGlyph", kitColour(0, 49151, 65535), blue(), "Reservoir"},
    };
    const int k = kind == kElementGriddedSubbasin ? kElementSubbasin : kind;
    for (const GlyphLook &look : looks)
        if (look.kind == k)
            return look;
    return looks[1];
}

SmPointGlyph::SmPointGlyph(TalDomain *domain, HydrologicElement *element)
    : SmGlyph(domain, element), look_(glyphLook(element->kind())) {}

// Each concrete point glyph calls this at the end of its own constructor, after the base has made
// the label, to set the bounds and the label colour.
void SmPointGlyph::finishCreation() {
    styleUpdate(iconStyle());
}

std::string SmPointGlyph::menuName() const {
    return look_.menu;
}

// Bounds depend on the style. For anchor (200,100): small icons give (196,96,9,9), normal icons
// give (188,88,24,24), images use the image size, and names-only uses the label box, or a 10 by 10
// box without a label.
void SmPointGlyph::setGlyphBounds() {
    const int ax = anchor_.x(), ay = anchor_.y();
    switch (iconStyle()) {
    case kStyleSmallIcons:
        setBounds(QRect(ax - 4, ay - 4, 9, 9));
        break;
    case kStyleNormalIcons:
        setBounds(QRect(ax - 12, ay - 12, 24, 24));
        break;
    case kStyleImages: {
        const QImage &i = image(look_.kind);
        setBounds(QRect(ax - i.width() / 2, ay - i.height() / 2, i.width(), i.height()));
        break;
    }
    case kStyleNamesOnly: {
        const QRect l = label_ ? label_->bounds() : QRect(0, 0, 10, 10);
        setBounds(QRect(ax - l.width() / 2, ay - l.height() / 2, l.width(), l.height()));
        break;
    }
    default: {
        const std::string op = std::string(look_.className) + "::setGlyphBounds";
        reportBadStyle(op.c_str(), " bad style, no bounds set\n");
        break;
    }
    }
}

// A style outside the small-icons to names-only range is reported, and the bounds and label stay
// untouched. The label uses the look's image-label colour in the images style and the glyph colour
// otherwise.
void SmPointGlyph::styleUpdate(int style) {
    if (style < kStyleSmallIcons || style > kStyleNamesOnly) {
        const std::string op = look_.kind == kElementDiversion
                                   ? std::string()
                                   : std::string(look_.className) + "::styleUpdate";
        reportBadStyle(op.c_str(), " bad style, no label properties set\n");
        return;
    }
    setGlyphBounds();
    if (label_)
        label_->setColour(style == kStyleImages ? look_.imageLabelColour : look_.colour);
}

void SmPointGlyph::downstreamChanged() {
    rebuildFlowLink(look_.colour);
    domain_->redrawView();
}

// Subbasins are a rectangle, inset by 4 when not small. Small shapes other than reservoirs are
// ellipses. The rest are polygons in the box inset by 4 on each side, so r (0,0,24,24) gives x = y
// = 4 and W = H = 16. Any kind that is not listed is drawn as the junction ellipse.
QPainterPath SmPointGlyph::shapePath(int kind, const QRect &r, bool small) {
    QPainterPath path;
    const int k = kind == kElementGriddedSubbasin ? kElementSubbasin : kind;
    if (k == kElementSubbasin) {
        path.addRect(small ? r : r.adjusted(4, 4, -4, -4));
        return path;
    }
    if (small && k != kElementReservoir) {
        path.addEllipse(r);
        return path;
    }
    const int x = small ? r.x() : r.x() + 4, y = small ? r.y() : r.y() + 4;
    const int W = small ? r.width() : r.width() - 8, H = small ? r.height() : r.height() - 8;
    QPolygon p;
    switch (k) {
    case kElementSource:
        // With x = y = 4 and W = H = 16, the points are (12,4), (4,12), (8,12), (8,20), (16,20),
        // (16,12) and (20,12): a head pointing up, on a stem. The vertical points use W, not H.
        p << QPoint(x + W / 2, y) << QPoint(x, y + W / 2) << QPoint(x + W / 4, y + W / 2)
          << QPoint(x + W / 4, y + H) << QPoint(x + 3 * W / 4, y + H)
          << QPoint(x + 3 * W / 4, y + W / 2) << QPoint(x + W, y + W / 2);
        break;
    case kElementSink:
        // With the same box, the points are (4,4), (4,20), (8,20), (8,12), (16,12), (16,20),
        // (20,20) and (20,4): a block with a notch cut up from the bottom.
        p << QPoint(x, y) << QPoint(x, y + H) << QPoint(x + W / 4, y + H)
          << QPoint(x + W / 4, y + H / 2) << QPoint(x + 3 * W / 4, y + H / 2)
          << QPoint(x + 3 * W / 4, y + H) << QPoint(x + W, y + H) << QPoint(x + W, y);
        break;
    case kElementDiversion:
        p << QPoint(x, y) << QPoint(x, y + H) << QPoint(x + W / 4, y + H)
          << QPoint(x + W / 4, y + 5 * H / 8) << QPoint(x + W / 2, y + 5 * H / 8)
          << QPoint(x + W / 2, y + 7 * H / 8) << QPoint(x + W, y + H / 2)
          << QPoint(x + W / 2, y + H / 8) << QPoint(x + W / 2, y + 3 * H / 8)
          << QPoint(x + W / 4, y + 3 * H / 8) << QPoint(x + W / 4, y);
        break;
    case kElementReservoir:
        // A triangle with its point down: (4,4), (12,20) and (20,4) in the 24-unit example.
        p << QPoint(x, y) << QPoint(x + W / 2, y + H) << QPoint(x + W, y);
        break;
    default: // the junction
        path.addEllipse(QRect(x, y, W, H));
        return path;
    }
    path.addPolygon(QPolygonF(p));
    path.closeSubpath();
    return path;
}

// The shape is filled only, with no outline.
void SmPointGlyph::drawShape(QPainter &painter, int kind, const QRect &r, bool small,
                             const QColor &colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(shapePath(kind, r, small));
}

// The cache is keyed by kind and selection. The darker shape is drawn on (-1,-1,26,26), which is
// inset by 4 to (3,3,18,18), and the main colour on (1,1,22,22), inset to (5,5,14,14). That leaves
// a 2-unit dark rim. References stay valid because std::map nodes never move.
const QImage &SmPointGlyph::image(int kind, bool selected) {
    // Made on first use and shared by every canvas: the normal icon on a 24-unit square with a
    // dark edge, the selected one on a yellow ground.
    static std::map<std::pair<int, bool>, QImage> images;
    const int k = kind == kElementGriddedSubbasin ? kElementSubbasin : kind;
    auto it = images.find({k, selected});
    if (it != images.end())
        return it->second;
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter's scope ends before img is copied into the map, so all painting is finished
        // first.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p.setBrush(selectionColour());
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 3, 3);
        }
        const QColor colour = glyphLook(k).colour;
        QImage shape(24, 24, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter s(&shape);
            s.setRenderHint(QPainter::Antialiasing);
            drawShape(s, k, QRect(-1, -1, 26, 26), false, colour.darker(170));
        }
        p.drawImage(0, 0, shape);
        QImage inner(24, 24, QImage::Format_ARGB32_Premultiplied);
        inner.fill(Qt::transparent);
        {
            QPainter s(&inner);
            s.setRenderHint(QPainter::Antialiasing);
            drawShape(s, k, QRect(1, 1, 22, 22), false, colour);
        }
        p.drawImage(0, 0, inner);
    }
    return images.emplace(std::make_pair(k, selected), img).first->second;
}

// Small icons fill the shape. Normal icons, when selected, draw a coloured box with the shape in
// the background colour. Images use the cached picture. Names-only draws a framed name with
// swapped colours when selected, and nothing while names are hidden.
void SmPointGlyph::draw(QPainter &painter) {
    const QRect r = bounds();
    const bool selected = isSelected();
    switch (iconStyle()) {
    case kStyleSmallIcons:
        drawShape(painter, look_.kind, r, true, selected ? selectionColour() : look_.colour);
        break;
    case kStyleNormalIcons:
        if (selected)
            painter.fillRect(r.adjusted(1, 1, -1, -1), look_.colour);
        drawShape(painter, look_.kind, r, false, selected ? background(domain_) : look_.colour);
        break;
    case kStyleImages:
        painter.drawImage(r.topLeft(), image(look_.kind, selected));
        break;
    case kStyleNamesOnly: {
        if (!namesShown(domain_))
            break;
        QColor text = label_ ? label_->colour() : QColor(Qt::black), box = background(domain_);
        if (selected)
            std::swap(text, box);
        painter.fillRect(r.adjusted(1, 1, -1, -1), box);
        if (label_) {
            painter.setFont(label_->font());
            painter.setPen(text);
            painter.drawText(r, Qt::AlignCenter, QString::fromStdString(label_->text()));
        }
        painter.setPen(QPen(text, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
    default:
        break;
    }
}

SmSubbasinGlyph::SmSubbasinGlyph(TalDomain *domain, HydrologicElement *element)
    : SmPointGlyph(domain, element) {
    finishCreation();
}

std::string SmSubbasinGlyph::menuName() const {
    const HydrologicElement *e = element();
    // A loss rate code of 208 selects the "SMA_Subbasin" menu. Any other code, or no element,
    // selects "Subbasin".
    return e && e->lossRateCode() == 208 ? "SMA_Subbasin" : "Subbasin";
}

// The cached menu is dropped only when the menu name now differs, and popupMenu rebuilds it when
// the menu is next requested.
void SmSubbasinGlyph::lossMethodChanged() {
    // The menu follows the loss method; it is rebuilt (with its results entries asked anew)
    // the next time it pops up.
    if (menu_ && builtMenu_ != menuName())
        menu_.reset();
}

SmDiversionGlyph::SmDiversionGlyph(TalDomain *domain, HydrologicElement *element)
    : SmPointGlyph(domain, element) {
    finishCreation();
}

// Deletes its diversion link through the domain, in the same way the base destructor deletes the
// flow link.
SmDiversionGlyph::~SmDiversionGlyph() {
    if (diversionLink_)
        domain_->deleteObject(diversionLink_);
    diversionLink_ = nullptr;
}

// Rebuilds the flow link, then replaces the diversion link. A new diversion link is made only when
// the element has a receiver that has a glyph.
void SmDiversionGlyph::downstreamChanged() {
    rebuildFlowLink(look_.colour);
    if (diversionLink_) {
        SmLinkGlyph *old = diversionLink_;
        diversionLink_ = nullptr;
        domain_->deleteObject(old);
    }
    HydrologicElement *e = element();
    HydrologicElement *receiver = e ? e->diversionReceiver() : nullptr;
    if (SmGlyph *to = receiver ? domain_->glyphList().find(receiver) : nullptr) {
        auto glyph = std::make_unique<SmLinkGlyph>(domain_, this, to, look_.colour,
                                                   SmLinkGlyph::kDiversion);
        diversionLink_ = static_cast<SmLinkGlyph *>(domain_->adopt(std::move(glyph)));
    }
    domain_->redrawView();
}

void SmDiversionGlyph::linkRemoved(const SmLinkGlyph *link) {
    SmGlyph::linkRemoved(link);
    if (diversionLink_ == link)
        diversionLink_ = nullptr;
}

namespace {
// Junctions, sources, sinks and reservoirs need no behaviour beyond the point glyph.
class PlainPointGlyph : public SmPointGlyph {
public:
    PlainPointGlyph(TalDomain *domain, HydrologicElement *element)
        : SmPointGlyph(domain, element) {
        finishCreation();
    }
};
} // namespace

// ---- reach --------------------------------------------------------------------------------

QColor SmReachGlyph::colour() {
    return kitColour(7864, 37354, 65535);
}

const QImage &SmReachGlyph::image() {
    static const QImage picture = [] {
        QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(blue(), 4.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 20, 20, 4);
        p.setPen(QPen(kitColour(14417, 63568, 65535), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 20, 20, 4);
        return img;
    }();
    return picture;
}

// The upstream end is read before the bounds are set. The label is placed again because the base
// constructor placed it at the anchor, not at the reach's centre.
SmReachGlyph::SmReachGlyph(TalDomain *domain, HydrologicElement *element)
    : SmGlyph(domain, element) {
    fromPoint_ = upstreamEndOnCanvas();
    setPaintMargin(6); // the wide line and the direction arrow
    styleUpdate(iconStyle());
    placeLabel();
}

// Uses the stored upstream point when either of its coordinates is nonzero. Otherwise it uses the
// first upstream element's position, and otherwise a point 40 left of and 40 above the downstream
// end. A stored point of exactly (0,0) counts as unset.
QPoint SmReachGlyph::upstreamEndOnCanvas() const {
    const HydrologicElement *e = element();
    if (!e)
        return fromPoint_;
    const SchematicLocation &at = e->location();
    if (at.fromCanvasX() != 0.0 || at.fromCanvasY() != 0.0)
        return domain_->toCanvas(at.fromCanvasX(), at.fromCanvasY());
    for (const ElementLink *link : e->upstreamLinks())
        if (const HydrologicElement *up = link->upstream())
            return domain_->toCanvas(up->location().canvasX(), up->location().canvasY());
    return domain_->toCanvas(at.canvasX(), at.canvasY()) - QPoint(40, 40);
}

// The upstream end is free when the reach has no upstream links, or when any of its upstream links
// is not a reach link.
bool SmReachGlyph::upstreamEndFree() const {
    const HydrologicElement *e = element();
    if (!e)
        return false;
    const auto &ups = e->upstreamLinks();
    return ups.empty() || std::any_of(ups.begin(), ups.end(),
                                      [](const ElementLink *l) { return !l->isReachLink(); });
}

bool SmReachGlyph::downstreamEndFree() const {
    const HydrologicElement *e = element();
    if (!e)
        return false;
    return !e->downstreamLink() || !e->downstreamLink()->isReachLink();
}

// The box around both ends, grown by 4 on each side. For example, anchor (200,100) and upstream
// end (160,60) give (156,56,48,48).
void SmReachGlyph::setGlyphBounds() {
    const int ax = anchor_.x(), ay = anchor_.y(), fx = fromPoint_.x(), fy = fromPoint_.y();
    setBounds(QRect(std::min(ax, fx) - 4, std::min(ay, fy) - 4, std::abs(ax - fx) + 8,
                    std::abs(ay - fy) + 8));
}

// A reach measures its label offset from the centre of its box, not from its anchor. With the box
// above, that centre is (180,80).
void SmReachGlyph::placeLabel() {
    const HydrologicElement *e = element();
    if (!e || !label_)
        return;
    const QRect r = bounds();
    const QPoint centre(r.x() + r.width() / 2, r.y() + r.height() / 2);
    label_->moveOriginTo(centre + QPoint(e->location().labelX(), e->location().labelY()));
}

void SmReachGlyph::storeLabelOffset() {
    HydrologicElement *e = element();
    if (!e || !label_)
        return;
    const QRect r = bounds();
    const QPoint centre(r.x() + r.width() / 2, r.y() + r.height() / 2);
    const QPoint offset = label_->labelOrigin() - centre;
    e->location().setLabelPosition(offset.x(), offset.y());
}

void SmReachGlyph::updateFromLocation() {
    const HydrologicElement *e = element();
    if (!e)
        return;
    anchor_ = domain_->toCanvas(e->location().canvasX(), e->location().canvasY());
    fromPoint_ = upstreamEndOnCanvas();
    setGlyphBounds();
    placeLabel();
    domain_->updateLinksOf(this);
}

void SmReachGlyph::styleUpdate(int style) {
    if (style < kStyleSmallIcons || style > kStyleNamesOnly) {
        reportBadStyle("SmReachGlyph::styleUpdate", " bad style, no label properties set\n");
        return;
    }
    setGlyphBounds();
    if (label_)
        label_->setColour(style == kStyleImages ? blue() : colour());
}

void SmReachGlyph::locationChanged() {
    if (ignoreNextLocationChange_) {
        ignoreNextLocationChange_ = 0;
        return;
    }
    updateFromLocation();
    domain_->redrawView();
}

// An upstream change can move the upstream end, so both ends are recomputed.
void SmReachGlyph::upstreamChanged() {
    updateFromLocation();
    domain_->redrawView();
}

void SmReachGlyph::downstreamChanged() {
    rebuildFlowLink(colour());
    domain_->redrawView();
}

namespace {
// Whether the segment p1-p2 crosses the segment p3-p4 (parallel segments never do).
bool segmentsCross(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
    // d is the cross product of the two directions. Zero means the segments are parallel or on one
    // line, and these count as not crossing.
    const float d = float((p2.x() - p1.x()) * (p4.y() - p3.y()) - (p2.y() - p1.y()) * (p4.x() - p3.x()));
    if (d == 0.0f)
        return false;
    // t is the crossing's fraction along p1-p2. u is recovered from x, or from y when p3-p4 is
    // vertical. The segments cross only when both t and u lie in [0,1].
    const float t = float((p3.x() - p1.x()) * (p4.y() - p3.y()) - (p3.y() - p1.y()) * (p4.x() - p3.x())) / d;
    float u;
    if (std::fabs(p4.x() - p3.x()) > 1e-9)
        u = float((p1.x() + t * (p2.x() - p1.x()) - p3.x()) / (p4.x() - p3.x()));
    else
        u = float((p1.y() + t * (p2.y() - p1.y()) - p3.y()) / (p4.y() - p3.y()));
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}
} // namespace

// The rectangle is hit when it holds either end or when the line crosses any of its four edges.
bool SmReachGlyph::hitRectangle(const QRect &r) const {
    if (r.contains(anchor_) || r.contains(fromPoint_))
        return true;
    const QPointF a(fromPoint_), b(anchor_);
    const QPointF tl(r.x(), r.y()), tr(r.x() + r.width(), r.y()),
        bl(r.x(), r.y() + r.height()), br(r.x() + r.width(), r.y() + r.height());
    return segmentsCross(a, b, tl, tr) || segmentsCross(a, b, tr, br) ||
           segmentsCross(a, b, br, bl) || segmentsCross(a, b, bl, tl);
}

// The point must be inside the bounds and within 10 units of the line. The test uses a 21 by 21
// box centred on the point.
bool SmReachGlyph::containsPoint(const QPoint &point) const {
    return bounds().contains(point) &&
           hitRectangle(QRect(point, QSize(1, 1)).adjusted(-10, -10, 10, 10));
}

// Each free end has an 8 by 8 grab box that is closed on the low side and open on the high side,
// and the upstream end is tried first. dragEnd_ is 1 for the upstream end, 2 for the downstream
// end and 3 for the whole reach; the method returns 1 only when an end was grabbed.
int SmReachGlyph::grabEnd(const QPoint &p) {
    auto inBox = [&](const QPoint &e) {
        return e.x() - 4 <= p.x() && p.x() < e.x() + 4 && e.y() - 4 <= p.y() && p.y() < e.y() + 4;
    };
    if (upstreamEndFree() && inBox(fromPoint_)) {
        dragEnd_ = 1;
        return 1;
    }
    if (downstreamEndFree() && inBox(anchor_)) {
        dragEnd_ = 2;
        return 1;
    }
    dragEnd_ = 3;
    return 0;
}

void SmReachGlyph::drawDragOutline(QPainter &painter, int dx, int dy) {
    QPoint from = fromPoint_, to = anchor_;
    if (dragEnd_ == 1 || dragEnd_ == 3)
        from += QPoint(dx, dy);
    if (dragEnd_ == 2 || dragEnd_ == 3)
        to += QPoint(dx, dy);
    painter.setPen(QPen(Qt::black, 2.0, Qt::DashLine));
    painter.drawLine(from, to);
}

// Rebuilds the ends from the dragged box inset by 4, keeping the line's direction. For example,
// with the upstream end at (160,60) and the anchor at (200,100), a box at (176,56,48,48) gives
// (180,60) and (220,100). movedBounds_, when set, is used instead of the bounds and then cleared.
void SmReachGlyph::moved() {
    const QRect r = movedBounds_.isNull() ? bounds() : movedBounds_;
    const int left = r.x() + 4, right = r.x() + r.width() - 4, top = r.y() + 4,
              bottom = r.y() + r.height() - 4;
    const int fx = fromPoint_.x(), fy = fromPoint_.y(), ax = anchor_.x(), ay = anchor_.y();
    const QPoint newFrom(fx < ax ? left : right, fy < ay ? top : bottom);
    const QPoint newTo(fx < ax ? right : left, fy < ay ? bottom : top);
    if (dragEnd_ == 1 || dragEnd_ == 3)
        fromPoint_ = newFrom;
    if (dragEnd_ == 2 || dragEnd_ == 3)
        anchor_ = newTo;
    dragEnd_ = 3;
    movedBounds_ = QRect();
    setGlyphBounds();
    domain_->updateLinksOf(this);
    placeLabel();
    HydrologicElement *e = element();
    if (e) {
        const QPointF to = domain_->toWorld(QPointF(anchor_));
        const QPointF from = domain_->toWorld(QPointF(fromPoint_));
        // Both points are written; the second write is the one whose notice is ignored.
        ignoreNextLocationChange_ = 1;
        e->location().setCanvasXY(to.x(), to.y());
        ignoreNextLocationChange_ = 1;
        e->location().setFromCanvasXY(from.x(), from.y());
        ignoreNextLocationChange_ = 0;
    }
    connectByDrop();
}

// The downstream end is tried first: the first non-reach, non-headwater element glyph under it
// becomes the downstream element when the reach has none. Link glyphs there can take a free end.
// After that, the upstream end is tried in the same way.
void SmReachGlyph::connectByDrop() {
    HydrologicElement *reach = element();
    if (!reach)
        return;
    for (GxObject *o : domain_->objectsAt(anchor_)) {
        if (o == this)
            continue;
        if (o->domainObjectCode() == kCodeElementGlyph) {
            auto *g = static_cast<SmGlyph *>(o);
            HydrologicElement *other = g->element();
            const int k = g->elementKind();
            if (other && k != kElementReach && !reach->downstreamLink() && !isHeadwaterKind(k)) {
                reach->connectDownstream(other);
                return; // the links are rebuilt; what lay here has been answered
            }
        } else if (o->domainObjectCode() == kCodeLink && domain_->holds(o)) {
            static_cast<SmLinkGlyph *>(o)->glyphDropped(this);
        }
    }
    // The element is read again because the link glyphs in the first loop may have connected
    // things.
    if (!(reach = element()))
        return;
    // Under the upstream end, any element that is not a reach or a sink becomes the reach's
    // upstream element, but only while the reach has no upstream links.
    for (GxObject *o : domain_->objectsAt(fromPoint_)) {
        if (o == this)
            continue;
        if (o->domainObjectCode() == kCodeElementGlyph) {
            auto *g = static_cast<SmGlyph *>(o);
            HydrologicElement *other = g->element();
            const int k = g->elementKind();
            if (other && k != kElementReach && reach->upstreamLinks().empty() &&
                k != kElementSink) {
                other->connectDownstream(reach);
                return;
            }
        } else if (o->domainObjectCode() == kCodeLink && domain_->holds(o)) {
            static_cast<SmLinkGlyph *>(o)->glyphDropped(this);
        }
    }
}

// A point glyph was dropped onto this reach. If the glyph's box holds both ends, only the upstream
// end is tried.
void SmReachGlyph::dropOnto(SmGlyph *glyph) {
    HydrologicElement *reach = element();
    HydrologicElement *other = glyph ? glyph->element() : nullptr;
    if (!reach || !other)
        return;
    const QRect r = glyph->bounds();
    const int k = glyph->elementKind();
    if (r.contains(fromPoint_)) {
        if (reach->upstreamLinks().empty() && k != kElementSink)
            other->connectDownstream(reach);
    } else if (r.contains(anchor_)) {
        if (!reach->downstreamLink() && !isHeadwaterKind(k))
            reach->connectDownstream(other);
    }
}

void SmReachGlyph::draw(QPainter &painter) {
    const bool selected = isSelected();
    const int style = iconStyle();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor bg = background(domain_);
    // End handles are 8 units, or 4 in the thin-line styles.
    int handle = 8;
    switch (style) {
    case kStyleSmallIcons:
    case kStyleNamesOnly:
        painter.setPen(QPen(selected ? selectionColour() : colour(), 2.0));
        painter.drawLine(fromPoint_, anchor_);
        handle = 4;
        break;
    case kStyleNormalIcons:
        painter.setPen(QPen(selected ? colour() : bg, 6.0));
        painter.drawLine(fromPoint_, anchor_);
        painter.setPen(QPen(selected ? bg : colour(), 3.0));
        painter.drawLine(fromPoint_, anchor_);
        break;
    default:
        painter.setPen(QPen(blue(), 4.0));
        painter.drawLine(fromPoint_, anchor_);
        painter.setPen(QPen(selected ? selectionColour() : kitColour(14417, 63568, 65535), 2.0));
        painter.drawLine(fromPoint_, anchor_);
        break;
    }
    // Cyan handles mark the free ends, which are the ends that grabEnd accepts.
    if (selected) {
        const QColor cyan = kitColour(0, 65535, 65535);
        if (upstreamEndFree())
            painter.fillRect(QRect(fromPoint_ - QPoint(handle / 2, handle / 2), QSize(handle, handle)), cyan);
        if (downstreamEndFree())
            painter.fillRect(QRect(anchor_ - QPoint(handle / 2, handle / 2), QSize(handle, handle)), cyan);
    }
    if (flowShown(domain_))
        drawDirectionArrow(painter, fromPoint_, anchor_);
}

// Lines shorter than 16 get no arrow. The arrow is two chevrons at the midpoint, rotated to the
// whole-degree angle of the line. For example, (0,0) to (30,40) has length 50 and an angle of
// 53.13, which becomes 53.
void drawDirectionArrow(QPainter &painter, const QPoint &from, const QPoint &to) {
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    if (static_cast<int>(std::sqrt(double(dx) * dx + double(dy) * dy)) < 16)
        return;
    painter.save();
    painter.setPen(QPen(blue(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.translate((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    painter.rotate(static_cast<int>(std::atan2(double(dy), double(dx)) * 180.0 / M_PI));
    painter.drawPolyline(QPolygon({QPoint(-4, -8), QPoint(4, 0), QPoint(-4, 8)}));
    painter.drawPolyline(QPolygon({QPoint(-8, -8), QPoint(0, 0), QPoint(-8, 8)}));
    painter.restore();
}

// ---- factory ------------------------------------------------------------------------------

SmGlyph *makeGlyph(TalDomain *domain, HydrologicElement *element) {
    // A null element gets no glyph.
    if (!element)
        return nullptr;
    std::unique_ptr<SmGlyph> glyph;
    switch (element->kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
        glyph = std::make_unique<SmSubbasinGlyph>(domain, element);
        break;
    case kElementReach:
        glyph = std::make_unique<SmReachGlyph>(domain, element);
        break;
    case kElementDiversion:
        glyph = std::make_unique<SmDiversionGlyph>(domain, element);
        break;
    case kElementJunction:
    case kElementSource:
    case kElementSink:
    case kElementReservoir:
        glyph = std::make_unique<PlainPointGlyph>(domain, element);
        break;
    default:
        // Kinds that are not listed get no glyph.
        return nullptr;
    }
    // The domain takes ownership, and the caller gets only a raw pointer.
    return static_cast<SmGlyph *>(domain->adopt(std::move(glyph)));
}

} // namespace tal
