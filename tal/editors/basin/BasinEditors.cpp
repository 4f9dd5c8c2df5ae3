/*
 * Opens the basin editors. Element editors are chosen by the element's kind. The basin setup
 * window, the attributes dialog and the element-set editors are registered by installBasinWindows
 * under their dialog names. Each path first looks for an open dialog of that name and only raises
 * it. Otherwise it builds the dialog, opens it and centres it over the requesting widget. The
 * element path first resolves the request's basin model (the current one when none is named), then
 * the element by exact name.
 */
#include "tal/editors/basin/BasinEditors.h"

#include "tal/editors/basin/ChannelEditors.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/KindCodes.h"
#include "tal/editors/basin/BasinAttributes.h"
#include "tal/editors/basin/BasinSetup.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/editors/basin/ElementFrame.h"
#include "tal/editors/basin/RatingTableEditor.h"
#include "tal/editors/basin/ReachEditor.h"
#include "tal/editors/basin/ReferenceLocations.h"
#include "tal/editors/basin/ReservoirEditor.h"
#include "tal/editors/basin/SourceDiversionEditors.h"
#include "tal/editors/basin/SubbasinEditor.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/talGlobal.h"

namespace tal::basined {

namespace {

// Hands the dialog back after showing and raising it, so a caller can test the result to decide
// whether a new dialog is needed; a null dialog passes through untouched.
QorDialog *raise(QorDialog *dialog) {
    if (dialog) {
        dialog->show();
        dialog->raise();
    }
    return dialog;
}

// For editors that exist once: an open one is only raised, so its element list and current element
// stay as they were. A new one from the factory gets the list and the element only when they are
// nonempty, then opens and is centred over parent.
void openFrame(const char *dialogName, ElementFrameDialog *(*make)(QWidget *), const std::string &element,
               std::vector<std::string> list, QWidget *parent) {
    if (raise(findOpenDialog(dialogName, " ", 0)))
        return;
    ElementFrameDialog *editor = make(nullptr);
    if (!list.empty())
        editor->setElementList(std::move(list));
    if (!element.empty())
        editor->setCurrentElement(element);
    editor->open();
    centreOver(editor, parent);
}

} // namespace

// The element must answer to exactly the requested name: a lookup that returns an element under
// another name opens nothing, as does a missing basin model or element.
void openElementEditor(const ElementWindowRequest &request) {
    BasinManager *basin = request.basinModel.empty() ? currentBasin() : basinNamed(request.basinModel);
    HydrologicElement *element = basin ? basin->getElement(request.element) : nullptr;
    if (!element || element->name() != request.element)
        return;
    switch (element->kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin: {
        // The subbasin editor is looked up by the element's name, so each subbasin can have its
        // own editor open while other kinds share one.
        if (raise(findOpenDialog("beSubbasinDialog", element->name(), 0)))
            return;
        auto *editor = new SubbasinEditor;
        editor->setSubbasin(element->name());
        editor->open();
        centreOver(editor, request.parent);
        return;
    }
    // Kinds without a case here open nothing.
    case 2:
        openReachEditor(element->name(), request.parent);
        return;
    case 3:
        openFrame("beJunctionDialog", makeJunctionEditor, element->name(), {}, request.parent);
        return;
    case 4:
        openFrame("beSourceDialog", makeSourceEditor, element->name(), {}, request.parent);
        return;
    case 6:
        openFrame("bmDiversionDialog", makeDiversionEditor, element->name(), {}, request.parent);
        return;
    case 5:
        openFrame("beSinkDialog", makeSinkEditor, element->name(), {}, request.parent);
        return;
    case 8:
        openFrame("beReservoirRouteDialog", makeReservoirEditor, element->name(), {}, request.parent);
        return;
    default:
        return;
    }
}

// Returned as a value so callers can register this function as the element editor opener.
ElementWindowOpener elementEditorOpener() { return openElementEditor; }

// An open setup window is raised even when no basin model is current; a new one needs a current
// basin model, else null is returned.
QorDialog *openBasinSetup(QWidget *parent) {
    if (QorDialog *open = raise(findOpenDialog("bmSetupDialog", " ", 0)))
        return open;
    if (!currentBasin())
        return nullptr;
    auto *dialog = new BasinSetupDialog;
    dialog->open();
    centreOver(dialog, parent);
    return dialog;
}

// Same rule as the setup window: raise an open dialog, otherwise make one only while a basin model
// is current.
QorDialog *openBasinAttributes(QWidget *parent) {
    if (QorDialog *open = raise(findOpenDialog("basinAttributesDialog", " ", 0)))
        return open;
    if (!currentBasin())
        return nullptr;
    auto *dialog = new BasinAttributesDialog;
    dialog->open();
    centreOver(dialog, parent);
    return dialog;
}

void installBasinWindows() {
    // A named basin model must exist before the rating table opens; an empty name skips the check,
    // and only the element and parent reach the editor.
    setElementWindowOpener(ElementWindow::RatingTable, [](const ElementWindowRequest &r) {
        if (!r.basinModel.empty() && !basinNamed(r.basinModel))
            return;
        openRatingTableEditor(r.element, r.parent);
    });
    setNamedWindowOpener("bmSetupDialog", [](const NamedWindowRequest &r) { openBasinSetup(r.parent); });
    setNamedWindowOpener("basinAttributesDialog",
                         [](const NamedWindowRequest &r) { openBasinAttributes(r.parent); });
    // The reservoir launcher opens the editor on the basin model's first reservoir.
    setNamedWindowOpener("beReservoirRouteDialog", [](const NamedWindowRequest &r) {
        // An empty element leaves the choice of current element to the editor, which gets the
        // request's element list.
        openFrame("beReservoirRouteDialog", makeReservoirEditor, std::string(), r.elements, r.parent);
    });
    setNamedWindowOpener("beSourceDialog", [](const NamedWindowRequest &r) {
        openFrame("beSourceDialog", makeSourceEditor, std::string(), r.elements, r.parent);
    });
    setNamedWindowOpener("bmDiversionDialog", [](const NamedWindowRequest &r) {
        openFrame("bmDiversionDialog", makeDiversionEditor, std::string(), r.elements, r.parent);
    });
    setNamedWindowOpener("bmRefLocationsDialog", [](const NamedWindowRequest &r) { openReferenceLocations(r.parent); });
    // The kinematic-wave transform's global editor opens a main channel's eight-point section.
    setNamedWindowOpener("be8PtCrossSectionDialog", [](const NamedWindowRequest &r) {
        // Needs at least one element and, when a basin model is named, that it exists; only the
        // first element's section opens.
        if (!r.elements.empty() && (r.basinModel.empty() || basinNamed(r.basinModel)))
            openCrossSection(r.elements.front(), r.parent);
    });
}

} // namespace tal::basined
