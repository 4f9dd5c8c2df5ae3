// The project's import of a card-image input file into three new models.
#include "tal/core/DateTime.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/PrecipMethod.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectImport.h"

namespace tal {

namespace {
void logImportLine(std::ostream *log, const char *what, const std::string &fileName) {
    if (!log || !log->good())
        return;
    DateTime now(kGranularitySecond);
    now.setCurrent();
    *log << what << fileName << "; " << now.dateTimeText(kDateStyleLog);
    endLine(*log);
    log->flush();
}
} // namespace

int Project::importQor1(const std::string &fileName, const std::string &basinName,
                        const std::string &metName, const std::string &controlName) {
    const Qor1ImportFunction &import = qor1ImportFunction();
    if (!import) {
        postMessage1("Cannot import QOR-1 file: %s", fileName, kSeverityError, kMessageNotice);
        return -1;
    }
    // The models being replaced are closed as they stand: the import starts afresh.
    closeBasinModel();
    closeMetModel();
    closeControlSpecs();
    std::string directory, fallback;
    splitPath(fileName, directory, fallback);
    BasinManager *basin = newBasinModel(basinName.empty() ? fallback : basinName, "", 1);
    if (!basin)
        return -1;
    PrecipManager *met = newMetModel(metName.empty() ? fallback : metName, "", 1);
    if (!met)
        return -1;
    ControlManager *control =
        newControlSpecs(controlName.empty() ? fallback : controlName, "", 1);
    if (!control)
        return -1;

    std::ostream *log = projectLog();
    const bool logging = log && log->good();
    if (logging) {
        clearMessages();
        setMessageLogStream(log);
    }
    logImportLine(log, "Begin import of QOR-1 file: ", fileName);
    // The file name goes to the importer unchanged: it places a relative name in the project
    // directory itself, and an absolute name must not be joined to it a second time.
    const int result =
        import(*basin, *met, *control, currentGageManager(), projectDirectory(), fileName);
    logImportLine(log, "End import of QOR-1 file: ", fileName);
    if (logging)
        setMessageLogStream(nullptr);

    if (result == 0)
        applyControlWindow();
    const int method = met->precipMethodCode();
    if (method == kNoMethod || method == kNoPrecipMethod)
        deleteMetModel(met->name());
    return result;
}

} // namespace tal
