// The registration of the current project's services for the basin model.
#include "tal/basin/CurrentProject.h"

namespace tal {

namespace {
CurrentProjectServices *registered = nullptr;
}

void setCurrentProjectServices(CurrentProjectServices *services) {
    registered = services;
}

CurrentProjectServices *currentProjectServices() {
    return registered;
}

FlowGage *findCurrentFlowGage(const std::string &name) {
    return registered ? registered->findFlowGage(name) : nullptr;
}

} // namespace tal
