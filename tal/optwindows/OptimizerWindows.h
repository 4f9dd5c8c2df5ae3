// The optimisation windows: the optimization manager with its parameter table, the
// optimisation run configuration, the optimisation compute, the trial results, the parameter
// summary across trials, the delete-run and delete-trial dialogs, and their prints. The
// windows read every figure from the project's optimization manager and its current trial,
// and let go of a trial (closing the windows that show it) when the manager drops it.
#pragma once

#include "tal/optimizer/OptimizationManager.h"
#include "tal/widgets/ComputeDialogBase.h"
#include "tal/widgets/QorDialog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace tal {

class TalComboboxPopdown;
class TalControlOptionMenu;
class TalTextitem;

// The current project's optimization manager, made on first use; null without a project.
OptimizationManager *currentOptimizationManager();

// What the main window's optimisation commands open: the manager when the project has
// optimisation runs, else the run configuration that opens the manager once a run exists.
QorDialog *makeOptimizationManagerWindow(QWidget *leader);
// The run configuration alone.
QorDialog *makeOptimizationRunConfigWindow(QWidget *leader);

// Follows the manager for one window. The window learns of each change through the
// functions it sets; once the manager is destroyed, manager() is null and onGone runs.
class ManagerWatch : public OptimizationManagerObserver {
public:
    explicit ManagerWatch(OptimizationManager *manager);
    ~ManagerWatch() override;
    OptimizationManager *manager() const { return manager_; }

    std::function<void()> onRuns, onTrials, onCurrent, onGone;
    std::function<void(BasinOptimizer *)> onClosing;

    void runsChanged(RunManager *) override;
    void trialsChanged(TrialList *) override;
    void currentTrialChanged(TrialEntry *) override;
    void trialClosing(BasinOptimizer *trial) override;
    void managerClosing() override;

private:
    OptimizationManager *manager_;
};

// Brings a text to a width: mode 0 blanks behind, 2 blanks in front, 1 centred (a blank at
// the end while the length is even, in front while it is odd). -1 (the text unchanged) for a
// text longer than the width; 0 otherwise.
int padText(std::string &text, int width, int mode);

// ---- the optimization manager ----

class OpControlDialog : public QorDialog {
    Q_OBJECT
public:
    explicit OpControlDialog(QWidget *leader = nullptr);
    ~OpControlDialog() override;

    void open() override;
    void close() override;
    void print() override;
    bool printsPages() const override { return true; }
    bool isModified() const override;
    int applyChanges() override { return save(); }

    OptimizationManager *manager() const;
    QTableWidget *table() const { return table_; }

    // Refills every item from the manager and its current trial.
    void refreshAll();
    void fillTable();
    void fillObjective();
    // The choices of the three pop-downs, as a user makes them.
    void runChosen(const std::string &name);
    void locationChosen(const std::string &name);
    void trialChosen(const std::string &text);
    // The rows of the parameter table, as a user makes them.
    void componentChosen(int row, const std::string &component);
    void parameterChosen(int row, const std::string &parameter);
    void insertRow();
    void deleteRow();

    // Writes the table and the objective set-up into the trial and saves it: 0, or the
    // manager's error count.
    int save();
    // Asks to save when anything changed: false when the user chose not to go on.
    bool askToSave();
    void newTrial();
    void optimize();
    void setDefaultTimes();
    void editDescription();
    void closeAsking();
    void closeWithoutSaving();

    // The view commands; each opens or raises its window.
    void viewResults();
    void viewParameterSummary();
    void viewSchematic();
    void viewTrialLog();
    void viewPlot(int which);
    void openDeleteRun();
    void openDeleteTrial();
    void openRunConfiguration();
    // The control model's window moved: asks whether the objective window's start
    // (or end) follows it.
    void controlWindowChanged(bool start, const DateTime &time);

private:
    class ProjectWatch;
    class ControlWatch;
    void watchControl();
    struct Row {
        std::string filledComponent = " ";
        std::string filledParameter = " ";
        int componentModified = 0;
        int parameterModified = 0;
    };
    void makeRow(int row);
    void blankValues(int row);
    QComboBox *placeChoice(int row, int column, const std::vector<std::string> &choices);
    void fillRowFromParameter(int row);
    void valueEdited(int row, int column);
    bool rowModified(int row) const;
    void writeRowsIntoTrial();
    void showRunText(const std::string &runName);
    void closeOptimizerWindows();
    void afterCompute();
    // The manager when it has a current run; else a note says that one must be chosen.
    OptimizationManager *managerWithRun();
    // Lets the manager change what the window shows (the window's own notices meanwhile are
    // filling, not edits), then shows every part again.
    template <class Change> void showAfter(Change &&change) {
        {
            const QScopedValueRollback<bool> filling(filling_, true);
            change();
        }
        refreshAll();
    }

    TalComboboxPopdown *runs_ = nullptr;
    TalComboboxPopdown *locations_ = nullptr;
    TalComboboxPopdown *trials_ = nullptr;
    TalTextitem *description_ = nullptr;
    TalControlOptionMenu *search_ = nullptr;
    TalControlOptionMenu *function_ = nullptr;
    TalTextitem *startDate_ = nullptr, *startTime_ = nullptr, *endDate_ = nullptr,
                *endTime_ = nullptr;
    TalTextitem *value_ = nullptr;
    QLabel *message_ = nullptr;
    QTableWidget *table_ = nullptr;
    std::vector<Row> rows_;
    std::unique_ptr<ManagerWatch> watch_;
    std::unique_ptr<ProjectWatch> projectWatch_;
    std::unique_ptr<ControlWatch> controlWatch_;
    int currentTrialNumber_ = -1;
    int optimizing_ = 0;
    std::string locationName_;
    bool filling_ = false;
    bool closing_ = false;
};

