// What the basin editors share: the current project and basin model looked up afresh each time
// (an editor never keeps one that may be closed under it), the notes they post, the fields they
// fill and read, the description editor and the basin file save.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tal {

class BasinManager;
class HydrologicElement;
class PrecisionNumber;
class PrecisionNumberArray;
class Project;
class QorDialog;
class TalTable;
class TalTextitem;

namespace basined {

Project *currentProject();
BasinManager *currentBasin();
// The current basin model when its name is the given one, else null.
BasinManager *basinNamed(const std::string &name);
// 2 metric, else 1 English.
int unitSystem();
// A number as its field shows it: its text, or nothing when it is not defined.
std::string numberText(const PrecisionNumber &n);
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

// Curve tables. Insert puts an empty row below the selected one (fillRow makes its cells) and
// selects it; with nothing selected it selects the first cell instead. Delete removes the
// selected row. A pending cell edit ends first; each answers the row it worked on, or -1.
int insertRowBelowSelection(TalTable *table, const std::function<void(int row)> &fillRow);
// Puts a new row (empty of cells) at the place, the rows from there on moving down one.
void insertEmptyRow(TalTable *table, int at);
int deleteSelectedRow(TalTable *table);

// Which rows of a curve table count when it is read.
enum class CurveRows {
    FirstFilled, // a row whose first cell holds a text; its empty cells read as unset values
    AllFilled,   // a row whose cells all hold a text
    EachColumn,  // every filled cell on its own: each column keeps its filled cells in order
};
// Reads the first messages.size() columns into one array per column, checking that each column
// ascends from 0 (equal values pass; an empty cell is not checked). On a value below the one
// before it, the cell is selected, its column's message is posted and -1 is answered with
// nothing else done; else 0. A text that is no number is refused the same way, with the note
// "Invalid value for <quantity>", the quantity being the start of the column's message
// ("Storage values not ascending. ..."). Reading accepts nothing: the caller accepts what it
// writes.
int readAscendingColumns(TalTable *table, CurveRows rows, const std::vector<std::string> &messages,
                         std::vector<PrecisionNumberArray> &columns);

// Checks a text against the limits of a parameter in the basin model's unit system, as its
// setter would: 0 (an empty text too), -1 not a number, 1 below, 2 above.
int checkParameterText(int code, const std::string &text);
// The same for a table cell; on a refusal the cell is selected and the message posted.
int checkCell(TalTable *table, int row, int column, int code, const std::string &message);
// A cell that must be empty or a whole number from 1 to 2147483647.
int checkWholeCell(TalTable *table, int row, int column, const std::string &message);
// A whole number from a cell's text, the fallback for an empty or unreadable one.
int wholeNumber(const std::string &text, int fallback);

// The parameter codes of the kinematic-wave transform's planes, channels and cross section.
inline constexpr int kKwAreaCode = 1, kKwPercentCode = 4, kKwLengthCode = 32, kKwSlopeCode = 33;
inline constexpr int kKwWidthCode = 34, kKwSideSlopeCode = 35, kKwRoughnessCode = 38;

// Whether a cell of the columns is modified, after a pending cell edit ends.
bool cellsModified(TalTable *table, int firstColumn, int lastColumn);

// Before an editor moves to another element while it holds unapplied edits: asks the question
// ("editConfirm" titled as given) and, on "Ok" or "Apply", runs the apply. Answers true when
// the editor may move on (the edits are applied, or the user chose to drop them), false when
// it must stay where it is with its edits (the apply was refused, or the question could not
// be asked).
bool settleEditsBeforeSwitch(QWidget *editor, const std::string &title, const std::string &question,
                             const std::function<int()> &apply);

// Counts the dialog open or closed with the application.
void countOpened();
void countClosed();

// Centres the window on another, or on the screen without one.
void centreOver(QWidget *window, QWidget *over);

} // namespace basined
} // namespace tal
