// The windows of the models that the main window's lists open.
#include "tal/app/ModelWindows.h"

#include "tal/app/ModelDialogs.h"
#include "tal/app/TalMainDialog.h"
#include "tal/editors/met/MetWindowOpeners.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/met/GageManager.h"
#include "tal/project/Project.h"
#include "tal/schematic/SmViewDialog.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// Hands the main window to the schematic opener, which the kind-1 row of the table uses.
void openSchematic(TalMainDialog &main) {
    openSchematicWindow(&main);
}

// Opens the control editor on the project's current control specifications, by their name; with no
// project or no current specifications it does nothing.
void openControlSpecsWindow(TalMainDialog &main) {
    Project *project = main.project();
    if (ControlManager *specs = project ? project->currentControlSpecs() : nullptr)
        openControlSpecsEditor(*project, specs->name(), &main);
}

void openMetModelWindow(TalMainDialog &main) { openMetModelEditor(&main); }

// One row per list kind, 1 to 3 as in kModelListBasin, kModelListMet and kModelListControl;
// openModelWindow and hasModelWindow read only the first row of a kind.
const ModelWindowRow kModelWindows[] = {
    {1, "smViewDialog", openSchematic},
    {2, "mmMetModelDialog", openMetModelWindow},
    {3, "csControlSpecsDialog", openControlSpecsWindow},
};

} // namespace

namespace {

// The main window's model dialogs that the editors' File menus open.
template <QorDialog *(*Make)(TalMainDialog &)> QorDialog *makeOverMain(QWidget *) {
    // The widget argument is ignored: the dialog is always made over the program's main window,
    // and the result is null when there is no application or its main window is not a
    // TalMainDialog.
    TalApplication *app = TalApplication::instance();
    auto *main = app ? dynamic_cast<TalMainDialog *>(app->mainWindow()) : nullptr;
    return main ? Make(*main) : nullptr;
}

// The gage chooser the meteorologic pages open to add a project gage to the model.
QorDialog *makeGageChooser(QWidget *over, TalTextitem *target, int gageType) {
    // Without a gage manager no chooser is made; gageType kFlowGage offers the flow gages and any
    // other value the precipitation gages, each handed over as the non-owning pointer from get().
    GageManager *gages = currentGageManager();
    if (!gages)
        return nullptr;
    auto *chooser = new GageSelectionListDialog(over);
    std::vector<Gage *> offered;
    for (const auto &g : gageType == kFlowGage ? gages->flowGages() : gages->precipitationGages())
        offered.push_back(g.get());
    chooser->setGages(offered);
    chooser->setTarget(target);
    return chooser;
}

} // namespace

// Each name is a dialog name the editors ask for; every maker but the gage chooser goes through
// makeOverMain, so these dialogs sit over the main window whatever widget asks.
void installModelEditorOpeners() {
    installGageChooserMaker(makeGageChooser);
    installEditorDialogMaker("talNewPrecipDialog", makeOverMain<makeNewMetDialog>);
    installEditorDialogMaker("precipIdDialog", makeOverMain<makeMetIdDialog>);
    installEditorDialogMaker("talSavePrecipAsDialog", makeOverMain<makeSaveMetAsDialog>);
    installEditorDialogMaker("talRenamePrecipDialog", makeOverMain<makeRenameMetDialog>);
    installEditorDialogMaker("talDeletePrecipDialog", makeOverMain<makeDeleteMetDialog>);
    installEditorDialogMaker("talNewControlDialog", makeOverMain<makeNewControlDialog>);
    installEditorDialogMaker("talSaveControlAsDialog", makeOverMain<makeSaveControlAsDialog>);
}

// A kind without a row, or whose row has a null opener, does nothing.
void openModelWindow(int listKind, TalMainDialog &main) {
    for (const ModelWindowRow &row : kModelWindows) {
        if (row.listKind != listKind)
            continue;
        // When a dialog of the row's name is already open, no second one is made.
        if (findOpenDialog(row.dialogName, " ", 0))
            return;
        if (row.open)
            row.open(main);
        return;
    }
}

// Example: 2 gives true because its row has an opener; 4 has no row and gives false.
bool hasModelWindow(int listKind) {
    for (const ModelWindowRow &row : kModelWindows)
        if (row.listKind == listKind)
            return row.open != nullptr;
    return false;
}

} // namespace tal
