// The program table's text and toggle cells and its sort.
#include "tal/widgets/TalTable.h"

#include "tal/core/UnitValue.h"
#include "tal/widgets/QorDialog.h"

#include <QDate>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tal {

// ---------------------------------------------------------------------------------------------

TalTableTextitem::TalTableTextitem(QWidget *parent) : TalTextitem(parent) {
    // Framed, with small inner margins, so the editor lines up inside the cell it covers.
    setFrame(true);
    setTextMargins(1, 2, 1, 2);
}

bool TalTableTextitem::isKindOf(const QObject *object) {
    return qobject_cast<const TalTableTextitem *>(object) != nullptr;
}

// The line edit is painted first and a black border is drawn over it; the rectangle is shrunk by
// one pixel on the right and bottom because a one-pixel pen draws a rectangle one pixel wider and
// taller than its size.
void TalTableTextitem::paintEvent(QPaintEvent *event) {
    TalTextitem::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------

TalTableCell::TalTableCell(htable *table) : htableCell(table) {}

// The setters below forward to the editor only once it exists, so the editor copies the stored
// text, help, field index and length limit here when it is made; settings given earlier are not
// lost.
TalTableTextitem *TalTableCell::editor() {
    if (!editor_) {
        // Parented to the table's cell area: a dialog that owns the table sees its edits, and
        // the item goes away with the table.
        htable *t = table();
        editor_ = new TalTableTextitem(t->viewport());
        editor_->setObjectName(QStringLiteral("TalTableTextitem"));
        editor_->hide();
        editor_->installEventFilter(t);
        editor_->setStoredText(stored_);
        editor_->setHelpFunction(help_);
        editor_->setFieldIndex(helpIndex_);
        editor_->setMaximumLength(maxLength_);
    }
    return editor_;
}

TalTableCell::~TalTableCell() = default;

// Both answers follow editingHere for the same place, so background and content are claimed
// together or not at all.
int TalTableCell::drawsBackground(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}
int TalTableCell::drawsContent(QPainter &, int row, int column, bool, const QRect &) {
    return editingHere(row, column) ? 1 : 0;
}

// Loads the editor with the cell's effective text, justification (1 right, 2 centred, anything
// else left), font and colours so the edit looks like the cell. Everything is selected so typing
// replaces the text. The geometry is clipped to the viewport, so a cell partly scrolled out of
// view gets an editor only over its visible part.
int TalTableCell::beginEdit(int row, int column, int, const QRect &rect) {
    htable *t = table();
    TalTableTextitem *e = editor();
    // Qualified because TalTextitem's setText(std::string) hides QLineEdit's QString overload.
    e->QLineEdit::setText(t->effectiveCellText(row, column));
    const int j = t->effectiveCellJustify(row, column);
    e->setAlignment((j == 1 ? Qt::AlignRight : j == 2 ? Qt::AlignHCenter : Qt::AlignLeft) |
                    Qt::AlignVCenter);
    e->setFont(*t->effectiveCellFont(row, column));
    QPalette p = e->palette();
    p.setColor(QPalette::Text, t->effectiveCellForeground(row, column));
    p.setColor(QPalette::Base, t->effectiveCellBackground(row, column));
    e->setPalette(p);
    e->selectAll();
    e->setGeometry(rect.intersected(t->viewport()->rect()));
    e->show();
    e->raise();
    e->setFocus(Qt::OtherFocusReason);
    return 1;
}

// With no editor the cell was never edited and nothing is written back. The comparison runs before
// the text is copied into the table, so the mark and the colour reflect the edit against the
// stored text.
int TalTableCell::endEdit(int row, int column) {
    if (!editor_)
        return 1;
    htable *t = table();
    TalTableTextitem *e = editor_;
    e->textChanged(3); // compares with the stored text
    modified_ = e->isModified();
    t->setCellText(row, column, e->QLineEdit::text());
    const bool hadFocus = e->hasFocus();
    e->hide();
    // Focus goes back to the table only when the editor held it, so the keyboard keeps working in
    // the table after the editor is hidden.
    if (hadFocus)
        t->setFocus(Qt::OtherFocusReason);
    // The unmodified colour comes from the enclosing dialog, or from the table's window when there
    // is none; TalTextitem::applyColour uses the same rule.
    const QWidget *host = e->dialog() ? static_cast<QWidget *>(e->dialog()) : t->window();
    t->setCellForeground(row, column,
                         e->isModified() ? modifiedColour() : host->palette().color(QPalette::Text));
    // The hook runs last, after the new text and colour are in the table.
    if (hook_)
        hook_(t);
    return 1;
}

// Hides the editor without writing its text back, so the table keeps its old text and the stored
// text and mark stay as they were.
int TalTableCell::cancelEdit(int, int) {
    if (!editor_)
        return 1;
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        table()->setFocus(Qt::OtherFocusReason);
    return 1;
}

void TalTableCell::setModified(int flag) {
    // Any flag other than 1 clears the mark.
    modified_ = flag == 1;
    // The dialog only hears of cells that were once modified, through their item.
    if (modified_ || editor_)
        editor()->setModified(flag);
}
bool TalTableCell::isModified() const { return modified_; }
// Each setter keeps the value on the cell and passes it on to an existing editor; editor() copies
// the kept values into a new one.
void TalTableCell::setStoredString(const std::string &text) {
    stored_ = text;
    if (editor_)
        editor_->setStoredText(text);
}
std::string TalTableCell::storedText() const { return stored_; }
void TalTableCell::setHelpFunction(FieldHelpFunction help) {
    help_ = help;
    if (editor_)
        editor_->setHelpFunction(help);
}
FieldHelpFunction TalTableCell::helpFunction() const { return help_; }
void TalTableCell::setHelpIndex(int index) {
    helpIndex_ = index;
    if (editor_)
        editor_->setFieldIndex(index);
}
int TalTableCell::helpIndex() const { return helpIndex_; }
void TalTableCell::setMaxLength(int count) {
    maxLength_ = count;
    if (editor_)
        editor_->setMaximumLength(count);
}

// ---------------------------------------------------------------------------------------------

TalToggleCell::TalToggleCell(htable *table, const std::string &first, const std::string &second)
    : TalTableCell(table), first_(first.substr(0, 10)), second_(second.substr(0, 10)) {}

// Swaps between the two texts, e.g. first "Yes" and second "No": a cell showing "No" becomes
// "Yes". A text matching neither is left alone and answers 1. Because both texts were cut to 10
// characters, a longer shown text never matches.
int TalToggleCell::beginEdit(int row, int column, int, const QRect &) {
    htable *t = table();
    const std::string shown = t->cellText(row, column).toStdString();
    std::string next;
    if (shown == first_)
        next = second_;
    else if (shown == second_)
        next = first_;
    else
        return 1;
    t->setCellText(row, column, QString::fromStdString(next));
    setModified(1);
    t->setCellForeground(row, column, modifiedColour());
    // editor() makes the hidden item here if none exists, only so that its dialog can be found for
    // the help line.
    if (FieldHelpFunction help = helpFunction()) {
        if (QorDialog *d = editor()->dialog())
            if (QWidget *area = d->findItem(QStringLiteral("messageText"))) {
                const char *text = help(static_cast<unsigned>(helpIndex()));
                QorDialog::setItemValue(area, QString::fromUtf8(text ? text : ""));
            }
    }
    return 0;
}

void TalToggleCell::setState(int row, int column, int first) {
    // Any value other than 1 selects the second text.
    const std::string &text = first == 1 ? first_ : second_;
    table()->setCellText(row, column, QString::fromStdString(text));
    setStoredString(text);
    setModified(0);
}

// An invalid place answers 0. With accept, the shown text becomes the stored one and the colour is
// reset. The answer is 1 only for an exact match with the first text.
int TalToggleCell::isFirstState(int row, int column, int accept) {
    htable *t = table();
    if (!t->checkCell(row, column).empty())
        return 0;
    const std::string shown = t->cellText(row, column).toStdString();
    if (accept) {
        setStoredString(shown);
        setModified(0);
        t->setCellForeground(row, column, t->window()->palette().color(QPalette::Text));
    }
    return shown == first_ ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

TalTable::TalTable(QWidget *parent) : htable(parent) {}

bool TalTable::isKindOf(const QObject *object) {
    return qobject_cast<const TalTable *>(object) != nullptr;
}

bool TalTable::loadInit(const QString &itemName) {
    const bool loaded = htable::loadInit(itemName);
    // After loading, the sort direction is 0, so sortByColumn does nothing until a direction is
    // set.
    sortDirection_ = 0;
    return loaded;
}

// Each call gives the place a new cell, replacing its former editor object. The raw pointer is
// taken before the unique_ptr is moved into the table. Help is set only when both an index of at
// least 0 and a function are given. The text is also stored, so the cell starts unmodified.
bool TalTable::setCellKitText(int row, int column, const QString &text, int fieldIndex,
                              FieldHelpFunction help) {
    if (row < 0 || column < 0)
        return false;
    auto cell = std::make_unique<TalTableCell>(this);
    TalTableCell *raw = cell.get();
    if (fieldIndex >= 0 && help) {
        raw->setHelpIndex(fieldIndex);
        raw->setHelpFunction(help);
    }
    setCellEditor(row, column, std::move(cell));
    setCellText(row, column, text);
    raw->setStoredString(text.toStdString());
    return true;
}

bool TalTable::setCell(int row, int column, const std::string &text, int fieldIndex,
                       FieldHelpFunction help) {
    // The program's strings are Latin-1 on disk; the table holds Unicode.
    return setCellKitText(row, column, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                          fieldIndex, help);
}

bool TalTable::setParameterCell(int row, int column, const UnitValue &value, int fieldIndex,
                                FieldHelpFunction help) {
    // An unset value still gets a new cell, with empty text.
    const PrecisionNumber shown =
        basinUnitSystem() == 2 ? value.metricValue() : value.englishValue();
    return setCell(row, column, shown.isDefined() ? shown.text() : std::string(), fieldIndex, help);
}

bool TalTable::clearCell(int row, int column) {
    if (row < 0 || column < 0)
        return false;
    setCellText(row, column, QString(""));
    // The existing cell object is kept; only a program table cell has its stored text and mark
    // reset.
    if (TalTableCell *cell = talCell(row, column)) {
        cell->setStoredString(std::string());
        cell->setModified(0);
    }
    return true;
}

TalTableCell *TalTable::talCell(int row, int column) const {
    if (row < 0 || column < 0 || !checkCell(row, column).empty())
        return nullptr;
    // checkCell answers an empty text for a valid place; dynamic_cast gives null for cells of
    // other kinds.
    return dynamic_cast<TalTableCell *>(cellEditor(row, column));
}

std::string TalTable::cellText(int row, int column, int accept) const {
    if (!checkCell(row, column).empty())
        return {};
    const QString text = htable::cellText(row, column);
    // With accept, the untrimmed text is stored, so a later comparison is made against exactly
    // what the cell shows. The const_cast is needed to recolour from this const method.
    if (accept) {
        if (TalTableCell *cell = talCell(row, column)) {
            cell->setStoredString(text.toStdString());
            cell->setModified(0);
        }
        const_cast<TalTable *>(this)->setCellForeground(row, column,
                                                        palette().color(QPalette::Text));
    }
    return text.trimmed().toStdString();
}

bool TalTable::anyCellModified() const {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (TalTableCell *cell = talCell(r, c); cell && cell->isModified())
                return true;
    return false;
}

void TalTable::sortByColumn(int column) {
    // 1 sorts ascending and 2 descending; any other direction leaves the rows as they are.
    if (sortDirection_ == 1)
        sortAscending(column);
    else if (sortDirection_ == 2)
        sortDescending(column);
}
void TalTable::sortAscending(int column) { sortRows(column, true); }
void TalTable::sortDescending(int column) { sortRows(column, false); }

namespace {

struct SortKey {
    // The kind numbers set the order between kinds: every number comes before every date, and
    // every date before every text.
    int kind; // 0 number, 1 date, 2 text, 3 empty
    double number = 0;
    QByteArray bytes;
};

// Only the first three letters count, case-blind, so "January" and "JAN" both give 1. An unknown
// name gives 0, which QDate rejects, so dateValue fails.
int monthOf(const QString &name) {
    static const char *months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString m = name.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (m == QLatin1String(months[i]))
            return i + 1;
    return 0;
}

// Minutes since the start of the Julian day count, for the date forms the program shows:
// "01Jan2000", "1 January 2000", "2000-01-31", each with an optional time "12:00" (24:00 is the
// end of the day).
std::optional<double> dateValue(const QString &text) {
    // Accepts, e.g., "1 January 2000 12:00", "01Jan2000,1230" (colon optional) and
    // "2000-01-31T08:15"; anything else is not a date.
    static const QRegularExpression named(QStringLiteral(
        R"(^(\d{1,2})\s*([A-Za-z]{3,9})\s*(\d{4})(?:[\s,]+(\d{1,2}):?(\d{2}))?$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[\sT]+(\d{1,2}):(\d{2}))?$)"));
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    QRegularExpressionMatch m = named.match(text);
    if (m.hasMatch()) {
        day = m.captured(1).toInt();
        month = monthOf(m.captured(2));
        year = m.captured(3).toInt();
        if (!m.captured(4).isEmpty()) {
            hour = m.captured(4).toInt();
            minute = m.captured(5).toInt();
        }
    } else if ((m = iso.match(text)).hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        if (!m.captured(4).isEmpty()) {
            hour = m.captured(4).toInt();
            minute = m.captured(5).toInt();
        }
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // A day outside its month (for example 31 in February) fails here, as does an impossible time
    // such as 24:30.
    if (!date.isValid() || minute > 59 || hour > 24 || (hour == 24 && minute != 0))
        return std::nullopt;
    // For "2000-01-01", the Julian day 2451545 times 1440 gives 3530224800 minutes; "12:00" adds
    // 720. "24:00" adds 1440, which equals 00:00 of the next day.
    return static_cast<double>(date.toJulianDay()) * 1440.0 + hour * 60 + minute;
}

SortKey sortKey(const QString &raw) {
    SortKey key;
    // Only a truly empty text counts as empty. A text of blanks trims to "", is neither a number
    // nor a date, and sorts as text.
    if (raw.isEmpty()) {
        key.kind = 3;
        return key;
    }
    const QString text = raw.trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Infinite and not-a-number values are not treated as numbers.
    if (ok && std::isfinite(number)) {
        key.kind = 0;
        key.number = number;
        return key;
    }
    if (auto date = dateValue(text)) {
        key.kind = 1;
        key.number = *date;
        return key;
    }
    key.kind = 2;
    // The untrimmed text is used here, so leading blanks count in the text order.
    key.bytes = raw.toUtf8();
    return key;
}

// Orders two non-empty keys ascending.
int compareKeys(const SortKey &a, const SortKey &b) {
    // Keys of different kinds are ordered by their kind alone; two empty keys are equal.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 2) {
        // Byte by byte on unsigned bytes; a prefix first.
        const int n = std::min(a.bytes.size(), b.bytes.size());
        for (int i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(a.bytes[i]);
            const auto y = static_cast<unsigned char>(b.bytes[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        // E.g. "ab" comes before "abc", and "Z" (0x5A) before "a" (0x61), so text order is
        // case-sensitive and puts non-ASCII text after ASCII.
        return a.bytes.size() == b.bytes.size() ? 0 : (a.bytes.size() < b.bytes.size() ? -1 : 1);
    }
    if (a.kind == 3)
        return 0;
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

} // namespace

int compareSortTexts(const QString &a, const QString &b) {
    return compareKeys(sortKey(a), sortKey(b));
}

void TalTable::sortRows(int column, bool ascending) {
    if (column < 0 || column >= columnCount())
        return;
    // An edit in progress is ended first, so its text is in the table before the keys are read.
    if (isEditing())
        endEdit();
    clearCellSelection();
    const int rows = rowCount();
    std::vector<SortKey> keys;
    keys.reserve(rows);
    // Each key is computed once per row, not once per comparison.
    for (int r = 0; r < rows; ++r)
        keys.push_back(sortKey(effectiveCellText(r, column)));
    std::vector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps rows with equal keys in their current order. Empty cells are sent last
    // before the direction is applied. E.g. "10", "", "2", "abc" sorts ascending to 2, 10, abc, ""
    // and descending to abc, 10, 2, "".
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const SortKey &a = keys[x], &b = keys[y];
        // Empty texts stay last in both directions.
        if ((a.kind == 3) != (b.kind == 3))
            return b.kind == 3;
        const int c = compareKeys(a, b);
        return ascending ? c < 0 : c > 0;
    });
    // order lists the old row numbers in their new sequence.
    reorderRows(order);
}

TalTable *newTalTable(QorDialog *dialog, const QString &itemName) {
    auto *table = new TalTable(dialog);
    table->loadInit(itemName);
    // A table without a dialog is loaded but not registered.
    if (dialog)
        dialog->registerItemForLoad(itemName, table);
    return table;
}

} // namespace tal
