// What the dialogs ask of the program's main window without depending on it: its recent
// project entries, its run observers, the remembered card-image input file and the model
// selected in its lists. The main window itself is built with the program (tal/app).
#pragma once

#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"

#include <string>

namespace tal {

class MainWindowBase : public QorDialog {
    Q_OBJECT
public:
    using QorDialog::QorDialog;

    // Rebuilds the recent-project entries of the File menu from the application's list.
    virtual void updateRecentProjects() = 0;
    // Drops the observers of the runs (before another project opens).
    virtual void releaseRunObservers() = 0;
    virtual std::string importFileName() const = 0;
    virtual void setImportFileName(const std::string &name) = 0;
    // The model proposed for deletion: the selected row's name in the list of that kind, or
    // the first row's; "" when the list is empty.
    virtual std::string selectedModelName(ModelKind kind) const = 0;
};

} // namespace tal
