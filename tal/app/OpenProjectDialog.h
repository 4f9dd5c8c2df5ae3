// The open-project dialog: the projects of the project list on one page, the project files of
// any folder on another (opened directly, or added to the list as they open).
#pragma once

#include "tal/widgets/QorDialog.h"

#include <string>
#include <vector>

class QTableWidget;
class QTabWidget;

namespace tal {

class DirectoryChooser;
class TalMainDialog;

class TalOpenProjectDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "talOpenProjectDialog" of "TalDictionary"; destroyed when it closes.
    explicit TalOpenProjectDialog(QWidget *leader = nullptr);

    void open() override;
    // Without a project open the user is asked whether to end the program instead.
    void close() override;
    bool isModified() const override { return false; }

    struct UnlistedProject {
        std::string name, description, directory;
    };
    const std::vector<UnlistedProject> &unlisted() const { return unlisted_; }
    DirectoryChooser *chooser() const { return chooser_; }
    // Scans the chooser's folder for project files that are not the projects file.
    void scan();

    // The commands: 1 when the dialog closed.
    int openButton();
    int openListed(bool doubleClick);
    int openUnlisted();

private:
    void fillListed();
    void nameTyped();
    // Settles the windows of the project that is open before another opens: false to stop.
    bool settleOpenProject();
    std::string currentName() const;

    QTableWidget *listed_ = nullptr;
    QTableWidget *unlistedTable_ = nullptr;
    QTabWidget *notebook_ = nullptr;
    DirectoryChooser *chooser_ = nullptr;
    std::vector<UnlistedProject> unlisted_;
};

QorDialog *makeOpenProjectDialog(TalMainDialog &main);

// Offers a project when none is open and the user closed the dialog that was to open one:
// "Cancel" ends the program. True when the program goes on.
bool askToStayWithoutProject(QWidget *over);

} // namespace tal
