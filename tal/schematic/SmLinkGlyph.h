// A link of the basin network on the schematic canvas: a flow or diversion link built from the
// model between two glyphs, or a link the user dropped from the palette whose free ends are
// dragged onto elements until both are attached and the model is asked to connect them.
#pragma once

#include "tal/schematic/TalDomain.h"

#include <QColor>
#include <QImage>

namespace tal {

class SmGlyph;

class SmLinkGlyph : public GxObject {
public:
    enum State { kFromModel = 0, kPending = 1, kCompleted = 2 };
    enum Kind { kFlow = 0, kDiversion = 1 };
    enum DragPart { kUpstreamEnd = 0, kDownstreamEnd = 1, kWholeLink = 2, kNothing = 3 };

    // A link built from the model between two glyphs.
    SmLinkGlyph(TalDomain *domain, SmGlyph *from, SmGlyph *to, const QColor &colour, int kind);
    // A pending link with two free ends (canvas points).
    SmLinkGlyph(TalDomain *domain, const QPoint &from, const QPoint &to, int kind);
    ~SmLinkGlyph() override;

    void draw(QPainter &painter) override;
    void drawSelected(QPainter &) override {}
    bool containsPoint(const QPoint &point) const override;

    // The upstream and downstream end points in canvas units.
    QPoint upstreamEnd() const;
    QPoint downstreamEnd() const;
    void updateBounds();
    // After a zoom: the free ends of a pending link from their world coordinates.
    void refresh();
    int grabEnd(const QPoint &pointer);
    void drawDragOutline(QPainter &painter, int dx, int dy);
    // After the user dragged the link (or one of its ends).
    void endMoved();
    // A moved glyph whose anchor lies in this link's rectangle.
    void glyphDropped(SmGlyph *glyph);
    void attachByProximity();
    void complete();
    void storeCanvasEnds();

    int state() const { return state_; }
    int kind() const { return kind_; }
    int dragPart() const { return dragEnd_; }
    SmGlyph *fromGlyph() const { return from_; }
    SmGlyph *toGlyph() const { return to_; }
    bool hasGlyph(const SmGlyph *glyph) const { return from_ == glyph || to_ == glyph; }
    void setColour(const QColor &colour) { colour_ = colour; }
    const QColor &colour() const { return colour_; }

    static QColor arrowColour();
    static const QImage &image(int kind);

private:
    TalDomain *domain_;
    int state_;
    int kind_;
    SmGlyph *from_ = nullptr;
    SmGlyph *to_ = nullptr;
    QPoint fromPoint_;
    QPoint toPoint_;
    QPointF fromWorld_;
    QPointF toWorld_;
    QColor colour_;
    int dragEnd_ = kWholeLink;
};

} // namespace tal
