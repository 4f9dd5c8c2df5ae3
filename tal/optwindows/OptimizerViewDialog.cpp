// The optimizer schematic: the trial's elements on a canvas of their own, drawn with the
// schematic's glyphs, whose pop-up menus open the results windows of the element.
#include "tal/optwindows/OptimizerViewDialog.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/BasinMap.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/core/Messages.h"
#include "tal/project/Run.h"
#include "tal/project/RunSummary.h"
#include "tal/results/ResultsMenu.h"
#include "tal/results/ResultsWatch.h"
#include "tal/optwindows/OptimizerWindows.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMapLayer.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

namespace tal {

namespace {

// The pop-up menu of an element kind: the three results commands of the view.
std::unique_ptr<QMenu> makeOptimizerMenu(const std::string &name) {
    // The menu is named after the kind's menu name plus "Menu". Each action's object name is a
    // command that OptimizerView's command table maps to a handler, so these strings must match
    // the names added there.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QString::fromStdString(name) + QStringLiteral("Menu"));
    const struct {
        const char *command, *text;
    } entries[] = {{"ViewResults", "Graph..."},
                   {"ViewElementSummaryTable", "Summary Table..."},
                   {"ViewTimeSeries", "Time-Series Table..."}};
    for (const auto &e : entries) {
        QAction *a = menu->addAction(QString::fromUtf8(e.text));
        a->setObjectName(QString::fromUtf8(e.command));
    }
    return menu;
}

// A schematic glyph of the kind with the optimiser's own pop-up menu, chosen when it is made
// (a subbasin's by its loss method then).
template <class Base> class OptimizerGlyph : public Base {
public:
    // The menu is made once, here, from the name Base reports when the glyph is constructed. A
    // later change in what menuName returns does not rebuild it.
    OptimizerGlyph(TalDomain *domain, HydrologicElement *element) : Base(domain, element) {
        menu_ = makeOptimizerMenu(Base::menuName());
    }
    // The glyph owns the menu through menu_, so the returned pointer stays valid only as long as
    // the glyph.
    QMenu *popupMenu() override { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
};

// finishCreation runs inside the base part's construction, so it has finished before
// OptimizerGlyph's constructor asks for the menu name.
class PointGlyph : public SmPointGlyph {
public:
    PointGlyph(TalDomain *domain, HydrologicElement *element) : SmPointGlyph(domain, element) {
        finishCreation();
    }
};

// Builds the glyph for the element's kind and hands it to the domain through adopt. Kinds not
// listed get no glyph, and the result is null with nothing adopted.
SmGlyph *makeOptimizerGlyph(TalDomain *domain, HydrologicElement *element) {
    std::unique_ptr<SmGlyph> glyph;
    switch (element->kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
        glyph = std::make_unique<OptimizerGlyph<SmSubbasinGlyph>>(domain, element);
        break;
    case kElementReach:
        glyph = std::make_unique<OptimizerGlyph<SmReachGlyph>>(domain, element);
        break;
    case kElementDiversion:
        glyph = std::make_unique<OptimizerGlyph<SmDiversionGlyph>>(domain, element);
        break;
    case kElementJunction:
    case kElementSource:
    case kElementSink:
    case kElementReservoir:
        glyph = std::make_unique<OptimizerGlyph<PointGlyph>>(domain, element);
        break;
    default:
        return nullptr;
    }
    return static_cast<SmGlyph *>(domain->adopt(std::move(glyph)));
}

OptimizerView *optimizerViewOf(QObject *operand) {
    return qobject_cast<OptimizerView *>(operand);
}

// Shared by the three results commands, with the view method chosen by the template argument. A
// query (nonzero) returns 1 only when the element under the menu exists and is computed. A real
// call opens the window when there is an element, and returns 1 even when nothing opened.
template <int (OptimizerView::*Open)(HydrologicElement *)>
int viewCommand(QObject *operand, plat::kit::CommandContext &, int query) {
    OptimizerView *view = optimizerViewOf(operand);
    HydrologicElement *e = view ? view->menuElement() : nullptr;
    if (query)
        return e && e->isComputed() ? 1 : 0;
    if (e)
        (view->*Open)(e);
    return 1;
}

// ResetView always reports itself enabled; only a real call with a domain present resets the view.
int resetViewCommand(QObject *operand, plat::kit::CommandContext &, int query) {
    if (OptimizerView *view = optimizerViewOf(operand); view && !query && view->optimizerDomain())
        view->optimizerDomain()->resetView();
    return 1;
}

// The kinds that have results windows; openFor and openTrialWindow refuse all others. These are
// the same eight kinds that makeOptimizerGlyph gives glyphs.
bool hasResultsWindow(int kind) {
    switch (kind) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
    case kElementJunction:
    case kElementReservoir:
    case kElementReach:
    case kElementDiversion:
    case kElementSource:
    case kElementSink:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- the domain ----

OptimizerDomain::OptimizerDomain(QObject *parent) : TalDomain(parent) {
    setMargin(200);
}

OptimizerDomain::~OptimizerDomain() {
    // Empties the domain of glyphs and map layers, and resets its views' current objects, before
    // the domain itself is destroyed.
    clear();
}

WorldRect OptimizerDomain::worldExtents() const {
    // With no trial, the world is a fixed 1000 by 1000 box. Otherwise, the basin's extents are
    // read through a fresh BasinMap, with an empty directory when there is no project.
    if (!trial_)
        return {0.0, 0.0, 1000.0, 1000.0};
    Project *p = programProject();
    BasinMap map;
    const std::array<double, 4> box =
        basinExtents(trial_->basin(), map, p ? p->projectDirectory() : std::string());
    return {box[0], box[1], box[2], box[3]};
}

void OptimizerDomain::populate() {
    // Runs even without a trial, so an empty domain is still fitted to the view.
    fitToView();
    if (!trial_)
        return;
    std::vector<SmGlyph *> made;
    for (HydrologicElement *e : trial_->elementList())
        if (SmGlyph *g = makeOptimizerGlyph(this, e))
            made.push_back(g);
    // A second pass, made after every element has its glyph, so no glyph is told of its downstream
    // before the glyph downstream of it exists.
    for (SmGlyph *g : made)
        g->downstreamChanged();
    Project *p = programProject();
    BasinMap map;
    // One map layer for each geometry in the basin's map file, added after the element glyphs.
    for (const MapGeo &geo : map.getMap(p ? p->projectDirectory() : std::string(),
                                        trial_->basin().mapFileName()))
        addMapLayer(std::make_unique<SmMapLayer>(this, geo));
    redrawView();
}

void OptimizerDomain::clear() {
    deleteAllObjects();
    clearMapLayers();
    // Each domain view loses its current object and command target, so no view keeps pointing at a
    // glyph that deleteAllObjects has just removed.
    for (QGraphicsView *v : views())
        if (auto *view = qobject_cast<GxDomainView *>(v)) {
            view->setCurrentObject(nullptr);
            view->setCommandTarget(nullptr);
        }
    redrawView();
}

// Rebuilds the whole schematic from the current trial; used when the trial or the view size
// changes.
void OptimizerDomain::refresh() {
    clear();
    populate();
}

// ---- the view ----

OptimizerView::OptimizerView(QWidget *parent) : TalDomainView(nullptr, parent) {
    setObjectName(QStringLiteral("OptimizerView"));
    setAccessibleName(QStringLiteral("Optimizer schematic"));
    setBackgroundBrush(Qt::white);
    // The first three names must equal the action names in makeOptimizerMenu, since those are how
    // a menu choice reaches its handler.
    GxCommandTable table;
    table.add(QStringLiteral("ViewResults"), viewCommand<&OptimizerView::viewResults>);
    table.add(QStringLiteral("ViewElementSummaryTable"),
              viewCommand<&OptimizerView::viewElementSummary>);
    table.add(QStringLiteral("ViewTimeSeries"), viewCommand<&OptimizerView::viewTimeSeries>);
    table.add(QStringLiteral("ResetView"), resetViewCommand);
    setCommands(table.install());
}

OptimizerDomain *OptimizerView::optimizerDomain() const {
    return qobject_cast<OptimizerDomain *>(scene());
}

// Finds the element for the pop-up menu from the current object, but only when the object belongs
// to this view's domain. A name label gives its owner glyph's element, and an element glyph gives
// its own. Any other object, or none, gives null.
HydrologicElement *OptimizerView::menuElement() const {
    GxObject *o = currentObject();
    OptimizerDomain *domain = optimizerDomain();
    if (!o || !domain || !domain->holds(o))
        return nullptr;
    if (o->domainObjectCode() == kCodeNameLabel)
        return static_cast<SmLabelGlyph *>(o)->owner()->element();
    if (o->domainObjectCode() == kCodeElementGlyph)
        return static_cast<SmGlyph *>(o)->element();
    return nullptr;
}

namespace {

// Returns -1 in several cases: no element, a kind without results windows, no domain or trial, or
// a window that is not an OptimizerViewDialog with a live manager. Otherwise it asks for the
// window and returns 0, even if openTrialWindow then opens nothing.
int openFor(OptimizerView *view, HydrologicElement *element, ElementWindow kind) {
    if (!element || !hasResultsWindow(element->kind()))
        return -1;
    OptimizerDomain *domain = view->optimizerDomain();
    auto *dialog = qobject_cast<OptimizerViewDialog *>(view->window());
    // The manager comes from the dialog's watch, which is null once the dialog is closing or the
    // manager has gone, so nothing opens then.
    OptimizationManager *manager = dialog ? dialog->manager() : nullptr;
    if (!domain || !domain->trial() || !manager)
        return -1;
    openTrialWindow(kind, *manager, *domain->trial(), element->name(), view->window());
    return 0;
}

} // namespace

int OptimizerView::viewResults(HydrologicElement *element) {
    return openFor(this, element, ElementWindow::ResultsGraph);
}

int OptimizerView::viewElementSummary(HydrologicElement *element) {
    return openFor(this, element, ElementWindow::SummaryTable);
}

int OptimizerView::viewTimeSeries(HydrologicElement *element) {
    return openFor(this, element, ElementWindow::TimeSeriesTable);
}

// Setting the same style again does nothing. Otherwise the domain gets both the old and the new
// style, and the viewport repaints.
void OptimizerView::setIconStyle(int style) {
    if (style == iconStyle_)
        return;
    const int old = iconStyle_;
    iconStyle_ = style;
    if (OptimizerDomain *domain = optimizerDomain())
        domain->applyIconStyle(old, style);
    viewport()->update();
}

void OptimizerView::resizeEvent(QResizeEvent *event) {
    TalDomainView::resizeEvent(event);
    // After the base handling, the domain learns the new viewport size, resets its view and is
    // centred again, so the schematic fits the resized window.
    if (OptimizerDomain *domain = optimizerDomain()) {
        domain->setViewSize(viewport()->size());
        domain->resetView();
        centerOn(domain->sceneRect().center());
    }
}

// ---- the window ----

namespace {

OptimizerViewDialog *viewDialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<OptimizerViewDialog *>(commandDialog(c));
}

// One command handler per style constant. It does nothing when the context has no
// OptimizerViewDialog, and always reports 1.
template <int Style> int styleCommand(const QString &, plat::kit::CommandContext &c) {
    if (OptimizerViewDialog *d = viewDialogOf(c))
        d->view()->setIconStyle(Style);
    return 1;
}

} // namespace

OptimizerViewDialog::OptimizerViewDialog(QWidget *leader, OptimizationManager *manager)
    : GxDialog(leader) {
    view_ = new OptimizerView;
    // The view is registered under this name before loadInit reads the layout.
    registerItemForLoad(QStringLiteral("OptimizerView"), view_);
    loadInit(QStringLiteral("SModel"), QStringLiteral("smOptimizerDialog"));
    setObjectName(QStringLiteral("OptimizerViewDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryOptimizer);
    // The domain is a child of the dialog, so Qt deletes it with the dialog. It becomes the view's
    // scene.
    domain_ = new OptimizerDomain(this);
    view_->setScene(domain_);
    setActiveView(view_);
    // The watch is made after the domain exists, because both callbacks clear domain_.
    watch_ = std::make_unique<ManagerWatch>(manager);
    // The glyphs watch the trial's elements: they go before the trial does.
    watch_->onClosing = [this](BasinOptimizer *trial) {
        // Closing notices for other trials are ignored; only the shown trial tears the window
        // down.
        if (trial == trial_) {
            domain_->clear();
            domain_->setTrial(nullptr);
            trial_ = nullptr;
            QorDialog::close();
        }
    };
    // When the manager goes, the same teardown runs whatever the trial, since every trial goes
    // with it.
    watch_->onGone = [this] {
        domain_->clear();
        domain_->setTrial(nullptr);
        trial_ = nullptr;
        QorDialog::close();
    };
    if (plat::kit::CommandSpace *space = commandSpace()) {
        // Static, so it is built once and shared by every such dialog. The handlers therefore find
        // their dialog through the command context rather than by capture.
        static const plat::kit::CommandEntry table[] = {
            {"SmallIconStyle", styleCommand<kStyleSmallIcons>},
            {"NormalIconStyle", styleCommand<kStyleNormalIcons>},
            {"ImageIconStyle", styleCommand<kStyleImages>},
            {"NamesOnlyStyle", styleCommand<kStyleNamesOnly>},
            {"FlowDirection",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerViewDialog *d = viewDialogOf(c))
                     d->view()->setShowFlowDirection(d->view()->showFlowDirection() ? 0 : 1);
                 return 1;
             }},
            {"ElementNames",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerViewDialog *d = viewDialogOf(c))
                     d->view()->setShowElementNames(d->view()->showElementNames() ? 0 : 1);
                 return 1;
             }},
            {"BoundaryMaps",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerViewDialog *d = viewDialogOf(c)) {
                     d->view()->setShowBoundaryMaps(d->view()->showBoundaryMaps() ? 0 : 1);
                     d->view()->viewport()->update();
                 }
                 return 1;
             }},
            {"RiverMaps",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerViewDialog *d = viewDialogOf(c)) {
                     d->view()->setShowRiverMaps(d->view()->showRiverMaps() ? 0 : 1);
                     d->view()->viewport()->update();
                 }
                 return 1;
             }},
            {"CloseView",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerViewDialog *d = viewDialogOf(c))
                     d->close();
                 return 1;
             }},
            {"SummaryTable", [](const QString &, plat::kit::CommandContext &) { return 1; }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
        space->setCommandEnabled(QStringLiteral("SummaryTable"), false);
    }
}

