// Element: name, description, angles, location, state flags, observers and the stop request.
#include "tal/basin/Element.h"

#include "tal/core/ComputeStop.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"

#include <utility>

namespace tal {

// The checks run in order and stop at the first failure, so only one error is posted. For example,
// "a/b" is refused for its slash before its length is looked at, and a 63-character name fails
// only the length test because kElementNameMaxLength is 62.
int checkElementName(const std::string &name) {
    if (name.empty()) {
        postMessage("Element name cannot be empty", kSeverityError, kMessageNotice);
        return -1;
    }
    if (name.find('/') != std::string::npos) {
        postMessage1("Element name, %s, cannot contain \"/\": it separates the parts of the "
                     "element's data set names.",
                     name, kSeverityError, kMessageNotice);
        return -1;
    }
    if (name.size() > kElementNameMaxLength) {
        postMessage2("Element name, %s, is longer than %d characters: the element's data set "
                     "names could not hold it.",
                     name, static_cast<int>(kElementNameMaxLength), kSeverityError,
                     kMessageNotice);
        return -1;
    }
    return 0;
}

Element::Element(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                 double fromCanvasY)
    : name_(name), location_(this, canvasX, canvasY, fromCanvasX, fromCanvasY) {}

// ElementKeywordTarget is default-constructed, and the dirty flags, observers and name index keep
// their initial values rather than those of other. So a copy starts dirty, unobserved and outside
// any index.
Element::Element(const Element &other)
    : ElementKeywordTarget(), name_(other.name_), description_(other.description_),
      latitude_(other.latitude_), longitude_(other.longitude_),
      location_(this, other.location_), computed_(other.computed_) {}

Element::~Element() {
    // The list is moved out and emptied first, and each observer's element_ is nulled before it is
    // told. That way its own destructor, or a detach during elementDestroyed, finds nothing to
    // remove from the list being walked.
    const std::vector<ElementObserver *> observers = std::move(observers_);
    observers_.clear();
    for (ElementObserver *observer : observers) {
        observer->element_ = nullptr;
        observer->elementDestroyed();
    }
}

int Element::setName(const std::string &newName) {
    // Same name: success, with no notice and nothing dirtied.
    if (newName == name_)
        return 0;
    if (checkElementName(newName) != 0)
        return -1;
    // Names of 21 to 62 characters are accepted, but with a warning.
    if (newName.size() > kElementNameWarnLength)
        postMessage1("Element name, %s, exceeds 20 characters.", newName, kSeverityWarning,
                     kMessageNotice);
    // Observers hear the new name while name() still gives the old one. The index is told after
    // the swap, with the old name so it can find its entry.
    notifyObservers([&](ElementObserver &o) { o.nameChanged(newName); });
    const std::string oldName = std::exchange(name_, newName);
    if (nameIndex_)
        nameIndex_->elementRenamed(*this, oldName);
    // Both flags are set through the virtual setters, so an override such as a diversion's
    // setComputeDirty also runs.
    setModelDirty(1);
    setComputeDirty(1);
    return 0;
}

void Element::setDescription(const std::string &description) {
    if (description == description_)
        return;
    description_ = description;
    // Unlike a rename, a new description marks only the model dirty; compute stays clean.
    setModelDirty(1);
    notifyObservers([&](ElementObserver &o) { o.descriptionChanged(description_); });
}

void Element::latLongChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    notifyObservers([&](ElementObserver &o) { o.latLongChanged(latitude_, longitude_); });
}

namespace {
// The packed value from a text; -1 (refused) is also the answer for a number that no int holds.
int packedFromText(const std::string &text, int &packed) {
    if (parseLeadingInteger(text, packed) != 0 || packed == -1)
        return -1;
    return 0;
}
} // namespace

int Element::setLatitudeText(const std::string &text) {
    int packed = 0;
    if (packedFromText(text, packed) != 0)
        return -1;
    setLatitudePacked(packed);
    return 0;
}

void Element::setLatitudePacked(int packed) {
    DmsAngle angle;
    angle.setPacked(packed);
    setLatitude(angle);
}

void Element::setLatitude(const DmsAngle &angle) {
    // Only operator!= is used. An equal angle returns early, so setting the same value dirties
    // nothing and notifies no one.
    if (!(latitude_ != angle))
        return;
    latitude_.copyFrom(angle);
    latLongChanged();
}

