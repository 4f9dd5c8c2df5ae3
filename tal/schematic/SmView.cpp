// The schematic view: its commands, the gestures of its tools, selection, dragging, placing,
// connecting and deleting.
#include "tal/schematic/SmView.h"

#include "platform/kit/Notices.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementLink.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/Run.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMenus.h"
#include "tal/schematic/SmViewDialog.h"
#include "tal/widgets/ElementWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

SmView *smViewOf(QObject *operand) {
    return qobject_cast<SmView *>(operand);
}

void note(const char *text) {
    postMessage(text, kSeverityNote, kMessageNotice);
}

// A confirmation with OK and Cancel; true when the answer is "Ok".
bool confirm(QWidget *over, const std::string &message) {
    auto ask = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                              QStringLiteral("editConfirm"), over);
    if (!ask)
        return false;
    ask->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
    ask->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    // The confirmation shows only OK and Cancel; any Apply or Reset button found among the
    // dialog's children is hidden, and a missing one is simply skipped.
    for (const char *hidden : {"Apply", "Reset"})
        if (auto *b = ask->findChild<QWidget *>(QString::fromUtf8(hidden)))
            b->hide();
    ask->setLabelText(QStringLiteral("editConfirmLabel"), QString::fromStdString(message));
    return ask->run() == QLatin1String("Ok");
}

// The request that opens an element's window.
ElementWindowRequest requestFor(SmView *view, const HydrologicElement *element, bool results) {
    // Fields stay empty when their source is absent: no basin model leaves the basin name empty,
    // and no element leaves the element name empty.
    ElementWindowRequest request;
    SmDomain *domain = view->smDomain();
    if (BasinManager *basin = domain ? domain->basinModel() : nullptr)
        request.basinModel = basin->name();
    request.element = element ? element->name() : std::string();
    // Only result windows carry the current run's name; editors and input tables get no run.
    if (results && domain && domain->project() && domain->project()->currentRun())
        request.run = domain->project()->currentRun()->name();
    request.parent = view->window();
    return request;
}

// Shared by the three result commands. With a nonzero query it only reports whether the command is
// available: a pop-up element exists, it has been computed, and an opener for that window kind is
// registered.
int openResults(QObject *operand, int query, ElementWindow kind) {
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    if (query)
        return e && e->isComputed() && hasElementWindowOpener(kind) ? 1 : 0;
    if (e)
        openElementWindow(kind, requestFor(view, e, true));
    return 1;
}

// The editor command is available whenever an editor opener exists. When run, it uses the pop-up
// element first and falls back to the selection.
int cmdEditElement(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query)
        return hasElementWindowOpener(ElementWindow::Editor) ? 1 : 0;
    if (!view)
        return 1;
    if (HydrologicElement *e = view->menuElement()) {
        view->openElementEditor(e);
        return 1;
    }
    const std::vector<GxObject *> selected = view->selectedObjects();
    // select() marks a glyph and its name label together, so one chosen element usually appears as
    // exactly two selected objects. Any other count is treated as not one element.
    if (selected.size() != 2) {
        note("Select one element for editing.");
        return 0;
    }
    for (GxObject *o : selected)
        if (o->domainObjectCode() == kCodeElementGlyph)
            if (HydrologicElement *e = static_cast<SmGlyph *>(o)->element())
                view->openElementEditor(e);
    return 1;
}

// Opens the input table of the pop-up element. Unlike the result windows, it needs no computed
// results and no run name.
int cmdRatingTable(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    if (query)
        return e && hasElementWindowOpener(ElementWindow::RatingTable) ? 1 : 0;
    if (e)
        openElementWindow(ElementWindow::RatingTable, requestFor(view, e, false));
    return 1;
}

int cmdObservedFlow(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    if (query)
        return e && hasElementWindowOpener(ElementWindow::ObservedFlow) ? 1 : 0;
    if (e)
        openElementWindow(ElementWindow::ObservedFlow, requestFor(view, e, false));
    return 1;
}

// The soil moisture windows show every subbasin of the basin model that accounts for soil
// moisture, so they need results but no particular element.
int openSoilMoisture(QObject *operand, int query, const char *command) {
    // The query still requires a computed pop-up element. When run, the window opens for the
    // view's window, whatever element is under the menu.
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    if (query)
        return e && e->isComputed() && SmViewDialog::hasProgramWindow(command) ? 1 : 0;
    if (view)
        SmViewDialog::openProgramWindow(command, view->window());
    return 1;
}