OptimizerViewDialog::~OptimizerViewDialog() {
    // Runs before QObject deletes the child domain, so the glyphs and map layers are removed while
    // the domain is still whole.
    if (domain_)
        domain_->clear();
}

// Only stores the trial in the dialog and the domain; refresh is what draws it.
void OptimizerViewDialog::setTrial(BasinOptimizer *trial) {
    trial_ = trial;
    domain_->setTrial(trial);
}

void OptimizerViewDialog::refresh() {
    // The viewport size is passed first, so the rebuild fits the current window. The map toggles
    // then follow whether layers 0 and 1 exist, and the title carries the trial's location name,
    // or nothing when there is none.
    domain_->setViewSize(view_->viewport()->size());
    domain_->refresh();
    view_->setShowBoundaryMaps(view_->hasMapLayer(0));
    view_->setShowRiverMaps(view_->hasMapLayer(1));
    view_->centerOn(domain_->sceneRect().center());
    const std::string location = trial_ && trial_->location() ? trial_->location()->name() : "";
    setTitle("TAL * Optimizer Schematic -- " + location);
}

void OptimizerViewDialog::open() {
    QorDialog::open();
    // The schematic is built only after the dialog has been opened.
    refresh();
}

OptimizationManager *OptimizerViewDialog::manager() const {
    // Null once close has dropped the watch, or after the manager closed and the watch cleared its
    // pointer.
    return watch_ ? watch_->manager() : nullptr;
}

