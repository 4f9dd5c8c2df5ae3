// The canvas on which a basin network is drawn: the canvas layer's domain with a world
// coordinate system (the coordinates of the element locations), the fit of the whole basin into
// the view, zooming on a rectangle, and the re-placing of every glyph, link and map layer when
// the transform changes.
#pragma once

#include "tal/widgets/GxCanvas.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

namespace tal {

class SmGlyph;
class SmGlyphList;
class SmLinkGlyph;
class SmMapLayer;
class SmView;
class HydrologicElement;

// Object codes of the schematic canvas.
inline constexpr int kCodeElementGlyph = 1;
inline constexpr int kCodeNameLabel = 2;
inline constexpr int kCodeLink = 3;

// A canvas value is a 16-bit signed integer; positions are kept a glyph's size inside it, so
// that no rectangle around a position can leave the range.
inline constexpr int kCanvasLimit = 32767;
inline constexpr int kCanvasPositionLimit = 32000;

// A rectangle of world coordinates.
struct WorldRect {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
};

// A 2-D affine matrix: x' = a x + c y + e, y' = b x + d y + f.
struct AffineMatrix {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
    QPointF map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    QPointF map(const QPointF &p) const { return map(p.x(), p.y()); }
    // False (and the inverse unchanged) for a matrix without an inverse.
    bool invert(AffineMatrix &inverse) const;
};

// floor(v + 0.5), kept inside the canvas positions.
int canvasValue(double v);

class TalDomain : public GxDomain {
    Q_OBJECT
public:
    explicit TalDomain(QObject *parent = nullptr);
    ~TalDomain() override;

    int margin() const { return margin_; }
    void setMargin(int margin) { margin_ = margin; }
    int keepAspect() const { return keepAspect_; }
    void setKeepAspect(int flag) { keepAspect_ = flag; }
    SmView *view() const { return view_; }
    void setView(SmView *view) { view_ = view; }
    SmGlyphList &glyphList() { return *glyphs_; }
    const SmGlyphList &glyphList() const { return *glyphs_; }
    const AffineMatrix &worldToCanvas() const { return toCanvas_; }
    const AffineMatrix &canvasToWorld() const { return toWorld_; }
    // The background map layers.
    std::vector<SmMapLayer *> ownedObjects() const;

    // The box of the basin in world coordinates; never flat.
    virtual WorldRect worldExtents() const = 0;

    // Computes both matrices so that the world rectangle fills the canvas rectangle. A flat
    // rectangle on either side is widened first, so the inverse always exists.
    void setTransform(const WorldRect &world, const QRect &canvas);
    void fitToView();
    void resetView();
    // False when the zoom is refused (nothing changed).
    bool zoomIn(const QRect &rect);
    bool zoomOut(const QRect &rect);
    void replaceObjects();
    void updateLinksOf(SmGlyph *glyph);

    // A world point on the canvas (rounded) and a canvas point in the world.
    QPoint toCanvas(double x, double y) const;
    QPointF toWorld(const QPointF &canvas) const { return toWorld_.map(canvas); }

    // The view's size and the canvas point at its origin; a domain without a view keeps its
    // own (printing, measuring).
    QSize viewSize() const;
    void setViewSize(const QSize &size) { viewSize_ = size; }
    QPoint viewOrigin() const;
    void scrollViewTo(const QPoint &origin);
    void redrawView();

    // The visible objects at a canvas point, topmost first (a reach only near its line).
    std::vector<GxObject *> objectsAt(const QPoint &point) const;
    GxObject *topmostAt(const QPoint &point) const;
    // Whether the object is hit by the rectangle.
    bool hitTest(const GxObject *object, const QRect &rect) const;
    // After the user dragged a set of objects: the glyphs store their locations, the labels
    // their offsets and the links their ends.
    void objectsMoved(const std::vector<GxObject *> &moved);

    // Removes a link glyph from the canvas; its upstream glyph forgets it first.
    void removeLink(SmLinkGlyph *link);
    std::vector<SmLinkGlyph *> links() const;
    // Links the user completed that wait for the model's own (counted so that rebuilding a
    // link need not look through the whole canvas when there is none).
    void countCompletedLink(int change) { completedLinks_ += change; }
    int completedLinks() const { return completedLinks_; }
    // Whether the object is (still) on this canvas.
    bool holds(const GxObject *object) const;
    std::vector<SmGlyph *> glyphs() const;
    // Draws every glyph, link and name label in another icon style; labels take the small
    // font with the small icons and the program's own font otherwise.
    void applyIconStyle(int oldStyle, int newStyle);

protected:
    // Deletes every object (glyphs first: each takes its label and flow link along).
    void deleteAllObjects();

private:
    void setDomainBounds(int width, int height);
    int margin_ = 0;
    int keepAspect_ = 0;
    int completedLinks_ = 0;
    bool replacing_ = false;
    SmView *view_ = nullptr;
    std::unique_ptr<SmGlyphList> glyphs_;
    AffineMatrix toCanvas_;
    AffineMatrix toWorld_;
    QSize viewSize_{500, 400};
    QPoint origin_;
};

} // namespace tal
