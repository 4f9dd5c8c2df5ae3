// The run windows: the Run Manager (the project's runs, made current and computed from it) and
// the compute dialog that computes the current run with a percent gauge and a Stop button.
#pragma once

#include "tal/widgets/ComputeDialogBase.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTableWidget;

namespace tal {

class Project;
class Run;
class TalMainDialog;

// A bar that fills from the left with the percentage written over it. It never goes back,
// except to 100.
class TalPercentGauge : public PercentBar {
    Q_OBJECT
public:
    using PercentBar::PercentBar;
    void setPercent(int percent);

private:
    int last_ = -1;
};

// Computes the current run once it is on the screen (the window's guards are those of every
// compute window); then the result and the message counts are shown.
class ComputeDialog : public ComputeDialogBase {
    Q_OBJECT
public:
    // Loads "talComputeDialog" of "TalMainDictionary"; destroyed when it closes.
    ComputeDialog(QWidget *parent, const std::string &runName);
    ~ComputeDialog() override;

    void open() override;
    bool isModified() const override { return false; }
    int applyChanges() override { return 0; }

    // A value below 1 is a fraction of the whole, any other a percentage.
    void setProgress(double value);
    TalPercentGauge *gauge() const { return gauge_; }
    // The compute's result (0 success), once it has ended; -2 before.
    int result() const { return result_; }

    // The message log of this compute.
    void viewLog();

    // Called with each progress report during the compute (the tests stop a compute from it).
    std::function<void(double percent)> onProgress;

protected:
    void compute() override;

private:
    class Observer;
    void progress(double percent);

    std::string runName_;
    QPointer<QWidget> parent_;
    TalPercentGauge *gauge_ = nullptr;
    QLabel *results_ = nullptr;
    int result_ = -2;
};

enum class RunDialogKind { New, Copy, Rename, Delete, Options };

// The project's runs: a table of name, description and last compute; compute, select by
// double click, sort, and the dialogs that make, copy, rename and delete runs and edit their
// options (the Delete key asks, then deletes the selected run). The table is always rebuilt
// from the project's run manager.
class RunManagerDialog : public QorDialog {
    Q_OBJECT
public:
    explicit RunManagerDialog(QWidget *leader = nullptr);
    ~RunManagerDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override { return false; }

    void refreshRunList();
    void selectRun(const std::string &name);
    void runChanged(Run &run);
    std::string selectedRunName() const;
    QTableWidget *table() const { return table_; }

    // The commands.
    int compute();
    // Opens (or raises) the run dialog of that kind for the selected run.
    int openRunDialog(RunDialogKind kind);
    int deleteSelectedRun();
    void sortByColumn(int column);
    void rowSelected(bool doubleClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ManagerObserver;
    class RowObserver;
    void initialise();
    void fill();
    void clearTable();
    void fitColumns();
    // Asks about a modified basin model before the run's own is opened: false to stop.
    bool basinChangeGuard(Run &run);
    Project *project() const;

    QTableWidget *table_ = nullptr;
    QLabel *message_ = nullptr;
    std::unique_ptr<ManagerObserver> observer_;
    std::vector<std::unique_ptr<RowObserver>> rows_;
};

// A project without runs whose lists hold one basin model, one meteorologic model and one
// control specification gets "Run 1" made of them (they are opened when not current).
void addFirstRun(Project &project);

// The makers the main window's command table names.
QorDialog *makeRunManager(TalMainDialog &main);

} // namespace tal
