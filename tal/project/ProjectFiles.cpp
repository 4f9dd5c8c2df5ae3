#include "tal/project/ProjectFiles.h"

#include "QorLib42/KST/Kst.h"
#include "tal/core/FileCopy.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/project/BasinStates.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/ProjectPaths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {

// The project's own files that follow the project's name when it is copied.
constexpr const char *kRenamedExtensions[] = {".gage", ".tal", ".out", ".pdata", ".run", ".smu"};

std::string fileNameOf(const std::string &path) {
    std::string directory, name;
    splitPath(path, directory, name);
    return name;
}

// The path of a bare file name in the directory, or empty for anything that could lead out
// of it.
std::string inDirectory(const std::string &directory, const std::string &name) {
    return isBareFileName(name) ? joinPath(directory, name) : std::string();
}

// The project's storage file when it lies in the project directory; empty otherwise.
std::string ownDirectoryStorage(Project &project) {
    const std::string &kst = project.defaultKstFile();
    if (kst.empty())
        return std::string();
    const std::string name = fileNameOf(kst);
    const std::string path = inDirectory(project.projectDirectory(), name);
    return path == kst ? path : std::string();
}

// True when both paths name one existing file (a copy onto itself would empty it).
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The name a listed file takes in the copy; empty when it is not copied.
std::string copyTargetName(const std::string &fileName, const std::string &projectName,
                           const std::string &newName) {
    const std::string extension = fileExtension(fileName);
    if (extension == ".kst")
        return fileName == makeFileName(projectName, ".kst") ? makeFileName(newName, ".kst")
                                                             : std::string();
    if (extension == ".ksc" || extension == ".log")
        return std::string();
    for (const char *own : kRenamedExtensions)
        if (extension == own && fileName == makeFileName(projectName, own))
            return makeFileName(newName, own);
    return fileName;
}

// The storage library keeps its data blocks and its message file open; both must be let go
// before the storage files are copied or deleted.
void releaseStorage() {
    QorDataManager::freeDataBlockCache();
    qor::kst::closeKstOutput();
}

int failCopy(const std::string &source, const std::string &destination, int error,
             const std::string &newDirectory) {
    postMessage2(error == kNoSpaceError ? "Insufficient disk space to copy file %s to %s"
                                        : "Cannot copy file %s to %s",
                 source, destination, kSeverityNote, kMessageNotice);
    postMessage1("Unable to copy project files to directory %s", newDirectory, kSeverityError,
                 kMessageNotice);
    return -1;
}

} // namespace

