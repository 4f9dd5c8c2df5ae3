// The dialogs that change the project list: new project, save project as (copy), rename
// project, delete project (the pick of the project) and its confirmation.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <string>

class QTableWidget;

namespace tal {

class TalMainDialog;

// A name field whose directory field follows it: the base directory (the directory field's
// stored text) followed by the name in file-name form. A directory typed by the user becomes
// the new base.
void followNameInDirectory(QorDialog *dialog, const char *nameItem, const char *directoryItem);

class TalNewProjectDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalNewProjectDialog(QWidget *leader = nullptr);
    void open() override;
    void close() override;
    bool isModified() const override { return false; }
    int ok();
    int chooseFolder();
    int editDescription();
};

class TalCopyProjectDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalCopyProjectDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    int chooseFolder();
};

class TalRenameProjectDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalRenameProjectDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    int chooseFolder();
    int editDescription();
};

class TalDeleteProjectDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TalDeleteProjectDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override { return false; }
    int deleteButton();

private:
    QTableWidget *table_ = nullptr;
};

// Names the project and its folder and asks once whether its files go too.
class TalDeleteProjectConfirmDialog : public QorDialog {
    Q_OBJECT
public:
    // The project to delete must be the current one when OK is pressed; `returnTo` is opened
    // afterwards (the open-project dialog when it is the one deleted).
    TalDeleteProjectConfirmDialog(QWidget *leader, const std::string &project,
                                  const std::string &returnTo);
    void open() override;
    bool isModified() const override { return false; }
    int ok();
    int cancel();

private:
    std::string project_;
    std::string returnTo_;
};

QorDialog *makeNewProjectDialog(TalMainDialog &main);
QorDialog *makeCopyProjectDialog(TalMainDialog &main);
QorDialog *makeRenameProjectDialog(TalMainDialog &main);
QorDialog *makeDeleteProjectDialog(TalMainDialog &main);

} // namespace tal
