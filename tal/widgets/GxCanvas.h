// The canvas layer the basin maps draw on: objects with rectangles on a graphics scene, views
// that draw a dot grid, the background maps and the objects, pop up an object's menu on a menu
// press and pass commands on to the object under that press, and dialogs that pass the
// commands they cannot resolve to the view that last had a menu press.
#pragma once

#include "platform/kit/Commands.h"
#include "tal/widgets/QorDialog.h"

#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class GxDomain;
class GxDomainView;

// A command of a canvas command space. It is told the operand it came through (the view),
// the context, and 1 when it is only asked whether it may run now (0 to run it); it answers 1
// when it handled the command (or, asked, when it may run).
using GxCommandFunction = int (*)(QObject *operand, plat::kit::CommandContext &context, int query);

// The commands of canvas objects, views and canvases, made by GxCommandTable.
class GxCommandSpace {
public:
    // Whether the space holds a command dictionary at all.
    bool hasCommands() const { return hasCommands_; }
    GxCommandFunction find(const QString &name) const;
    // Runs (query 0) or asks (query 1) the command with the context's operand; a context
    // without an operand runs nothing and answers 0, and so does an unknown name.
    int issue(const QString &name, plat::kit::CommandContext &context, int query) const;

private:
    friend class GxCommandTable;
    bool hasCommands_ = false;
    std::map<QString, GxCommandFunction> commands_;
};

// Builds a command space from (name, function) pairs.
class GxCommandTable {
public:
    GxCommandTable();
    void add(const QString &name, GxCommandFunction function);
    // Puts the commands added so far into the space and hands the space to the caller; the
    // table keeps nothing.
    std::unique_ptr<GxCommandSpace> install();

private:
    std::unique_ptr<GxCommandSpace> space_;
    std::map<QString, GxCommandFunction> dictionary_;
};

// What a look-up through dialog, view and objects found: a command of a window's own command
// space, or a canvas command with the operand it runs on.
struct GxResolved {
    const plat::kit::Command *command = nullptr;
    GxCommandFunction function = nullptr;
    QObject *operand = nullptr;
    explicit operator bool() const { return command || function; }
};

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
    // Whether a point of the canvas hits the object; a line-like object narrows its rectangle.
    virtual bool containsPoint(const QPoint &point) const { return bounds().contains(point); }
    // Marks drawn beyond the rectangle (a line's width, an arrow beside it) widen the area
    // the object paints by this many units on each side.
    void setPaintMargin(int margin);
    int paintMargin() const { return paintMargin_; }
    // False (and the rectangle unchanged, error() saying why) for a rectangle outside the
    // 16-bit range; otherwise the domain's bounds grow to include it.
    virtual bool setBounds(const QRect &rect);
    virtual void redraw();
    virtual void draw(QPainter &painter);
    virtual void drawSelected(QPainter &painter);
    virtual bool moveTo(int x, int y);
    virtual QMenu *popupMenu() { return nullptr; }
    virtual const GxCommandSpace *commandSpace() const { return nullptr; }
    virtual const GxCommandSpace *secondCommandSpace() const { return nullptr; }
    virtual GxObject *commandTarget() { return nullptr; }
    // What assistive technology reads of the object: an object without a name is not read.
    virtual QString accessibleName() const { return QString(); }
    virtual QString accessibleDescription() const { return QString(); }

    GxDomain *domain() const { return domain_; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isExcluded() const { return excluded_; }
    // The object's place in the drawing order: higher values lie in front.
    void setStackOrder(double order);
    double stackOrder() const;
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
    int paintMargin_ = 0;
    bool hidden_ = false;
    bool excluded_ = false;
    int code_ = 0;
};

// An ordered set of canvas objects (each at most once); it owns none of them.
class GxObjectSet {
public:
    GxObjectSet() = default;
    explicit GxObjectSet(GxObject *object);
    virtual ~GxObjectSet() = default;

    const std::vector<GxObject *> &objects() const { return objects_; }
    virtual int count() const { return static_cast<int>(objects_.size()); }
    virtual bool contains(const GxObject *object) const;
    virtual void add(GxObject *object);
    virtual void addAll(const GxObjectSet &other);
    virtual void remove(const GxObject *object);
    void clear() { objects_.clear(); }
    // Every object of the domain, hidden ones included.
    void setToAll(const GxDomain &domain);

private:
    std::vector<GxObject *> objects_;
};

