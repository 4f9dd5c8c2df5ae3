/*
 * Launches the method editors from a fixed table of launcher rows. A command name from either
 * window is looked up in the table by `findLauncher`. `launchMethodEditor` asks the current basin
 * model for the elements that row's editor would show. It posts the row's note when there are
 * none, raises an already open editor, or opens a new named window. `makeLauncherCommands` and
 * `updateLauncherStates` walk the same table, so a row added there gets its command, its handler
 * and its greying together.
 */
#include "tal/editors/basin/MethodLaunchers.h"

#include "tal/basin/BasinManager.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/talGlobal.h"

namespace tal::basined {

// The table is built once, on the first call, and lives for the rest of the program, so the row
// pointers returned by `findLauncher` stay valid. Fields follow `Launcher`: setup command,
// schematic command, ask, kind, code, note, editor.
const std::vector<Launcher> &launchers() {
    static const std::vector<Launcher> rows{
        {"bm_mmDEdBaseFlow", "smDEdBaseFlow", 1, 0, 0, "There are no subbasin elements in this basin model.", "bmAreaBaseFlowDialog"},
        {"bm_mmDEdLRInit", "smDEdLRInit", 2, 0, 203, "The Initial Constant loss rate method is not currently selected for any subbasins.", "bmInitConstDialog"},
        {"bm_mmDEdLRSCS", "smDEdLRSCS", 2, 0, 204, "The SCS Curve Number loss rate method is not currently selected for any subbasins.", "bmSCSCurveDialog"},
        {"bm_mmDEdLRGriddedSCS", "smDEdLRGriddedSCS", 2, 0, 207, "The Gridded SCS Curve Number loss rate method is not currently selected for any subbasins.", "bmGriddedSCSCurveDialog"},
        {"bm_mmDEdLRGreen", "smDEdLRGreen", 2, 0, 205, "The Green Ampt loss rate method is not selected for any subbasins.", "bmGreenAmptDialog"},
        {"bm_mmDEdLRDefConst", "smDEdLRDefConst", 2, 0, 206, "The Deficit Constant loss rate method is not selected for any subbasins.", "bmDeficitConstantDialog"},
        {"bm_mmDEdLRSMA", "smDEdLRSMA", 2, 0, 208, "The Soil Moisture Account loss rate method is not currently selected for any subbasins.", "bmSMALossRateDialog"},
        {"bm_mmDEdLRGriddedSMA", "smDEdLRGriddedSMA", 2, 0, 209, "The Gridded Soil Moisture Account loss rate method is not currently selected for any subbasins.", "bmGriddedSMALossDialog"},
        {"bm_mmDEdUHClark", "smDEdUHClark", 3, 0, 303, "The Clark UH transform method is not currently selected for any subbasins.", "bmClarkUHDialog"},
        {"bm_mmDEdUHSnyder", "smDEdUHSnyder", 3, 0, 302, "The Snyder UH transform method is not currently selected for any subbasins.", "bmSnyderUHDialog"},
        {"bm_mmDEdUHSCS", "smDEdUHSCS", 3, 0, 304, "The SCS UH transform method is not currently selected for any subbasins.", "bmSCSUHDialog"},
        {"bm_mmDEdUHInputOrd", "smDEdUHInputOrd", 3, 0, 305, "The User-Specified UH transform method is not currently selected for any subbasins.", "bmSpecUHOrdsDialog"},
        {"bm_mmDEdSGraph", "smDEdSGraph", 3, 0, 308, "The User-Specified S-Graph transform method is not currently selected for any subbasins.", "bmSGraphDialog"},
        {"bm_mmDEdUHKW", "smDEdUHKW", 3, 0, 307, "The Kinematic Wave transform method is not currently selected for any subbasins.", "bmKinWaveDialog"},
        {"bm_mmDEdUHModClark", "smDEdUHModClark", 3, 0, 306, "The ModClark transform method is not currently selected for any subbasins.", "bmModClarkDialog"},
        {"bm_mmDEdRRLag", "smDEdRRLag", 4, 0, 504, "The Lag routing method is not currently selected for any reaches.", "bmLagRouteDialog"},
        {"bm_mmDEdRRMusk", "smDEdRRMusk", 4, 0, 503, "The Muskingum routing method is not currently selected for any reaches.", "bmMuskingumDialog"},
        {"bm_mmDEdRRModPuls", "smDEdRRModPuls", 4, 0, 507, "The Modified Puls routing method is not currently selected for any reaches.", "bmModPulsRouteDialog"},
        {"bm_mmDEdRRMCStd", "smDEdRRMCStd", 4, 0, 505, "The Muskingum Cunge Standard routing method is not currently selected for any reaches.", "bmMuskCungeStdDialog"},
        {"bm_mmDEdRRMC8Pt", "smDEdRRMC8Pt", 4, 0, 506, "The Muskingum Cunge 8-Point routing method is not currently selected for any reaches.", "bmMC8PtDialog"},
        {"bm_mmDEdRRKinWave", "smDEdRRKinWave", 4, 0, 508, "The Kinematic Wave routing method is not currently selected for any reaches.", "bmKinWaveRouteDialog"},
        {"bm_mmDEdBaseflowRecession", "smDEdBaseflowRecession", 5, 0, 402, "The Recession baseflow method is not currently selected for any subbasins.", "bmRecessionDialog"},
        {"bm_mmDEdBaseflowBoundedRecession", "smDEdBaseflowBoundedRecession", 5, 0, 405, "The Bounded Recession baseflow method is not currently selected for any subbasins.", "bmBoundedRecessionDialog"},
        {"bm_mmDEdBaseflowMonthly", "smDEdBaseflowMonthly", 5, 0, 403, "The Constant Monthly baseflow method is not currently selected for any subbasins.", "bmMonthlyBaseflowDialog"},
        {"bm_mmDEdBaseflowLinearReservoir", "smDEdBaseflowLinearReservoir", 5, 0, 404, "The Linear Reservoir baseflow method is not currently selected for any subbasins.", "bmLinearReservoirBaseflowDialog"},
        {"bm_mmDEdResRoute", "smDEdResRoute", 0, 8, 0, "There are no Reservoir elements in this basin model.", "beReservoirRouteDialog"},
        {"bm_mmDEdDivers", "smDEdDivers", 0, 6, 0, "There are no Diversion elements in this basin model.", "bmDiversionDialog"},
        {"bm_mmDEdSource", "smDEdSource", 0, 4, 0, "There are no Source elements in this basin model.", "beSourceDialog"},
        {"bm_mmDEdFlows", "smDEdFlows", 0, 0, 0, "There are no hydrologic elements in this basin model.", "bmRefLocationsDialog"},
        {"bm_mmDEdSMA", nullptr, -1, 0, 0, "", "bmSmaUnitEditorDialog"},
    };
    // The last row has no schematic command, so only the setup window binds it. Its ask of -1
    // means no elements are listed, so its empty note is never posted.
    return rows;
}

// This is a linear search that matches either the setup or the schematic name, and the first
// matching row wins. Rows with a null schematic name are matched only by their setup name.
const Launcher *findLauncher(const std::string &command) {
    for (const Launcher &l : launchers())
        if (command == l.setupCommand || (l.schematicCommand && command == l.schematicCommand))
            return &l;
    return nullptr;
}

// The result is empty when there is no current basin model, so a launcher with nothing to show
// posts its note.
std::vector<std::string> launcherElements(const Launcher &launcher) {
    std::vector<std::string> names;
    BasinManager *basin = currentBasin();
    if (!basin)
        return names;
    std::vector<HydrologicElement *> elements;
    // Each ask value picks one basin query. Kinds are passed for ask 0, method codes for asks 2 to
    // 5, and ask 1 uses the fixed kinds 1 and 9. Any other ask value, including -1, falls to the
    // default and yields no elements.
    switch (launcher.ask) {
    case 0:
        elements = basin->getElementsOfKind(launcher.kind);
        break;
    case 1:
        elements = basin->getElementsOfKinds(1, 9);
        break;
    case 2:
        elements = basin->getSubbasinsWithLossRate(launcher.code);
        break;
    case 3:
        elements = basin->getSubbasinsWithTransform(launcher.code);
        break;
    case 4:
        elements = basin->getReachesWithRouting(launcher.code);
        break;
    case 5:
        elements = basin->getSubbasinsWithBaseflow(launcher.code);
        break;
    default:
        break;
    }
    // Only names are returned, so the editor looks the elements up again itself.
    for (HydrologicElement *e : elements)
        names.push_back(e->name());
    return names;
}

// The element list is built before the open editor is looked for. With an empty list the note is
// posted and an editor of this kind that is already open is not raised either.
void launchMethodEditor(const Launcher &launcher, QWidget *from) {
    NamedWindowRequest request;
    request.parent = from;
    // Rows with ask -1 skip the basin entirely: the request carries neither a basin model name nor
    // elements, and the editor always opens or is raised.
    if (launcher.ask >= 0) {
        BasinManager *basin = currentBasin();
        request.basinModel = basin ? basin->name() : std::string();
        request.elements = launcherElements(launcher);
        if (request.elements.empty()) {
            note(launcher.note);
            return;
        }
    }
    // The lookup uses the instance key " " with 0. An editor of this kind that is already open is
    // brought to the front instead of opening a second one, and the fresh element list is then
    // dropped.
    if (QorDialog *open = findOpenDialog(launcher.editor, " ", 0)) {
        open->show();
        open->raise();
        return;
    }
    openNamedWindow(launcher.editor, request);
}

namespace {

// This is the single handler behind every launcher command, in both windows; it finds its row
// again by command name. It returns 1 even for an unknown name, which then does nothing.
int runLauncher(const QString &command, plat::kit::CommandContext &context) {
    if (const Launcher *l = findLauncher(command.toStdString()))
        launchMethodEditor(*l, context.dialog);
    return 1;
}

} // namespace

// Each window gets its own dictionary holding only the names that window has. The Schematic
// dictionary therefore leaves out rows whose schematic command is null.
std::shared_ptr<plat::kit::CommandDictionary> makeLauncherCommands(LauncherWindow window) {
    auto dictionary = std::make_shared<plat::kit::CommandDictionary>();
    for (const Launcher &l : launchers()) {
        const char *name = window == LauncherWindow::Setup ? l.setupCommand : l.schematicCommand;
        if (name)
            dictionary->add(QString::fromUtf8(name), runLauncher);
    }
    return dictionary;
}

// A command is enabled exactly when the program can open its editor. This should be rerun whenever
// the set of openers may have changed, because nothing here does it automatically.
void updateLauncherStates(plat::kit::CommandSpace &space, LauncherWindow window) {
    for (const Launcher &l : launchers()) {
        const char *name = window == LauncherWindow::Setup ? l.setupCommand : l.schematicCommand;
        if (name)
            space.setCommandEnabled(QString::fromUtf8(name), hasNamedWindowOpener(l.editor));
    }
}

} // namespace tal::basined