void OptimizerViewDialog::close() {
    // Dropping the watch first detaches it, so no manager notice reaches a dialog that is closing.
    watch_.reset();
    QorDialog::close();
}

OptimizerViewDialog *openOptimizerView(OptimizationManager &manager, QWidget *leader) {
    // Returns null without a current trial. Otherwise every open optimizer schematic is shown and
    // raised, and the last one found is returned without changing its trial. A new dialog is made
    // only when none is open.
    BasinOptimizer *trial = manager.currentTrial();
    if (!trial)
        return nullptr;
    OptimizerViewDialog *found = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *view = qobject_cast<OptimizerViewDialog *>(d)) {
            if (view->isHidden())
                view->show();
            view->raise();
            found = view;
        }
    if (found)
        return found;
    auto *dialog = new OptimizerViewDialog(leader, &manager);
    dialog->setTrial(trial);
    dialog->open();
    return dialog;
}

// ---- the results windows of a trial ----

namespace {

// A linear search of the manager's trial list by the trial's address; null when the trial is not
// listed.
TrialEntry *entryOf(OptimizationManager &manager, const BasinOptimizer *trial) {
    for (const auto &e : manager.trialList().entries())
        if (e->trial.get() == trial)
            return e.get();
    return nullptr;
}

// The trial's own elements for a results window. The trial's copies are computed into records
// whose part F is the trial id, so these windows show the trial's results, not the run's. The
// source lets go of the trial when the manager drops it, and the window then closes.
class TrialResultSource : public ResultSource {
public:
    TrialResultSource(OptimizationManager &manager, BasinOptimizer &trial, const TrialEntry &entry)
        : watch_(&manager), trial_(&trial), runName_(entry.run), trialName_(entry.name),
          trialNumber_(entry.number) {
        // Either the shown trial closing or the manager going drops the trial.
        watch_.onClosing = [this](BasinOptimizer *closing) {
            if (closing == trial_)
                drop();
        };
        watch_.onGone = [this] { drop(); };
    }

