// The optimizer schematic: the trial's elements on a canvas of their own, drawn with the
// schematic's glyphs, whose pop-up menus open the results windows of the element.
#include "tal/optwindows/OptimizerViewDialog.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/BasinMap.h"
#include "tal/basin/HydrologicElement.h"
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
#include <QResizeEvent>

namespace tal {

namespace {

// The pop-up menu of an element kind: the three results commands of the view.
std::unique_ptr<QMenu> makeOptimizerMenu(const std::string &name) {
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
    OptimizerGlyph(TalDomain *domain, HydrologicElement *element) : Base(domain, element) {
        menu_ = makeOptimizerMenu(Base::menuName());
    }
    QMenu *popupMenu() override { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
};

class PointGlyph : public SmPointGlyph {
public:
    PointGlyph(TalDomain *domain, HydrologicElement *element) : SmPointGlyph(domain, element) {
        finishCreation();
    }
};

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

int resetViewCommand(QObject *operand, plat::kit::CommandContext &, int query) {
    if (OptimizerView *view = optimizerViewOf(operand); view && !query && view->optimizerDomain())
        view->optimizerDomain()->resetView();
    return 1;
}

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
    clear();
}

WorldRect OptimizerDomain::worldExtents() const {
    if (!trial_)
        return {0.0, 0.0, 1000.0, 1000.0};
    Project *p = programProject();
    BasinMap map;
    const std::array<double, 4> box =
        basinExtents(trial_->basin(), map, p ? p->projectDirectory() : std::string());
    return {box[0], box[1], box[2], box[3]};
}

void OptimizerDomain::populate() {
    fitToView();
    if (!trial_)
        return;
    std::vector<SmGlyph *> made;
    for (HydrologicElement *e : trial_->elementList())
        if (SmGlyph *g = makeOptimizerGlyph(this, e))
            made.push_back(g);
    for (SmGlyph *g : made)
        g->downstreamChanged();
    Project *p = programProject();
    BasinMap map;
    for (const MapGeo &geo : map.getMap(p ? p->projectDirectory() : std::string(),
                                        trial_->basin().mapFileName()))
        addMapLayer(std::make_unique<SmMapLayer>(this, geo));
    redrawView();
}

void OptimizerDomain::clear() {
    deleteAllObjects();
    clearMapLayers();
    for (QGraphicsView *v : views())
        if (auto *view = qobject_cast<GxDomainView *>(v)) {
            view->setCurrentObject(nullptr);
            view->setCommandTarget(nullptr);
        }
    redrawView();
}

void OptimizerDomain::refresh() {
    clear();
    populate();
}

// ---- the view ----

OptimizerView::OptimizerView(QWidget *parent) : TalDomainView(nullptr, parent) {
    setObjectName(QStringLiteral("OptimizerView"));
    setAccessibleName(QStringLiteral("Optimizer schematic"));
    setBackgroundBrush(Qt::white);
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

int openFor(OptimizerView *view, HydrologicElement *element, ElementWindow kind) {
    if (!element || !hasResultsWindow(element->kind()))
        return -1;
    OptimizerDomain *domain = view->optimizerDomain();
    ElementWindowRequest request;
    if (domain && domain->trial())
        request.basinModel = domain->trial()->basinName();
    request.element = element->name();
    if (auto *dialog = qobject_cast<OptimizerViewDialog *>(view->window()))
        request.run = dialog->trialId();
    request.parent = view->window();
    openElementWindow(kind, request);
    return 0;
}

} // namespace

int OptimizerView::viewResults(HydrologicElement *element) {
    if (element && hasResultsWindow(element->kind()))
        if (findOpenDialog("PlotDialog", element->name(), 0))
            return 0;
    return openFor(this, element, ElementWindow::ResultsGraph);
}

int OptimizerView::viewElementSummary(HydrologicElement *element) {
    return openFor(this, element, ElementWindow::SummaryTable);
}

int OptimizerView::viewTimeSeries(HydrologicElement *element) {
    return openFor(this, element, ElementWindow::TimeSeriesTable);
}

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

template <int Style> int styleCommand(const QString &, plat::kit::CommandContext &c) {
    if (OptimizerViewDialog *d = viewDialogOf(c))
        d->view()->setIconStyle(Style);
    return 1;
}

} // namespace

OptimizerViewDialog::OptimizerViewDialog(QWidget *leader, OptimizationManager *manager)
    : GxDialog(leader) {
    view_ = new OptimizerView;
    registerItemForLoad(QStringLiteral("OptimizerView"), view_);
    loadInit(QStringLiteral("SModel"), QStringLiteral("smOptimizerDialog"));
    setObjectName(QStringLiteral("OptimizerViewDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryOptimizer);
    domain_ = new OptimizerDomain(this);
    view_->setScene(domain_);
    setActiveView(view_);
    watch_ = std::make_unique<ManagerWatch>(manager);
    // The glyphs watch the trial's elements: they go before the trial does.
    watch_->onClosing = [this](BasinOptimizer *trial) {
        if (trial == trial_) {
            domain_->clear();
            domain_->setTrial(nullptr);
            trial_ = nullptr;
            QorDialog::close();
        }
    };
    watch_->onGone = [this] {
        domain_->clear();
        domain_->setTrial(nullptr);
        trial_ = nullptr;
        QorDialog::close();
    };
    if (plat::kit::CommandSpace *space = commandSpace()) {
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
    if (domain_)
        domain_->clear();
}

void OptimizerViewDialog::setTrial(BasinOptimizer *trial) {
    trial_ = trial;
    domain_->setTrial(trial);
}

void OptimizerViewDialog::refresh() {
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
    refresh();
}

std::string OptimizerViewDialog::trialId() const {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    return m ? m->trialId() : std::string();
}

void OptimizerViewDialog::close() {
    watch_.reset();
    QorDialog::close();
}

OptimizerViewDialog *openOptimizerView(OptimizationManager &manager, QWidget *leader) {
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

} // namespace tal
