// The project and basin observers of a result window.
#include "tal/results/ResultsWatch.h"

#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/RunSummary.h"

#include <QTimer>

namespace tal {

class ResultsWatch::ProjectWatch : public ProjectObserver {
public:
    ProjectWatch(Project *project, ResultsWatch &watch) : ProjectObserver(project), watch_(watch) {}
    void runComputed(Run *) override {
        if (watch_.refresh_)
            watch_.refresh_();
    }
    void basinClosed() override { watch_.closeLater(); }
    void basinOpened(BasinManager *basin) override {
        if (basin != watch_.basin())
            watch_.closeLater();
    }
    void basinDeleted(const std::string &) override {
        if (!watch_.basin())
            watch_.closeLater();
    }

private:
    ResultsWatch &watch_;
};

class ResultsWatch::BasinWatch : public BasinObserver {
public:
    BasinWatch(BasinManager *basin, ResultsWatch &watch) : BasinObserver(basin), watch_(watch) {}
    void elementDeleted(HydrologicElement *element) override {
        if (element && !watch_.element_.empty() && element->name() == watch_.element_)
            watch_.closeLater();
    }

private:
    ResultsWatch &watch_;
};

ResultsWatch::ResultsWatch(Action refresh, Action close)
    : refresh_(std::move(refresh)), close_(std::move(close)) {
    Project *project = currentProject();
    if (!project)
        return;
    project_ = std::make_unique<ProjectWatch>(project, *this);
    if (BasinManager *basin = project->currentBasinModel())
        basin_ = std::make_unique<BasinWatch>(basin, *this);
}

ResultsWatch::~ResultsWatch() = default;

Project *ResultsWatch::project() const {
    return project_ ? static_cast<Project *>(project_->component()) : nullptr;
}

BasinManager *ResultsWatch::basin() const {
    Project *p = project();
    if (!p || !basin_ || !basin_->component())
        return nullptr;
    BasinManager *basin = p->currentBasinModel();
    return basin == basin_->component() ? basin : nullptr;
}

HydrologicElement *ResultsWatch::element(const std::string &name) const {
    BasinManager *b = basin();
    return b && !name.empty() ? b->getElement(name) : nullptr;
}

void ResultsWatch::closeLater() {
    // The notice arrives inside the model's own loop over its listeners: the window closes
    // once that loop has returned.
    if (closing_ || !close_)
        return;
    closing_ = true;
    QTimer::singleShot(0, [close = close_] { close(); });
}

void ResultsWatch::putRunHeader(std::map<std::string, std::string> &texts) const {
    Project *p = project();
    RunSummaryHeader header;
    if (p)
        runSummaryHeader(p->name(), p->currentRun(), p->currentControlSpecs(), header);
    const std::pair<const char *, const std::string *> fields[] = {
        {"ProjectName", &header.projectName},   {"RunName", &header.runName},
        {"SimulationStartTime", &header.start}, {"SimulationEndTime", &header.end},
        {"ExecutionTime", &header.executionTime}, {"BasinName", &header.basinName},
        {"PrecipitationName", &header.metName}, {"ControlName", &header.controlName}};
    for (const auto &[key, text] : fields)
        texts[key] = *text;
}

} // namespace tal
