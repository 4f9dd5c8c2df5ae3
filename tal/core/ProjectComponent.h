// ProjectComponent, the base of what a project keeps in files of its own, and its observers.
#pragma once

#include "tal/core/DateTime.h"

#include <string>
#include <vector>

namespace tal {

class ComponentObserver;

class ProjectComponent {
public:
    explicit ProjectComponent(const std::string &name);
    // Name and description copied; the copy is modified now and has no listeners.
    ProjectComponent(const ProjectComponent &other);
    ProjectComponent &operator=(const ProjectComponent &) = delete;
    virtual ~ProjectComponent();

    virtual void setName(const std::string &name);
    virtual void setDescription(const std::string &description);
    // The base keeps no unit system.
    virtual int setUnitSystem(int unitSystem);
    // "english" gives 1, else "si" or "metric" 2 (any case, anywhere in the text); -1 otherwise.
    virtual int setUnitSystemText(const std::string &text);
    virtual int setLastModifiedTime(const std::string &text);
    virtual DateTime setLastModified(const DateTime &time);
    virtual int setLastModifiedDate(const std::string &text);
    virtual void touch();
    virtual void setComputeDirty(int flag);
    virtual void setModelDirty(int flag);
    virtual int isModelDirty() const;
    virtual int isComputeDirty() const;
    virtual int componentCount() const;
    virtual int writeFile(const std::string &fileName, const std::string &text);
    virtual void notifyListeners(int unused);

    const std::string &name() const { return name_; }
    const std::string &description() const { return description_; }
    const DateTime &lastModified() const { return lastModified_; }

    void addListener(ComponentObserver *observer);
    void removeListener(ComponentObserver *observer);

protected:
    const std::vector<ComponentObserver *> &listeners() const { return listeners_; }

    DateTime lastModified_;
    std::string name_;
    std::string description_;
    int computeDirty_ = 1;
    int modelDirty_ = 0;

private:
    friend class ComponentObserver;
    std::vector<ComponentObserver *> listeners_;
};

// Attaches to its component when made and detaches when destroyed.
class ComponentObserver {
public:
    explicit ComponentObserver(ProjectComponent *component);
    ComponentObserver(const ComponentObserver &) = delete;
    ComponentObserver &operator=(const ComponentObserver &) = delete;
    virtual ~ComponentObserver();

    virtual void nameChanged(const std::string &name) {}
    virtual void descriptionChanged(const std::string &description) {}
    virtual void componentChanged() {}
    // The component is being destroyed; component() is already null. Observers may delete
    // themselves or other observers of the same component from here.
    virtual void componentDestroyed() {}

    // The observed component; null once that component has been destroyed.
    ProjectComponent *component() const { return component_; }

private:
    friend class ProjectComponent;
    ProjectComponent *component_;
    // Entries of this observer in components' lists: its end stops looking once all are gone.
    int listings_ = 0;
};

} // namespace tal
