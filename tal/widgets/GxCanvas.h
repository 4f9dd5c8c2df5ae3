// The canvas layer the basin maps draw on: objects with rectangles on a graphics scene, views
// that draw a dot grid and the objects, pop up an object's menu on a menu press and pass
// commands on to the object under that press, and dialogs that pass the commands they cannot
// resolve to the view that last had a menu press.
#pragma once

#include "platform/kit/Commands.h"
#include "tal/widgets/QorDialog.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

namespace tal {

class GxDomain;
class GxDomainView;

// One object on the canvas. Its rectangle is kept in the 16-bit range of the map files.
class GxObject {
public:
    explicit GxObject(GxDomain *domain);
    GxObject(GxDomain *domain, const GxObject &other);
    virtual ~GxObject();
    GxObject(const GxObject &) = delete;
    GxObject &operator=(const GxObject &) = delete;

    virtual std::unique_ptr<GxObject> clone(GxDomain *domain) const;
    virtual QRect bounds() const { return rect_; }
    // False (and the rectangle unchanged, error() saying why) for a rectangle outside the
    // 16-bit range; otherwise the domain's bounds grow to include it.
    virtual bool setBounds(const QRect &rect);
    virtual void redraw();
    virtual void draw(QPainter &painter);
    virtual void drawSelected(QPainter &painter);
    virtual bool moveTo(int x, int y);
    virtual QMenu *popupMenu() { return nullptr; }
    virtual const plat::kit::CommandDictionary *commandSpace() const { return nullptr; }
    virtual const plat::kit::CommandDictionary *secondCommandSpace() const { return nullptr; }
    virtual GxObject *commandTarget() { return nullptr; }

    GxDomain *domain() const { return domain_; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isExcluded() const { return excluded_; }
    void setExcluded(bool excluded) { excluded_ = excluded; }
    int domainObjectCode() const { return code_; }
    void setDomainObjectCode(int code) { code_ = code; }
    bool isSelected() const;
    void setSelected(bool selected);
    static const std::string &error();

    // The scene item that shows the object.
    class Item;
    Item *item() const { return item_; }

private:
    friend class GxDomain;
    GxDomain *domain_;
    Item *item_;
    QRect rect_{0, 0, 10, 10};
    bool hidden_ = false;
    bool excluded_ = false;
    int code_ = 0;
};

// The canvas: owns its objects and deletes them with itself.
class GxDomain : public QGraphicsScene {
    Q_OBJECT
public:
    explicit GxDomain(QObject *parent = nullptr);
    ~GxDomain() override;

    // Takes ownership of an object made for this domain.
    GxObject *adopt(std::unique_ptr<GxObject> object);
    std::vector<GxObject *> objects() const;
    void deleteObject(GxObject *object);
    void deleteObjects(const std::vector<GxObject *> &objects);
    void fitBoundsToObjects();
    void includeInBounds(const QRect &rect);
    // Moves the objects, in turn, into the cells of a grid of the domain's spacing over the
    // area, row by row from the top; horizontal flags 1 left, 2 right, 4 centre; vertical
    // flags 4 top, 2 bottom, 1 centre. Answers how many objects were moved.
    int arrangeInGrid(const std::vector<GxObject *> &objects, const QRect &area, int horizontal,
                      int vertical);

    QRect bounds() const { return sceneRect().toRect(); }
    void setVirtualBounds(bool on) { virtualBounds_ = on; }
    void setGridSpacing(int x, int y) { gridX_ = x, gridY_ = y; }
    int gridSpacingX() const { return gridX_; }
    int gridSpacingY() const { return gridY_; }
    // Background map layers by kind (0 boundary, 1 river).
    void addMapLayer(int kind) { mapLayers_.push_back(kind); }
    const std::vector<int> &mapLayers() const { return mapLayers_; }

private:
    std::vector<std::unique_ptr<GxObject>> owned_;
    bool virtualBounds_ = false;
    int gridX_ = 0;
    int gridY_ = 0;
    std::vector<int> mapLayers_;
};

class GxDialog;

class GxDomainView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GxDomainView(GxDomain *domain, QWidget *parent = nullptr);

    GxDomain *domain() const;
    GxObject *currentObject() const { return current_; }
    void setCurrentObject(GxObject *object) { current_ = object; }
    GxObject *commandTarget() const { return target_; }
    void setCommandTarget(GxObject *object) { target_ = object; }
    // The view's own menu, shown on a menu press over empty canvas.
    void setMenu(QMenu *menu) { menu_ = menu; }
    QMenu *lastMenu() const { return lastMenu_; }

    // The view's commands, then the current object's, then the command target's.
    const plat::kit::Command *resolveCommand(const QString &name) const;
    // -1 when nothing resolves it, else the command's result.
    int issueCommand(const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    bool menuPress(const QPoint &pos, const QPoint &globalPos);
    GxObject *current_ = nullptr;
    GxObject *target_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QMenu> lastMenu_;
};

// The view of the basin maps with its display options.
class TalDomainView : public GxDomainView {
    Q_OBJECT
public:
    explicit TalDomainView(GxDomain *domain, QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);
    void setMapLineWidth(int value) { mapLineWidth_ = value; }
    int mapLineWidth() const { return mapLineWidth_; }
    int showFlowDirection() const { return flowDirection_; }
    void setShowFlowDirection(int flag);
    int showElementNames() const { return elementNames_; }
    void setShowElementNames(int flag);
    int showBoundaryMaps() const { return boundaryMaps_; }
    void setShowBoundaryMaps(int flag) { boundaryMaps_ = flag; }
    int showRiverMaps() const { return riverMaps_; }
    void setShowRiverMaps(int flag) { riverMaps_ = flag; }
    int hasMapLayer(int type) const;

private:
    int mapLineWidth_ = 2;
    int flowDirection_ = 0;
    int elementNames_ = 1;
    int boundaryMaps_ = 0;
    int riverMaps_ = 0;
};

class GxDialog : public QorDialog {
    Q_OBJECT
public:
    explicit GxDialog(QWidget *leader = nullptr) : QorDialog(leader) {}
    GxDomainView *activeView() const { return active_; }
    void setActiveView(GxDomainView *view) { active_ = view; }
    bool loadInit(const QString &dictionary, const QString &name) override;
    // The dialog's own commands, then the active view's.
    const plat::kit::Command *resolveCommand(const QString &name) const;

private:
    QPointer<GxDomainView> active_;
};

} // namespace tal
