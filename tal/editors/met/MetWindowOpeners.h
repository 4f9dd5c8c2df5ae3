// The windows of the main window's layer that the meteorologic and control editors open (the
// new, save-as, rename, delete and open dialogs of the models). They are made through a table
// of makers that the program installs at start-up, so that the editors need not know the main
// window's classes; a window whose maker is not installed has its command disabled.
#pragma once

#include <string>

class QWidget;

namespace tal {

class QorDialog;
class TalTextitem;

// Makes (does not open) the window, placed over the given one.
using EditorDialogMaker = QorDialog *(*)(QWidget *over);

// Installs (or, with a null maker, removes) the maker of the dialog named so.
void installEditorDialogMaker(const std::string &dialogName, EditorDialogMaker maker);
bool hasEditorDialogMaker(const std::string &dialogName);
// Raises the open dialog of that name and key; else makes one, gives it the key and opens it.
// Null when neither (no maker, or the maker made nothing).
QorDialog *openEditorDialog(const std::string &dialogName, const std::string &instanceKey,
                            QWidget *over);

// The gage chooser of the gage manager's layer: the project's gages of a type (2 precipitation),
// one of which it writes into the target item. The target is watched by the chooser, so a
// page gone before the choice receives nothing.
using GageChooserMaker = QorDialog *(*)(QWidget *over, TalTextitem *target, int gageType);
void installGageChooserMaker(GageChooserMaker maker);
// Raises the open chooser of that target, else makes and opens one; null without a maker.
QorDialog *openGageChooser(QWidget *over, TalTextitem *target, int gageType);

} // namespace tal
