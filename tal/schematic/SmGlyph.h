// The glyphs of the basin elements on the schematic canvas: the base that ties one element to
// one canvas object, the element's name label, the point glyphs of the subbasin, junction,
// source, sink, diversion and reservoir, the reach drawn as a line, and the look-up from an
// element to its glyph.
#pragma once

#include "tal/schematic/TalDomain.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainterPath>

#include <memory>
#include <string>
#include <unordered_map>

namespace tal {

class HydrologicElement;
class SmGlyph;
class SmGlyphObserver;
class SmLinkGlyph;

// Icon styles of a schematic view.
inline constexpr int kStyleSmallIcons = 0;
inline constexpr int kStyleNormalIcons = 1;
inline constexpr int kStyleImages = 2;
inline constexpr int kStyleNamesOnly = 3;

// Colours shared by every glyph (16-bit components as the drawing kit gives them).
QColor kitColour(int red, int green, int blue);
QColor selectionColour();

// From an element to its glyph; neither is owned.
class SmGlyphList {
public:
    void add(const HydrologicElement *element, SmGlyph *glyph);
    void remove(const HydrologicElement *element);
    SmGlyph *find(const HydrologicElement *element) const;
    int count() const { return static_cast<int>(glyphs_.size()); }

private:
    std::unordered_map<const HydrologicElement *, SmGlyph *> glyphs_;
};

// The element's name, drawn beside its glyph; it moves with the glyph and can be dragged
// alone, and its offset from the glyph is kept in the element's location.
class SmLabelGlyph : public GxObject {
public:
    // Alignment: 1 the text starts at the origin, 2 centred on it, 3 ends at it.
    SmLabelGlyph(TalDomain *domain, const std::string &text, const QPoint &origin, int alignment,
                 const QFont &font, const QColor &colour, SmGlyph *owner);

    void initGlyph(const QPoint &origin);
    QPoint labelOrigin() const;
    void draw(QPainter &painter) override;
    void drawSelected(QPainter &) override {}
    QMenu *popupMenu() override;
    void moveOriginTo(const QPoint &origin);
    void setText(const std::string &text);
    void setFont(const QFont &font);
    void setColour(const QColor &colour) { colour_ = colour; }
    void drawDragOutline(QPainter &painter, int dx, int dy);

    const std::string &text() const { return text_; }
    const QFont &font() const { return font_; }
    const QColor &colour() const { return colour_; }
    SmGlyph *owner() const { return owner_; }
    int alignment() const { return alignment_; }

private:
    TalDomain *domain_;
    std::string text_;
    int alignment_;
    QFont font_;
    QColor colour_;
    SmGlyph *owner_;
};

// One element on the canvas. The element is reached through the glyph's observer, so a glyph
// never touches an element that has gone.
class SmGlyph : public GxObject {
public:
    SmGlyph(TalDomain *domain, HydrologicElement *element);
    ~SmGlyph() override;

    // The element; null once it has been destroyed.
    HydrologicElement *element() const;
    // The element's kind (1 subbasin, 2 reach, ...); 0 once it has gone.
    virtual int elementKind() const;
    TalDomain *canvas() const { return domain_; }
    QPoint anchor() const { return anchor_; }
    // Where a link into this glyph ends.
    virtual QPoint position() const { return anchor_; }
    SmLabelGlyph *label() const { return label_; }
    SmLinkGlyph *flowLink() const { return flowLink_; }
    virtual SmLinkGlyph *diversionLinkGlyph() const { return nullptr; }

    virtual void updateFromLocation();
    virtual void styleUpdate(int style) {}
    virtual void storeLabelOffset();
    virtual void moved();
    virtual void connectByDrop();
    virtual void drawDragOutline(QPainter &painter, int dx, int dy);
    virtual void nameChanged(const std::string &name);
    virtual void locationChanged();
    // The element's downstream (or diversion) link changed: the link glyphs are rebuilt.
    virtual void downstreamChanged();
    virtual void lossMethodChanged() {}
    // The element's upstream links changed.
    virtual void upstreamChanged() {}
    virtual void setResultsAvailable(int flag);
    // Forgets the link glyph (which the domain is about to delete); any other link stays.
    virtual void linkRemoved(const SmLinkGlyph *link);
    virtual void setGlyphBounds() {}
    virtual void placeLabel();
    void showSummary(int flag);
    void setIgnoreNextLocationChange(int flag) { ignoreNextLocationChange_ = flag; }
    int ignoreNextLocationChange() const { return ignoreNextLocationChange_; }

    QMenu *popupMenu() override;
    // Read as the element's name and kind ("Upper Cedar", "Subbasin").
    QString accessibleName() const override;
    QString accessibleDescription() const override;
    // The name of the pop-up menu the glyph shows ("Subbasin", "SMA_Subbasin", "Reach", ...).
    virtual std::string menuName() const = 0;
    // The icon style of the domain's view (images without a view).
    int iconStyle() const;

protected:
    // The element's location point on the canvas.
    QPoint locationPoint() const;
    void setAnchor(const QPoint &anchor) { anchor_ = anchor; }
    // Builds the link glyph of the element's downstream link.
    void rebuildFlowLink(const QColor &colour);
    // Sends the label and then the glyph directly behind the given stack order.
    void layerBehind(double order);
    bool selectedHere() const { return isSelected(); }