std::string fileExtension(const std::string &fileName) {
    const std::string name = fileNameOf(fileName);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string storageCatalogue(const std::string &kstFile) {
    if (fileExtension(kstFile) != ".kst")
        return std::string();
    return kstFile.substr(0, kstFile.size() - 4) + ".ksc";
}

std::vector<std::string> projectFiles(Project &project, int includeStorage) {
    const std::string &directory = project.projectDirectory();
    std::vector<std::string> files;
    auto add = [&](const std::string &name) {
        const std::string path = inDirectory(directory, name);
        if (!path.empty())
            files.push_back(path);
    };
    for (auto *list : {&project.basinList(), &project.metList(), &project.controlList()})
        for (const ModelListEntry &entry : *list)
            add(entry.fileName);
    for (const auto &run : project.runManager().runs()) {
        add(makeFileName(run->name(), ".sum"));
        add(run->logFile());
    }
    if (includeStorage) {
        const std::string kst = ownDirectoryStorage(project);
        if (!kst.empty()) {
            files.push_back(kst);
            files.push_back(storageCatalogue(kst));
        }
    }
    for (const char *extension : {".gage", ".pdata", ".smu", ".run", ".out", ".log"})
        add(makeFileName(project.name(), extension));
    add(fileNameOf(project.projectFile()));
    return files;
}

int copyProjectFiles(Project &project, const ProjectFileServices &services,
                     const std::string &newName, const std::string &newDirectory) {
    const std::vector<std::string> files = projectFiles(project, 1);
    releaseStorage();
    for (const std::string &source : files) {
        const std::string target = copyTargetName(fileNameOf(source), project.name(), newName);
        if (target.empty())
            continue;
        const std::string destination = joinPath(newDirectory, target);
        if (fileState(source) == FileState::Missing || sameFile(source, destination))
            continue;
        const int result = copyFile(source, destination);
        if (result == ENOENT && fileState(source) == FileState::Missing)
            continue;
        if (result != 0)
            return failCopy(source, destination, result, newDirectory);
    }
    if (services.optimizer && services.optimizer->copyToOptimizerDirectory(newName, newDirectory)) {
        postMessage1("Unable to copy project files to directory %s", newDirectory,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    if (services.states) {
        SnapshotAlbum *album = services.states->snapshotAlbum();
        if (!album || album->copyFiles(newName, newDirectory) != 0)
            return -1;
    }
    return 0;
}

namespace {

// The deletes of deleteProjectFiles; a file that keep() accepts stays.
template <typename Keep>
int deleteFilesExcept(Project &project, const ProjectFileServices &services, int all,
                      Keep keep, bool keepStates) {
    const std::string &directory = project.projectDirectory();
    const std::vector<std::string> files = projectFiles(project, all);
    releaseStorage();
    const std::string ownStorage = makeFileName(project.name(), ".kst");
    const std::string ownCatalogue = storageCatalogue(ownStorage);
    int failures = 0;
    for (const std::string &path : files) {
        const std::string name = fileNameOf(path);
        const std::string extension = fileExtension(name);
        // A storage file of another name is shared with other projects: it stays, and so
        // does its catalogue.
        if ((extension == ".kst" && name != ownStorage) ||
            (extension == ".ksc" && name != ownCatalogue))
            continue;
        if (inDirectory(directory, name) != path || keep(path))
            continue;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            ++failures;
            postMessage1("Cannot delete file: %s", path, kSeverityNote, kMessageLog);
        }
    }
    if (services.optimizer)
        failures += services.optimizer->deleteFiles();
    if (services.states && !keepStates)
        failures += services.states->deleteFiles();
    if (all) {
        for (const char *sub : {"optimizer", "basinStates", "scripts"})
            ::rmdir(joinPath(directory, sub).c_str());
        ::rmdir(directory.c_str());
    }
    return failures;
}

} // namespace

int deleteProjectFiles(Project &project, const ProjectFileServices &services, int all) {
    return deleteFilesExcept(
        project, services, all, [](const std::string &) { return false; }, false);
}

int moveProjectFiles(Project &project, const ProjectFileServices &services,
                     const std::string &newName, const std::string &newDirectory) {
    if (copyProjectFiles(project, services, newName, newDirectory) != 0)
        return -1;
    // What lies at a copy's place is kept: in the same directory a model file keeps its name,
    // so the original is the copy.
    auto isItsOwnCopy = [&](const std::string &path) {
        const std::string target = copyTargetName(fileNameOf(path), project.name(), newName);
        return !target.empty() && sameFile(path, joinPath(newDirectory, target));
    };
    ProjectFileServices deleting = services;
    bool keepStates = false;
    if (services.states && services.states->snapshotAlbum()) {
        // In the same directory the state files are their own copies; only the album's old
        // index goes when the new one is another file.
        SnapshotAlbum *album = services.states->snapshotAlbum();
        const std::string newStates = joinPath(newDirectory, "basinStates");
        if (sameFile(album->statesDirectory(), newStates)) {
            keepStates = true;
            const std::string newIndex = joinPath(newStates, makeFileName(newName, ".stateIndex"));
            if (!album->snapshots().empty() && !sameFile(album->fileName(), newIndex))
                ::unlink(album->fileName().c_str());
        }
    }
    if (services.optimizer && sameFile(project.projectDirectory(), newDirectory))
        deleting.optimizer = nullptr;
    return deleteFilesExcept(project, deleting, 1, isItsOwnCopy, keepStates);
}

} // namespace tal
