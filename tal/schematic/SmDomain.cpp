// The schematic model: which glyphs, links and map layers the canvas holds, and how it follows
// the basin model, the project and the project manager.
#include "tal/schematic/SmDomain.h"

#include "tal/basin/BasinManager.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmLinkGlyph.h"
#include "tal/schematic/SmMapLayer.h"
#include "tal/schematic/SmView.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <array>

namespace tal {

// Forwards basin-model events to the domain: a map change rebuilds the canvas, and the basin's
// destruction clears it.
class SmDomain::BasinWatch : public BasinObserver {
public:
    BasinWatch(BasinManager *basin, SmDomain *domain) : BasinObserver(basin), domain_(domain) {}
    BasinManager *basin() const { return static_cast<BasinManager *>(component()); }
    void nameChanged(const std::string &name) override { domain_->basinNameChanged(name); }
    void elementAdded(HydrologicElement *element) override { domain_->elementAdded(element); }
    void elementDeleted(HydrologicElement *element) override { domain_->elementRemoved(element); }
    void mapChanged() override { domain_->rebuild(); }
    void unitSystemChanged(int) override { domain_->unitSystemChanged(); }
    void componentDestroyed() override { domain_->clear(); }

private:
    SmDomain *domain_;
};

class SmDomain::ProjectWatch : public ProjectObserver {
public:
    ProjectWatch(Project *project, SmDomain *domain) : ProjectObserver(project), domain_(domain) {}
    Project *project() const { return static_cast<Project *>(component()); }
    void basinClosed() override { domain_->basinClosed(); }
    void basinOpened(BasinManager *) override { domain_->basinOpened(); }
    void basinDeleted(const std::string &name) override { domain_->basinDeleted(name); }

private:
    SmDomain *domain_;
};

// Closing and deleting a project both go to projectClosing.
class SmDomain::ManagerWatch : public ProjectManagerObserver {
public:
    ManagerWatch(ProjectManager *manager, SmDomain *domain)
        : ProjectManagerObserver(manager), domain_(domain) {}
    void projectOpened(Project &project) override { domain_->projectOpened(project); }
    void projectClosed(Project &) override { domain_->projectClosing(); }
    void projectDeleted(Project &) override { domain_->projectClosing(); }

private:
    SmDomain *domain_;
};

// watchBasin runs before watchProject, so project() is still null inside it here and map_ is only
// reset.
SmDomain::SmDomain(Project *project, ProjectManager *manager, QObject *parent)
    : TalDomain(parent) {
    setKeepAspect(1);
    if (project)
        watchBasin(project->currentBasinModel());
    watchProject(project);
    if (manager)
        managerWatch_ = std::make_unique<ManagerWatch>(manager, this);
}

// The observers are released before the canvas is cleared.
SmDomain::~SmDomain() {
    detachObservers();
    clear();
}

// Replaces any earlier watcher and drops the previous basin's map state. The map's basin is set
// only when a project is already watched.
void SmDomain::watchBasin(BasinManager *basin) {
    basinWatch_.reset();
    if (basin)
        basinWatch_ = std::make_unique<BasinWatch>(basin, this);
    map_ = BasinMap();
    if (basin && project())
        map_.setBasin(nullptr, project()->projectDirectory());
}

void SmDomain::watchProject(Project *project) {
    projectWatch_.reset();
    if (project)
        projectWatch_ = std::make_unique<ProjectWatch>(project, this);
}

BasinManager *SmDomain::basinModel() const {
    return basinWatch_ ? basinWatch_->basin() : nullptr;
}

Project *SmDomain::project() const {
    return projectWatch_ ? projectWatch_->project() : nullptr;
}

// With no basin the extents are a fixed 1000 × 1000 box. The const_cast exists because
// basinExtents takes a non-const map.
WorldRect SmDomain::worldExtents() const {
    BasinManager *basin = basinModel();
    if (!basin)
        return {0.0, 0.0, 1000.0, 1000.0};
    Project *p = project();
    auto &map = const_cast<BasinMap &>(map_);
    const std::array<double, 4> box =
        basinExtents(*basin, map, p ? p->projectDirectory() : std::string());
    return {box[0], box[1], box[2], box[3]};
}

// The 200 margin is set before fitToView and populate run.
void SmDomain::attachView(SmView *view) {
    setMargin(200);
    setView(view);
    populate();
}

// Only elements for which makeGlyph returns a glyph are counted. The boundary and river flags come
// from the view's map layers 0 and 1 after the layers are added, and are reported through
// onMapLayers.
void SmDomain::populate() {
    BasinManager *basin = basinModel();
    fitToView();
    if (basin) {
        std::vector<SmGlyph *> made;
        const std::vector<HydrologicElement *> elements = basin->getElements();
        made.reserve(elements.size());
        for (HydrologicElement *e : elements)
            if (SmGlyph *g = makeGlyph(this, e))
                made.push_back(g);
        // Every glyph exists before any is asked for its links.
        for (SmGlyph *g : made)
            g->downstreamChanged();
        Project *p = project();
        const std::vector<MapGeo> &layers =
            map_.getMap(p ? p->projectDirectory() : std::string(), basin->mapFileName());
        for (const MapGeo &geo : layers)
            addMapLayer(std::make_unique<SmMapLayer>(this, geo));
    }
    const bool boundary = view() && view()->hasMapLayer(0);
    const bool river = view() && view()->hasMapLayer(1);
    if (SmView *v = view()) {
        v->setShowBoundaryMaps(boundary ? 1 : 0);
        v->setShowRiverMaps(river ? 1 : 0);
    }
    if (onMapLayers)
        onMapLayers(boundary, river);
    redrawView();
}

void SmDomain::clear() {
    deleteAllObjects();
    if (SmView *v = view())
        v->setMenuGlyph(nullptr);
    clearMapLayers();
    redrawView();
}

// setNotLoaded makes the getMap call in populate read the map again.
void SmDomain::rebuild() {
    map_.setNotLoaded();
    clear();
    populate();
}

void SmDomain::elementAdded(HydrologicElement *element) {
    if (makeGlyph(this, element))
        redrawView();
}

// The menu glyph is cleared and the view redrawn even when the element had no glyph.
void SmDomain::elementRemoved(HydrologicElement *element) {
    if (SmGlyph *glyph = glyphList().find(element)) {
        // Every link at the glyph goes, each once: its upstream glyph forgets exactly that
        // link (a flow link or a diversion link) before it is deleted.
        for (SmLinkGlyph *link : links())
            if (link->hasGlyph(glyph))
                removeLink(link);
        deleteObject(glyph);
    }
    if (SmView *v = view())
        v->setMenuGlyph(nullptr);
    redrawView();
}

void SmDomain::basinNameChanged(const std::string &name) {
    if (onTitle)
        onTitle("Schematic Model -- " + name, name);
}

void SmDomain::unitSystemChanged() {
    if (onSummaryControls)
        onSummaryControls(false);
}

void SmDomain::basinClosed() {
    basinWatch_.reset();
    clear();
    if (onTitle)
        onTitle("Schematic Model", "");
}

// Clears before re-watching, so no glyph of the old basin survives into the new one.
void SmDomain::basinOpened() {
    Project *p = project();
    BasinManager *basin = p ? p->currentBasinModel() : nullptr;
    clear();
    watchBasin(basin);
    populate();
    if (onTitle && basin)
        onTitle("Schematic Model -- " + basin->name(), basin->name());
}

// Events for another basin are ignored; with no basin watched, the canvas is cleared anyway.
void SmDomain::basinDeleted(const std::string &name) {
    BasinManager *basin = basinModel();
    if (basin && basin->name() != name)
        return;
    basinWatch_.reset();
    clear();
}

// Only the project is watched here; glyphs appear when the project reports an opened basin.
void SmDomain::projectOpened(Project &project) {
    basinWatch_.reset();
    clear();
    if (onTitle)
        onTitle("Schematic Model", "");
    watchProject(&project);
}

// The canvas is cleared only when a basin was watched, and the project watcher goes last.
void SmDomain::projectClosing() {
    const bool had = basinWatch_ != nullptr;
    basinWatch_.reset();
    if (had)
        clear();
    projectWatch_.reset();
}

void SmDomain::detachObservers() {
    basinWatch_.reset();
    projectWatch_.reset();
    managerWatch_.reset();
}

} // namespace tal
