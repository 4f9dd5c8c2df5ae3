// The Simulation Manager: the project's runs in a table of name, description and compute
// date, with the run configuration dialog that defines new runs (and opens their options)
// and the read-only run properties dialog. Each window finds its runs by name when it acts.
#pragma once

#include "tal/app/RunDialogs.h"
#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

class QTableWidget;

namespace tal {

class Project;
class TalMainDialog;

class CsSimManagerDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "csSimulationManagerDialog" of "ControlDictionary". A project without runs whose
    // lists hold one model of each kind gets "Run 1" made of them.
    explicit CsSimManagerDialog(QWidget *leader = nullptr);
    ~CsSimManagerDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override { return false; }

    QTableWidget *table() const { return table_; }
    // Selects the first row that names the run; a name in no row changes nothing.
    void selectRun(const std::string &name);
    std::string selectedRunName() const;

    // The commands (each answers the command's result).
    int compute();
    int properties();
    int deleteRun();
    int newRun();
    int viewDescription();
    // Orders the rows by run name (column 0) or by compute date (column 2, the runs' dates as
    // dates; runs never computed last).
    void sortRows(int column);
    void rowClicked(bool doubleClick);

private:
    class Observer;
    void setUpTable();
    void fitTitles();
    void loadRuns();
    void clearTable();
    // Asks about a modified basin model before another one is opened for the run: false
    // when the user cancelled or the save failed.
    bool basinChangeGuard(const std::string &runName);

    QTableWidget *table_ = nullptr;
    std::unique_ptr<Observer> observer_;
};

class CsRunConfigDialog : public RunConfigDialog {
    Q_OBJECT
public:
    // Loads "csRunConfigurationDialog" of "ControlDictionary". The offered run name counts
    // as an edit: closing asks whether to add the run.
    explicit CsRunConfigDialog(QWidget *leader = nullptr);
    void close() override;
    // Adds the run, then offers the next free name.
    int applyChanges() override;
    // Opens (or raises) the options dialog of the run named in the dialog: the project's run
    // of that name, else a run of the chosen models that only the options dialog holds.
    int options();

protected:
    void picked(int kind) override;
};

class CsRunPropertiesDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "csRunPropertiesDialog" of "ControlDictionary"; read-only.
    explicit CsRunPropertiesDialog(QWidget *leader = nullptr);
    // The run shown, by name; it is read when the dialog opens.
    void setRun(const std::string &name) { run_ = name; }
    void open() override;
    void close() override;
    bool isModified() const override { return false; }

private:
    std::string run_;
};

QorDialog *makeSimulationManager(TalMainDialog &main);

} // namespace tal
