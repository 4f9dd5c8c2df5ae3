/*
 * Implements the helpers the basin editors share. Every lookup goes back through the project on
 * each call: currentBasin asks the current project for its current basin model, and basinNamed
 * returns that model only while its name still matches. The table helpers end any pending cell
 * edit before they read a selection or cell texts, so a half-typed cell counts. Every cell check
 * that fails goes through one path: it selects the offending cell, posts a note and answers a
 * nonzero code. readAscendingColumns fills one array per column and stops at the first bad cell.
 */
#include "tal/editors/basin/EditorSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TableSupport.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace tal::basined {

Project *currentProject() { return tal::currentProject(); }

BasinManager *currentBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

BasinManager *basinNamed(const std::string &name) {
    BasinManager *basin = currentBasin();
    return basin && basin->name() == name ? basin : nullptr;
}

// The basin model's setting wins; without a basin model the application's is used. Any value other
// than 2 is reported as 1.
int unitSystem() {
    if (BasinManager *basin = currentBasin())
        return basin->unitSystem() == 2 ? 2 : 1;
    TalApplication *app = TalApplication::instance();
    return app && app->unitSystem() == 2 ? 2 : 1;
}

void note(const std::string &text) { postMessage(text, kSeverityNote, kMessageNotice); }

// Answers -1 without trying when there is no project or no current basin model; otherwise it
// answers what the project answers.
int saveBasin() {
    Project *project = currentProject();
    return project && project->currentBasinModel() ? project->saveBasinModel() : -1;
}

// True only when an application exists and its setting is exactly 1.
bool saveToDisk() {
    TalApplication *app = TalApplication::instance();
    return app && app->saveToDisk() == 1;
}

// The stored text is set before the shown one and the flag is then cleared, so the field starts
// out equal to what was applied. The cursor goes to 0 so a long text shows its beginning.
void showText(TalTextitem *item, const std::string &text) {
    if (!item)
        return;
    item->setStoredText(text);
    item->setText(text);
    item->setModified(0);
    item->setCursorPosition(0);
}

// The text is cut to the limit before trimming, so leading blanks use up the limit: with a limit
// of 4, "  abcdef" becomes "  ab" and reads as "ab". Only spaces and tabs are trimmed, and an
// all-blank text reads as empty.
std::string fieldText(const TalTextitem *item, std::size_t limit) {
    if (!item)
        return {};
    std::string text = item->QLineEdit::text().left(static_cast<int>(limit)).toStdString();
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void acceptText(TalTextitem *item) {
    if (!item)
        return;
    item->setStoredText(item->QLineEdit::text().toStdString());
    item->setModified(0);
}

// The field's object name is the key, so there is one editor per field: if one is already open for
// that key it is raised and no second one is made. The editor starts from the first 1024
// characters as both the edited and the starting text, and it is made a dependent of the owner.
void openDescriptionEditor(QorDialog *owner, TalTextitem *item, const std::string &leftLabel) {
    if (!owner || !item)
        return;
    const std::string key = item->objectName().toStdString();
    if (QorDialog *open = findOpenDialog("textEdDialog", key, 0)) {
        open->raise();
        return;
    }
    auto *editor = new TextEdDialog(owner);
    editor->setInstanceKey(key);
    editor->setTarget(item);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                            QString::fromStdString(leftLabel));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    const std::string text = item->QLineEdit::text().left(1024).toStdString();
    editor->setEditedText(text);
    editor->setStartingText(text);
    owner->addDependent(editor);
    editor->open();
}

// If the question dialog cannot be loaded, the answer is false. Any answer other than "Ok" or
// "Apply" drops the edits and answers true. Otherwise the answer is true only when apply returns
// 0.
bool settleEditsBeforeSwitch(QWidget *editor, const std::string &title, const std::string &question,
                             const std::function<int()> &apply) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"),
                                                  editor);
    if (!confirm)
        return false;
    confirm->setWindowTitle(QString::fromStdString(title));
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromStdString(question));
    const QString answer = confirm->run();
    // The question dialog is released before apply runs.
    confirm.reset();
    if (answer != QLatin1String("Ok") && answer != QLatin1String("Apply"))
        return true;
    return apply() == 0;
}

void countOpened() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void countClosed() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

// The other window is used only when it is visible; otherwise the primary screen's available area
// is used, and with no screen the window stays where it is. For example, with a base at x 100 and
// width 800 and a window 200 wide, x = 100 + 400 - 100 = 400.
void centreOver(QWidget *window, QWidget *over) {
    if (!window)
        return;
    QRect base;
    if (over && over->isVisible())
        base = over->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        base = screen->availableGeometry();
    else
        return;
    const QSize own = window->frameGeometry().size();
    window->move(base.x() + base.width() / 2 - own.width() / 2,
                 base.y() + base.height() / 2 - own.height() / 2);
}

namespace {

// Ends a pending edit first, so the selection read is the settled one; the answer is -1 when no
// cell is selected.
int selectedRow(TalTable *table) {
    if (table->isEditing())
        table->endEdit();
    int row = -1, column = -1;
    return table->firstSelectedCell(&row, &column) && row >= 0 ? row : -1;
}

} // namespace

// With no row selected nothing is inserted: the first cell is selected when the table has rows,
// and -1 is answered. With row 2 selected, the new row goes in at 3, fillRow(3) builds its cells,
// and the selection moves to cell (3, 0).
int insertRowBelowSelection(TalTable *table, const std::function<void(int row)> &fillRow) {
    const int selected = selectedRow(table);
    if (selected < 0) {
        if (table->rowCount() > 0)
            table->selectCell(0, 0);
        return -1;
    }
    const int at = selected + 1;
    insertEmptyRow(table, at);
    fillRow(at);
    table->clearCellSelection();
    table->selectCell(at, 0);
    return at;
}

