// What the basin model asks of the current project: its flow gages. The project registers
// itself here when it becomes current; without one, no gage is found.
#pragma once

#include <string>

namespace tal {

class TimeSeriesRecord;

// A flow gage of the project's gage list, as the elements see it.
class FlowGage {
public:
    virtual ~FlowGage() = default;
    virtual std::string gageName() const = 0;
    // The gage's observed series; owned by the gage.
    virtual TimeSeriesRecord &seriesRecord() = 0;
    // The pathname of the series, for messages.
    virtual std::string pathname() = 0;
};

class CurrentProjectServices {
public:
    virtual ~CurrentProjectServices() = default;
    // The flow gage of that name, or null.
    virtual FlowGage *findFlowGage(const std::string &name) = 0;
};

// The registered project; null when no project is current.
void setCurrentProjectServices(CurrentProjectServices *services);
CurrentProjectServices *currentProjectServices();
// The current project's flow gage of that name; null without a current project.
FlowGage *findCurrentFlowGage(const std::string &name);

} // namespace tal
