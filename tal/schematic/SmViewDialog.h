// The schematic window: the current basin model of the open project as a map, with the tool
// and element palettes, the style bar, the view toggles, the status texts of the basin,
// meteorologic model, control specifications and run, and the run entries of its Simulate
// menu. There is at most one; it follows the project and closes when the project goes.
#pragma once

#include "tal/schematic/SmPrintDialog.h"
#include "tal/schematic/TalViewDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace tal {

class Project;
class Run;
class SmDomain;
class SmElementPalette;
class SmStyleChooser;
class SmPrintDialog;

class SmViewDialog : public TalViewDialog {
    Q_OBJECT
public:
    // Loads "SmViewDialog" of "SModel" and shows the current basin model of the current
    // project (a basin model must be current).
    explicit SmViewDialog(QWidget *leader = nullptr);
    ~SmViewDialog() override;

    SmDomain *domain() const { return domain_.get(); }
    SmElementPalette *elementPalette() const { return elementPalette_; }
    SmStyleChooser *styleChooser() const { return styleChooser_.get(); }
    SmPrintDialog *printDialog() const { return printDialog_.get(); }
    const SmPrintSettings &printSettings() const { return printSettings_; }
    Project *project() const;

    // Brings the whole window up to date with the current project.
    void refreshView();
    void rebuildRunMenu();
    void refreshRunMenu(Run *run);
    // The compute items for a run: enabled with its name, else "Compute" and disabled.
    void setComputeItems(Run *run, bool enable);
    void selectIconStyle(int style) override;
    // Asks about unsaved basin changes, then closes.
    void closeView() override;
    // Opens the window and fits the basin into the view's size on the screen.
    void open() override;
    void close() override;
    // The compute of the current run, after the save-changes check of every category.
    void computeRun();
    void selectRunEntry(const std::string &runName);
    // The summary-table controls (menu entry and button).
    void showSummaryControls(bool on);
    void setStatusText(const char *item, const std::string &text);
    void openStyleChooser();
    // Prints the view on one page to the printer or file of the printer chooser: 0 done, else
    // the notice "Unable to Print. Check the printer options" has been shown.
    int printSchematic();
    // The print-settings dialog (File > Print Settings), filled from the window's settings.
    void openPrintDialog();

    // The windows of the program that the schematic's commands open ("smComputeRun" for a
    // run name, "smSimManager", "smRunConfiguration", "ViewMessageLog", "SummaryTable",
    // "ViewGagedPrecip", "ViewGriddedPrecip", and the pop-up's "ViewSoilMSummary" and
    // "ViewSoilMTSS"); installed by the program at start-up. A command without one is greyed.
    using ProgramWindow = std::function<void(QWidget *over, const std::string &run)>;
    static void setProgramWindow(const std::string &command, ProgramWindow opener);
    static bool hasProgramWindow(const std::string &command);
    // Opens it; false (and nothing happens) when the program has none.
    static bool openProgramWindow(const std::string &command, QWidget *over,
                                  const std::string &run = {});
    // The commands the program adds to every schematic window (the method editors and the
    // basin model files, whose windows this layer does not know), run on the window's
    // command space when the window is made.
    using ProgramCommands = std::function<void(plat::kit::CommandSpace &space)>;
    static void setProgramCommands(ProgramCommands install);

private:
    class ProjectWatch;
    class ManagerWatch;
    class RunsWatch;
    void buildCommands();
    void makeDefaultRun();
    void watchRuns();

    std::unique_ptr<SmDomain> domain_;
    SmElementPalette *elementPalette_ = nullptr;
    std::unique_ptr<SmStyleChooser> styleChooser_;
    std::unique_ptr<SmPrintDialog> printDialog_;
    SmPrintSettings printSettings_;
    std::unique_ptr<ProjectWatch> projectWatch_;
    std::unique_ptr<ManagerWatch> managerWatch_;
    std::unique_ptr<RunsWatch> runsWatch_;
    std::shared_ptr<plat::kit::CommandDictionary> runCommands_;
};

// Raises the schematic window when there is one, else makes one for the current basin model,
// refreshes it, centres it on the screen and opens it. Null when no basin model is current.
SmViewDialog *openSchematicWindow(QWidget *leader = nullptr);

} // namespace tal
