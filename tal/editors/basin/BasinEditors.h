// How the rest of the program opens the basin editors: the element editor by basin model and
// element name (the schematic's pop-ups, the setup window, the result windows), and the basin
// setup window, the attributes dialog and the element-set editors by dialog name.
#pragma once

#include "tal/widgets/ElementWindows.h"

class QWidget;

namespace tal {

class QorDialog;

namespace basined {

// Opens the editor of the element's kind (an open one is raised): the subbasin editor keyed
// by the element's name, the one editor of every other kind (an open one keeps its element).
// Nothing opens for an element that is not in the current basin model.
void openElementEditor(const ElementWindowRequest &request);
ElementWindowOpener elementEditorOpener();

// The basin setup window, only while a basin model is current; an open one is raised.
QorDialog *openBasinSetup(QWidget *parent = nullptr);
QorDialog *openBasinAttributes(QWidget *parent = nullptr);

// Installs the openers of the windows that others open by name.
void installBasinWindows();

} // namespace basined
} // namespace tal
