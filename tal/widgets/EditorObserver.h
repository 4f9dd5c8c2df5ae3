// The observers through which a dialog follows what it edits: the project, a basin model, a
// meteorologic model, control specifications or the paired-data manager. Each is the model's
// own observer of that subject (all notifications empty) tied to one dialog. A dialog derives
// a forwarding observer from the base of its subject, overrides the notifications it cares
// about, makes it when it opens and deletes it when it closes.
//
// Neither side can be left dangling: the observer detaches from its subject when it is
// deleted, subject() is null once the subject has been destroyed (subjectDestroyed is told
// first), and dialog() is null once the dialog has gone.
#pragma once

#include "tal/basin/BasinManager.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"

#include "tal/widgets/QorDialog.h"

#include <QPointer>

namespace tal {


// The dialog side of an editor observer.
class EditorLink {
public:
    explicit EditorLink(QorDialog *dialog);
    virtual ~EditorLink() = default;
    // The dialog; null once it has been destroyed.
    QorDialog *dialog() const;
    template <class Dialog> Dialog *dialogAs() const {
        return qobject_cast<Dialog *>(dialog());
    }
    // The subject is being destroyed (subject() is already null). The observer may delete
    // itself here. Empty by default.
    virtual void subjectDestroyed() {}

private:
    QPointer<QorDialog> dialog_;
};

template <class Subject, class ModelObserver>
class EditorObserverOf : public ModelObserver, public EditorLink {
public:
    EditorObserverOf(Subject *subject, QorDialog *dialog)
        : ModelObserver(subject), EditorLink(dialog) {}
    // The subject; null once it has been destroyed.
    Subject *subject() const { return static_cast<Subject *>(this->component()); }
    void componentDestroyed() override { subjectDestroyed(); }
};

// The project: names, description, the models closed, opened and deleted, runs changed, the
// current run, computes and their progress.
class ProjectEditorObserver : public EditorObserverOf<Project, ProjectObserver> {
public:
    // Without a project: the current one (none when no project is open).
    explicit ProjectEditorObserver(QorDialog *dialog, Project *project = nullptr);
};

// A basin model: elements added and deleted, extents, map, unit system, flow-ratio switch.
class BasinEditorObserver : public EditorObserverOf<BasinManager, BasinObserver> {
public:
    BasinEditorObserver(BasinManager *basin, QorDialog *dialog) : EditorObserverOf(basin, dialog) {}
};

// A meteorologic model: unit system, zones added and deleted, evapotranspiration switched.
class MetEditorObserver : public EditorObserverOf<PrecipManager, PrecipManagerObserver> {
public:
    MetEditorObserver(PrecipManager *met, QorDialog *dialog) : EditorObserverOf(met, dialog) {}
};

// Control specifications: start, end and interval.
class ControlEditorObserver : public EditorObserverOf<ControlManager, ControlObserver> {
public:
    ControlEditorObserver(ControlManager *control, QorDialog *dialog)
        : EditorObserverOf(control, dialog) {}
};

// The paired-data manager: tables added and about to be deleted.
class PairedDataEditorObserver
    : public EditorObserverOf<PairedDataManager, PairedDataManagerObserver> {
public:
    // Without a manager: the current project's (none when no project is open).
    explicit PairedDataEditorObserver(QorDialog *dialog, PairedDataManager *manager = nullptr);
};

} // namespace tal
