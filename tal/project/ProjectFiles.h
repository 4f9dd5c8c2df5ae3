// The files of a project: the list of them, the copy into another directory under another
// name (save as, rename) and the delete.
#pragma once

#include "tal/project/Project.h"

#include <string>
#include <vector>

namespace tal {

class BasinStates;
class OptimizationService;

// What the file operations need of a project besides the Project itself; either may be null.
struct ProjectFileServices {
    BasinStates *states = nullptr;
    OptimizationService *optimizer = nullptr;
};

// Full paths in the project directory, in this order: the model files of the three lists, each
// run's summary file and log file, with includeStorage the project's own storage file and its
// catalogue, the project's ".gage", ".pdata", ".smu", ".run", ".out" and ".log" files, and the
// project file. Names that are not bare file names of the project directory are left out.
std::vector<std::string> projectFiles(Project &project, int includeStorage);

// The file's real extension: from its last "." on (empty when it has none).
std::string fileExtension(const std::string &fileName);
// The storage catalogue of a storage file: its ".kst" extension replaced by ".ksc"; empty
// when the file does not end in ".kst".
std::string storageCatalogue(const std::string &kstFile);

// Copies the project's files into newDirectory (which must exist) for a project named newName:
// the project's own files renamed after it, model and summary files under their own names,
// logs and catalogues not at all, a storage file only when it is the project's own. Then the
// optimisation manager's files and the saved states. 0, or -1 after an error notice at the
// first failed copy (nothing more is copied then; the originals are untouched).
int copyProjectFiles(Project &project, const ProjectFileServices &services,
                     const std::string &newName, const std::string &newDirectory);

// Deletes the project's files (with all, its own storage file and catalogue too, then the
// empty subdirectories and the project directory). Nothing outside the project directory is
// deleted; a storage file of another name stays. The count of failed deletes.
int deleteProjectFiles(Project &project, const ProjectFileServices &services, int all);

// Moves the project's files to newDirectory under newName: copies them, and only when every
// copy succeeded deletes the originals (the storage file and catalogue included) that did not
// themselves become the copy, so a move within one directory keeps the files that keep their
// names there. 0, -1 when a copy failed (nothing is deleted then), or the count of failed
// deletes.
int moveProjectFiles(Project &project, const ProjectFileServices &services,
                     const std::string &newName, const std::string &newDirectory);

} // namespace tal
