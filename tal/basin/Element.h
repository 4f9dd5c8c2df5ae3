// Element: the root of everything placed on a basin map, with its state flags and observers.
#pragma once

#include "tal/basin/ElementLocation.h"
#include "tal/core/DmsAngle.h"
#include "tal/core/ElementInterface.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class Element;
class ElementObserver;

// Told of every rename of an element it holds, whoever renames the element: the basin model
// keeps its elements by name in one.
class ElementNameIndex {
public:
    virtual void elementRenamed(Element &element, const std::string &oldName) = 0;

protected:
    ~ElementNameIndex() = default;
};

// Names longer than this are taken with a warning.
inline constexpr std::size_t kElementNameWarnLength = 20;
// An element name is part B of its series' pathnames, and a subbasin with two losses appends
// "-1" or "-2" to it; the store keeps parts of at most 64 characters.
inline constexpr std::size_t kElementNameMaxLength = 62;

// 0 when the name can name an element's series; otherwise -1 with an error to the notices
// (empty, contains "/", or too long for a pathname part).
int checkElementName(const std::string &name);

class Element : public ElementKeywordTarget {
public:
    Element(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
            double fromCanvasY);
    // Name, description, angles, location and computed flag; dirty, without observers.
    Element(const Element &other);
    Element &operator=(const Element &) = delete;
    // Tells every observer that the element is gone; the observers stay alive.
    ~Element() override;

    // 0 renamed (or unchanged); -1 refused (see checkElementName) with nothing changed.
    virtual int setName(const std::string &newName);
    void setDescription(const std::string &description) override;
    // The keyword reader's form; setLatitudeText answers -1 for a refused text.
    void setLatitude(const std::string &text) override { setLatitudeText(text); }
    void setLongitude(const std::string &text) override { setLongitudeText(text); }
    virtual int setLatitudeText(const std::string &text);
    virtual void setLatitudePacked(int packed);
    virtual void setLatitude(const DmsAngle &angle);
    virtual int setLatitude(int degrees, int minutes, int seconds);
    virtual int setLongitudeText(const std::string &text);
    virtual void setLongitudePacked(int packed);
    virtual void setLongitude(const DmsAngle &angle);
    virtual int setLongitude(int degrees, int minutes, int seconds);
    virtual void setModelDirty(int flag);
    virtual void setComputeDirty(int flag);
    virtual void setComputed(int flag);
    virtual void clearResults();
    SchematicLocation &location() override { return location_; }
    const SchematicLocation &location() const { return location_; }
    int isComputeDirty() const { return computeDirty_; }
    int isModelDirty() const { return modelDirty_; }
    int isComputed() const { return computed_; }
    const DmsAngle &latitude() const { return latitude_; }
    const DmsAngle &longitude() const { return longitude_; }
    virtual int kind() const = 0;
    virtual int validate();
    // Below 0 failure, 0 computed, 1 already up to date.
    virtual int compute();
    virtual void write(std::ostream &out);
    virtual void dump(std::ostream &out = std::cout);
    // A plain observer of this element; the caller owns it.
    virtual std::unique_ptr<ElementObserver> createObserver();
    virtual void locationChanged();
    virtual void computeStarting();
    virtual void computeFinished(int ok);

    const std::string &name() const { return name_; }
    const std::string &description() const { return description_; }
    std::string kindName() const;

    // Called by the observers themselves.
    void attachObserver(ElementObserver *observer);
    void detachObserver(ElementObserver *observer);
    int observerCount() const { return static_cast<int>(observers_.size()); }

    // The index that holds the element by name (none for an element in no basin); a copy of
    // the element is in none.
    void setNameIndex(ElementNameIndex *index) { nameIndex_ = index; }
    ElementNameIndex *nameIndex() const { return nameIndex_; }

    // The program-wide stop request of every compute.
    static void setStopRequested(int flag);
    // -1, with the note "Compute stopped by user", while a stop is requested; else 0.
    static int stopRequested();

protected:
    // Calls f on every observer, in attach order; an observer that detaches (or is destroyed)
    // during the walk is not called again.
    template <typename F> void notifyObservers(F f) {
        const std::vector<ElementObserver *> snapshot = observers_;
        for (ElementObserver *observer : snapshot)
            if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
                f(*observer);
    }
    // The same for the observers of one observer kind, as the class that kind stands for.
    template <typename O, typename F> void notifyObserversOfKind(int observerKind, F f);

    void latLongChanged();

private:
    std::string name_;
    std::string description_;
    DmsAngle latitude_;
    DmsAngle longitude_;
    SchematicLocation location_;
    int computeDirty_ = 1;
    int modelDirty_ = 1;
    int computed_ = 0;
    std::vector<ElementObserver *> observers_;
    ElementNameIndex *nameIndex_ = nullptr;
};

} // namespace tal

#include "tal/basin/ElementObserver.h"

namespace tal {

template <typename O, typename F> void Element::notifyObserversOfKind(int observerKind, F f) {
    notifyObservers([&](ElementObserver &observer) {
        if (observer.observerKind() != observerKind)
            return;
        if (auto *typed = dynamic_cast<O *>(&observer))
            f(*typed);
    });
}

} // namespace tal
