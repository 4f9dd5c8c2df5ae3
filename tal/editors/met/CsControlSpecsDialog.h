// The control specifications editor: the name, description, start, end and time interval of
// the project's current control specifications, and the File menu that creates, opens, saves,
// renames and deletes them. It follows the project: other control specifications opened show
// at once, and the ones shown being deleted close it.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

namespace tal {

class ControlManager;
class Project;
class TalControlOptionMenu;
class TalTextitem;

class CsControlSpecsDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "csControlSpecsDialog" of "ControlDictionary"; destroyed when it closes.
    explicit CsControlSpecsDialog(QWidget *leader = nullptr);
    ~CsControlSpecsDialog() override;

    // The control specifications shown; set before open.
    void setControlSpecs(ControlManager *specs);
    ControlManager *controlSpecs() const;

    void open() override;
    void close() override;
    bool isModified() const override;
    // 0 applied; -1 bad start, -2 bad end, -3 start after end, -4 no valid interval (the user
    // has been told; the dialog stays as it was).
    int applyChanges() override { return apply(); }
    int apply();

    // The interval menu: the 18 listed intervals, plus one item for a stored interval
    // that the list does not hold, so that it is shown and kept as it is.
    void selectInterval(int minutes);
    // Minutes of the selected item; 1 with no selection, 0 for a title that is no interval.
    int selectedInterval() const;
    // The interval as last loaded or applied; kNoInterval while nothing is shown.
    int storedInterval() const { return storedInterval_; }
    static constexpr int kNoInterval = -2147483647 - 1;

    void fillFromSpecs();
    void clearFields();

    // What the observers forward.
    void specsClosed();
    void specsOpened(ControlManager *specs);
    void specsDeleted(const std::string &name);
    void specsNameChanged(const std::string &name);

    // The File menu and the description button.
    int fileNew();
    int fileOpen();
    int fileSaveAs();
    int fileRename();
    int fileDelete();
    int editDescription();
    int cancel();

protected:
    // The window frame's close asks before it drops edits, as File Open and New do.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The save-changes question of New and Open: true when the command may go on.
    bool mayGoOn();
    TalTextitem *item(const char *name) const;

    class ProjectLink;
    class SpecsLink;
    std::unique_ptr<ProjectLink> projectObserver_;
    std::unique_ptr<SpecsLink> specsObserver_;
    TalControlOptionMenu *intervalMenu_ = nullptr;
    int storedInterval_ = kNoInterval;
};

// Opens the control specifications of that name in the project and shows them in the editor
// (raising an open editor, which follows by itself). Null when they could not be opened.
ControlManager *openControlSpecsEditor(Project &project, const std::string &name, QWidget *over);

} // namespace tal
