// ProgressSubject and ProgressObserver: names, flags and values told to attached observers.
#include "tal/core/ProgressSubject.h"

#include "tal/core/ComputeStop.h"
#include "tal/core/Messages.h"

#include <algorithm>

namespace tal {

// The subject starts with no observers, both flags at 1 and a value of 0.
ProgressSubject::ProgressSubject(const std::string &name) : name_(name) {}

// Only the name and value carry over. The copy is marked modified and compute-dirty, and it has no
// observers, because attach was never called for it.
ProgressSubject::ProgressSubject(const ProgressSubject &other)
    : name_(other.name_), modified_(1), computeDirty_(1), value_(other.value_) {}

ProgressSubject::~ProgressSubject() {
    // Observers that outlive their subject must not reach back into it when they go.
    for (ProgressObserver *observer : observers_)
        observer->subject_ = nullptr;
}

int ProgressSubject::setName(const std::string &name) {
    // The loop walks a copy of the list, so an observer that detaches or is destroyed inside
    // nameChanged cannot invalidate it. The observers run before name_ changes, so name() still
    // returns the old name while they run.
    const std::vector<ProgressObserver *> told = observers_;
    for (ProgressObserver *observer : told)
        observer->nameChanged(name);
    name_ = name;
    modified_ = 1;
    computeDirty_ = 1;
    return 1;
}

void ProgressSubject::setModified(int flag) {
    modified_ = flag;
}
void ProgressSubject::setComputeDirty(int flag) {
    computeDirty_ = flag;
}

void ProgressSubject::setValue(int value) {
    value_ = value;
    // The value is stored before anyone is told. Each observer gets a pointer to value_, not a
    // copy.
    const std::vector<ProgressObserver *> told = observers_;
    for (ProgressObserver *observer : told)
        observer->valueChanged(&value_);
}

std::string ProgressSubject::name() const {
    return name_;
}
int ProgressSubject::isModified() const {
    return modified_;
}
int ProgressSubject::isComputeDirty() const {
    return computeDirty_;
}
int ProgressSubject::value() const {
    return value_;
}
int ProgressSubject::kind() const {
    return 100;
}
int ProgressSubject::validate() {
    return 0;
}
int ProgressSubject::compute() {
    return 0;
}
void ProgressSubject::writeParameters(std::ostream &out) {}

std::unique_ptr<ProgressObserver> ProgressSubject::createObserver() {
    return std::make_unique<ProgressObserver>(this);
}

void ProgressSubject::notifyAll() {
    const std::vector<ProgressObserver *> told = observers_;
    for (ProgressObserver *observer : told)
        observer->update();
}

void ProgressSubject::setState(int state) {
    // Only state 1 changes the subject. It is also the only state that sets the value. Every other
    // state just passes through to the observers.
    if (state == 1) {
        computeDirty_ = 0;
        value_ = 1;
    }
    const std::vector<ProgressObserver *> told = observers_;
    for (ProgressObserver *observer : told)
        observer->stateChanged(state);
}

void ProgressSubject::attach(ProgressObserver *observer) {
    observers_.push_back(observer);
}

void ProgressSubject::detach(ProgressObserver *observer) {
    // Only the first matching entry is removed. The observer's destructor, in contrast, removes
    // every entry of itself.
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
        observers_.erase(it);
}

int ProgressSubject::computeStopped() {
    // When no stop was requested, nothing is posted.
    if (computeStopFlag() == 0)
        return 0;
    postMessage("Compute stopped by user", kSeverityNote, kMessageList);
    return -1;
}

ProgressObserver::ProgressObserver(ProgressSubject *subject) : subject_(subject) {
    // A null subject is allowed; the observer is then attached to nothing.
    if (subject_)
        subject_->attach(this);
}

ProgressObserver::~ProgressObserver() {
    if (!subject_)
        return;
    auto &list = subject_->observers_;
    // Every entry of this observer is erased, including duplicates from repeated attach calls.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

} // namespace tal
