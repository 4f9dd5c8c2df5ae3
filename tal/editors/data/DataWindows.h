// The windows of this folder as the program opens them: the managers from the main window's
// menu and the observed flow of an element.
#pragma once

#include <string>

namespace tal {

class QorDialog;

// The gage manager of a type (1 discharge, 2 precipitation) for the current project; null
// without one.
QorDialog *makeGageManager(int gageType);
// The unit hydrograph (1) or S-graph (2) manager for the current project; null without one.
QorDialog *makePairedDataManager(int type);
// The observed flow dialog of an element of the current basin model (an open one of that
// element is raised); false without a basin model.
bool openObservedFlowDialog(const std::string &element);

} // namespace tal
