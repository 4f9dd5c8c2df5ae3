// ControlManager: the time window and interval of a project's runs, and its ".control" file.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/ProjectComponent.h"

#include <string>

namespace tal {

// A listener of control specifications: the window and interval changes come after the three
// component notifications.
class ControlObserver : public ComponentObserver {
public:
    using ComponentObserver::ComponentObserver;
    virtual void startChanged(const DateTime &start) {}
    virtual void endChanged(const DateTime &end) {}
    virtual void intervalChanged(int minutes) {}
};

class ControlManager : public ProjectComponent {
public:
    explicit ControlManager(const std::string &name);
    ControlManager(const ControlManager &other);

    // Control specifications have no unit system.
    int setUnitSystem(int unitSystem) override;
    int componentCount() const override { return 0; }
    // Writes the control file at path: 0, or -1 after a notice.
    int writeFile(const std::string &path, const std::string &unused = std::string()) override;

    void setStart(const DateTime &start);
    int setStartDate(const std::string &date);
    int setStartTime(const std::string &time);
    void setEnd(const DateTime &end);
    int setEndDate(const std::string &date);
    int setEndTime(const std::string &time);
    void setTimeInterval(int minutes);
    void setShowIntervalInHours(int flag) { showIntervalInHours_ = flag; }

    const DateTime &start() const { return start_; }
    const DateTime &end() const { return end_; }
    int timeInterval() const { return interval_; }
    int showIntervalInHours() const { return showIntervalInHours_; }

    // -1 without a positive interval or a defined window; else whole intervals + 1.
    int numberOfIntervals() const;
    // The same count, not cut to an int: a window of more steps than an int holds is counted.
    long long stepCount() const;

    // What `series` series of doubles over the window would take (a compute keeps about four
    // per element) against the memory the program may plan for.
    struct WindowMemory {
        long long steps = 0;
        long double needed = 0, available = 0;
        // More steps than an int counts, or more memory than there is, do not fit.
        bool fits = true;
        // Whole megabytes, as the messages that refuse a window give them.
        long long neededMegabytes() const { return static_cast<long long>(needed / 1048576.0L); }
        long long availableMegabytes() const {
            return static_cast<long long>(available / 1048576.0L);
        }
    };
    WindowMemory memoryFor(long long series) const;
    // 0 when the window can be computed; -1 after posting the first fault as an error.
    int validate() const;

private:
    void changed(int which);

    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    int interval_ = 0;
    int showIntervalInHours_ = 0;
};

// The memory a compute or an import may plan for: the machine's physical memory, or less once
// a ceiling is set (bytes; 0 takes it away), for a host that gives the program less.
long double plannableMemory();
void setMemoryCeiling(long long bytes);

// Reads a control file into control (which keeps its name): 0, or -1 after a message with the
// object untouched.
int readControlFile(const std::string &path, ControlManager &control);

} // namespace tal
