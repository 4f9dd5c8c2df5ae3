// What the basin editors share: the current project and basin model looked up afresh each time
// (an editor never keeps one that may be closed under it), the notes they post, the fields they
// fill and read, the description editor and the basin file save.
#pragma once

#include <string>

class QWidget;

namespace tal {

class BasinManager;
class HydrologicElement;
class Project;
class QorDialog;
class TalTextitem;

namespace basined {

Project *currentProject();
BasinManager *currentBasin();
// The current basin model when its name is the given one, else null.
BasinManager *basinNamed(const std::string &name);
// 2 metric, else 1 English.
int unitSystem();
inline bool isMetric() { return unitSystem() == 2; }

// A note to the user as a notice (never in a compute's messages).
void note(const std::string &text);
// Writes the current basin model to its file; the answer of the project.
int saveBasin();
bool saveToDisk();

// The text shown and applied, not modified.
void showText(TalTextitem *item, const std::string &text);
// The trimmed text, at most that many characters.
std::string fieldText(const TalTextitem *item, std::size_t limit = 1024);
// The applied text becomes the shown one; not modified.
void acceptText(TalTextitem *item);

// Opens the pop-up text editor on the field (one per field); it writes the text back into the
// field and marks it modified. Closed with its owner.
void openDescriptionEditor(QorDialog *owner, TalTextitem *item, const std::string &leftLabel);

// Counts the dialog open or closed with the application.
void countOpened();
void countClosed();

// Centres the window on another, or on the screen without one.
void centreOver(QWidget *window, QWidget *over);

} // namespace basined
} // namespace tal