    HydrologicElement *element(const std::string &name) const override {
        return trial_ ? trial_->element(name) : nullptr;
    }
    std::vector<HydrologicElement *> elements() const override {
        return trial_ ? trial_->elementList() : std::vector<HydrologicElement *>();
    }
    void putRunHeader(std::map<std::string, std::string> &texts) const override {
        Project *project = programProject();
        OptimizationManager *manager = watch_.manager();
        // The run is looked up by name only while both the manager and the trial are held;
        // otherwise the header is built with a null run.
        Run *run = manager && trial_ ? manager->runs().findRun(runName_) : nullptr;
        ControlManager *control = project ? project->currentControlSpecs() : nullptr;
        RunSummaryHeader header;
        runSummaryHeader(project ? project->name() : std::string(), run, control, header);
        putRunHeaderTexts(header, texts);
    }
    std::string titleSuffix() const override { return trialTitleSuffix(runName_, trialNumber_); }
    // For example, element "Outlet" of trial "T1" gives "Outlet @ T1", so the same element in
    // different trials opens separate windows.
    std::string instanceKey(const std::string &element) const override {
        return trialWindowKey(trialName_, element);
    }
    void openGraph(const std::string &element, QWidget *parent) const override {
        if (OptimizationManager *manager = watch_.manager(); manager && trial_)
            openTrialWindow(ElementWindow::ResultsGraph, *manager, *trial_, element, parent);
    }

private:
    // Returns early once dropped, so gone runs at most once even when both notices arrive.
    void drop() {
        if (!trial_)
            return;
        trial_ = nullptr;
        if (gone)
            gone();
    }