// Inserting at 3 becomes insertRowAfter(2).
void insertEmptyRow(TalTable *table, int at) { insertRowAfter(table, at - 1); }

// Both column bounds are inclusive, and the scan covers every row. The first modified cell found
// answers true.
bool cellsModified(TalTable *table, int firstColumn, int lastColumn) {
    if (table->isEditing())
        table->endEdit();
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            if (TalTableCell *cell = table->talCell(r, c); cell && cell->isModified())
                return true;
    return false;
}

// The whole table is redrawn after the removal, and the removed row's index is answered.
int deleteSelectedRow(TalTable *table) {
    const int row = selectedRow(table);
    if (row < 0)
        return -1;
    removeRow(table, row);
    table->redrawAll();
    return row;
}

// An empty text passes as 0 without a ParameterValue being made. Any other text is validated as a
// basin model value in the current unit system, so the limits follow metric or English units.
int checkParameterText(int code, const std::string &text) {
    if (text.empty())
        return 0;
    ParameterValue value(code, kBasinModelKind);
    value.setUnitSystem(unitSystem());
    return value.setTextValidated(text);
}

namespace {

// The selection is cleared first so that only the refused cell is left selected; the result code
// is passed through unchanged.
int refuse(TalTable *table, int row, int column, int result, const std::string &message) {
    table->clearCellSelection();
    table->selectCell(row, column);
    note(message);
    return result;
}

} // namespace

int checkCell(TalTable *table, int row, int column, int code, const std::string &message) {
    const int result = checkParameterText(code, table->cellText(row, column, 0));
    return result != 0 ? refuse(table, row, column, result, message) : 0;
}

// -1 when the text does not parse or has trailing characters ("12a" uses 2 of its 3 characters,
// and "2.5" uses 1 of 3), 1 for 0 or below, 2 above 2147483647. A value too large for long long
// makes stoll throw, so it reads as -1.
int checkWholeCell(TalTable *table, int row, int column, const std::string &message) {
    const std::string text = table->cellText(row, column, 0);
    if (text.empty())
        return 0;
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (...) {
        return refuse(table, row, column, -1, message);
    }
    if (used != text.size())
        return refuse(table, row, column, -1, message);
    if (value < 1)
        return refuse(table, row, column, 1, message);
    if (value > 2147483647LL)
        return refuse(table, row, column, 2, message);
    return 0;
}

// Unlike checkWholeCell, trailing text is ignored here, so "12a" reads as 12. Values outside int
// are clamped to INT_MIN or INT_MAX, and a text that does not parse gives the fallback.
int wholeNumber(const std::string &text, int fallback) {
    if (text.empty())
        return fallback;
    try {
        const long long v = std::stoll(text);
        return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    } catch (...) {
        return fallback;
    }
}

int readAscendingColumns(TalTable *table, CurveRows rows, const std::vector<std::string> &messages,
                         std::vector<PrecisionNumberArray> &columns) {
    if (table->isEditing())
        table->endEdit();
    const int count = static_cast<int>(messages.size());
    columns.assign(count, PrecisionNumberArray());
    // Each column's previous value starts at 0, so a negative first value is refused, and equal
    // neighbours pass.
    std::vector<double> previous(count, 0.0);
    // In the row-wise kinds, every column stores its value at index n, so the columns stay aligned
    // row by row.
    int n = 0; // rows read, for the row-wise kinds
    for (int r = 0; r < table->rowCount(); ++r) {
        std::vector<std::string> texts(count);
        bool all = true;
        for (int c = 0; c < count; ++c) {
            texts[c] = table->cellText(r, c, 0);
            all = all && !texts[c].empty();
        }
        // FirstFilled skips a row whose first cell is empty, and AllFilled skips a row with any
        // empty cell; EachColumn reads every row.
        if ((rows == CurveRows::FirstFilled && (count == 0 || texts[0].empty())) ||
            (rows == CurveRows::AllFilled && !all))
            continue;
        for (int c = 0; c < count; ++c) {
            // An empty cell never updates previous, so the next value is compared with the last
            // filled one in its column. In the row-wise kinds the empty cell is stored as an
            // undefined number at index n.
            if (texts[c].empty()) {
                if (rows != CurveRows::EachColumn)
                    columns[c].at(n) = PrecisionNumber();
                continue;
            }
            PrecisionNumber number;
            if (number.setText(texts[c]) != 0) {
                // A text that is no number would be stored as no value: it is refused as one.
                const std::string &message = messages[c];
                // "Storage values not ascending. ..." becomes "Invalid value for Storage"; a
                // message without that phrase gives "Invalid value for a table cell".
                const auto name = message.find(" values not ascending");
                table->clearCellSelection();
                table->selectCell(r, c);
                note("Invalid value for " + (name == std::string::npos ? std::string("a table cell")
                                                                       : message.substr(0, name)));
                return -1;
            }
            const double value = number.value();
            if (value < previous[c]) {
                table->clearCellSelection();
                table->selectCell(r, c);
                note(messages[c]);
                return -1;
            }
            previous[c] = value;
            // EachColumn appends at the column's own count, so gaps close up: a column holding
            // "1", "" and "3" reads as [1, 3].
            columns[c].at(rows == CurveRows::EachColumn ? columns[c].count() : n) = number;
        }
        ++n;
    }
    return 0;
}

std::string numberText(const PrecisionNumber &n) { return n.isDefined() ? n.text() : std::string(); }

} // namespace tal::basined
