// The makers of the gage and paired-data windows.
#include "tal/editors/data/DataWindows.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

// Returns the manager window unopened, so the caller decides when to open it. The type and the
// manager are handed over first, and null comes back without building any window when no gage
// manager is current.
QorDialog *makeGageManager(int gageType) {
    GageManager *manager = currentGageManager();
    if (!manager)
        return nullptr;
    auto *dialog = new GageListDialog;
    dialog->setGageType(gageType);
    dialog->setManager(manager);
    return dialog;
}

// Works like makeGageManager but for paired-data tables. The manager given here is kept as the
// dialog's pending manager. Null means no paired-data manager is current, and then no window is
// made.
QorDialog *makePairedDataManager(int type) {
    PairedDataManager *manager = currentPairedDataManager();
    if (!manager)
        return nullptr;
    auto *dialog = new PairedDataListDialog;
    dialog->setType(type);
    dialog->setManager(manager);
    return dialog;
}

// Without a project or a current basin model nothing is opened. An open dialog already found for
// the element ends the call with true, so each element has at most one dialog from here.
bool openObservedFlowDialog(const std::string &element) {
    Project *project = currentProject();
    if (!project || !project->currentBasinModel())
        return false;
    if (findOpenDialog("obsFlowDialog", element, 0))
        return true;
    auto *dialog = new ObsFlowDialog;
    dialog->setElement(element);
    dialog->open();
    return true;
}

} // namespace tal
