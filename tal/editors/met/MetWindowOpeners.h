// The windows of the main window's layer that the meteorologic and control editors open (the
// new, save-as, rename, delete and open dialogs of the models). They are made through a table
// of makers that the program installs at start-up, so that the editors need not know the main
// window's classes; a window whose maker is not installed has its command disabled.
#pragma once

#include <string>

class QWidget;

namespace tal {

class QorDialog;

// Makes (does not open) the window, placed over the given one.
using EditorDialogMaker = QorDialog *(*)(QWidget *over);

// Installs (or, with a null maker, removes) the maker of the dialog named so.
void installEditorDialogMaker(const std::string &dialogName, EditorDialogMaker maker);
bool hasEditorDialogMaker(const std::string &dialogName);
// Raises the open dialog of that name and key; else makes one, gives it the key and opens it.
// Null when neither (no maker, or the maker made nothing).
QorDialog *openEditorDialog(const std::string &dialogName, const std::string &instanceKey,
                            QWidget *over);

} // namespace tal