int cmdSoilMoistureSummary(QObject *o, plat::kit::CommandContext &, int q) {
    return openSoilMoisture(o, q, "ViewSoilMSummary");
}
int cmdSoilMoistureTable(QObject *o, plat::kit::CommandContext &, int q) {
    return openSoilMoisture(o, q, "ViewSoilMTSS");
}

int cmdViewResults(QObject *o, plat::kit::CommandContext &, int q) {
    return openResults(o, q, ElementWindow::ResultsGraph);
}
int cmdViewSummary(QObject *o, plat::kit::CommandContext &, int q) {
    return openResults(o, q, ElementWindow::SummaryTable);
}
int cmdViewTimeSeries(QObject *o, plat::kit::CommandContext &, int q) {
    return openResults(o, q, ElementWindow::TimeSeriesTable);
}

// One handler per element kind through the template argument. It is available only while the view
// shows a basin model. Running it only arms place mode; the element is created on the next left
// release, in mouseRelease.
template <int Kind> int cmdNewElement(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query)
        return view && view->smDomain() && view->smDomain()->basinModel() ? 1 : 0;
    if (view)
        view->setMode(SmView::kPlace, Kind);
    return 1;
}

int cmdDeleteElement(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query)
        return view && view->menuElement() ? 1 : 0;
    if (view && view->menuElement())
        view->deleteElementAsked(view->menuElement());
    return 1;
}

int cmdDeleteSelected(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    // Runs without a query check, and deleteSelectedAsked asks for confirmation even when nothing
    // is selected.
    if (!query && view)
        view->deleteSelectedAsked();
    return 1;
}

int cmdDuplicateElement(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query)
        return view && view->menuElement() ? 1 : 0;
    if (view && view->menuElement()) {
        // The pop-up element is what is duplicated, with whatever else is selected.
        view->select(view->menuGlyph(), true);
        view->setMode(SmView::kDuplicate);
    }
    return 1;
}

int cmdDuplicateSelected(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (!query && view)
        view->setMode(SmView::kDuplicate);
    return 1;
}

int cmdNewFlowLink(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    // A flow link can start only from an element that has no downstream link yet and is not a
    // sink. The target is picked by the next release in mouseRelease.
    if (query)
        return e && !e->downstreamLink() && e->kind() != kElementSink ? 1 : 0;
    if (e)
        view->setMode(SmView::kFlowLink);
    return 1;
}

int cmdNewDiversionLink(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    // Only a diversion without a diversion link can start one.
    if (query)
        return e && e->kind() == kElementDiversion && !e->diversionLink() ? 1 : 0;
    if (e)
        view->setMode(SmView::kDiversionLink);
    return 1;
}

int cmdDeleteFlowLink(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query) {
        HydrologicElement *e = view ? view->menuElement() : nullptr;
        return e && e->downstreamLink() ? 1 : 0;
    }
    // Unlike most handlers, this passes on the delete result, which is 0 when there is no element
    // or no downstream connection.
    return view ? view->deleteFlowLinkAsked() : 0;
}

int cmdDisconnectDiversion(QObject *operand, plat::kit::CommandContext &, int query) {
    SmView *view = smViewOf(operand);
    if (query) {
        HydrologicElement *e = view ? view->menuElement() : nullptr;
        return e && e->kind() == kElementDiversion && e->diversionLink() ? 1 : 0;
    }
    return view ? view->disconnectDiversionAsked() : 0;
}

int cmdSelectAll(QObject *operand, plat::kit::CommandContext &, int query) {
    // Commands are run with query zero; a nonzero query only asks about availability, and these
    // two handlers always report the command as available.
    if (SmView *view = smViewOf(operand); view && !query)
        view->selectAll();
    return 1;
}

int cmdResetView(QObject *operand, plat::kit::CommandContext &, int query) {
    if (SmView *view = smViewOf(operand); view && !query && view->smDomain())
        view->smDomain()->resetView();
    return 1;
}

} // namespace

// The view is built with no domain. setSmDomain installs the scene later, and every method that
// needs it checks smDomain() for null.
SmView::SmView(QWidget *parent) : TalDomainView(nullptr, parent) {
    setObjectName(QStringLiteral("SmView"));
    setAccessibleName(QStringLiteral("Basin schematic"));
    setBackgroundBrush(Qt::white);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Scroll bars are always shown, so scrollTo and centerOn have bars to set even when the whole
    // schematic fits.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontSavePainterState, false);
    buildCommands();
    // One view menu is built on first construction and shared by every SmView. The static owns it,
    // so the views only hold a raw pointer to it.
    static std::unique_ptr<QMenu> viewMenu;
    if (!viewMenu)
        viewMenu = makeViewMenu();
    setMenu(viewMenu.get());
}

