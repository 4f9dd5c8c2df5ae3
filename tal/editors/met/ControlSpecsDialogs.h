// The small dialogs of control specifications: the chooser that opens them, the rename dialog
// and the delete dialog (which warns when runs or trials use them). Also the list table they
// share and the description editor that the editors open over their description fields.
#pragma once

#include "tal/widgets/QorDialog.h"
#include "tal/widgets/htable.h"

#include <memory>
#include <string>

namespace tal {

class Project;
class TalTextitem;

// A table of names and descriptions whose rows are chosen whole: a click selects a row, a
// double click also activates it.
class RowListTable : public htable {
    Q_OBJECT
public:
    explicit RowListTable(QWidget *parent = nullptr);
    // Sets the two column titles, hides the row headers and makes every cell read-only.
    void setupColumns(const char *nameTitle, const char *descriptionTitle);
    int selectedRow() const;
    void selectRow(int row);

signals:
    // clickCount 1 for a click, 2 for a double click.
    void rowChosen(int row, int clickCount);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// Opens the text editor over a description field (raising one that is open over it).
void openDescriptionEditor(QorDialog *owner, TalTextitem *field, const char *leftLabel);

class ControlIdDialog : public QorDialog {
    Q_OBJECT
public:
    explicit ControlIdDialog(QWidget *leader = nullptr);
    // The name to preselect: the project's current control specifications ("" for none).
    void setChosenName(const std::string &name) { chosenName_ = name; }
    const std::string &chosenName() const { return chosenName_; }
    void open() override;
    bool isModified() const override { return false; }

    void fillRows();
    void rowChosen(int row, int clickCount);
    // Opens the control specifications of that name (asking first about changed ones).
    void openChosen(const std::string &name);
    int ok();

private:
    RowListTable *table_ = nullptr;
    std::string chosenName_;
};

// Makes (does not open) the chooser of the project's control specifications.
ControlIdDialog *makeControlChooser(Project &project);
// Opens the chooser over the window (raising an open one).
void openControlChooser(Project &project, QWidget *over);

class TalRenameControlDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalRenameControlDialog(QWidget *leader = nullptr);
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    // 0 done (the OK command closes the dialog); -1 refused, the user told why.
    int renameFromDialog();
    int editDescription();
};

class TalDeleteControlDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalDeleteControlDialog(QWidget *leader = nullptr);
    // The name proposed: the main window's selected control specifications (or its first).
    void setProposedName(const std::string &name);
    void open() override;
    void close() override;
    bool isModified() const override { return false; }

    void fillRows();
    void rowChosen(int row, int clickCount);
    void deleteFromDialog();

private:
    RowListTable *table_ = nullptr;
};

// Makes (does not open) the delete dialog, proposing the main window's selection.
TalDeleteControlDialog *makeDeleteControlDialog();
// Opens the delete dialog over the window, proposing the main window's selection.
void openDeleteControlDialog(QWidget *over);

} // namespace tal