    ManagerWatch watch_;
    BasinOptimizer *trial_;
    std::string runName_, trialName_;
    int trialNumber_;
};

// Follows a graph of a trial's element: it is drawn afresh after each compute (the trial
// optimised again has new records, which the graph read only when it opened), and closed when
// the manager drops the trial, since its curves were read from the trial's records, which go
// with it.
class TrialGraphWatch : public QObject {
public:
    // Parented to the graph window, so the watch lives exactly as long as the window does.
    TrialGraphWatch(QorDialog *graph, OptimizationManager &manager, BasinOptimizer *trial,
                    const std::string &element, const PlotSource &source)
        : QObject(graph), watch_(&manager), trial_(trial), element_(element), source_(source),
          graph_(graph) {
        QPointer<QorDialog> window(graph);
        // Clears trial_ so redraw stops at once. The window is closed on a zero-delay timer rather
        // than during the manager's notice, and the QPointer checks skip a window already deleted
        // meanwhile.
        auto close = [this, window] {
            trial_ = nullptr;
            if (window)
                QTimer::singleShot(0, window.data(), [window] {
                    if (window)
                        window->close();
                });
        };
        watch_.onClosing = [this, close](BasinOptimizer *closing) {
            if (closing == trial_)
                close();
        };
        watch_.onGone = close;
        // Redrawing after computes needs a project to observe; without one, the graph only closes
        // with the trial.
        if (Project *project = programProject())
            computes_ = std::make_unique<ComputeWatch>(project, *this);
    }

private:
    class ComputeWatch : public ProjectObserver {
    public:
        ComputeWatch(Project *project, TrialGraphWatch &graph)
            : ProjectObserver(project), graph_(graph) {}
        // Every computed run triggers a redraw attempt, and redraw decides whether this graph is
        // affected.
        void runComputed(Run *) override { graph_.redraw(); }

