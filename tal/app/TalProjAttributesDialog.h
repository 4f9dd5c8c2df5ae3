// TalProjAttributesDialog: edits the current project's description and default attributes (the
// methods and unit systems that new models take, three model options) and the program-wide
// save-to-disk flag; on request the defaults become those of new projects too.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/widgets/QorDialog.h"

#include <string>

namespace tal {

class Project;
class TalControlOptionMenu;
class TalTextitem;

class TalProjAttributesDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "talProjectAttribDialog" of "TalDictionary"; destroyed when it closes.
    explicit TalProjAttributesDialog(QWidget *leader = nullptr);

    // The project edited; the project list's current one when none is given.
    void setProject(Project *project);
    // Shows the project's attributes and opens.
    void open() override;
    void close() override;
    bool isModified() const override;
    // 0 applied; 1 refused (the user has been told why, the dialog stays open).
    int applyChanges() override;
    // The window's own close: asks about unsaved changes first.
    void closeCommand();

    const DefaultAttributes &attributes() const { return attributes_; }

    // The item functions: a menu item, toggle or radio stores its value in the attributes.
    void menuItemChosen(const std::string &itemName);
    void toggleChanged(const std::string &itemName, bool on);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    Project *project() const;
    void showAttributes();
    void openDescriptionEditor();

    std::string projectName_;
    DefaultAttributes attributes_;
    TalTextitem *projectText_ = nullptr;
    TalTextitem *descriptionText_ = nullptr;
    bool filling_ = false;
};

} // namespace tal
