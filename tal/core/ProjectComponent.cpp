// ProjectComponent and ComponentObserver: names, dirty flags, last-modified time and listeners.
#include "tal/core/ProjectComponent.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace tal {

namespace {

using plat::text::lower;

} // namespace

ProjectComponent::ProjectComponent(const std::string &name)
    : lastModified_(kGranularitySecond), name_(name) {}

ProjectComponent::ProjectComponent(const ProjectComponent &other)
    : lastModified_(kGranularityMinute), name_(other.name_), description_(other.description_),
      computeDirty_(1), modelDirty_(1) {
    lastModified_.setCurrent();
}

ProjectComponent::~ProjectComponent() {
    // Observers that outlive their component must not reach back into it when they go. Each is
    // taken off the list before it hears of the end, so that one deleted by another's notice
    // is never reached.
    while (!listeners_.empty()) {
        ComponentObserver *observer = listeners_.front();
        const auto gone = std::remove(listeners_.begin(), listeners_.end(), observer);
        observer->listings_ -= static_cast<int>(listeners_.end() - gone);
        listeners_.erase(gone, listeners_.end());
        observer->component_ = nullptr;
        observer->componentDestroyed();
    }
}

void ProjectComponent::setName(const std::string &name) {
    name_ = name;
    const std::vector<ComponentObserver *> told = listeners_;
    for (ComponentObserver *observer : told)
        observer->nameChanged(name_);
}

void ProjectComponent::setDescription(const std::string &description) {
    description_ = description;
    const std::vector<ComponentObserver *> told = listeners_;
    for (ComponentObserver *observer : told)
        observer->descriptionChanged(description_);
}

int ProjectComponent::setUnitSystem(int unitSystem) {
    return 0;
}

int ProjectComponent::setUnitSystemText(const std::string &text) {
    const std::string folded = lower(text);
    if (folded.find("english") != std::string::npos)
        return setUnitSystem(1);
    if (folded.find("si") != std::string::npos || folded.find("metric") != std::string::npos)
        return setUnitSystem(2);
    return -1;
}

int ProjectComponent::setLastModifiedTime(const std::string &text) {
    return lastModified_.setTime(text);
}

DateTime ProjectComponent::setLastModified(const DateTime &time) {
    lastModified_ = time;
    return lastModified_;
}

int ProjectComponent::setLastModifiedDate(const std::string &text) {
    return lastModified_.setDate(text);
}

void ProjectComponent::touch() {
    setComputeDirty(1);
    setModelDirty(1);
    lastModified_.setCurrent();
}

void ProjectComponent::setComputeDirty(int flag) {
    computeDirty_ = flag;
}
void ProjectComponent::setModelDirty(int flag) {
    modelDirty_ = flag;
}
int ProjectComponent::isModelDirty() const {
    return modelDirty_;
}
int ProjectComponent::isComputeDirty() const {
    return computeDirty_;
}
int ProjectComponent::componentCount() const {
    return 0;
}
int ProjectComponent::writeFile(const std::string &fileName, const std::string &text) {
    return 0;
}
void ProjectComponent::notifyListeners(int unused) {}

void ProjectComponent::addListener(ComponentObserver *observer) {
    listeners_.push_back(observer);
    ++observer->listings_;
}

void ProjectComponent::removeListener(ComponentObserver *observer) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), observer);
    if (it != listeners_.end()) {
        listeners_.erase(it);
        --observer->listings_;
    }
}

ComponentObserver::ComponentObserver(ProjectComponent *component) : component_(component) {
    if (component_)
        component_->addListener(this);
}

ComponentObserver::~ComponentObserver() {
    if (!component_)
        return;
    // An observer added twice is listed twice; none of its entries may stay behind. The
    // search runs from the end, where the observers made last are, and stops at the last
    // entry: a model whose thousands of parts follow one component lets them go in reverse
    // order, each found at once.
    auto &list = component_->listeners_;
    for (auto i = list.size(); i > 0 && listings_ > 0; --i) {
        if (list[i - 1] == this) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
            --listings_;
        }
    }
}

} // namespace tal
