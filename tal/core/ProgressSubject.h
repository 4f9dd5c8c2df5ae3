// ProgressSubject, the observable base of per-subbasin and per-zone objects, and its observers.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class ProgressObserver;

class ProgressSubject {
public:
    explicit ProgressSubject(const std::string &name);
    // Name and value copied; both flags 1; no observers.
    ProgressSubject(const ProgressSubject &other);
    ProgressSubject &operator=(const ProgressSubject &) = delete;
    virtual ~ProgressSubject();

    // Tells the observers the new name before storing it; both flags become 1; returns 1.
    virtual int setName(const std::string &name);
    virtual void setModified(int flag);
    virtual void setComputeDirty(int flag);
    virtual void setValue(int value);
    virtual std::string name() const;
    virtual int isModified() const;
    virtual int isComputeDirty() const;
    virtual int value() const;
    virtual int kind() const;
    virtual int validate();
    virtual int compute();
    virtual void writeParameters(std::ostream &out);
    // A new observer attached to this subject; the caller owns it.
    virtual std::unique_ptr<ProgressObserver> createObserver();
    virtual void notifyAll();
    // State 1 clears the compute-dirty flag and sets the value to 1; every state is passed on.
    virtual void setState(int state);

    void attach(ProgressObserver *observer);
    void detach(ProgressObserver *observer);

    // -1 (and a note in the compute's messages) when a stop was asked for, else 0.
    static int computeStopped();

protected:
    std::string name_;
    int modified_ = 1;
    int computeDirty_ = 1;
    int value_ = 0;

private:
    friend class ProgressObserver;
    std::vector<ProgressObserver *> observers_;
};

// Attaches to its subject when made and detaches when destroyed.
class ProgressObserver {
public:
    explicit ProgressObserver(ProgressSubject *subject);
    ProgressObserver(const ProgressObserver &) = delete;
    ProgressObserver &operator=(const ProgressObserver &) = delete;
    virtual ~ProgressObserver();

    virtual int kind() const { return 3; }
    virtual void nameChanged(const std::string &name) {}
    virtual void valueChanged(const int *value) {}
    virtual void update() {}
    virtual void stateChanged(int state) {}

    // The observed subject; null once that subject has been destroyed.
    ProgressSubject *subject() const { return subject_; }

private:
    friend class ProgressSubject;
    ProgressSubject *subject_;
};

} // namespace tal
