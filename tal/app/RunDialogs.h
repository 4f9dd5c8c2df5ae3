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

private:
    class Observer;
    QTableWidget *table(int kind) const;
    Selection selections_[3];
    std::unique_ptr<Observer> observer_;
};

class CsRunOptionsDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "runOptionsDialog" of "ControlDictionary".
    explicit CsRunOptionsDialog(QWidget *leader = nullptr);
    // The run edited: its name is the dialog's instance key.
    void setRun(const std::string &name);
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
