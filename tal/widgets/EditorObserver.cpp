// The dialog side of the editor observers and the defaults of their subjects.
#include "tal/widgets/EditorObserver.h"

#include "tal/basin/CurrentProject.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/QorDialog.h"

namespace tal {

EditorLink::EditorLink(QorDialog *dialog) : dialog_(dialog) {}

QorDialog *EditorLink::dialog() const { return dialog_.data(); }

ProjectEditorObserver::ProjectEditorObserver(QorDialog *dialog, Project *project)
    : EditorObserverOf(project ? project : currentProject(), dialog) {}

PairedDataEditorObserver::PairedDataEditorObserver(QorDialog *dialog, PairedDataManager *manager)
    : EditorObserverOf(manager ? manager : currentPairedDataManager(), dialog) {}

} // namespace tal
