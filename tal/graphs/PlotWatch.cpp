// The project and basin observers of a plot dialog.
#include "tal/graphs/PlotWatch.h"

#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

#include <QTimer>

namespace tal {

// Each project notice handled here can close the dialog: a closed basin or destroyed project
// always closes it, an opened or deleted basin closes it only on the checks below.
class PlotWatch::ProjectSide : public ProjectObserver {
public:
    ProjectSide(Project* project, PlotWatch& watch) : ProjectObserver(project), watch_(watch) {}
    void basinClosed() override { watch_.closeLater(); }
    void basinOpened(BasinManager* basin) override {
        // basin() returns null once the project's current model is not the watched one, so opening
        // any other model closes the dialog.
        if (basin != watch_.basin()) watch_.closeLater();
    }
    void basinDeleted(const std::string&) override {
        // The deleted model's name is not compared: the dialog closes only if the watched model
        // can no longer be reached.
        if (!watch_.basin()) watch_.closeLater();
    }
    void componentDestroyed() override { watch_.closeLater(); }

private:
    PlotWatch& watch_;
};

class PlotWatch::BasinSide : public BasinObserver {
public:
    BasinSide(BasinManager* basin, PlotWatch& watch) : BasinObserver(basin), watch_(watch) {}
    void elementDeleted(HydrologicElement* element) override {
        // An empty element_ means no element is watched; a match is by name only.
        if (element && !watch_.element_.empty() && element->name() == watch_.element_) watch_.closeLater();
    }
    void componentDestroyed() override { watch_.closeLater(); }

private:
    PlotWatch& watch_;
};

PlotWatch::PlotWatch(std::function<void()> close) : close_(std::move(close)) {
    Project* project = currentProject();
    if (!project) return;
    project_ = std::make_unique<ProjectSide>(project, *this);
    // The basin side exists only if a model was open at construction; without it basin() and
    // element() always return null.
    if (BasinManager* basin = project->currentBasinModel()) basin_ = std::make_unique<BasinSide>(basin, *this);
}

PlotWatch::~PlotWatch() = default;

Project* PlotWatch::project() const { return project_ ? static_cast<Project*>(project_->component()) : nullptr; }

BasinManager* PlotWatch::basin() const {
    Project* p = project();
    if (!p || !basin_ || !basin_->component()) return nullptr;
    BasinManager* basin = p->currentBasinModel();
    // Also checks the project still has this model open, so a model that was replaced gives null
    // even while its observer lives.
    return basin == basin_->component() ? basin : nullptr;
}

HydrologicElement* PlotWatch::element(const std::string& name) const {
    BasinManager* b = basin();
    // An empty name returns null without asking the model.
    return b && !name.empty() ? b->getElement(name) : nullptr;
}

void PlotWatch::closeLater() {
    // The notice comes from inside the model's own loop over its observers: the dialog closes
    // once that loop has returned.
    if (closing_ || !close_) return;
    // closing_ makes the callback run at most once however many notices arrive.
    closing_ = true;
    // The lambda holds its own copy of close_, so the call still works if this watch is destroyed
    // before the timer fires, as SmaPlotDialog::close does by resetting watch_.
    QTimer::singleShot(0, [close = close_] { close(); });
}

}  // namespace tal
