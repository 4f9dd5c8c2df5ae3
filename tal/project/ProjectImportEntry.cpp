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

#include <algorithm>
#include <utility>
#include <vector>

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
    const std::string names[3] = {basinName.empty() ? fallback : basinName,
                                  metName.empty() ? fallback : metName,
                                  controlName.empty() ? fallback : controlName};
    // What the import adds is taken back when it fails; a model it overwrote stays listed.
    const bool wasDirty = isModelDirty() != 0;
    const bool added[3] = {isNewBasinModelName(names[0]) != 0, isNewMetModelName(names[1]) != 0,
                           isNewControlSpecsName(names[2]) != 0};
    // The gages the import adds go with its models.
    GageManager *gages = currentGageManager();
    std::vector<const Gage *> gagesBefore;
    const bool gagesModified = gages && gages->isModified();
    if (gages)
        for (const GageList *list : {&gages->flowGages(), &gages->precipitationGages()})
            for (const auto &gage : *list)
                gagesBefore.push_back(gage.get());
    const auto takeBack = [&] {
        if (gages) {
            std::vector<std::pair<std::string, int>> addedGages;
            for (const GageList *list : {&gages->flowGages(), &gages->precipitationGages()})
                for (const auto &gage : *list)
                    if (std::find(gagesBefore.begin(), gagesBefore.end(), gage.get()) ==
                        gagesBefore.end())
                        addedGages.emplace_back(gage->name(), gage->type());
            for (const auto &[name, type] : addedGages)
                gages->deleteGage(name, type);
            gages->setModified(gagesModified ? 1 : 0);
        }
        if (added[0] && currentBasinModel())
            deleteBasinModel(names[0]);
        if (added[1] && currentMetModel())
            deleteMetModel(names[1]);
        if (added[2] && currentControlSpecs())
            deleteControlSpecs(names[2]);
        setModelDirty(wasDirty ? 1 : 0);
    };
    BasinManager *basin = newBasinModel(names[0], "", 1);
    PrecipManager *met = basin ? newMetModel(names[1], "", 1) : nullptr;
    ControlManager *control = met ? newControlSpecs(names[2], "", 1) : nullptr;
    if (!control) {
        takeBack();
        return -1;
    }

    std::ostream *log = projectLog();
    const bool logging = log && log->good();
    if (logging) {
        clearMessages();
        setMessageLogStream(log);
    }
    logImportLine(log, "Begin import of QOR-1 file: ", fileName);
    const int errorsBefore = errorCount();
    // The file name goes to the importer unchanged: it places a relative name in the project
    // directory itself, and an absolute name must not be joined to it a second time.
    int result =
        import(*basin, *met, *control, currentGageManager(), projectDirectory(), fileName);
    // A card the importer refused with an error leaves the models incomplete: the import
    // fails as a whole, whatever the importer returned.
    if (result == 0 && errorCount() > errorsBefore)
        result = -1;
    logImportLine(log, "End import of QOR-1 file: ", fileName);
    if (logging)
        setMessageLogStream(nullptr);
    // The log window reads the file: what the importer said must be in it.
    flushLog();

    if (result != 0) {
        takeBack();
        return result;
    }
    applyControlWindow();
    const int method = met->precipMethodCode();
    if (method == kNoMethod || method == kNoPrecipMethod)
        deleteMetModel(met->name());
    return result;
}

} // namespace tal
