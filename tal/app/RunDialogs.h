// The dialogs of runs that the Run Manager opens: run configuration (new runs), run options,
// save run as (copy), rename run and delete run. Each finds its run by name when it acts, so a
// run deleted meanwhile is never written to.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

class QTableWidget;

namespace tal {

class TalMainDialog;

// The items of a run configuration window: the main window's and the Simulation Manager's
// are the same window under two sets of names.
struct RunConfigItems {
    const char *layout;
    const char *idText, *descText, *descButton;
    const char *tables[3]; // basin, meteorologic, control
};

class RunConfigDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "runConfigurationDialog" of "ControlDictionary".
    explicit RunConfigDialog(QWidget *leader = nullptr);
    ~RunConfigDialog() override;
    void close() override;
    // Adds the run being edited (a "Save Changes" of the run dialogs does the same).
    int applyChanges() override;

    int ok();
    int addRun();
    int editDescription();
    // Empties the table of a kind (1 basin, 2 meteorologic, 3 control) and fills it again.
    void refillTable(int kind);
    struct Selection {
        std::string name, description;
    };
    const Selection &selection(int kind) const { return selections_[kind - 1]; }

protected:
    RunConfigDialog(QWidget *leader, const RunConfigItems &items);
    // A row of the table of that kind has been picked.
    virtual void picked(int) {}
    const RunConfigItems &items() const { return items_; }
    QTableWidget *table(int kind) const;
    void dropObserver();

private:
    class Observer;
    RunConfigItems items_;
    Selection selections_[3];
    std::unique_ptr<Observer> observer_;
};

class Run;

class CsRunOptionsDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "runOptionsDialog" of "ControlDictionary".
    explicit CsRunOptionsDialog(QWidget *leader = nullptr);
    ~CsRunOptionsDialog() override;
    // The run edited, one of the project's: its name is the dialog's instance key.
    void setRun(const std::string &name);
    // A run that the project does not hold (a run still being defined): the dialog owns it
    // and frees it when it is destroyed.
    void setOwnRun(std::unique_ptr<Run> run);
    // The run the items are written into; null when the project's run has gone.
    Run *run() const;
    void open() override;
    bool isModified() const override { return false; }
    // Writes the items into the run: 0, or 1 when the start state was refused (the rest is
    // written all the same); -1 when the run is gone.
    int applyOptions();
    int ok();
    void ratioChosen();
    void saveToggled();

private:
    std::string run_;
    std::unique_ptr<Run> own_;
};

class TalSaveRunAsDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalSaveRunAsDialog(QWidget *leader = nullptr);
    void setRun(const std::string &name) { run_ = name; }
    void open() override;
    bool isModified() const override { return false; }
    int ok();

private:
    std::string run_;
    QTableWidget *table_ = nullptr;
};

class TalRenameRunDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalRenameRunDialog(QWidget *leader = nullptr);
    void setRun(const std::string &name) { run_ = name; }
    // Without a run (none given, none current) the user is told and nothing opens.
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    int editDescription();

private:
    std::string run_;
};

class TalDeleteRunDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalDeleteRunDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override { return false; }
    int ok();

private:
    QTableWidget *table_ = nullptr;
};

// Asks once whether the run goes, with its log file and its computed results: true for OK.
bool confirmRunDelete(QWidget *over, const std::string &name);

QorDialog *makeRunConfigDialog(TalMainDialog &main);

} // namespace tal
