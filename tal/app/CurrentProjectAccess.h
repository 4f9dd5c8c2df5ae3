// The program-wide save-changes check's view of the open project: whatever project the project
// list has open when it asks, never one held from before.
#pragma once

#include "tal/widgets/TalApplication.h"

namespace tal {

class Project;

class CurrentProjectAccess : public ProjectAccess {
public:
    explicit CurrentProjectAccess(ProjectManager *projects) : projects_(projects) {}

    bool isModelModified(int mask) const override;
    int save() override;
    int saveBasinModel() override;
    int saveMetModel() override;
    int saveControlSpecs() override;
    int saveGageData() override;
    std::string currentModelName(ModelKind kind) const override;
    std::string modelFileName(ModelKind kind, const std::string &name) const override;
    std::string projectDirectory() const override;
    void deleteModel(ModelKind kind, const std::string &name) override;

private:
    Project *project() const;
    ProjectManager *projects_;
};

} // namespace tal
