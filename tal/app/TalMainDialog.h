// TalMainDialog: the program's main window. It shows the open project (name, description,
// the lists of its basin models, meteorologic models and control specifications, the
// description of the model selected in a list), keeps them in step with the project through
// observers, and carries the menu bar through which every other window is reached. Closing it
// ends the program.
#pragma once

#include "tal/widgets/MainWindowBase.h"

#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tal {

class BasinManager;
class ControlManager;
class ModelList;
class PrecipManager;
class Project;
class ProjectManager;
class Run;
class TalTextitem;

class TalMainDialog : public MainWindowBase {
    Q_OBJECT
public:
    // Loads "talMainDialog" of "TalDictionary", chooses the project to open when none is open
    // and reads the default-method preferences.
    explicit TalMainDialog(QWidget *leader = nullptr);
    ~TalMainDialog() override;

    // Places and shows the window; without a project asks whether to open one, make one or
    // exit.
    void open() override;
    // Ends the program: asks about unsaved changes, stores the preferences, closes every other
    // window and stops the event loop.
    void close() override;
    // Escape, which a dialog takes for its Cancel, is no way out of the program: only File >
    // Exit and the window's close box end it.
    void reject() override {}

    void showProject();
    void clearView();
    // Writes the description and saves the project: 0, or the project's save status.
    int saveProject();

    // ---- MainWindowBase ----
    void updateRecentProjects() override;
    void releaseRunObservers() override;
    std::string importFileName() const override { return importFileName_; }
    void setImportFileName(const std::string &name) override { importFileName_ = name; }
    std::string selectedModelName(ModelKind kind) const override;

    // ---- what the observers report ----
    void projectOpened();
    void projectClosed();
    void projectNameChanged();
    void projectDescriptionChanged(const std::string &text);
    void modelOpened(int listKind);
    void modelClosed(int listKind);
    void modelDeleted(int listKind, const std::string &name);
    void refillModelList(int listKind, const std::string &selectionName);
    void updateRunLogMenu();
    void retitleRunLogEntry(const std::string &oldName, const std::string &newName);
    // Opens the log of the run of the entry's name; 1.
    int viewRunLogEntry(const std::string &name);
    // Plots the outflow of the run's outlet as the run's storage file holds it.
    int plotRunOutflow(const std::string &name);

    // ---- reached by the commands and the lists ----
    Project *project() const;
    ProjectManager *projectManager() const;
    ModelList *modelList(int listKind) const;
    // The list that holds the input focus, else the one with a selected row, else null.
    ModelList *focusedModelList() const;
    TalTextitem *descriptionItem() const { return description_; }
    void setMessage(const std::string &text);
    bool cleared() const { return cleared_; }
    QMenu *fileMenu() const;
    QMenu *runLogMenu() const;
    QMenu *runOutflowMenu() const;
    // Greys the commands whose windows are not there, and those that need a project while
    // none is open.
    void updateCommandStates();

private:
    struct Observers;
    void setUpLists();
    void fillList(int listKind, bool selectFirst);
    void chooseProjectToOpen();
    void readDefaultMethods();
    void askWithoutProject();
    // Asks, one category at a time, about every category with unsaved edits; false when the
    // user cancelled or a save failed (nothing is closed then).
    bool resolveChangesBeforeExit();
    void storePreferences();
    std::string modelName(int listKind) const;
    std::string modelDescription(int listKind) const;

    std::unique_ptr<Observers> observers_;
    ModelList *lists_[3] = {nullptr, nullptr, nullptr};
    TalTextitem *description_ = nullptr;
    TalTextitem *message_ = nullptr;
    bool cleared_ = false;
    bool closing_ = false;
    std::string importFileName_;
};

} // namespace tal