    private:
        TrialGraphWatch &graph_;
    };

    void redraw() {
        // Redraws only while the window exists, the trial and manager are still held, and the
        // trial has been optimised. The element must also still exist and be computed.
        if (!graph_ || !trial_ || !watch_.manager() || !trial_->isOptimized())
            return;
        HydrologicElement *element = trial_->element(element_);
        if (element && element->isComputed())
            redrawElementResults(*graph_, *element, source_);
    }

    ManagerWatch watch_;
    BasinOptimizer *trial_;
    std::string element_;
    PlotSource source_;
    QPointer<QorDialog> graph_;
    std::unique_ptr<ComputeWatch> computes_;
};

QorDialog *openTrialGraph(OptimizationManager &manager, BasinOptimizer &trial,
                          const TrialEntry &entry, HydrologicElement &element, QWidget *parent) {
    // The window key is the element name plus the trial suffix. For example, element "J1" of run
    // "R", trial 3, gives "J1 -- R, Trial 3". An open PlotDialog with that key is returned instead
    // of a second one, and only a new graph gets a watch.
    PlotSource source{trial.basinName(), entry.run, trial.basin().unitSystem(),
                      element.name() + trialTitleSuffix(entry.run, entry.number)};
    const std::string key = source.window;
    if (QorDialog *open = findOpenDialog("PlotDialog", key, 0))
        return open;
    QorDialog *graph = viewElementResults(element, source, parent);
    if (graph)
        new TrialGraphWatch(graph, manager, &trial, element.name(), source);
    return graph;
}

} // namespace

// For example, run "R" and number 3 give " -- R, Trial 3".
std::string trialTitleSuffix(const std::string &run, int number) {
    return " -- " + run + ", Trial " + std::to_string(number);
}

std::string trialWindowKey(const std::string &trialName, const std::string &element) {
    return element + " @ " + trialName;
}

QorDialog *openTrialWindow(ElementWindow kind, OptimizationManager &manager,
                           BasinOptimizer &trial, const std::string &elementName,
                           QWidget *parent) {
    TrialEntry *entry = entryOf(manager, &trial);
    HydrologicElement *element = trial.element(elementName);
    // Null when the trial is not in the manager's list, when the element is not in the trial, or
    // when its kind has no results window.
    if (!entry || !element || !hasResultsWindow(element->kind()))
        return nullptr;
    // Before the trial is optimised its copies hold no results of their own (they may still
    // carry the computed mark of the basin model's elements they were copied from).
    if (!trial.isOptimized() || !element->isComputed()) {
        postMessage("No Computed Results currently available.", kSeverityNote, kMessageNotice);
        return nullptr;
    }
    if (kind == ElementWindow::ResultsGraph)
        return openTrialGraph(manager, trial, *entry, *element, parent);
    // Each call of the maker builds a fresh source bound to this manager, trial and entry.
    ResultSourceMaker source = [&manager, &trial, entry] {
        return std::make_unique<TrialResultSource>(manager, trial, *entry);
    };
    if (kind == ElementWindow::SummaryTable)
        return viewElementSummary(elementName, source);
    if (kind == ElementWindow::TimeSeriesTable)
        return viewTimeSeries(elementName, source);
    // Any other window kind opens nothing.
    return nullptr;
}

} // namespace tal
