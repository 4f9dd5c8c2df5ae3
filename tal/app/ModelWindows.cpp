// The windows of the models that the main window's lists open.
#include "tal/app/ModelWindows.h"

#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

const ModelWindowRow kModelWindows[] = {
    {1, "smViewDialog", nullptr},
    {2, "mmMetModelDialog", nullptr},
    {3, "csControlSpecsDialog", nullptr},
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
