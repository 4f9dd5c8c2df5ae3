#include "tal/project/Project.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/met/MetFile.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/ProjectPaths.h"

#include <fstream>
#include <sstream>

namespace tal {

namespace {

void writeModelList(std::ostream &out, const char *header, std::vector<ModelListEntry> &list,
                    const ProjectComponent *open) {
    for (ModelListEntry &entry : list) {
        // The open model's description may be newer than the list's.
        if (open && entry.name == open->name())
            entry.description = open->description();
        out << header << entry.name;
        endLine(out);
        out << "     FileName: " << entry.fileName;
        endLine(out);
        out << "     Description: " << entry.description;
        endLine(out);
        out << "End:";
        endLine(out);
        endLine(out);
    }
}

} // namespace

std::string projectFileVersion() {
    return modelFileVersion();
}

Project::Project(const std::string &name, const std::string &projectFile,
                 const std::string &description, const DefaultAttributes &defaults)
    : ProjectComponent(name), projectFile_(projectFile), defaults_(defaults) {
    std::string fileName;
    splitPath(projectFile_, directory_, fileName);
    description_ = description;
    readProjectFile();
    runs_ = std::make_unique<RunManager>(runFile());
    setModelDirty(0);
}

Project::~Project() = default;

ProjectObserver::ProjectObserver(Project *project) : ComponentObserver(project) {}

std::string Project::runFile() const {
    return joinPath(directory_, makeFileName(name(), ".run"));
}

void Project::setDefaultAttributes(const DefaultAttributes &defaults) {
    defaults_ = defaults;
    setModelDirty(1);
}

int Project::writeProjectFile() {
    if (unreadable_) {
        postMessage1("Cannot write to project file %s", projectFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    std::ostringstream out;
    out << "Project: " << name();
    endLine(out);
    out << "     Description: " << description();
    endLine(out);
    out << "     Version: " << projectFileVersion();
    endLine(out);
    out << "     Default KST File Name: " << kstFile_;
    endLine(out);
    out << "End:";
    endLine(out);
    endLine(out);
    writeModelList(out, "Precipitation: ", mets_, met_.get());
    writeModelList(out, "Basin: ", basins_, basin_.get());
    writeModelList(out, "Control: ", controls_, control_.get());
    defaults_.write(out);
    if (!out || !replaceFile(projectFile_, out.str())) {
        postMessage1("Cannot write to project file %s", projectFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    if (runs_)
        runs_->writeRunFile(runFile(), 0);
    setModelDirty(0);
    return 0;
}

void Project::readProjectFile() {
    FileState state = fileState(projectFile_);
    if (state == FileState::Missing)
        return;
    std::ifstream in(projectFile_);
    if (state == FileState::Unreadable || !in) {
        // Not missing: the file is there and must be kept as it is.
        unreadable_ = 1;
        postMessage1("Project file, %s, cannot be read", projectFile_, kSeverityError,
                     kMessageNotice);
        return;
    }
    KeywordList block;
    if (readKeywordBlock(in, block) <= 0 || block.front().key != "project") {
        unreadable_ = 1;
        postMessage1("Invalid project file: %s", projectFile_, kSeverityError, kMessageNotice);
        return;
    }
    for (KeywordLine &line : block) {
        if (line.key == "project") {
            if (line.value != name())
                setName(line.value);
        } else if (line.key == "description") {
            if (line.value != description())
                setDescription(line.value);
        } else if (line.key == "defaultkstfilename") {
            // The storage file is a file of the project directory, named alone or with the
            // project directory in front; any other path is refused.
            std::string directory, fileName;
            splitPath(line.value, directory, fileName);
            if (line.value.empty()) {
                kstFile_.clear();
            } else if (isBareFileName(line.value)) {
                kstFile_ = joinPath(directory_, line.value);
            } else if (isBareFileName(fileName) && joinPath(directory_, fileName) == line.value) {
                kstFile_ = line.value;
            } else {
                postMessage1("Storage file must be a file of the project directory: %s",
                             line.value, kSeverityError, kMessageNotice);
            }
        }
    }
    while (readKeywordBlock(in, block) > 0) {
        enum { kNone, kBasin, kMet, kControl } kind = kNone;
        ModelListEntry entry;
        for (KeywordLine &line : block) {
            if (line.used)
                continue;
            const std::string &key = line.key;
            line.used = 1;
            if (key == "basin" || key == "precipitation" || key == "control") {
                entry.name = line.value;
                kind = key == "basin" ? kBasin : key == "precipitation" ? kMet : kControl;
            } else if (key == "description") {
                if (!entry.description.empty())
                    entry.description += ' ';
                entry.description += line.value;
            } else if (key == "filename") {
                if (isBareFileName(line.value))
                    entry.fileName = line.value;
                else
                    postMessage1("Model file must be a file of the project directory: %s",
                                 line.value, kSeverityError, kMessageNotice);
            } else if (key == "end") {
            } else if (key == "defaultattributes" || key == "defaultmethods") {
                line.used = 0;
                defaults_.read(block);
            } else {
                line.used = 0;
            }
        }
        for (const KeywordLine &line : block)
            if (!line.used)
                postMessage2("Unrecognized line in project file: %s: %s", line.key, line.value,
                             kSeverityWarning, kMessageList);
        if (kind == kBasin)
            basins_.push_back(entry);
        else if (kind == kMet)
            mets_.push_back(entry);
        else if (kind == kControl)
            controls_.push_back(entry);
    }
}

} // namespace tal
