// The window that a double click on a model in the main window opens once the model is open:
// the schematic of a basin model, the editor of a meteorologic model, the control editor of a
// control model. A kind whose window the program does not have has no opener in the table
// (ModelWindows.cpp), and a double click on it opens and marks the model only.
#pragma once

namespace tal {

class TalMainDialog;

using ModelWindowOpener = void (*)(TalMainDialog &main);

struct ModelWindowRow {
    int listKind;              // 1 basin, 2 meteorologic, 3 control
    const char *dialogName;    // raised when it is open already
    ModelWindowOpener open;    // null: not built yet
};

// Raises the open window of the kind, else opens a new one through its opener.
void openModelWindow(int listKind, TalMainDialog &main);
bool hasModelWindow(int listKind);
// Gives the editors the main window's model dialogs that their File menus open.
void installModelEditorOpeners();

} // namespace tal