SmView::~SmView() = default;

// Each command name maps to a handler that takes the operand object and a query flag. The pop-up
// menus and the key commands find the handlers through the table installed here.
void SmView::buildCommands() {
    GxCommandTable table;
    table.add(QStringLiteral("EditElement"), cmdEditElement);
    table.add(QStringLiteral("RatingTable"), cmdRatingTable);
    table.add(QStringLiteral("ObservedFlow"), cmdObservedFlow);
    table.add(QStringLiteral("ViewSoilMSummary"), cmdSoilMoistureSummary);
    table.add(QStringLiteral("ViewSoilMTSS"), cmdSoilMoistureTable);
    table.add(QStringLiteral("ViewResults"), cmdViewResults);
    table.add(QStringLiteral("ViewElementSummaryTable"), cmdViewSummary);
    table.add(QStringLiteral("ViewTimeSeries"), cmdViewTimeSeries);
    table.add(QStringLiteral("SmViewNewSubbasin"), cmdNewElement<kElementSubbasin>);
    table.add(QStringLiteral("SmViewNewJunction"), cmdNewElement<kElementJunction>);
    table.add(QStringLiteral("SmViewNewReservoir"), cmdNewElement<kElementReservoir>);
    table.add(QStringLiteral("SmViewNewReach"), cmdNewElement<kElementReach>);
    table.add(QStringLiteral("SmViewNewDiversion"), cmdNewElement<kElementDiversion>);
    table.add(QStringLiteral("SmViewNewSource"), cmdNewElement<kElementSource>);
    table.add(QStringLiteral("SmViewNewSink"), cmdNewElement<kElementSink>);
    table.add(QStringLiteral("DeleteElement"), cmdDeleteElement);
    table.add(QStringLiteral("SmViewDeleteElements"), cmdDeleteSelected);
    table.add(QStringLiteral("DuplicateElement"), cmdDuplicateElement);
    table.add(QStringLiteral("SmViewDuplicateElements"), cmdDuplicateSelected);
    table.add(QStringLiteral("NewFlowLink"), cmdNewFlowLink);
    table.add(QStringLiteral("NewDiversionLink"), cmdNewDiversionLink);
    table.add(QStringLiteral("DeleteFlowLink"), cmdDeleteFlowLink);
    table.add(QStringLiteral("DisconnectDiversionLink"), cmdDisconnectDiversion);
    table.add(QStringLiteral("SmViewSelectAll"), cmdSelectAll);
    table.add(QStringLiteral("ResetView"), cmdResetView);
    setCommands(table.install());
}

SmDomain *SmView::smDomain() const {
    return qobject_cast<SmDomain *>(scene());
}

void SmView::setSmDomain(SmDomain *domain) {
    setScene(domain);
}

QColor SmView::backgroundColour() const {
    return Qt::white;
}

// ---- state --------------------------------------------------------------------------------

void SmView::setIconStyle(int style) {
    // Nothing is done for an unchanged style, so the domain never receives an old style equal to
    // the new one.
    if (style == iconStyle_)
        return;
    const int old = iconStyle_;
    iconStyle_ = style;
    // Small icons draw map lines one pixel wide; every other style draws them two pixels wide.
    setMapLineWidth(style == kStyleSmallIcons ? 1 : 2);
    if (SmDomain *domain = smDomain())
        domain->applyIconStyle(old, style);
    viewport()->update();
}

void SmView::setMode(int mode, int pendingKind) {
    mode_ = mode;
    // The pending element kind is kept only in place mode. Any other mode clears it to 0, so a
    // stale kind cannot be placed later.
    pendingKind_ = mode == kPlace ? pendingKind : 0;
    if (mode == kSelect)
        setTool(tool_); // the tool's own cursor again
    else
        viewport()->setCursor(Qt::CrossCursor);
}