    TalDomain *domain_;
    // The element as a key of the glyph list only; the element itself is reached through the
    // observer.
    const HydrologicElement *key_;
    std::unique_ptr<SmGlyphObserver> observer_;
    QPoint anchor_;
    SmLabelGlyph *label_ = nullptr;
    SmLinkGlyph *flowLink_ = nullptr;
    int ignoreNextLocationChange_ = 0;
    std::unique_ptr<QMenu> menu_;
    std::string builtMenu_;
};

// What distinguishes the point glyph kinds.
struct GlyphLook {
    int kind;
    const char *className;
    QColor colour;
    QColor imageLabelColour;
    const char *menu;
};
const GlyphLook &glyphLook(int kind);

// The subbasin, junction, source, sink, diversion and reservoir: a shape around one point.
class SmPointGlyph : public SmGlyph {
public:
    SmPointGlyph(TalDomain *domain, HydrologicElement *element);
    void draw(QPainter &painter) override;
    void drawSelected(QPainter &) override {}
    void setGlyphBounds() override;
    void styleUpdate(int style) override;
    void downstreamChanged() override;
    std::string menuName() const override;

    // The picture of the kind in the image style (and in the element palette).
    static const QImage &image(int kind, bool selected = false);
    // Draws the kind's shape in the rectangle: the small icon (whole rectangle) or the normal
    // icon (inset by 4 units).
    static void drawShape(QPainter &painter, int kind, const QRect &rect, bool small,
                          const QColor &colour);
    // The same shape as a path (for the printed page).
    static QPainterPath shapePath(int kind, const QRect &rect, bool small);
    const GlyphLook &look() const { return look_; }

protected:
    void finishCreation();
    const GlyphLook &look_;
};

class SmSubbasinGlyph : public SmPointGlyph {
public:
    SmSubbasinGlyph(TalDomain *domain, HydrologicElement *element);
    void lossMethodChanged() override;
    std::string menuName() const override;
};

class SmDiversionGlyph : public SmPointGlyph {
public:
    SmDiversionGlyph(TalDomain *domain, HydrologicElement *element);
    ~SmDiversionGlyph() override;
    void downstreamChanged() override;
    void linkRemoved(const SmLinkGlyph *link) override;
    SmLinkGlyph *diversionLinkGlyph() const override { return diversionLink_; }

private:
    SmLinkGlyph *diversionLink_ = nullptr;
};

// A reach: a line from its upstream end (the location's from point) to its downstream end
// (the location point). A free end can be dragged alone and dropped on an element.
class SmReachGlyph : public SmGlyph {
public:
    SmReachGlyph(TalDomain *domain, HydrologicElement *element);

    void draw(QPainter &painter) override;
    void drawSelected(QPainter &) override {}
    bool containsPoint(const QPoint &point) const override;
    int elementKind() const override { return 2; }
    void updateFromLocation() override;
    QPoint position() const override { return fromPoint_; }
    void styleUpdate(int style) override;
    void storeLabelOffset() override;
    void moved() override;
    void connectByDrop() override;
    void drawDragOutline(QPainter &painter, int dx, int dy) override;
    void locationChanged() override;
    void downstreamChanged() override;
    void upstreamChanged() override;
    void setGlyphBounds() override;
    void placeLabel() override;
    std::string menuName() const override { return "Reach"; }

    // 1 when a free end lies under the pointer (1 upstream, 2 downstream end grabbed), else 0
    // (the whole reach).
    int grabEnd(const QPoint &pointer);
    int dragEnd() const { return dragEnd_; }
    bool hitRectangle(const QRect &rect) const;
    void dropOnto(SmGlyph *glyph);
    void setMovedBounds(const QRect &bounds) { movedBounds_ = bounds; }
    QPoint fromPoint() const { return fromPoint_; }
    bool upstreamEndFree() const;
    bool downstreamEndFree() const;

    static QColor colour();
    static const QImage &image();

private:
    // The upstream end on the canvas. A reach whose upstream end was never placed (0, 0 in
    // the basin file) is drawn from its upstream element, or up and left of its downstream
    // end when nothing flows into it.
    QPoint upstreamEndOnCanvas() const;
    QPoint fromPoint_;
    QRect movedBounds_;
    int dragEnd_ = 3;
};

// The glyph of an element's kind; null for a kind that has none (the diversion branch).
SmGlyph *makeGlyph(TalDomain *domain, HydrologicElement *element);

// The double chevron of the flow direction at the middle of a line, in the arrow colour.
void drawDirectionArrow(QPainter &painter, const QPoint &from, const QPoint &to);

} // namespace tal
