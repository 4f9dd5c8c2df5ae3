/*
 * Keeps the list of known projects, the default attributes new projects start from and the one
 * project that is open. The constructor sets built-in defaults and then reads the projects file;
 * its Project blocks fill the list and its default lines override those defaults.
 * writeProjectsFile writes both back, and the destructor and deleteProject call it. Open, create,
 * save-as, rename and delete all work on current_, and each tells every registered
 * ProjectManagerObserver through a copy of the listener list. modified_ marks the list for saving,
 * unreadable_ blocks any write, and noSave_ turns saving off.
 */
#include "tal/project/ProjectManager.h"

#include "QorLib42/KST/Kst.h"
#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/met/PrecipMethod.h"
#include "tal/project/BasinStates.h"
#include "tal/project/ProjectFiles.h"
#include "tal/project/ProjectPaths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {

using plat::text::lower;

// Only "projects", in any case, is reserved: "Projects" and "PROJECTS" are refused alike by
// isUniqueName, openProject, createProject, saveProjectAs and renameProject.
bool isReserved(const std::string &name) {
    return lower(name) == "projects";
}

// A project file named in the list: a ".tal" file given by its full path, with no ".." that
// could lead elsewhere.
bool isListedProjectFile(const std::string &path) {
    // For example, "/p/Creek.TAL" passes because the extension is compared in lower case.
    // "Creek.tal" fails for lack of a leading '/', and "/p/.tal" fails because a name needs at
    // least five characters.
    if (path.empty() || path.front() != '/')
        return false;
    std::string directory, name;
    splitPath(path, directory, name);
    if (!isBareFileName(name) || name.size() < 5 || lower(name.substr(name.size() - 4)) != ".tal")
        return false;
    std::string part;
    // A '/' is appended so the last part is checked too, and either slash or backslash ends a
    // part; "/p/../q/A.tal" fails at its ".." part.
    for (char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (part == "..")
                return false;
            part.clear();
        } else {
            part += c;
        }
    }
    return true;
}

// 0 when the directory is there or was made; -1 when a part of its path is missing.
int makeDirectory(const std::string &directory) {
    // Only the last level of the path is made, and an entry that already exists counts as success;
    // the 0777 mode is still reduced by the process umask.
    if (::mkdir(directory.c_str(), 0777) == 0 || errno == EEXIST)
        return 0;
    postMessage1("Unable to access or create directory: %s", directory, kSeverityError,
                 kMessageNotice);
    return -1;
}

// Here "Unset" leaves the value as it was, as does any text containing neither "si" nor "english";
// the "si" test runs first, so a text containing both gives 2.
void projectManagerReadUnitSystem(const std::string &value, int &unitSystem) {
    const std::string folded = lower(value);
    if (folded.find("si") != std::string::npos && folded != "unset")
        unitSystem = 2;
    else if (folded.find("english") != std::string::npos)
        unitSystem = 1;
}

} // namespace

// An observer built with a manager hears every notice sent after its construction; a null manager
// leaves it unregistered.
ProjectManagerObserver::ProjectManagerObserver(ProjectManager *manager) : manager_(manager) {
    if (manager_)
        manager_->addListener(this);
}

// manager_ is null here when the manager was destroyed first, because its destructor clears it, so
// no call reaches a destroyed manager.
ProjectManagerObserver::~ProjectManagerObserver() {
    if (manager_)
        manager_->removeListener(this);
}

// These built-in values hold only until readProjectsFile, called last, replaces the ones the
// projects file sets.
ProjectManager::ProjectManager(const std::string &projectsHome) {
    defaults_.basinUnitSystem = kUnitSystemEnglish;
    defaults_.metUnitSystem = kUnitSystemEnglish;
    defaults_.lossCode = 205;
    defaults_.transformCode = 303;
    defaults_.routeCode = 503;
    defaults_.baseflowCode = 402;
    defaults_.precipCode = 504;
    defaults_.evapotranspirationCode = 1;
    projectsFile_ = joinPath(projectsHome, "projects.tal");
    qor::kst::ZSET("PROGRAM", "QORTAL", 0);
    readProjectsFile();
}