void SmView::setTool(int tool) {
    tool_ = tool;
    // Only the pan tool lets QGraphicsView drag the scene by hand. mousePressEvent passes pan
    // presses straight to QGraphicsView for this reason.
    setDragMode(tool == kPanTool ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
    if (mode_ != kSelect)
        viewport()->setCursor(Qt::CrossCursor);
    else if (tool == kPanTool)
        viewport()->setCursor(Qt::OpenHandCursor);
    else if (tool == kZoomInTool || tool == kZoomOutTool)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
    // Indexed by the Tool values 0 to 3, so the order here must follow the enum. A tool outside
    // that range changes the cursor but sends no help text.
    static const char *const help[] = {
        "SELECT: Click to select an object, drag to move the object",
        "PAN: click and drag to pan the schematic model",
        "ZOOM IN: click-and-drag to zoom in.  Dbl-click to reset.",
        "ZOOM OUT: click-and-drag to zoom out.  Dbl-click to reset.",
    };
    if (onToolHelp && tool >= 0 && tool <= 3)
        onToolHelp(QString::fromUtf8(help[tool]));
}

SmGlyph *SmView::menuGlyph() const {
    GxObject *o = currentObject();
    SmDomain *domain = smDomain();
    // The current object is used only while this view's domain still holds it; otherwise the
    // pop-up refers to nothing.
    if (!o || !domain || !domain->holds(o))
        return nullptr;
    // A right click on a name label acts on the label's element glyph, so the element commands
    // work from either one.
    if (o->domainObjectCode() == kCodeNameLabel)
        return static_cast<SmLabelGlyph *>(o)->owner();
    if (o->domainObjectCode() == kCodeElementGlyph)
        return static_cast<SmGlyph *>(o);
    return nullptr;
}

HydrologicElement *SmView::menuElement() const {
    SmGlyph *g = menuGlyph();
    return g ? g->element() : nullptr;
}

void SmView::setMenuGlyph(SmGlyph *glyph) {
    setCurrentObject(glyph);
    setCommandTarget(nullptr);
}

// Uses the same label-to-owner rule as menuGlyph, but looks at the topmost object under a canvas
// point instead of the pop-up object.
HydrologicElement *SmView::elementAt(const QPoint &point) const {
    SmDomain *domain = smDomain();
    GxObject *o = domain ? domain->topmostAt(point) : nullptr;
    if (!o)
        return nullptr;
    if (o->domainObjectCode() == kCodeNameLabel)
        return static_cast<SmLabelGlyph *>(o)->owner()->element();
    if (o->domainObjectCode() == kCodeElementGlyph)
        return static_cast<SmGlyph *>(o)->element();
    return nullptr;
}

int SmView::openElementEditor(HydrologicElement *element) {
    // Diversion branches get no editor. The result is -1 for them, for a null element, or when no
    // editor window opens.
    if (!element || element->kind() == kElementDiversionBranch)
        return -1;
    return openElementWindow(ElementWindow::Editor, requestFor(this, element, false)) ? 0 : -1;
}

// ---- selection ----------------------------------------------------------------------------

std::vector<GxObject *> SmView::selectedObjects() const {
    std::vector<GxObject *> selected;
    if (SmDomain *domain = smDomain())
        for (GxObject *o : domain->objects())
            if (o->isSelected())
                selected.push_back(o);
    return selected;
}

// Null is ignored. The partner of a glyph or label is set to the same state, so selecting,
// deselecting or toggling either one keeps the pair in step.
void SmView::select(GxObject *object, bool on) {
    if (!object)
        return;
    object->setSelected(on);
    // A glyph and its name select together.
    if (object->domainObjectCode() == kCodeElementGlyph) {
        if (SmLabelGlyph *label = static_cast<SmGlyph *>(object)->label())
            label->setSelected(on);
    } else if (object->domainObjectCode() == kCodeNameLabel) {
        if (SmGlyph *owner = static_cast<SmLabelGlyph *>(object)->owner())
            owner->setSelected(on);
    }
}

void SmView::clearSelection() {
    // selectedObjects returns a copy, so clearing flags while looping does not change the sequence
    // being walked.
    for (GxObject *o : selectedObjects())
        o->setSelected(false);
}

void SmView::selectAll() {
    if (SmDomain *domain = smDomain())
        for (GxObject *o : domain->objects())
            if (!o->isSelected())
                o->setSelected(true);
}

// ---- gestures -----------------------------------------------------------------------------

HydrologicElement *SmView::addElementAt(int kind, const QPoint &p) {
    // Without a domain or basin model nothing is created and the result is null.
    SmDomain *domain = smDomain();
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    if (!basin)
        return nullptr;
    // A reach is placed as a segment through the click point. A click at (100,100) gives a
    // downstream end at (80,60) and an upstream end at (120,140) in canvas points, and both are
    // converted to world coordinates.
    if (kind == kElementReach) {
        const QPointF to = domain->toWorld(QPointF(p.x() - 20, p.y() - 40));
        const QPointF from = domain->toWorld(QPointF(p.x() + 20, p.y() + 40));
        return basin->addNewElement(kind, to.x(), to.y(), from.x(), from.y());
    }
    const QPointF at = domain->toWorld(QPointF(p));
    // Other kinds are placed at the point alone; the second pair of coordinates is passed as
    // zeros.
    return basin->addNewElement(kind, at.x(), at.y(), 0.0, 0.0);
}

void SmView::mouseRelease(const QPoint &point) {
    SmDomain *domain = smDomain();
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    const int mode = mode_;
    // Release acts only in the armed modes. Plain select-mode releases are handled by the drag and
    // band code in mouseReleaseEvent.
    if (mode == kSelect || !domain)
        return;
    if (mode == kPlace && basin) {
        addElementAt(pendingKind_, point);
    } else if (mode == kDuplicate && basin) {
        std::vector<SmGlyph *> set;
        QRect box;
        for (GxObject *o : selectedObjects())
            if (o->domainObjectCode() == kCodeElementGlyph) {
                set.push_back(static_cast<SmGlyph *>(o));
                // The box is the union of the bounds of the selected element glyphs. Labels and
                // links are left out, so only elements are duplicated.
                box = box.isNull() ? o->bounds() : box.united(o->bounds());
            }
        // Copies keep their layout around the click. With a box of (0,0,100,50), the centre is
        // (50,25); a glyph anchored at (10,10) and a release at (300,300) give a copy at
        // (260,285).
        const int cx = box.x() + box.width() / 2, cy = box.y() + box.height() / 2;
        // Names and elements are taken first: each duplicate adds a glyph to the canvas.
        std::vector<std::pair<std::string, std::pair<QPoint, QPoint>>> copies;
        for (SmGlyph *g : set) {
            HydrologicElement *e = g->element();
            if (!e)
                continue;
            const QPoint at = g->anchor() - QPoint(cx, cy) + point;
            QPoint from;
            // A reach copy also keeps its upstream end, shifted by the same offset. Other kinds
            // leave the second point at (0,0).
            if (g->elementKind() == kElementReach)
                from = static_cast<SmReachGlyph *>(g)->fromPoint() - QPoint(cx, cy) + point;
            copies.push_back({e->name(), {at, from}});
        }
        for (const auto &[name, points] : copies) {
            // Each element is found again by its name, and a name no longer in the basin model is
            // skipped.
            HydrologicElement *e = basin->getElement(name);
            if (!e)
                continue;
            const QPointF at = domain->toWorld(QPointF(points.first));
            QPointF from(0.0, 0.0);
            if (e->kind() == kElementReach)
                from = domain->toWorld(QPointF(points.second));
            basin->addCopyOfElement(e, at.x(), at.y(), from.x(), from.y());
        }
    } else if (mode == kFlowLink || mode == kDiversionLink) {
        // The link runs from the pop-up element to the element under the release. A release over
        // empty canvas, over a link or over a missing source connects nothing.
        HydrologicElement *s = menuElement();
        HydrologicElement *t = elementAt(point);
        if (s && t) {
            if (mode == kFlowLink)
                s->connectDownstream(t);
            else if (s->kind() == kElementDiversion)
                s->divertTo(t);
        }
    }
    // Every armed mode is used once. After one release, whether or not it did anything, the view
    // is back in select mode.
    setMode(kSelect);
}

void SmView::doubleClick(const QPoint &point) {
    HydrologicElement *e = elementAt(point);
    // An element of kind 0 opens nothing on double-click.
    if (e && e->kind() != 0)
        openElementEditor(e);
}

void SmView::dragNotify(int phase, const QPoint &start, const QPoint &current) {
    SmDomain *domain = smDomain();
    if (!domain)
        return;
    if (phase == 1) {
        // Phase 1 takes a copy of the selection as the set to move. The cases below narrow it, or
        // pick an end, by looking at what lies under the start point.
        dragged_ = selectedObjects();
        const int n = static_cast<int>(std::count_if(dragged_.begin(), dragged_.end(), [](GxObject *o) {
            return o->domainObjectCode() == kCodeElementGlyph;
        }));
        const std::vector<GxObject *> here = domain->objectsAt(start);
        // With one element selected and its name label under the pointer, only the label is
        // dragged, so a name can be moved away from its icon.
        if (n == 1 && !here.empty() && here.front()->domainObjectCode() == kCodeNameLabel) {
            dragged_ = {here.front()}; // the name alone moves
        } else if (n == 1) {
            for (GxObject *o : here)
                if (o->domainObjectCode() == kCodeElementGlyph &&
                    static_cast<SmGlyph *>(o)->elementKind() == kElementReach) {
                    // With one element selected and a reach under the pointer, the reach is told
                    // which end was grabbed. Only the first reach found is used.
                    static_cast<SmReachGlyph *>(o)->grabEnd(start);
                    break;
                }
        } else if (n == 0) {
            for (GxObject *o : here)
                if (o->domainObjectCode() == kCodeLink) {
                    static_cast<SmLinkGlyph *>(o)->grabEnd(start);
                    break;
                }
        }
        return;
    }
    if (phase == 2 || phase == 3) {
        currentPoint_ = current;
        // Only phase 2 marks the basin model dirty; phase 3 only moves the feedback point. Both
        // repaint, so drawForeground redraws the outlines at the new offset.
        if (phase == 2)
            if (BasinManager *basin = domain->basinModel())
                basin->setModelDirty(1);
        viewport()->update();
        return;
    }
    if (phase == 4) {
        // The whole drag becomes one offset. A start at (10,10) and an end at (40,25) move every
        // dragged object by (30,15).
        const QPoint d = current - start;
        std::vector<GxObject *> moved;
        for (GxObject *o : dragged_)
            if (domain->holds(o)) {
                o->setBounds(o->bounds().translated(d));
                moved.push_back(o);
            }
        dragged_.clear();
        // The domain is told only when something moved by a nonzero offset, so a drag ending where
        // it began changes nothing.
        if (!moved.empty() && d != QPoint(0, 0))
            domain->objectsMoved(moved);
        viewport()->update();
    }
}

bool SmView::finishZoom(const QPoint &start, const QPoint &end) {
    SmDomain *domain = smDomain();
    // The rectangle is normalised from two corners in any order. A start at (50,50) and an end at
    // (40,100) give x 40, y 50, width 10 and height 50.
    const QRect r(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                  QSize(std::abs(end.x() - start.x()), std::abs(end.y() - start.y())));
    // Both sides must be wider than 8 pixels. A click or a thin drag returns false and leaves the
    // zoom as it was.
    if (!domain || r.width() <= 8 || r.height() <= 8)
        return false;
    return tool_ == kZoomOutTool ? domain->zoomOut(r) : domain->zoomIn(r);
}

QPoint SmView::origin() const {
    const QPointF p = mapToScene(QPoint(0, 0));
    // Rounds half up: a scene x of 12.5 gives 13 and -2.5 gives -2.
    return {static_cast<int>(std::floor(p.x() + 0.5)), static_cast<int>(std::floor(p.y() + 0.5))};
}

void SmView::scrollTo(const QPoint &canvasPoint) {
    // The canvas point is written straight into the scroll bar values, one coordinate to each bar.
    horizontalScrollBar()->setValue(canvasPoint.x());
    verticalScrollBar()->setValue(canvasPoint.y());
}

void SmView::centerOn(const QRect &rect) {
    // The rectangle's centre is placed at the middle of the viewport. A rect at (100,100) of size
    // 200x100 in a 400x300 viewport scrolls to (0,0).
    const QSize v = viewport()->size();
    scrollTo(QPoint(rect.x() + rect.width() / 2 - v.width() / 2,
                    rect.y() + rect.height() / 2 - v.height() / 2));
}

QPoint SmView::canvasPoint(const QPoint &viewportPoint) const {
    const QPointF p = mapToScene(viewportPoint);
    // Floors rather than truncates, so a scene x of -0.5 maps to -1 and not to 0.
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// ---- deleting -----------------------------------------------------------------------------

int SmView::deleteElementAsked(HydrologicElement *element) {
    SmDomain *domain = smDomain();
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    // The result is 0 only when there is no element or basin model. A cancelled question, like a
    // completed delete, returns 1.
    if (!element || !basin)
        return 0;
    // The name is copied before the dialog runs, because it is needed afterwards to find the
    // element again.
    const std::string name = element->name();
    if (!confirm(window(), "Delete " + name + "?"))
        return 1;
    // Asked again by name: the question may have let the element go.
    if (HydrologicElement *e = basin->getElement(name))
        basin->deleteElement(e);
    return 1;
}

int SmView::deleteSelectedAsked() {
    SmDomain *domain = smDomain();
    // The question comes first, before the selection or the basin model is looked at.
    if (!confirm(window(), "Delete Selected Elements?"))
        return 1;
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    if (!basin)
        return 1;
    // Names are gathered first and each element is looked up again before deletion, so an element
    // already gone by the time its turn comes is skipped.
    std::vector<std::string> names;
    for (GxObject *o : selectedObjects())
        if (o->domainObjectCode() == kCodeElementGlyph)
            if (HydrologicElement *e = static_cast<SmGlyph *>(o)->element())
                names.push_back(e->name());
    for (const std::string &name : names)
        if (HydrologicElement *e = basin->getElement(name))
            basin->deleteElement(e);
    return 1;
}

int SmView::deleteFlowLinkAsked() {
    HydrologicElement *s = menuElement();
    if (!s)
        return 0;
    HydrologicElement *d = s->downstreamElement();
    // An element without a downstream element gets a note and returns 0, and no question is asked.
    if (!d) {
        note("No Downstream Element Connection.");
        return 0;
    }
    const std::string up = s->name(), down = d->name();
    if (!confirm(window(), "Delete connection between " + up + " and " + down + "?"))
        return 1;
    SmDomain *domain = smDomain();
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    HydrologicElement *s2 = basin ? basin->getElement(up) : nullptr;
    HydrologicElement *d2 = basin ? basin->getElement(down) : nullptr;
    // The connection is removed only if, after the dialog, both elements still exist and are still
    // linked.
    if (s2 && d2 && s2->downstreamElement() == d2)
        s2->deleteLink(d2);
    return 1;
}

int SmView::disconnectDiversionAsked() {
    HydrologicElement *s = menuElement();
    // Without a diversion, or a diversion without its link, there is nothing to disconnect.
    if (!s || s->kind() != kElementDiversion || !s->diversionLink())
        return 0;
    HydrologicElement *r = s->diversionReceiver();
    // A diversion without a receiver is still asked about, with an empty receiver name in the
    // message.
    const std::string name = s->name(), receiver = r ? r->name() : std::string();
    if (!confirm(window(), "Delete diversion connection between " + name + " and " + receiver + "?"))
        return 1;
    SmDomain *domain = smDomain();
    BasinManager *basin = domain ? domain->basinModel() : nullptr;
    HydrologicElement *s2 = basin ? basin->getElement(name) : nullptr;
    // After the dialog the diversion is found again by name and must still have its link;
    // otherwise nothing changes.
    if (!s2 || !s2->diversionLink())
        return 1;
    HydrologicElement *r2 = s2->diversionReceiver();
    if (r2 && s2->downstreamElement() == r2) {
        // The element both receives the flow and the diverted flow: only the diversion goes.
        delete s2->diversionLink(); // leaves its diversion as it goes
        // Deleting the link object directly leaves the glyph and the dirty flag untouched, so the
        // model is marked dirty and the element's glyph is told that its downstream side changed.
        s2->setModelDirty(1);
        if (SmGlyph *g = domain->glyphList().find(s2))
            g->downstreamChanged();
    } else if (r2) {
        // In all other cases the link to the receiver is removed through the element.
        s2->deleteLink(r2);
    }
    return 1;
}

// ---- events -------------------------------------------------------------------------------

void SmView::mousePressEvent(QMouseEvent *event) {
    const QPoint p = canvasPoint(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right click goes to the base class first, which sets the pop-up object. The selection
        // is then replaced by everything under the point, so the menu commands see the clicked
        // element selected.
        TalDomainView::mousePressEvent(event);
        if (mode_ == kSelect && menuGlyph()) {
            clearSelection();
            if (SmDomain *domain = smDomain())
                for (GxObject *o : domain->objectsAt(p))
                    select(o, true);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        TalDomainView::mousePressEvent(event);
        return;
    }
    if (tool_ == kPanTool) {
        // Pan presses go straight to QGraphicsView for its hand drag. pressed_ stays false, so the
        // move and release events also go to the base class.
        QGraphicsView::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    banding_ = false;
    pressPoint_ = currentPoint_ = p;
    // The zoom tools always draw a rectangle from the press. finishZoom acts on it at release.
    if (tool_ != kSelectTool) {
        banding_ = true;
        return;
    }
    // In an armed mode the press only records the point; the release decides what happens.
    if (mode_ != kSelect)
        return;
    SmDomain *domain = smDomain();
    GxObject *top = domain ? domain->topmostAt(p) : nullptr;
    // A press on empty canvas starts a rubber band. Without Shift it first clears the selection;
    // with Shift the band adds to the existing selection.
    if (!top) {
        if (!(event->modifiers() & Qt::ShiftModifier))
            clearSelection();
        banding_ = true;
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift toggles the clicked object and its partner, and no drag starts from it.
        select(top, !top->isSelected());
        return;
    }
    // A plain press on a selected object keeps the selection, so several selected objects can be
    // dragged together.
    if (!top->isSelected()) {
        clearSelection();
        select(top, true);
    }
}

void SmView::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint p = canvasPoint(event->position().toPoint());
    if (banding_) {
        currentPoint_ = p;
        viewport()->update();
        return;
    }
    // Drags are started only by the select tool in select mode; in the other cases a move of the
    // pressed button does nothing until release.
    if (tool_ != kSelectTool || mode_ != kSelect)
        return;
    // A drag starts once the Manhattan distance from the press reaches the platform's drag
    // distance. With a distance of 4, a move by (3,2) totals 5 and starts it. Phase 1 then runs
    // just before phase 2 in the same move.
    if (!dragging_ && (p - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        dragNotify(1, pressPoint_, p);
    }
    if (dragging_)
        dragNotify(2, pressPoint_, p);
}

void SmView::mouseReleaseEvent(QMouseEvent *event) {
    // Releases of other buttons, and left releases without a press recorded here (such as pan-tool
    // releases), go to QGraphicsView.
    if (!pressed_ || event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    const QPoint p = canvasPoint(event->position().toPoint());
    // A zoom tool's release clears the band and repaints to erase it before zooming, whether or
    // not the rectangle is large enough.
    if (tool_ == kZoomInTool || tool_ == kZoomOutTool) {
        banding_ = false;
        viewport()->update();
        finishZoom(pressPoint_, p);
        return;
    }
    if (dragging_) {
        dragging_ = false;
        dragNotify(4, pressPoint_, p);
        return;
    }
    if (banding_ && mode_ == kSelect) {
        banding_ = false;
        const QRect band = QRect(pressPoint_, p).normalized();
        // Only bands wider or taller than 2 pixels select. Objects are added when they are visible
        // and lie fully inside the band. A smaller band counts as a click and falls through to
        // mouseRelease.
        if (band.width() > 2 || band.height() > 2)
            if (SmDomain *domain = smDomain())
                for (GxObject *o : domain->objects())
                    if (!o->isHidden() && band.contains(o->bounds()))
                        select(o, true);
        viewport()->update();
        if (band.width() > 2 || band.height() > 2)
            return;
    }
    banding_ = false;
    // Every other release ends here. In select mode mouseRelease returns at once; in an armed mode
    // it places, duplicates or links at this point.
    mouseRelease(p);
}

void SmView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The double click ends any gesture, so no band or drag outline is drawn afterwards.
    pressed_ = false;
    if (tool_ == kSelectTool)
        doubleClick(canvasPoint(event->position().toPoint()));
    else if (SmDomain *domain = smDomain())
        domain->resetView();
}

void SmView::keyPressEvent(QKeyEvent *event) {
    // Delete asks about the whole selection. All other keys go to the base class.
    if (event->key() == Qt::Key_Delete) {
        deleteSelectedAsked();
        return;
    }
    TalDomainView::keyPressEvent(event);
}

void SmView::drawMapLayers(QPainter &painter) {
    TalDomainView::drawMapLayers(painter);
}

void SmView::drawForeground(QPainter *painter, const QRectF &) {
    // Nothing is drawn outside a left-button gesture started in this view, so no band or outline
    // is left on the screen.
    if (!pressed_)
        return;
    painter->save();
    if (banding_) {
        // A zero-width pen is one pixel wide at any zoom, and the dotted rectangle is normalised
        // so it can be dragged in any direction.
        painter->setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(pressPoint_, currentPoint_).normalized());
    } else if (dragging_) {
        // Outlines are drawn at the drag offset, while the objects themselves stay put until phase
        // 4 of dragNotify moves them.
        const QPoint d = currentPoint_ - pressPoint_;
        for (GxObject *o : dragged_) {
            switch (o->domainObjectCode()) {
            case kCodeElementGlyph:
                static_cast<SmGlyph *>(o)->drawDragOutline(*painter, d.x(), d.y());
                break;
            case kCodeNameLabel:
                static_cast<SmLabelGlyph *>(o)->drawDragOutline(*painter, d.x(), d.y());
                break;
            case kCodeLink:
                static_cast<SmLinkGlyph *>(o)->drawDragOutline(*painter, d.x(), d.y());
                break;
            default:
                break;
            }
        }
    }
    // Restores the pen and brush changed above, because the painter's state is saved here.
    painter->restore();
}

} // namespace tal
