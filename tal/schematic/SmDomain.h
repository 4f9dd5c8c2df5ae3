// The schematic model: the canvas of the current basin model, one glyph per element with the
// links between them and the background maps, kept in step with the basin model, the project
// and the project manager through observers of its own.
#pragma once

#include "tal/basin/BasinMap.h"
#include "tal/schematic/TalDomain.h"

#include <functional>
#include <memory>
#include <string>

namespace tal {

class BasinManager;
class Project;
class ProjectManager;

class SmDomain : public TalDomain {
    Q_OBJECT
public:
    // Takes the project's current basin model (none when there is none).
    SmDomain(Project *project, ProjectManager *manager, QObject *parent = nullptr);
    ~SmDomain() override;

    // Sets the margin, remembers the view and populates.
    void attachView(SmView *view);
    // The basin model shown; null while none is current.
    BasinManager *basinModel() const;
    Project *project() const;
    WorldRect worldExtents() const override;

    void populate();
    void clear();
    void rebuild();

    // The notifications, by the observer that hears them.
    void elementAdded(HydrologicElement *element);
    void elementRemoved(HydrologicElement *element);
    void basinNameChanged(const std::string &name);
    void unitSystemChanged();
    void basinClosed();
    void basinOpened();
    void basinDeleted(const std::string &name);
    void projectOpened(Project &project);
    void projectClosing();
    void detachObservers();

    // The window that shows the view is told of the title and basin text through this.
    std::function<void(const std::string &title, const std::string &basinText)> onTitle;
    // ... and of the summary controls (false: results of an old unit system are not offered).
    std::function<void(bool)> onSummaryControls;
    // ... and of map layers of each kind after a population.
    std::function<void(bool boundary, bool river)> onMapLayers;

private:
    class BasinWatch;
    class ProjectWatch;
    class ManagerWatch;
    void watchBasin(BasinManager *basin);
    void watchProject(Project *project);

    std::unique_ptr<BasinWatch> basinWatch_;
    std::unique_ptr<ProjectWatch> projectWatch_;
    std::unique_ptr<ManagerWatch> managerWatch_;
    BasinMap map_;
};

} // namespace tal