ProjectManager::~ProjectManager() {
    // The list is saved at exit only when something changed and saving is not switched off; a
    // missing projects file counts as a change, so it is created here.
    if (modified_ && !noSave_)
        writeProjectsFile();
    closeProject();
    // Observers still registered are detached so that their own destructors do not call
    // removeListener on this manager.
    for (ProjectManagerObserver *observer : listeners_)
        observer->manager_ = nullptr;
}

void ProjectManager::readProjectsFile() {
    // Only a Readable file is opened. A file that exists but is not Readable leaves the stream
    // closed and falls through to the unreadable branch below.
    FileState state = fileState(projectsFile_);
    std::ifstream in;
    if (state == FileState::Readable)
        in.open(projectsFile_);
    if (state == FileState::Missing) {
        // Written at exit, but nothing the user did: the end of the program asks nothing
        // for it.
        modified_ = 1;
        return;
    }
    if (!in.is_open() || !in) {
        // There, but not readable: start with an empty list and never replace the file.
        unreadable_ = 1;
        postMessage1("Projects file, %s, cannot be read", projectsFile_, kSeverityError,
                     kMessageNotice);
        return;
    }
    KeywordList block;
    ProjectListEntry *entry = nullptr;
    // entry is kept across blocks, so Description and File Name lines attach to the most recent
    // Project line. Before any Project line, such lines fall through to the "Unrecognized line"
    // notice.
    while (readKeywordBlock(in, block) > 0) {
        for (KeywordLine &line : block) {
            if (line.used)
                continue;
            const std::string &key = line.key;
            const std::string &value = line.value;
            line.used = 1;
            if (key == "project") {
                // Each Project line starts a new entry with an empty description and an empty file
                // name.
                entries_.push_back({value, "", ""});
                entry = &entries_.back();
            } else if (key == "description" && entry) {
                // Several Description lines are joined with single spaces, so "Upper" followed by
                // "basin" gives "Upper basin".
                if (!entry->description.empty())
                    entry->description += ' ';
                entry->description += value;
            } else if (key == "filename" && entry) {
                // A rejected file name leaves the entry's projectFile empty, and openProject later
                // refuses that entry.
                if (isListedProjectFile(value))
                    entry->projectFile = value;
                else
                    postMessage1("Project file must be a \".tal\" file named by its full "
                                 "path: %s",
                                 value, kSeverityError, kMessageNotice);
            } else if (key == "end") {
            } else if (key == "defaultattributes") {
                // The line is given back so that defaults_.read, which walks the whole block,
                // claims it as a heading. Lines the defaults reader does not know stay unused and
                // are reported by this loop when it reaches them.
                line.used = 0;
                defaults_.read(block);
            } else if (key == "defaultunitsystem") {
                // These keys are read here only when no Default Attributes line has claimed them
                // first; this key sets only the basin unit system.
                projectManagerReadUnitSystem(value, defaults_.basinUnitSystem);
            } else if (key == "defaultlossrate") {
                defaults_.lossCode = lossKindFromKeyword(value);
            } else if (key == "defaulttransform") {
                defaults_.transformCode = transformKindFromKeyword(value);
            } else if (key == "defaultroute") {
                defaults_.routeCode = routeKindFromKeyword(value);
            } else if (key == "defaultbaseflow") {
                defaults_.baseflowCode = baseflowKindFromKeyword(value);
            } else {
                postMessage2("Unrecognized line in projects file: %s: %s", key, value,
                             kSeverityNote, kMessageNotice);
            }
        }
    }
}

