// The view of the schematic model: draws the glyphs, lets the user select, drag, place,
// duplicate, connect and delete elements, and opens the element windows from the pop-up menus.
// What the pointer does depends on the tool of the tool palette: select, pan, zoom in, zoom out.
#pragma once

#include "tal/widgets/GxCanvas.h"

#include <QCursor>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;
class SmDomain;
class SmGlyph;

class SmView : public TalDomainView {
    Q_OBJECT
public:
    enum Mode { kSelect = 1, kPlace = 2, kDuplicate = 3, kFlowLink = 4, kDiversionLink = 5 };
    enum Tool { kSelectTool = 0, kPanTool = 1, kZoomInTool = 2, kZoomOutTool = 3 };

    explicit SmView(QWidget *parent = nullptr);
    ~SmView() override;

    SmDomain *smDomain() const;
    void setSmDomain(SmDomain *domain);

    int iconStyle() const { return iconStyle_; }
    void setIconStyle(int style);
    int mode() const { return mode_; }
    int pendingKind() const { return pendingKind_; }
    void setMode(int mode, int pendingKind = 0);
    int tool() const { return tool_; }
    void setTool(int tool);
    QColor backgroundColour() const;

    // The element glyph of the last pop-up (a label stands for its owner); null for none.
    SmGlyph *menuGlyph() const;
    HydrologicElement *menuElement() const;
    void setMenuGlyph(SmGlyph *glyph);
    // The element of the first visible object at a canvas point (a link gives none).
    HydrologicElement *elementAt(const QPoint &point) const;
    // 0, or -1 for a kind without an editor (or when the program has no editor window).
    int openElementEditor(HydrologicElement *element);

    // The selection of this view: a glyph and its label are selected together.
    std::vector<GxObject *> selectedObjects() const;
    void select(GxObject *object, bool on);
    void clearSelection();
    void selectAll();

    // What the select tool's gestures do, in canvas points.
    void mouseRelease(const QPoint &point);
    void doubleClick(const QPoint &point);
    // Drag phases: 1 start, 2 feedback, 4 end (the objects move).
    void dragNotify(int phase, const QPoint &start, const QPoint &current);
    // A zoom tool's rectangle ended: zooms when both sides exceed 8 pixels.
    bool finishZoom(const QPoint &start, const QPoint &end);

    // The canvas point at the view's origin; scrolls so that the canvas point is there.
    QPoint origin() const;
    void scrollTo(const QPoint &canvasPoint);
    void centerOn(const QRect &rect);
    // Canvas point of a point of the viewport.
    QPoint canvasPoint(const QPoint &viewportPoint) const;

    // Deletes with a confirmation; the answer "Ok" acts.
    int deleteElementAsked(HydrologicElement *element);
    int deleteSelectedAsked();
    int deleteFlowLinkAsked();
    int disconnectDiversionAsked();
    // The placing click of mode 2 and the palette's drop share this.
    HydrologicElement *addElementAt(int kind, const QPoint &canvasPoint);

    // The tool-help line and the text of notes go through these (set by the window).
    std::function<void(const QString &)> onToolHelp;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void drawMapLayers(QPainter &painter) override;

private:
    void buildCommands();
    void moveDragged(int dx, int dy);
    int iconStyle_ = 2;
    int mode_ = kSelect;
    int pendingKind_ = 0;
    int tool_ = kSelectTool;
    // The gesture in progress.
    bool pressed_ = false;
    bool dragging_ = false;
    bool banding_ = false;
    QPoint pressPoint_;
    QPoint currentPoint_;
    std::vector<GxObject *> dragged_;
};

} // namespace tal
