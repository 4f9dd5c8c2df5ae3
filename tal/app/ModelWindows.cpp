// The windows of the models that the main window's lists open.
#include "tal/app/ModelWindows.h"

#include "tal/app/TalMainDialog.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/project/Project.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

void openControlSpecsWindow(TalMainDialog &main) {
    Project *project = main.project();
    if (ControlManager *specs = project ? project->currentControlSpecs() : nullptr)
        openControlSpecsEditor(*project, specs->name(), &main);
}

const ModelWindowRow kModelWindows[] = {
    {1, "smViewDialog", nullptr},
    {2, "mmMetModelDialog", nullptr},
    {3, "csControlSpecsDialog", openControlSpecsWindow},
};

} // namespace

void openModelWindow(int listKind, TalMainDialog &main) {
    for (const ModelWindowRow &row : kModelWindows) {
        if (row.listKind != listKind)
            continue;
        if (findOpenDialog(row.dialogName, " ", 0))
            return;
        if (row.open)
            row.open(main);
        return;
    }
}

bool hasModelWindow(int listKind) {
    for (const ModelWindowRow &row : kModelWindows)
        if (row.listKind == listKind)
            return row.open != nullptr;
    return false;
}

} // namespace tal
