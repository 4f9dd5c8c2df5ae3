// The project and basin observers of a result window.
#include "tal/results/ResultsWatch.h"

#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/RunSummary.h"
#include "tal/widgets/ElementWindows.h"

#include <QTimer>

namespace tal {

namespace {
// The scope whose lifetime covers the watch being built. SourceScope sets and clears it, and the
// ResultsWatch constructor reads it.
SourceScope *openScope = nullptr;
}

class ResultsWatch::ProjectWatch : public ProjectObserver {
public:
    ProjectWatch(Project *project, ResultsWatch &watch) : ProjectObserver(project), watch_(watch) {}
    // Every recomputed run refreshes the window, whatever run it is.
    void runComputed(Run *) override {
        if (watch_.refresh_)
            watch_.refresh_();
    }
    // A window of a source follows its source, not the open basin model.
    void basinClosed() override {
        if (!watch_.source_)
            watch_.closeLater();
    }
    // Opening any basin model other than the watched one closes a window that has no source.
    void basinOpened(BasinManager *basin) override {
        if (!watch_.source_ && basin != watch_.basin())
            watch_.closeLater();
    }
    // After a deletion, the window closes only when its basin model is no longer watched and
    // current.
    void basinDeleted(const std::string &) override {
        if (!watch_.source_ && !watch_.basin())
            watch_.closeLater();
    }

private:
    ResultsWatch &watch_;
};

class ResultsWatch::BasinWatch : public BasinObserver {
public:
    BasinWatch(BasinManager *basin, ResultsWatch &watch) : BasinObserver(basin), watch_(watch) {}
    // Only the name set by setWatchedElement closes the window; an empty name watches nothing.
    void elementDeleted(HydrologicElement *element) override {
        if (element && !watch_.element_.empty() && element->name() == watch_.element_)
            watch_.closeLater();
    }

private:
    ResultsWatch &watch_;
};

ResultsWatch::ResultsWatch(Action refresh, Action close)
    : refresh_(std::move(refresh)), close_(std::move(close)) {
    // Moving the source out leaves the scope's pointer empty, so only the first watch built inside
    // the scope takes it.
    if (openScope && openScope->source_) {
        source_ = std::move(openScope->source_);
        // The source calls gone when its elements go, and that closes the window through
        // closeLater.
        source_->gone = [this] { closeLater(); };
    }
    Project *project = currentProject();
    if (!project)
        return;
    project_ = std::make_unique<ProjectWatch>(project, *this);
    // A window of a source observes only the project. It gets no BasinWatch, so basin() stays null
    // for it.
    if (source_)
        return;
    if (BasinManager *basin = project->currentBasinModel())
        basin_ = std::make_unique<BasinWatch>(basin, *this);
}

ResultsWatch::~ResultsWatch() = default;

Project *ResultsWatch::project() const {
    return project_ ? static_cast<Project *>(project_->component()) : nullptr;
}

// Returns null when the project is gone, when no basin model was watched or it is gone, or when
// another basin model is now current.
BasinManager *ResultsWatch::basin() const {
    Project *p = project();
    if (!p || !basin_ || !basin_->component())
        return nullptr;
    BasinManager *basin = p->currentBasinModel();
    return basin == basin_->component() ? basin : nullptr;
}

void ResultsWatch::openGraph(const std::string &name, QWidget *parent) const {
    if (source_) {
        if (element(name))
            source_->openGraph(name, parent);
        return;
    }
    BasinManager *b = basin();
    if (!b || name.empty())
        return;
    ElementWindowRequest request;
    request.basinModel = b->name();
    request.element = name;
    std::map<std::string, std::string> header;
    // The graph's run name is taken from the same header the summaries show.
    putRunHeader(header);
    if (const auto run = header.find("RunName"); run != header.end())
        request.run = run->second;
    request.parent = parent;
    openElementWindow(ElementWindow::ResultsGraph, request);
}

HydrologicElement *ResultsWatch::element(const std::string &name) const {
    if (name.empty())
        return nullptr;
    // Without a project the source is not asked.
    if (source_)
        return project() ? source_->element(name) : nullptr;
    BasinManager *b = basin();
    return b ? b->getElement(name) : nullptr;
}

std::vector<HydrologicElement *> ResultsWatch::elementsOfKinds(int kind, int other) const {
    std::vector<HydrologicElement *> found;
    if (source_) {
        if (project())
            for (HydrologicElement *e : source_->elements())
                if (e->kind() == kind || (other && e->kind() == other))
                    found.push_back(e);
        return found;
    }
    if (BasinManager *b = basin())
        found = other ? b->getElementsOfKinds(kind, other) : b->getElementsOfKind(kind);
    return found;
}

SourceScope::SourceScope(std::unique_ptr<ResultSource> source) : source_(std::move(source)) {
    openScope = this;
}

// The global is cleared only while it still points at this scope.
SourceScope::~SourceScope() {
    if (openScope == this)
        openScope = nullptr;
}

std::string ResultsWatch::titleSuffix() const {
    return source_ ? source_->titleSuffix() : std::string();
}

void ResultsWatch::closeLater() {
    // The notice arrives inside the model's own loop over its listeners: the window closes
    // once that loop has returned.
    if (closing_ || !close_)
        return;
    // closing_ lets only one close be scheduled however many notices arrive. The lambda holds its
    // own copy of close_, so the copy still exists when the timer fires.
    closing_ = true;
    QTimer::singleShot(0, [close = close_] { close(); });
}

void ResultsWatch::putRunHeader(std::map<std::string, std::string> &texts) const {
    if (source_ && project()) {
        source_->putRunHeader(texts);
        return;
    }
    Project *p = project();
    RunSummaryHeader header;
    // Without a project the header keeps its default values, and texts gets those.
    if (p)
        runSummaryHeader(p->name(), p->currentRun(), p->currentControlSpecs(), header);
    putRunHeaderTexts(header, texts);
}

// Every key is written, replacing any entry already in texts.
void putRunHeaderTexts(const RunSummaryHeader &header, std::map<std::string, std::string> &texts) {
    const std::pair<const char *, const std::string *> fields[] = {
        {"ProjectName", &header.projectName},   {"RunName", &header.runName},
        {"SimulationStartTime", &header.start}, {"SimulationEndTime", &header.end},
        {"ExecutionTime", &header.executionTime}, {"BasinName", &header.basinName},
        {"PrecipitationName", &header.metName}, {"ControlName", &header.controlName}};
    for (const auto &[key, text] : fields)
        texts[key] = *text;
}

} // namespace tal
