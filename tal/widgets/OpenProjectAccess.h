// The save-changes check's view of the open project: whichever project is current when it is
// asked (it never keeps one), its models, gages and paired data.
#pragma once

#include "tal/widgets/TalApplication.h"

namespace tal {

class OpenProjectAccess : public ProjectAccess {
public:
    // Mask bits: 16 the basin model, 8 the meteorologic model, 4 the control specifications
    // and the runs, 2 the gages and paired data; with every bit (31) also the project file.
    bool isModelModified(int mask) const override;
    int save() override;
    int saveBasinModel() override;
    int saveMetModel() override;
    // The control specifications and the run file.
    int saveControlSpecs() override;
    // The gage file and the paired-data file.
    int saveGageData() override;
    std::string currentModelName(ModelKind kind) const override;
    std::string modelFileName(ModelKind kind, const std::string &name) const override;
    std::string projectDirectory() const override;
    void deleteModel(ModelKind kind, const std::string &name) override;
};

// The project the program-wide dialog helpers work on: the one the application was given,
// else the current project.
ProjectAccess &dialogProject();

} // namespace tal
