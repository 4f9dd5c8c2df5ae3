// What a plot dialog that draws from the model watches: the current project and the basin
// model it was opened on. The dialog holds neither: it asks the watch for its element by name
// each time it draws, so nothing it uses can be deleted under it. A basin model that closes or
// is replaced, a project that closes, or the deletion of the dialog's element closes it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tal {

class BasinManager;
class HydrologicElement;
class Project;

class PlotWatch {
public:
    // Watches the current project and its open basin model; close is called once, after the
    // model's notice has been handled.
    explicit PlotWatch(std::function<void()> close);
    ~PlotWatch();
    PlotWatch(const PlotWatch&) = delete;
    PlotWatch& operator=(const PlotWatch&) = delete;

    Project* project() const;
    // The watched basin model while it is still the project's open one; else null.
    BasinManager* basin() const;
    // The basin model's element of that name, or null.
    HydrologicElement* element(const std::string& name) const;
    // The element whose deletion closes the dialog ("" for none).
    void setWatchedElement(const std::string& name) { element_ = name; }

private:
    class ProjectSide;
    class BasinSide;
    void closeLater();
    std::function<void()> close_;
    std::string element_;
    std::unique_ptr<ProjectSide> project_;
    std::unique_ptr<BasinSide> basin_;
    bool closing_ = false;
};

}  // namespace tal