int Element::setLatitude(int degrees, int minutes, int seconds) {
    DmsAngle angle;
    // An angle that set refuses leaves the latitude unchanged and returns -1.
    if (angle.set(degrees, minutes, seconds) != 0)
        return -1;
    setLatitude(angle);
    return 0;
}

int Element::setLongitudeText(const std::string &text) {
    int packed = 0;
    if (packedFromText(text, packed) != 0)
        return -1;
    setLongitudePacked(packed);
    return 0;
}

void Element::setLongitudePacked(int packed) {
    DmsAngle angle;
    angle.setPacked(packed);
    setLongitude(angle);
}

void Element::setLongitude(const DmsAngle &angle) {
    if (!(longitude_ != angle))
        return;
    longitude_.copyFrom(angle);
    latLongChanged();
}

int Element::setLongitude(int degrees, int minutes, int seconds) {
    DmsAngle angle;
    // As for latitude, a refused angle leaves the longitude unchanged.
    if (angle.set(degrees, minutes, seconds) != 0)
        return -1;
    setLongitude(angle);
    return 0;
}

void Element::setModelDirty(int flag) {
    // These are plain setters; unlike setComputed, they notify no observer.
    modelDirty_ = flag;
}

void Element::setComputeDirty(int flag) {
    computeDirty_ = flag;
}

void Element::setComputed(int flag) {
    computed_ = flag;
    notifyObservers([&](ElementObserver &o) { o.computedChanged(flag); });
}

// Do-nothing defaults; validate and compute report 0.
void Element::clearResults() {}

int Element::validate() {
    return 0;
}

int Element::compute() {
    return 0;
}

std::string Element::kindName() const {
    return elementKindName(kind());
}

void Element::write(std::ostream &out) {
    out << kindName() << ": " << name_ << '\n';
    // The description, latitude and longitude lines appear only when set, whereas dump prints
    // every field.
    if (!description_.empty())
        out << "     Description: " << description_ << '\n';
    if (latitude_.isDefined())
        out << "     Latitude:  " << latitude_.packed() << '\n';
    if (longitude_.isDefined())
        out << "     Longitude: " << longitude_.packed() << '\n';
    location_.write(out);
}

void Element::dump(std::ostream &out) {
    out << "Name: " << name_ << '\n';
    out << "  Description: " << description_ << '\n';
    out << "  Type: " << kindName() << '\n';
    out << "  Latitude: " << latitude_.packed() << '\n';
    out << "  Longitude: " << longitude_.packed() << '\n';
    out << "  Compute Dirty: " << (computeDirty_ ? "Yes" : "No") << '\n';
    out << "  Model Dirty: " << (modelDirty_ ? "Yes" : "No") << '\n';
}

std::unique_ptr<ElementObserver> Element::createObserver() {
    return std::make_unique<ElementObserver>(this);
}

void Element::locationChanged() {
    notifyObservers([&](ElementObserver &o) { o.locationChanged(location_); });
}

void Element::computeStarting() {
    notifyObservers([](ElementObserver &o) { o.computeStarting(); });
}

void Element::computeFinished(int ok) {
    // Only ok == 1 clears compute-dirty and marks the element computed, and observers get
    // computedChanged first. Any other value leaves the flags as they are, yet observers still get
    // computeFinished.
    if (ok == 1) {
        setComputeDirty(0);
        setComputed(1);
    }
    notifyObservers([&](ElementObserver &o) { o.computeFinished(ok); });
}

void Element::attachObserver(ElementObserver *observer) {
    // There is no duplicate check. detachObserver removes the first match only, so an observer
    // attached twice needs two detaches.
    observers_.push_back(observer);
}

void Element::detachObserver(ElementObserver *observer) {
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
        observers_.erase(it);
}

void Element::setStopRequested(int flag) {
    setComputeStop(flag);
}

int Element::stopRequested() {
    if (computeStopFlag() == 0)
        return 0;
    // The note is posted again on every call while the flag stays set.
    postMessage("Compute stopped by user", kSeverityNote, kMessageList);
    return -1;
}

ElementObserver::ElementObserver(Element *element) : element_(element) {
    // A null element leaves the observer unattached.
    if (element_)
        element_->attachObserver(this);
}

ElementObserver::~ElementObserver() {
    // element_ is null once the element's destructor has reached this observer, so no detach is
    // tried on an element that is gone.
    if (element_)
        element_->detachObserver(this);
}

int ElementObserver::elementKind() const {
    // 0 once the element is gone.
    return element_ ? element_->kind() : 0;
}

} // namespace tal