// ---- the optimisation run configuration ----

class OpRunConfigDialog : public QorDialog {
    Q_OBJECT
public:
    explicit OpRunConfigDialog(QWidget *leader = nullptr);
    ~OpRunConfigDialog() override;

    void open() override;
    void close() override;
    int applyChanges() override { return addRun(); }

    // Set by the main window's optimiser command: closing with runs opens the manager.
    void setReopen(int flag) { reopen_ = flag; }
    void setManager(OptimizationManager *manager);
    // The row's model becomes the choice of its table (0 basin, 1 met, 2 control).
    void selectRow(int table, int row);
    // 0 when the run was added; otherwise the run list has said why.
    int addRun();
    QTableWidget *modelTable(int which) const { return tables_[which]; }

private:
    void fillTable(int which);

    QTableWidget *tables_[3] = {nullptr, nullptr, nullptr};
    std::string chosen_[3];
    std::string chosenDescription_[3];
    TalTextitem *name_ = nullptr;
    TalTextitem *description_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
    int reopen_ = 0;
};

// ---- the optimisation compute ----

// The percentage as a bar with its number over it. A new value is shown only when it is 0,
// 100 or more than 5 above the value shown before the current one.
class TalOptimizePercentGauge : public PercentBar {
    Q_OBJECT
public:
    using PercentBar::PercentBar;
    void setPercent(int percent);

private:
    int previous_ = 0;
};

// Runs the optimisation of the current trial once its window is on the screen. The search
// runs in steps of the event loop: every progress report of the compute gives the loop a
// turn, so the window redraws, counts the search's iterations and takes Stop at any time.
// The dialog never outlives the trial it computes: when the manager drops the trial, the
// dialog closes (a running search keeps the other windows from deleting it).
class OptimizerComputeDialog : public ComputeDialogBase {
    Q_OBJECT
public:
    OptimizerComputeDialog(QWidget *owner, const std::string &runName,
                           OptimizationManager *manager);
    ~OptimizerComputeDialog() override;

    void open() override;
    bool isModified() const override { return false; }

    // A value below 1 is a fraction, any other a percentage.
    void setProgress(double value);
    void viewLog();
    // 0 success; -2 before the compute has ended.
    int result() const { return result_; }
    int iterations() const { return iterations_; }
    TalOptimizePercentGauge *gauge() const { return gauge_; }
    BasinOptimizer *trial() const { return trial_; }

    // Called with each progress report (the tests stop a search from it).
    std::function<void(double percent)> onProgress;

protected:
    void compute() override;

private:
    class Observer;
    void showIterations();

    std::string runName_;
    QPointer<QWidget> owner_;
    std::unique_ptr<ManagerWatch> watch_;
    BasinOptimizer *trial_ = nullptr;
    TalOptimizePercentGauge *gauge_ = nullptr;
    QLabel *results_ = nullptr;
    QLabel *iterationText_ = nullptr;
    int result_ = -2;
    int iterations_ = 0;
};

// ---- the trial results ----

class OpResultsDialog : public QorDialog {
    Q_OBJECT
public:
    OpResultsDialog(QWidget *leader, OptimizationManager *manager);
    ~OpResultsDialog() override;

    void open() override;
    void close() override;
    void print() override;
    bool printsPages() const override { return true; }
    bool isModified() const override { return false; }
    void fill();
    QTableWidget *table() const { return table_; }
    // The texts the print layout takes.
    const std::map<std::string, std::string> &printValues() const { return values_; }

private:
    void setupTable(bool asVolume, int unitSystem);

    QTableWidget *table_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
    BasinOptimizer *trial_ = nullptr;
    std::map<std::string, std::string> values_;
};

// ---- the parameter summary across trials ----

class OpLogDialog : public QorDialog {
    Q_OBJECT
public:
    OpLogDialog(QWidget *leader, OptimizationManager *manager);
    ~OpLogDialog() override;

    void open() override;
    void close() override;
    void print() override;
    bool printsPages() const override { return true; }
    bool isModified() const override { return false; }

    void fillLocations();
    void fillElements();
    void fillParameters();
    void fillBasins();
    void clearValues();
    void showParameter();
    void fillTable();
    void setColumnWidths();
    // 1 when a value was applied; 0 (and "Invalid Parameter Value.") otherwise.
    int applyValue();
    QTableWidget *table() const { return table_; }

private:
    class ElementWatch;
    TalComboboxPopdown *location_ = nullptr;
    TalComboboxPopdown *element_ = nullptr;
    TalComboboxPopdown *parameter_ = nullptr;
    TalComboboxPopdown *basin_ = nullptr;
    QTableWidget *table_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
    std::unique_ptr<ElementWatch> elementWatch_;
    std::string lastLocation_;
    bool filling_ = false;
};

// ---- deleting runs and trials ----

class OpDeleteRunDialog : public QorDialog {
    Q_OBJECT
public:
    OpDeleteRunDialog(QWidget *leader, OptimizationManager *manager);
    ~OpDeleteRunDialog() override;
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    void fillTable();
    // Asks for each selected run and deletes those answered "Ok" or "Apply".
    int deleteSelected();
    QTableWidget *table() const { return table_; }

private:
    QTableWidget *table_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
    QPointer<QWidget> leader_;
};

class OpDeleteTrialDialog : public QorDialog {
    Q_OBJECT
public:
    OpDeleteTrialDialog(QWidget *leader, OptimizationManager *manager);
    ~OpDeleteTrialDialog() override;
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    void fillTable();
    void deleteSelected();
    QTableWidget *table() const { return table_; }

private:
    QTableWidget *table_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
};

} // namespace tal