// A background map drawn under the objects (kind 0 boundary, 1 river).
class DomainMapLayer {
public:
    virtual ~DomainMapLayer() = default;
    virtual int kind() const = 0;
    // lineWidth is the view's map line width value.
    virtual void draw(QPainter &painter, int lineWidth) = 0;
};

// The canvas: owns its objects and map layers and deletes them with itself.
class GxDomain : public QGraphicsScene {
    Q_OBJECT
public:
    explicit GxDomain(QObject *parent = nullptr);
    ~GxDomain() override;

    // Takes ownership of an object made for this domain.
    GxObject *adopt(std::unique_ptr<GxObject> object);
    std::vector<GxObject *> objects() const;
    void deleteObject(GxObject *object);
    void deleteObjects(const GxObjectSet &objects);
    void fitBoundsToObjects();
    void includeInBounds(const QRect &rect);
    // Moves the objects, in turn, into the cells of a grid of the domain's spacing over the
    // area, row by row from the top; horizontal flags 1 left, 2 right, 4 centre; vertical
    // flags 4 top, 2 bottom, 1 centre. Answers how many objects were moved.
    int arrangeInGrid(const GxObjectSet &objects, const QRect &area, int horizontal, int vertical);

    QRect bounds() const { return sceneRect().toRect(); }
    void setVirtualBounds(bool on) { virtualBounds_ = on; }
    void setGridSpacing(int x, int y) { gridX_ = x, gridY_ = y; }
    int gridSpacingX() const { return gridX_; }
    int gridSpacingY() const { return gridY_; }

    void addMapLayer(std::unique_ptr<DomainMapLayer> layer);
    const std::vector<std::unique_ptr<DomainMapLayer>> &mapLayers() const { return mapLayers_; }
    void clearMapLayers();

private:
    std::vector<std::unique_ptr<GxObject>> owned_;
    bool virtualBounds_ = false;
    int gridX_ = 0;
    int gridY_ = 0;
    std::vector<std::unique_ptr<DomainMapLayer>> mapLayers_;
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
    // The topmost shown object that a point of the view (not of the canvas) hits, or null.
    GxObject *objectAt(const QPoint &pos) const;
    // Shows the pop-up menu of what lies at a point of the canvas, as a menu press there does.
    bool showMenuAt(const QPoint &canvasPoint);
    // The view's own canvas commands (from a GxCommandTable), asked after its window commands.
    void setCommands(std::unique_ptr<GxCommandSpace> commands) { commands_ = std::move(commands); }

    // The view's window commands, its own canvas commands, then the current object's, then
    // the command target's. Canvas commands run on the view as their operand.
    GxResolved resolveCommand(const QString &name) const;
    // -1 when nothing resolves the name, else the command's answer (query 1 only asks).
    int issueCommand(const QString &name, int query = 0);

    // The view a command runs on, from its context.
    static GxDomainView *fromContext(const plat::kit::CommandContext &context);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    // Drawn after the dot grid, under the objects.
    virtual void drawMapLayers(QPainter &) {}

private:
    bool menuPress(const QPoint &pos, const QPoint &globalPos);
    void prepareMenu(QMenu *menu);
    void actionTriggered();
    GxObject *current_ = nullptr;
    GxObject *target_ = nullptr;
    QPointer<QMenu> menu_;
    QPointer<QMenu> lastMenu_;
    std::unique_ptr<GxCommandSpace> commands_;
};

// Runs a resolved command: -1 when nothing was found.
int issueResolved(const GxResolved &found, QWidget *window, const QString &name, int query);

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
    // 1 when the domain holds a map layer of the type (0 boundary, 1 river).
    int hasMapLayer(int type) const;

protected:
    void drawMapLayers(QPainter &painter) override;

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
    GxResolved resolveCommand(const QString &name) const;
    // -1 when nothing resolves the name, else the command's answer (query 1 only asks).
    int issueCommand(const QString &name, int query = 0);

private:
    QPointer<GxDomainView> active_;
};

// A toggle that shows an image in a bevelled frame (sunken while on); without an image it is
// a plain toggle.
class GxIconToggle : public QCheckBox {
    Q_OBJECT
public:
    explicit GxIconToggle(QWidget *parent = nullptr);
    static bool isKindOf(const QObject *object);
    void setImage(const QImage &image);
    const QImage &image() const { return image_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QImage image_;
};

// Makes the toggle and registers it with its dialog under the item name.
GxIconToggle *newGxIconToggle(QorDialog *owner, const QString &itemName);

} // namespace tal
