// ProjectDefaults: a project's default attributes (the record the basin model creates its
// elements from) with their "Default Attributes: " block of the projects, project and basin
// files. It is the basin model's DefaultAttributes, so a project hands it to the basin model as
// it stands.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/core/KeywordBlock.h"

#include <ostream>

namespace tal {

class ProjectDefaults : public DefaultAttributes {
public:
    // The built-in defaults: unit systems unset, methods unspecified, warnings on.
    ProjectDefaults();
    ProjectDefaults(const DefaultAttributes &attributes) : DefaultAttributes(attributes) {}

    // Writes the block, an empty line first. An unset unit system is written as "Unset".
    void write(std::ostream &out) const;
    // Applies the lines of a keyword block that it knows and marks them used; lines already
    // used are skipped and unknown lines stay unmarked for the caller to report.
    void read(KeywordList &lines);
};

} // namespace tal
