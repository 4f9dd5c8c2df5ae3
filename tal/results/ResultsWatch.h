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
#include <vector>

class QWidget;

namespace tal {

class BasinManager;
class HydrologicElement;
class Project;
struct RunSummaryHeader;

// Where a result window finds its elements when they are not those of the open basin model:
// an optimisation trial's own copies, computed into records of their own. The window asks the
// source by name each time it fills itself; once the source's elements are gone it answers
// null and calls gone, which closes the window.
class ResultSource {
public:
    virtual ~ResultSource() = default;
    // The element of that name; null once the source's elements are gone.
    virtual HydrologicElement *element(const std::string &name) const = 0;
    // Every element, in the source's order; empty once gone.
    virtual std::vector<HydrologicElement *> elements() const = 0;
    // Opens (or raises) the results graph of the element over the window.
    virtual void openGraph(const std::string &element, QWidget *parent) const = 0;
    // The run header under the keys of the summary layouts.
    virtual void putRunHeader(std::map<std::string, std::string> &texts) const = 0;
    // Appended to the window's title: what the window shows, beside the element's name.
    virtual std::string titleSuffix() const = 0;
    // The instance key of the window of an element: distinct from the basin model's window.
    virtual std::string instanceKey(const std::string &element) const = 0;
    // Called by the source when its elements go; set by the watch.
    std::function<void()> gone;
};

// The header's texts under the keys of the summary layouts ("ProjectName", "RunName", ...).
void putRunHeaderTexts(const RunSummaryHeader &header, std::map<std::string, std::string> &texts);

class ResultsWatch {
public:
    using Action = std::function<void()>;
    // Watches the current project and its open basin model; made inside a SourceScope, it
    // takes the scope's source instead of the basin model and follows the source.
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
    // Opens (or raises) the results graph of the element over the window: the source's graph,
    // else the basin model's for the current run; nothing when neither has the element.
    void openGraph(const std::string &name, QWidget *parent) const;
    // Names of elements whose deletion closes the window.
    void setWatchedElement(const std::string &name) { element_ = name; }
    // The elements of the kinds (other 0 for one kind), from the source or the basin model.
    std::vector<HydrologicElement *> elementsOfKinds(int kind, int other) const;

    const ResultSource *source() const { return source_.get(); }
    // The source's title suffix; empty without a source.
    std::string titleSuffix() const;

private:
    class ProjectWatch;
    class BasinWatch;
    void closeLater();
    Action refresh_;
    Action close_;
    std::string element_;
    std::unique_ptr<ProjectWatch> project_;
    std::unique_ptr<BasinWatch> basin_;
    std::unique_ptr<ResultSource> source_;
    bool closing_ = false;
};

// While it lives, the window made (its watch) takes the source: a window shows the source's
// elements from its first fill on. The scope hands its source to one watch only.
class SourceScope {
public:
    explicit SourceScope(std::unique_ptr<ResultSource> source);
    ~SourceScope();
    SourceScope(const SourceScope &) = delete;
    SourceScope &operator=(const SourceScope &) = delete;

private:
    std::unique_ptr<ResultSource> source_;
    friend class ResultsWatch;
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
