// What a result window watches: the current project and its basin model. The window holds
// neither: it asks the watch for them (null once they are gone) and finds its element by name,
// so nothing it holds can be deleted under it. A recompute of a run asks the window to
// refresh; a basin model that closes or is replaced, or a project that closes, closes it.
#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tal {

class BasinManager;
class HydrologicElement;
class Project;

class ResultsWatch {
public:
    using Action = std::function<void()>;
    // Watches the current project and its open basin model.
    ResultsWatch(Action refresh, Action close);
    ~ResultsWatch();
    ResultsWatch(const ResultsWatch &) = delete;
    ResultsWatch &operator=(const ResultsWatch &) = delete;

    // Null once the project has gone.
    Project *project() const;
    // The watched basin model while it is still the project's open one; else null.
    BasinManager *basin() const;
    // The basin model's element of that name, or null.
    HydrologicElement *element(const std::string &name) const;
    // The current run's header (project, run, times, models) under the keys the summary
    // layouts name; empty texts without a project.
    void putRunHeader(std::map<std::string, std::string> &texts) const;
    // Names of elements whose deletion closes the window.
    void setWatchedElement(const std::string &name) { element_ = name; }

private:
    class ProjectWatch;
    class BasinWatch;
    void closeLater();
    Action refresh_;
    Action close_;
    std::string element_;
    std::unique_ptr<ProjectWatch> project_;
    std::unique_ptr<BasinWatch> basin_;
    bool closing_ = false;
};

// A watch that refreshes or closes the window while the window still exists.
template <class Window>
std::unique_ptr<ResultsWatch> watchFor(Window *window) {
    QPointer<Window> self(window);
    return std::make_unique<ResultsWatch>(
        [self] {
            if (self)
                self->refresh();
        },
        [self] {
            if (self)
                self->close();
        });
}

} // namespace tal