int ProjectManager::writeProjectsFile() {
    // With noSave_ set, nothing is written and the call reports success.
    if (noSave_)
        return 0;
    // A projects file that exists but could not be read is never overwritten, so the list it holds
    // is not lost.
    if (unreadable_) {
        postMessage1("Cannot open projects file: %s", projectsFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // The whole text is built in memory and handed to replaceFile in one call, so a stream error
    // leaves the file on disk as it was.
    std::ostringstream out;
    for (const ProjectListEntry &entry : entries_) {
        out << "Project: " << entry.name;
        endLine(out);
        out << "     Description: " << entry.description;
        endLine(out);
        out << "     File Name: " << entry.projectFile;
        endLine(out);
        out << "End:";
        endLine(out);
        // A blank line follows each End: line; defaults_.write adds its own empty line before its
        // block.
        endLine(out);
        if (!out) {
            postMessage1("Error during write to projectsfile: %s", projectsFile_,
                         kSeverityError, kMessageNotice);
            return -1;
        }
    }
    defaults_.write(out);
    if (!out) {
        postMessage1("Error during write to projects file: %s", projectsFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    if (!replaceFile(projectsFile_, out.str())) {
        postMessage1("Cannot open projects file: %s", projectsFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // Both flags are cleared only after the file has been replaced.
    modified_ = 0;
    edited_ = 0;
    return 0;
}

void ProjectManager::markEdited() {
    // modified_ asks for a save at exit; edited_ is set with it and cleared by the same successful
    // write.
    modified_ = 1;
    edited_ = 1;
}

void ProjectManager::setDefaultAttributes(const DefaultAttributes &defaults) {
    // Only the unit systems and the method codes are copied; the map file names and the flags in
    // defaults_ stay as they were.
    defaults_.basinUnitSystem = defaults.basinUnitSystem;
    defaults_.metUnitSystem = defaults.metUnitSystem;
    defaults_.lossCode = defaults.lossCode;
    defaults_.transformCode = defaults.transformCode;
    defaults_.routeCode = defaults.routeCode;
    defaults_.baseflowCode = defaults.baseflowCode;
    defaults_.precipCode = defaults.precipCode;
    defaults_.evapotranspirationCode = defaults.evapotranspirationCode;
    markEdited();
    // Observers are called on a copy of the list, so an observer that adds or removes a listener
    // during the call does not disturb the loop. Every notice loop below does the same.
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->defaultAttributesChanged(defaults_);
}

ProjectListEntry *ProjectManager::findEntry(const std::string &name) {
    // Names are compared without case and the first match wins, so "Creek" finds an entry listed
    // as "CREEK".
    for (ProjectListEntry &entry : entries_)
        if (plat::text::equalsNoCase(entry.name, name))
            return &entry;
    return nullptr;
}

int ProjectManager::isUniqueName(const std::string &name) const {
    if (isReserved(name))
        return 0;
    for (const ProjectListEntry &entry : entries_)
        if (plat::text::equalsNoCase(entry.name, name))
            return 0;
    return 1;
}

int ProjectManager::checkProjectFileAccess(const std::string &path) {
    // An empty path, or a file that does not exist yet, passes.
    if (path.empty() || fileState(path) == FileState::Missing)
        return 0;
    // An existing file must allow both reading and writing by this process. The error notice is
    // posted here, so callers only return.
    if (::access(path.c_str(), R_OK | W_OK) != 0 || fileState(path) == FileState::Unreadable) {
        postMessage1("Project file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    return 0;
}

Project *ProjectManager::openProject(const std::string &name) {
    // The current project is closed before any check, so a failed open leaves no project open.
    if (current_)
        closeProject();
    ProjectListEntry *entry = findEntry(name);
    if (!entry) {
        postMessage1("Project not found on project list: %s", name, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    if (isReserved(name)) {
        postMessage1("Project name, %s, is reserved for program use.", name, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    if (entry->projectFile.empty()) {
        postMessage1("No project file is listed for project %s", entry->name, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    if (checkProjectFileAccess(entry->projectFile) != 0)
        return nullptr;
    current_ = std::make_unique<Project>(entry->name, entry->projectFile, "", defaults_);
    // Observers hear of the project only once it is current_.
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectOpened(*current_);
    return current_.get();
}

Project *ProjectManager::createProject(const std::string &name, const std::string &directory,
                                       const std::string &description) {
    // As in openProject, a failed create leaves no project open.
    if (current_)
        closeProject();
    if (isReserved(name)) {
        postMessage1("Project name, %s, is reserved for program use.", name, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    if (makeDirectory(directory) != 0)
        return nullptr;
    // The project file is named after the project in the given directory. createProject does not
    // add the project to the list; addCurrentProject does.
    const std::string projectFile = joinPath(directory, makeFileName(name, ".tal"));
    if (checkProjectFileAccess(projectFile) != 0)
        return nullptr;
    current_ = std::make_unique<Project>(name, projectFile, description, defaults_);
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectOpened(*current_);
    return current_.get();
}

int ProjectManager::addCurrentProject() {
    if (!current_)
        return -1;
    // A project already listed under the same name, in any case, is left unchanged, and the call
    // still succeeds.
    for (const ProjectListEntry &entry : entries_)
        if (plat::text::equalsNoCase(entry.name, current_->name()))
            return 0;
    entries_.push_back({current_->name(), current_->description(), current_->projectFile()});
    markEdited();
    return 0;
}

// The list is changed without markEdited; a caller that needs the change saved must mark it
// itself.
int ProjectManager::removeFromList(const std::string &name) {
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const ProjectListEntry &e) {
        return plat::text::equalsNoCase(e.name, name);
    });
    if (at == entries_.end())
        return -1;
    entries_.erase(at);
    return 0;
}

void ProjectManager::closeProject() {
    if (!current_)
        return;
    // The list entry takes the project's current description, and the list is marked edited only
    // when the text differs.
    for (ProjectListEntry &entry : entries_) {
        if (plat::text::equalsNoCase(entry.name, current_->name()) &&
            entry.description != current_->description()) {
            entry.description = current_->description();
            markEdited();
            break;
        }
    }
    // Observers are told before reset, while the project still exists.
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectClosed(*current_);
    current_.reset();
}

namespace {

// True when both paths name one existing file or directory.
bool samePlace(const std::string &a, const std::string &b) {
    // Comparing device and inode catches one file reached by two spellings, such as through a link
    // or a path containing "."; a missing path gives false.
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

int ProjectManager::saveProjectAs(const std::string &name, const std::string &directory,
                                  const std::string &description) {
    if (!current_)
        return -1;
    if (isReserved(name)) {
        postMessage1("Project name, %s, is reserved for program use.", name, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    if (makeDirectory(directory) != 0)
        return -1;
    const std::string projectFile = joinPath(directory, makeFileName(name, ".tal"));
    // Saving onto the current project file is refused, whether the path is spelled the same or
    // reaches the same file another way.
    if (projectFile == current_->projectFile() || samePlace(projectFile, current_->projectFile()))
        return -1;
    if (checkProjectFileAccess(projectFile) != 0)
        return -1;
    // Copy first: the copy's construction cannot report a failed copy, and a failed copy must
    // leave the current project open as it was.
    if (current_->copyFiles(name, directory) != 0)
        return -1;
    // The copy is built from the still-open project before closeProject notifies the observers and
    // drops that project.
    auto copy = std::make_unique<Project>(*current_, name, directory, description);
    closeProject();
    current_ = std::move(copy);
    current_->activate();
    current_->optimizationManager();
    current_->writeProjectFile();
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectOpened(*current_);
    return 0;
}

int ProjectManager::renameProject(const std::string &newName, const std::string &newDirectory,
                                  const std::string &newDescription) {
    if (!current_)
        return -1;
    if (isReserved(newName)) {
        postMessage1("Project name, %s, is reserved for program use.", newName, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // Observers are told before the directory is made, so a rename that fails afterwards returns
    // -1 without a projectRenameFinished notice.
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectRenaming(*current_);
    const std::string oldName = current_->name();
    if (makeDirectory(newDirectory) != 0)
        return -1;
    const std::string newProjectFile = joinPath(newDirectory, makeFileName(newName, ".tal"));
    // When the new project file is the current one, no files are moved; only the name, the
    // description and the list change.
    const bool samePlaceAndName = newProjectFile == current_->projectFile() ||
                                  samePlace(newProjectFile, current_->projectFile());
    if (!samePlaceAndName) {
        ProjectFileServices services;
        services.states = &current_->basinStates();
        services.optimizer = current_->optimizationManager();
        // The originals are deleted only once every file has its copy.
        const int moved = moveProjectFiles(*current_, services, newName, newDirectory);
        // Only a failed copy stops the rename; moveProjectFiles otherwise returns a count of
        // failed deletes, zero or more, and the rename goes on.
        if (moved < 0)
            return moved;
    }
    removeFromList(oldName);
    std::string kstDirectory, kstName;
    splitPath(current_->defaultKstFile(), kstDirectory, kstName);
    // Only a storage file named after the old project follows it. With the old name "Creek", a
    // file named makeFileName("Creek", ".kst") is replaced by the new name's file in newDirectory;
    // a shared storage file of any other name keeps its path.
    if (kstName == makeFileName(oldName, ".kst"))
        current_->setDefaultKstFile(joinPath(newDirectory, makeFileName(newName, ".kst")));
    current_->setLocation(newName, newDirectory);
    if (!newDescription.empty())
        current_->setDescription(newDescription);
    current_->touch();
    // The old project file is gone: the new one must be written whatever else changed.
    current_->setModelDirty(1);
    current_->activate();
    current_->basinStates().relocate(joinPath(newDirectory, "basinStates"), newName);
    // The project is saved before it is listed again, so a failed save returns before
    // addCurrentProject is called.
    const int saved = current_->save();
    if (saved < 0)
        return saved;
    addCurrentProject();
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectRenameFinished(*current_);
    return 0;
}

int ProjectManager::deleteProject(int deleteFlag, int includeKst) {
    if (!current_)
        return -1;
    int result = 0;
    // Files are deleted only when either flag is exactly 1, and includeKst is passed on to
    // deleteFiles.
    if (deleteFlag == 1 || includeKst == 1) {
        current_->closeBasinModel();
        current_->closeMetModel();
        current_->closeControlSpecs();
        result = current_->deleteFiles(includeKst);
    }
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const ProjectListEntry &e) {
        return plat::text::equalsNoCase(e.name, current_->name());
    });
    if (at != entries_.end()) {
        entries_.erase(at);
        markEdited();
    }
    // Observers see the project before it is destroyed; the list is then saved at once rather than
    // at exit.
    for (ProjectManagerObserver *observer : std::vector<ProjectManagerObserver *>(listeners_))
        observer->projectDeleted(*current_);
    current_.reset();
    if (modified_)
        writeProjectsFile();
    // The result of deleteFiles, or 0 when no files were deleted.
    return result;
}

int ProjectManager::setProjectDescription(const std::string &text) {
    if (!current_)
        return -1;
    // The current project must be on the list; otherwise nothing changes.
    ProjectListEntry *entry = findEntry(current_->name());
    if (!entry)
        return -1;
    entry->description = text;
    current_->setDescription(text);
    markEdited();
    return 0;
}

void ProjectManager::addListener(ProjectManagerObserver *observer) {
    // A second add of the same observer is ignored, so each observer hears each notice once.
    if (std::find(listeners_.begin(), listeners_.end(), observer) == listeners_.end())
        listeners_.push_back(observer);
}

void ProjectManager::removeListener(ProjectManagerObserver *observer) {
    // Every occurrence is removed, and removing an observer that is not registered does nothing.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), observer),
                     listeners_.end());
}

} // namespace tal
